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

std::vector<Line> lines(const std::string& text)
{
    std::vector<Line> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t next = newline == std::string::npos ? text.size() : newline + 1;
        std::size_t end = newline == std::string::npos ? text.size() : newline;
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
    if (text.size() >= 2 && text.front() == '[' && text.find(']') != std::string::npos) {
        return trimmed(text.substr(1, text.find(']') - 1));
    }
    return std::nullopt;
}

// The key a line sets, or nothing.
std::optional<std::string> keyOf(const std::string& line)
{
    const std::string text = trimmed(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') {
        return std::nullopt;
    }
    const auto separator = text.find_first_of("=:");
    if (separator == std::string::npos) {
        return std::nullopt;
    }
    return trimmed(text.substr(0, separator));
}

} // namespace

std::string withSettings(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values)
{
    const std::string lineEnd = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::vector<Line> all = lines(text);
    // The section's header line, and where its last value's line ends.
    std::optional<std::size_t> header;
    std::size_t afterLastValue = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string line = text.substr(all[i].begin, all[i].end - all[i].begin);
        if (const auto name = sectionOf(line)) {
            if (header) {
                break;
            }
            if (*name == section) {
                header = i;
                afterLastValue = all[i].next;
            }
            continue;
        }
        if (header && keyOf(line)) {
            afterLastValue = all[i].next;
        }
    }
    std::string result = text;
    if (!header) {
        if (!result.empty() && result.back() != '\n') {
            result += lineEnd;
        }
        if (!result.empty()) {
            result += lineEnd;
        }
        result += "[" + section + "]" + lineEnd;
        for (const auto& [key, value] : values) {
            result += key + " = " + value + lineEnd;
        }
        return result;
    }
    // Replaced from the back, so the earlier places stay where they were found.
    std::string added;
    std::vector<std::pair<std::size_t, std::size_t>> replacedSpans;
    std::vector<std::string> replacements;
    for (const auto& [key, value] : values) {
        bool found = false;
        for (std::size_t i = *header + 1; i < all.size(); ++i) {
            const std::string line = text.substr(all[i].begin, all[i].end - all[i].begin);
            if (sectionOf(line)) {
                break;
            }
            if (keyOf(line) == key) {
                replacedSpans.emplace_back(all[i].begin, all[i].end);
                replacements.push_back(key + " = " + value);
                found = true;
            }
        }
        if (!found) {
            added += key + " = " + value + lineEnd;
        }
    }
    if (!added.empty()) {
        // A section whose last line has no line end gets one before the new values.
        if (afterLastValue == result.size() && !result.empty() && result.back() != '\n') {
            added = lineEnd + added;
        }
        replacedSpans.emplace_back(afterLastValue, afterLastValue);
        replacements.push_back(added);
    }
    std::vector<std::size_t> order(replacedSpans.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return replacedSpans[a].first > replacedSpans[b].first; });
    for (const std::size_t i : order) {
        result.replace(replacedSpans[i].first, replacedSpans[i].second - replacedSpans[i].first, replacements[i]);
    }
    return result;
}

bool setSettings(const std::string& path, const std::string& section,
                 const std::vector<std::pair<std::string, std::string>>& values, std::string& whyNot)
{
    std::string text;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        if (!in) {
            whyNot = "cannot read it";
            return false;
        }
        text = read.str();
    }
    const std::string beside = path + ".new-" + std::to_string(getpid());
    {
        std::ofstream out(beside, std::ios::binary | std::ios::trunc);
        out << withSettings(text, section, values);
        out.close();
        if (!out) {
            whyNot = std::string("cannot write ") + beside + " (" + std::strerror(errno) + ")";
            std::filesystem::remove(beside, error);
            return false;
        }
    }
    std::filesystem::rename(beside, path, error);
    if (error) {
        whyNot = "cannot replace it (" + error.message() + ")";
        std::filesystem::remove(beside, error);
        return false;
    }
    return true;
}
