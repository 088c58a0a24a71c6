/*
 * Records which files a conversion was made from and tells later whether they are still the same.
 * ModelStamp::of fingerprints the files, write stores the result as lines of key, tab and value,
 * and read brings it back so that filesStillHold can compare it with the folder. A stamp that is
 * missing or does not parse reads as nothing, which the caller takes as a reason to convert again.
 */
#include "modelimport/modelstamp.h"

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::optional<ModelStamp::File> sizeAndTime(const fs::path& folder, const std::string& name)
{
    std::error_code error;
    const fs::path path = folder / name;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    const fs::file_time_type time = fs::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    // The time is a raw tick count of the file clock, good for comparing but not for showing. The
    // hash stays 0 until ModelStamp::of fills it in.
    return ModelStamp::File{name, size, static_cast<std::int64_t>(time.time_since_epoch().count()), 0};
}

} // namespace

// FNV-1a over the whole file: a change anywhere changes it.
std::uint64_t contentHash(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull;
    char block[65536];
    // A short last block makes read fail while gcount is still above 0: 100000 bytes come as 65536
    // and then 34464.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
        }
    }
    return hash;
}

std::optional<ModelStamp> ModelStamp::of(const fs::path& folder, const std::vector<std::string>& files)
{
    ModelStamp stamp;
    for (const std::string& name : files) {
        std::optional<File> file = sizeAndTime(folder, name);
        if (!file) {
            // An empty list here means the source itself is missing, so there is no stamp; a
            // companion missing later in the list is just left out.
            if (stamp.files.empty()) {
                return std::nullopt;
            }
            continue;
        }
        file->hash = contentHash(folder / name);
        stamp.files.push_back(*file);
    }
    return stamp;
}

std::optional<ModelStamp> ModelStamp::read(const fs::path& file)
{
    std::ifstream in(file);
    if (!in) {
        return std::nullopt;
    }
    ModelStamp stamp;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = line.substr(0, tab);
        std::istringstream value(line.substr(tab + 1));
        if (key == "version") {
            value >> stamp.version;
        } else if (key == "scale") {
            value >> stamp.scale;
        } else if (key == "slots") {
            value >> stamp.freeBoneSlots;
        } else if (key == "own") {
            // Taken from the line itself, because >> would stop at the first space.
            stamp.ownFiles = line.substr(tab + 1);
        } else if (key == "bones") {
            value >> stamp.bones;
        } else if (key == "report") {
            stamp.report = line.substr(tab + 1);
        } else if (key == "fault") {
            stamp.fault = line.substr(tab + 1);
        } else if (key == "file") {
            File entry;
            value >> entry.size >> entry.time >> entry.hash;
            // The name comes last and runs to the end of the line, so it may contain spaces;
            // ignore drops the one space after the hash.
            value.ignore(1);
            std::getline(value, entry.name);
            stamp.files.push_back(entry);
        }
        // A number that does not parse rejects the whole stamp, while an unknown key extracts
        // nothing and is passed over.
        if (value.fail() && key != "report" && key != "fault" && key != "own") {
            return std::nullopt;
        }
    }
    if (stamp.files.empty()) {
        return std::nullopt;
    }
    return stamp;
}

bool ModelStamp::write(const fs::path& file) const
{
    const fs::path partial = file.string() + ".partial_";
    {
        std::ofstream out(partial);
        out << "version\t" << version << "\nscale\t" << scale << "\nslots\t" << freeBoneSlots << "\nown\t" << ownFiles
            << "\nbones\t" << bones << "\nreport\t" << report << "\n";
        if (!fault.empty()) {
            out << "fault\t" << fault << "\n";
        }
        for (const File& entry : files) {
            out << "file\t" << entry.size << " " << entry.time << " " << entry.hash << " " << entry.name << "\n";
        }
        // The flush brings a failed write to light before the rename, and the end of this block
        // closes the file, so an older stamp gives way to a finished one.
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(partial, file, error);
    return !error;
}

bool ModelStamp::filesStillHold(const fs::path& folder) const
{
    for (const File& entry : files) {
        const std::optional<File> now = sizeAndTime(folder, entry.name);
        if (!now) {
            return false;
        }
        if ((now->size != entry.size || now->time != entry.time) && contentHash(folder / entry.name) != entry.hash) {
            return false;
        }
    }
    return true;
}
