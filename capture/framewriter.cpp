/*
 * A ring of preallocated pictures passes between two threads under one mutex and one condition
 * variable. The caller alternates take() and handOver(), which advances `_handedOver`; run() on
 * the writer's thread calls `_write` and advances `_written`. The difference of the two counters
 * is the number of slots in use, so neither side needs a list of free pictures.
 */
#include "capture/framewriter.h"

#include "log/check.h"

#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

FrameWriter::FrameWriter(std::size_t pictureBytes, std::size_t depth, Write write)
    : _write(std::move(write)), _pictures(depth, std::vector<std::uint8_t>(pictureBytes))
{
    QM_CHECK(depth > 0, "FrameWriter: the queue needs room for a picture");
    _thread = std::thread([this] { run(); });
}

FrameWriter::~FrameWriter()
{
    finish();
}

std::span<std::uint8_t> FrameWriter::take()
{
    std::unique_lock lock(_mutex);
    QM_CHECK(!_taken, "FrameWriter: a picture was taken twice without being handed over");
    const auto depth = static_cast<std::int64_t>(_pictures.size());
    const auto started = Clock::now();
    // With a depth of 3, 5 handed over and 2 written, all slots are in use and the caller sleeps
    // until `_written` is 3; it then gets slot 5 % 3 = 2, where picture 2 was.
    _changed.wait(lock, [&] { return _failed || _handedOver - _written < depth; });
    _callerWaited += secondsSince(started);
    if (_failed) {
        return {};
    }
    _taken = true;
    return _pictures[static_cast<std::size_t>(_handedOver % depth)];
}

void FrameWriter::handOver()
{
    {
        const std::lock_guard lock(_mutex);
        QM_CHECK(_taken, "FrameWriter: a picture was handed over without being taken");
        _taken = false;
        ++_handedOver;
    }
    _changed.notify_all();
}

bool FrameWriter::finish()
{
    {
        const std::lock_guard lock(_mutex);
        _closing = true;
    }
    _changed.notify_all();
    // The destructor calls this again after an explicit finish(), when the thread is already
    // joined.
    if (_thread.joinable()) {
        _thread.join();
    }
    return !_failed;
}

void FrameWriter::run()
{
    const auto depth = static_cast<std::int64_t>(_pictures.size());
    std::unique_lock lock(_mutex);
    for (;;) {
        const auto started = Clock::now();
        _changed.wait(lock, [&] { return _failed || _closing || _written < _handedOver; });
        _writerWaited += secondsSince(started);
        // Closing alone does not end the loop: pictures still waiting are written first.
        if (_failed || _written == _handedOver) {
            return;
        }
        const std::int64_t frame = _written;
        const std::span<const std::uint8_t> picture = _pictures[static_cast<std::size_t>(frame % depth)];
        // The caller fills other pictures meanwhile; this one is not handed out again before
        // `_written` moves past it.
        lock.unlock();
        const bool written = _write(frame, picture);
        lock.lock();
        ++_written;
        _failed = !written;
        _changed.notify_all();
    }
}
