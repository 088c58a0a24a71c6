#include "engine/shadersource.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Nested includes deeper than this are taken for a cycle.
constexpr int MaximumDepth = 8;

std::optional<std::string> readWithIncludes(const std::filesystem::path& path, int depth, std::string& whyNot)
{
    if (depth > MaximumDepth) {
        whyNot = path.string() + " is included within itself";
        return std::nullopt;
    }
    std::ifstream file(path);
    if (!file.is_open()) {
        // The caller names the file it asked for; an included one is named here.
        whyNot = depth == 0 ? std::string() : "cannot open " + path.string() + ", which it includes";
        return std::nullopt;
    }
    std::string text;
    for (std::string line; std::getline(file, line);) {
        const std::string_view directive = "#include \"";
        if (line.starts_with(directive) && line.size() > directive.size() + 1 && line.back() == '"') {
            const std::string name = line.substr(directive.size(), line.size() - directive.size() - 1);
            const auto included = readWithIncludes(path.parent_path() / name, depth + 1, whyNot);
            if (!included) {
                return std::nullopt;
            }
            text += *included;
            continue;
        }
        text += line;
        text += '\n';
    }
    return text;
}

} // namespace

std::optional<std::string> shaderSource(const std::string& path, std::string_view defines, std::string& whyNot)
{
    std::optional<std::string> text = readWithIncludes(path, 0, whyNot);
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
