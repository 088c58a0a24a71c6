#include "engine/shadersource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

// A chain of includes this long is no design; it stops a runaway before the stack does.
constexpr std::size_t MaximumDepth = 64;

class IncludeReader {
public:
    explicit IncludeReader(std::vector<std::string>& files) : _files(files) {}

    // The file's text with its includes in place, each framed by #line directives that give
    // the lines their numbers in their own file, the file by its place in `files`.
    std::optional<std::string> read(const std::filesystem::path& path, const std::string& includer, std::string& whyNot)
    {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        // Opening a FIFO waits for a writer: the show would freeze on a save.
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            whyNot = path.string() + " is not a plain file"
                     + (includer.empty() ? "" : ", yet " + includer + " includes it");
            return std::nullopt;
        }
        std::ifstream file(path);
        if (!file.is_open()) {
            // The caller names the file it asked for; an included one is named here.
            whyNot = includer.empty() ? std::string()
                                      : "cannot open " + path.string() + ", which " + includer + " includes";
            return std::nullopt;
        }
        const std::filesystem::path identity = std::filesystem::weakly_canonical(path, error);
        if (std::find(_chain.begin(), _chain.end(), identity) != _chain.end()) {
            whyNot = path.string() + " is included within itself, by " + includer;
            return std::nullopt;
        }
        if (_chain.size() >= MaximumDepth) {
            whyNot = includer + " includes " + path.string() + " more than " + std::to_string(MaximumDepth)
                     + " includes deep";
            return std::nullopt;
        }
        const std::size_t number = _files.size();
        _files.push_back(path.string());
        _chain.push_back(identity);
        std::string text;
        int lineNumber = 0;
        for (std::string line; std::getline(file, line);) {
            ++lineNumber;
            const std::string_view directive = "#include \"";
            if (line.starts_with(directive) && line.size() > directive.size() + 1 && line.back() == '"') {
                const std::string name = line.substr(directive.size(), line.size() - directive.size() - 1);
                const std::string here = path.string() + ":" + std::to_string(lineNumber);
                // The file takes the next number; those it includes come after it.
                const std::size_t includedNumber = _files.size();
                const std::optional<std::string> included = read(path.parent_path() / name, here, whyNot);
                if (!included) {
                    return std::nullopt;
                }
                text += "#line 1 " + std::to_string(includedNumber) + "\n";
                text += *included;
                text += "#line " + std::to_string(lineNumber + 1) + " " + std::to_string(number) + "\n";
                continue;
            }
            text += line;
            text += '\n';
        }
        _chain.pop_back();
        return text;
    }

private:
    std::vector<std::string>& _files;
    std::vector<std::filesystem::path> _chain;
};

} // namespace

std::optional<std::string> shaderSource(const std::string& path, std::string_view defines, std::string& whyNot,
                                        std::vector<std::string>* files)
{
    std::vector<std::string> read;
    std::optional<std::string> text = IncludeReader(read).read(path, "", whyNot);
    if (files != nullptr) {
        *files = std::move(read);
    }
    if (!text || defines.empty()) {
        return text;
    }
    std::size_t at = 0;
    if (text->starts_with("#version")) {
        const std::size_t end = text->find('\n');
        at = end == std::string::npos ? text->size() : end + 1;
    }
    std::string lines(defines);
    if (!lines.ends_with('\n')) {
        lines += '\n';
    }
    // The compiler numbers the lines after the defines as the file does, so that two programs
    // made from one file with different defines report a fault in it in the same words.
    if (at > 0) {
        lines += "#line 2\n";
    }
    text->insert(at, lines);
    return text;
}
