#pragma once

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The model files of the import's tests.
inline const std::string importData = QUILLMOOR_TEST_DATA "/import/";

// A glTF file whose nodes form one chain `depth` nodes long.
inline std::string nodeChain(std::size_t depth)
{
    std::ostringstream text;
    text << R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [)";
    for (std::size_t i = 0; i < depth; ++i) {
        text << (i > 0 ? "," : "") << R"({"name": "n)" << i << '"';
        if (i + 1 < depth) {
            text << R"(, "children": [)" << i + 1 << ']';
        }
        text << '}';
    }
    text << "]}";
    return text.str();
}

// A folder of the test's own, made empty and taken away with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
        : _path(std::filesystem::temp_directory_path() / ("quillmoor-import-scratch-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~ScratchFolder() { std::filesystem::remove_all(_path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string write(const std::string& name, const std::string& text, bool executable = false) const
    {
        const std::filesystem::path file = _path / name;
        std::ofstream(file) << text;
        if (executable) {
            std::filesystem::permissions(file, std::filesystem::perms::owner_all);
        }
        return file.string();
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};
