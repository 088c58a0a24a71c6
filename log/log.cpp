#include "log/log.h"

#include <iostream>
#include <string>

#include <mutex>
#include <unistd.h>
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

namespace {

std::string_view prefix(Log::Level level)
{
    switch (level) {
    case Log::Level::Error:
        return "Error: ";
    case Log::Level::Warning:
        return "Warning: ";
    case Log::Level::Info:
    case Log::Level::Progress:
        break;
    }
    return {};
}

} // namespace

Log::Message::~Message()
{
    if (_form == Form::AsWritten) {
        write(_level, _text.view());
        return;
    }
    std::string text(prefix(_level));
    text += _text.view();
    write(_level, text);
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

void Log::toStandardOutput(Level level, std::string_view text)
{
    // Called under the sink's lock, so the open line is the one sink's own.
    static bool progressOpen = false;
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    if (level == Level::Progress && terminal) {
        std::cout << '\r' << text << "\x1b[K" << std::flush;
        progressOpen = true;
        return;
    }
    if (std::exchange(progressOpen, false)) {
        std::cout << '\n';
    }
    std::cout << text << std::endl;
}
