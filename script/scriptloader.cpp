/*
 * Runs one job at a time on a thread of its own and numbers the requests to tell a wanted result
 * from a stale one. request() leaves a job under the lock; run() takes it, works on it unlocked,
 * then stores the result for take() if the number has not moved on.
 */
#include "script/scriptloader.h"

#include <malloc.h>

#include <utility>

ScriptLoader::ScriptLoader() : _thread([this](std::stop_token quit) { run(std::move(quit)); }) {}

ScriptLoader::~ScriptLoader()
{
    {
        std::lock_guard lock(_mutex);
        _current.request_stop();
    }
    // Two stops are needed: the one of _current reaches the job, the thread's own ends the wait in
    // run().
    _thread.request_stop();
    _thread.join();
}

void ScriptLoader::request(Job job)
{
    std::lock_guard lock(_mutex);
    _current.request_stop();
    _pending = std::move(job);
    ++_newest;
    _done = false;
    _result.reset();
    _changed.notify_all();
}

void ScriptLoader::cancel()
{
    std::lock_guard lock(_mutex);
    _current.request_stop();
    _pending.reset();
    ++_newest;
    _done = true;
    _result.reset();
    _changed.notify_all();
}

std::optional<ScriptRead> ScriptLoader::take(std::chrono::milliseconds patience)
{
    std::unique_lock lock(_mutex);
    _changed.wait_for(lock, patience, [this] { return _done; });
    return std::exchange(_result, std::nullopt);
}

bool ScriptLoader::busy() const
{
    std::lock_guard lock(_mutex);
    return !_done;
}

void ScriptLoader::run(std::stop_token quit)
{
    std::unique_lock lock(_mutex);
    // The wait also returns true when a job is pending at shutdown, so the stop is checked again.
    while (_changed.wait(lock, quit, [this] { return _pending.has_value(); }) && !quit.stop_requested()) {
        Job job = std::move(*_pending);
        _pending.reset();
        const std::uint64_t request = _newest;
        // A stop cannot be taken back, so the next job needs a fresh source.
        _current = std::stop_source();
        const std::stop_token stop = _current.get_token();
        lock.unlock();

        std::optional<ScriptRead> read = job(stop);
        job = nullptr;

        lock.lock();
        // If job 4 is being read when request() raises _newest to 5, the result of 4 is dropped
        // and _done stays false for 5.
        if (request == _newest) {
            _result = std::move(read);
            _done = true;
            _changed.notify_all();
        }
        lock.unlock();
        read.reset();
        // A large script's parse leaves this thread's heap grown by many times the file's size;
        // hand what it freed back, so memory returns to what the show needs once it is done.
        malloc_trim(0);
        lock.lock();
    }
}
