#include "log/log.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace {

// Made on first use: a message may come while the program's static objects are being made.
std::mutex& sinkMutex()
{
    static std::mutex mutex;
    return mutex;
}

Log::Sink& installedSink()
{
    static Log::Sink sink = Log::toStandardOutput;
    return sink;
}

} // namespace

Log::Message::~Message()
{
    write(_level, _text.view());
}

void Log::write(Level level, std::string_view text)
{
    const std::lock_guard lock(sinkMutex());
    installedSink()(level, text);
}

Log::Sink Log::setSink(Sink sink)
{
    const std::lock_guard lock(sinkMutex());
    Sink previous = std::move(installedSink());
    installedSink() = sink ? std::move(sink) : Sink(toStandardOutput);
    return previous;
}

void Log::toStandardOutput(Level, std::string_view text)
{
    std::cout << text << std::endl;
}
