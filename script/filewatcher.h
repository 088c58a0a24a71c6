#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

// Notices that a file was saved: its modification time and size, looked at a few times a
// second, changed and then stayed as they were for a moment, so an editor that writes in
// several steps is seen once, when it is done. A folder is watched as the files in it: one
// saved, added, removed or renamed changes it.
class FileWatcher {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr Clock::duration Interval = std::chrono::milliseconds(250);
    static constexpr Clock::duration Settle = std::chrono::milliseconds(300);

    // Takes the file as it is now as seen.
    explicit FileWatcher(std::filesystem::path path, Clock::time_point now = Clock::now());

    const std::filesystem::path& path() const { return _path; }
    // True once for each change that has settled by `now`.
    bool poll(Clock::time_point now = Clock::now());
    // Takes the file as it is now as seen: it was just read by other means.
    void markSeen();

private:
    struct Stamp {
        std::filesystem::file_time_type written{};
        std::uintmax_t size = 0;
        // A folder's: the names, sizes and times of its files, mixed.
        std::size_t contents = 0;
        bool exists = false;
        bool operator==(const Stamp&) const = default;
    };

    Stamp look() const;
    Stamp lookInto() const;

    std::filesystem::path _path;
    Stamp _seen;
    std::optional<Stamp> _pending;
    Clock::time_point _pendingSince;
    Clock::time_point _lastLook;
};
