#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// What a model was converted from, kept beside what the conversion wrote
// (objects/<Name>.qmodel.stamp_, which the scene import passes over for its final "_"): the
// converter's version, the scale, the free bone slots, and the size, time and content hash
// of the source and each companion, with the lines the conversion printed. A model whose
// stamp still holds is not converted again; sizes and times are checked first, so an
// unchanged model costs reading its stamp, and the content is read only when they differ
// (a file copied over with the same bytes is not converted again).
struct ModelStamp {
    struct File {
        std::string name; // relative to the models folder
        std::uintmax_t size = 0;
        std::int64_t time = 0;
        std::uint64_t hash = 0;
    };
    int version = 0;
    std::string scale;
    unsigned freeBoneSlots = 0;
    // The sizes and times of the show's own files in objects/ when the slots were worked out:
    // while they hold, so do the slots.
    std::string ownFiles;
    unsigned bones = 0;
    std::vector<File> files;
    std::string report;
    std::string fault;

    // The stamp of `files` (the source first) as they are now; nothing when the source is gone.
    static std::optional<ModelStamp> of(const std::filesystem::path& folder, const std::vector<std::string>& files);
    static std::optional<ModelStamp> read(const std::filesystem::path& file);
    bool write(const std::filesystem::path& file) const;

    // Whether `files` are still what this stamp saw, comparing contents only where size or
    // time changed.
    bool filesStillHold(const std::filesystem::path& folder) const;
};

std::uint64_t contentHash(const std::filesystem::path& file);
