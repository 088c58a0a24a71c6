/*
 * Edits settings text in place by byte offsets instead of parsing it and printing it back. The
 * text is split into lines, the section is found among them, and each change is gathered as a
 * replacement of a byte range, all applied together at the end. The offsets refer to the text as
 * it was read, so nothing may alter it before that last step. setSettings wraps this in reading
 * the file, writing a second one and renaming it into place.
 */
#include "app/settingsedit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <unistd.h>

namespace {

std::string trimmed(const std::string& text)
{
    // Text of nothing but spaces and tabs, or no text, comes back empty.
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

struct Line {
    std::size_t begin;
    // Where its text ends, before the line end.
    std::size_t end;
    // Where the next line begins.
    std::size_t next;
};

// Offsets into `text`, one entry a line: "a\r\nb" gives {0, 1, 3} and {3, 4, 4}. A line end at the
// very end of the text opens no further line, and empty text has no lines.
std::vector<Line> lines(const std::string& text)
{
    std::vector<Line> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t next = newline == std::string::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string::npos ? text.size() : newline;
        // Without `end > at`, an empty line would look at a character before its own start.
        if (end > at && text[end - 1] == '\r') {
            --end;
        }
        found.push_back(Line{at, end, next});
        at = next;
    }
    return found;
}

// The section a line opens, or nothing.
std::optional<std::string> sectionOf(const std::string& line)
{
    const std::string text = trimmed(line);
    // Whatever follows the first ']' is ignored, so "[Music] ; loud" opens Music.
    if (text.size() >= 2 && text.front() == '[' && text.find(']') != std::string::npos) {
        return trimmed(text.substr(1, text.find(']') - 1));
    }
    return std::nullopt;
}

// The key a line sets, or nothing.
std::optional<std::string> keyOf(const std::string& line)
{
    const std::string text = trimmed(line);
    // A value that is commented out sets no key, so its line is left alone and a new line is added
    // for the key.
    if (text.empty() || text.front() == ';' || text.front() == '#') {
        return std::nullopt;
    }
    // Whichever of the two signs comes first ends the key: "path: a=b" sets path.
    const auto separator = text.find_first_of("=:");
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    return trimmed(text.substr(0, separator));
}

std::string lineText(const std::string& text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

// Where a section stands: its header line, and where its last value's line ends.
struct SectionPlace {
    std::size_t header;
    std::size_t afterLastValue;
};

// Finds the first section of that name, compared exactly, upper and lower case included. A later
// section with the same name is not looked at.
std::optional<SectionPlace> findSection(const std::string& text, const std::vector<Line>& all,
                                        const std::string& section)
{
    std::optional<SectionPlace> place;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string line = lineText(text, all[i]);
        if (const auto name = sectionOf(line)) {
            // Any header after the one found ends the section, even one that repeats its name.
            if (place) {
                break;
            }
            if (*name == section) {
                // Until a value is seen, new ones go directly below the header.
                place = SectionPlace{i, all[i].next};
            }
            continue;
        }
        // Blank lines and comments do not move the place, so a new value lands right under the
        // last one and above the gap before the next section.
        if (place && keyOf(line)) {
            place->afterLastValue = all[i].next;
        }
    }
    return place;
}

std::string withNewSection(std::string text, const std::string& section,
                           const std::vector<std::pair<std::string, std::string>>& values, const std::string& lineEnd)
{
    // First the last line is completed, then a blank line sets the section apart: "a = 1" becomes
    // "a = 1", an empty line and the header. Empty text starts with the header itself.
    if (!text.empty() && text.back() != '\n') {
        text += lineEnd;
    }
    if (!text.empty()) {
        text += lineEnd;
    }
    text += "[" + section + "]" + lineEnd;
    for (const auto& [key, value] : values) {
        text += key + " = " + value + lineEnd;
    }
    return text;
}

// The bytes from `begin` up to but not including `end` give way to `with`; when the two are equal,
// it is a plain insertion.
struct Replacement {
    std::size_t begin;
    std::size_t end;
    std::string with;
};

// Replaced from the back, so the earlier places stay where they were found.
std::string replaced(std::string text, std::vector<Replacement> replacements)
{
    std::stable_sort(replacements.begin(), replacements.end(),
                     [](const Replacement& a, const Replacement& b) { return a.begin > b.begin; });
    for (const Replacement& replacement : replacements) {
        text.replace(replacement.begin, replacement.end - replacement.begin, replacement.with);
    }
    return text;
}

} // namespace

std::string withSettings(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values)
{
    // One Windows line end anywhere in the text makes every added line end that way.
    const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::vector<Line> all = lines(text);
    const std::optional<SectionPlace> place = findSection(text, all, section);
    if (!place) {
        return withNewSection(text, section, values, lineEnd);
    }
    std::string added;
    std::vector<Replacement> replacements;
    for (const auto& [key, value] : values) {
        bool found = false;
        // Walks the section's own lines once for each value, up to the next header.
        for (std::size_t i = place->header + 1; i < all.size(); ++i) {
            const std::string line = lineText(text, all[i]);
            if (sectionOf(line)) {
                break;
            }
            // The search goes on after a match, so a key set twice in the section gets the new
            // value on both lines, and it does not matter which of them a reader takes. The range
            // stops before the line end, which stays as it was.
            if (keyOf(line) == key) {
                replacements.push_back({all[i].begin, all[i].end, key + " = " + value});
                found = true;
            }
        }
        if (!found) {
            added += key + " = " + value + lineEnd;
        }
    }
    if (!added.empty()) {
        // A section whose last line has no line end gets one before the new values.
        if (place->afterLastValue == text.size() && !text.empty() && text.back() != '\n') {
            added = lineEnd + added;
        }
        // All new values go in as one insertion, which keeps them in the order of `values`.
        replacements.push_back({place->afterLastValue, place->afterLastValue, added});
    }
    return replaced(text, std::move(replacements));
}

bool setSettings(const std::string& path, const std::string& section,
                 const std::vector<std::pair<std::string, std::string>>& values, std::string& whyNot)
{
    std::string text;
    std::error_code error;
    // A file that is not there yet counts as empty text, so the first value set creates it.
    if (std::filesystem::exists(path, error)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        // Leaving before anything is written matters: a file that cannot be opened could still be
        // renamed over, and would then hold only the new values.
        if (!in) {
            whyNot = "cannot read it";
            return false;
        }
        text = read.str();
    }
    // In the same folder, so the rename stays within one file system; the process id keeps two
    // running programs from writing to the same name.
    const std::string beside = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << withSettings(text, section, values);
        // Closing flushes what is still buffered, so a full disk shows in the check below and not
        // after the rename.
        out.close();
        if (!out) {
            whyNot = std::string("cannot write ") + beside + " (" + std::strerror(errno) + ")";
            std::filesystem::remove(beside, error);
            return false;
        }
    }
    std::filesystem::rename(beside, path, error);
    if (error) {
        // The message is taken before the removal, which sets `error` anew.
        whyNot = "cannot replace it (" + error.message() + ")";
        std::filesystem::remove(beside, error);
        return false;
    }
    return true;
}
