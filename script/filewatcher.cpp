/*
 * Detects edits by comparing stamps: look takes one, and poll reports a difference from the last
 * accepted stamp once it has held for Settle. Nothing runs between polls, so the caller must keep
 * calling.
 */
#include "script/filewatcher.h"

#include <algorithm>
#include <functional>
#include <string>
#include <system_error>

// look() reads _path, so _path must stay declared before _seen.
FileWatcher::FileWatcher(std::filesystem::path path, Clock::time_point now)
    : _path(std::move(path)), _seen(look()), _lastLook(now)
{
}

FileWatcher::Stamp FileWatcher::look() const
{
    std::error_code error;
    Stamp stamp;
    if (std::filesystem::is_directory(_path, error)) {
        return lookInto();
    }
    stamp.written = std::filesystem::last_write_time(_path, error);
    // A missing file gives the default stamp, so two looks at it compare equal.
    if (error) {
        return {};
    }
    stamp.size = std::filesystem::file_size(_path, error);
    stamp.exists = !error;
    return stamp;
}

FileWatcher::Stamp FileWatcher::lookInto() const
{
    Stamp stamp;
    stamp.exists = true;
    std::error_code error;
    // The error codes let a failed listing end the loop instead of throwing.
    for (std::filesystem::directory_iterator entry(_path, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code unreadable;
        const auto written = entry->last_write_time(unreadable);
        const auto size = unreadable ? 0 : entry->file_size(unreadable);
        const std::string name = entry->path().filename().string();
        // Order does not matter to a sum: the folder lists its files in any order.
        stamp.contents += std::hash<std::string>{}(name + '/' + std::to_string(size) + '/'
                                                   + std::to_string(written.time_since_epoch().count()));
        stamp.size += size;
        stamp.written = std::max(stamp.written, written);
    }
    return stamp;
}

void FileWatcher::markSeen()
{
    _seen = look();
    _pending.reset();
}

bool FileWatcher::poll(Clock::time_point now)
{
    if (now - _lastLook < Interval) {
        return false;
    }
    _lastLook = now;
    const Stamp stamp = look();
    if (stamp == _seen) {
        _pending.reset();
        return false;
    }
    // A differing stamp restarts the wait. With looks every 250 ms, a change first seen at 250 is
    // reported at 750: at 500 only 250 of the 300 ms have passed.
    if (!_pending || !(*_pending == stamp)) {
        _pending = stamp;
        _pendingSince = now;
        return false;
    }
    if (now - _pendingSince < Settle) {
        return false;
    }
    _seen = stamp;
    _pending.reset();
    // A file that went away is no edit to load.
    return stamp.exists;
}
