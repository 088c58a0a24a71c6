#pragma once

#include "script/scriptread.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

// Reads scripts on a thread of its own, so that a large one never stops the picture. Only the
// newest request counts: a request (or cancel) made while an older one is read asks that one
// to give up, and its result is never handed out.
class ScriptLoader {
public:
    using Job = std::function<std::optional<ScriptRead>(std::stop_token)>;

    ScriptLoader();
    // Asks a read under way to give up and waits for its thread.
    ~ScriptLoader();
    ScriptLoader(const ScriptLoader&) = delete;
    ScriptLoader& operator=(const ScriptLoader&) = delete;

    void request(Job job);
    // Forgets every request: the caller read the script itself since.
    void cancel();
    // The newest request's result once it is ready, at most once; waits for it up to
    // `patience`, so that a small script is in place as soon as it was asked for.
    std::optional<ScriptRead> take(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    // A request is still being read or waits to be.
    bool busy() const;

private:
    void run(std::stop_token quit);

    mutable std::mutex _mutex;
    std::condition_variable_any _changed;
    std::optional<Job> _pending;
    std::stop_source _current;
    std::uint64_t _newest = 0;
    bool _done = true;
    std::optional<ScriptRead> _result;
    // Declared last: the thread starts once everything it uses is made, and is joined first.
    std::jthread _thread;
};
