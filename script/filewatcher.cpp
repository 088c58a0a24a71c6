#include "script/filewatcher.h"

#include <system_error>

FileWatcher::FileWatcher(std::filesystem::path path, Clock::time_point now)
    : _path(std::move(path)), _seen(look()), _lastLook(now)
{
}

FileWatcher::Stamp FileWatcher::look() const
{
    std::error_code error;
    Stamp stamp;
    stamp.written = std::filesystem::last_write_time(_path, error);
    if (error) {
        return {};
    }
    stamp.size = std::filesystem::file_size(_path, error);
    stamp.exists = !error;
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
