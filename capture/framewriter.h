#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// Writes a capture's frames on a thread of its own while the caller draws the next ones: the
// caller fills a picture and hands it over, the thread writes the pictures in the order they
// came. At most `depth` pictures wait; a caller that gets that far ahead waits for the oldest
// to be written, so memory stays bounded however slow the writing is.
class FrameWriter {
public:
    // Writes picture number `frame` (counted from 0); false stops the writing, and the caller
    // is refused any further picture.
    using Write = std::function<bool(std::int64_t frame, std::span<const std::uint8_t> picture)>;

    FrameWriter(std::size_t pictureBytes, std::size_t depth, Write write);
    // Waits for the pictures handed over to be written.
    ~FrameWriter();
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // The picture to fill next, once one is free; empty once a write has failed. Each picture
    // taken must be handed over before the next is taken.
    std::span<std::uint8_t> take();
    void handOver();
    // Waits until every picture handed over is written; false when a write failed.
    bool finish();

    // Seconds the caller waited in take() for a free picture, and the writer for a picture.
    double callerWaited() const { return _callerWaited; }
    double writerWaited() const { return _writerWaited; }

private:
    void run();

    Write _write;
    std::vector<std::vector<std::uint8_t>> _pictures;
    std::mutex _mutex;
    std::condition_variable _changed;
    // Pictures handed over (`_handedOver`) and written (`_written`) so far; picture k lives in
    // slot k % depth.
    std::int64_t _handedOver = 0;
    std::int64_t _written = 0;
    bool _taken = false;
    bool _failed = false;
    bool _closing = false;
    double _callerWaited = 0.0;
    double _writerWaited = 0.0;
    std::thread _thread;
};
