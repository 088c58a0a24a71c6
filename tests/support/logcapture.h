#pragma once

#include "log/log.h"

#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Collects every message written while it lives instead of letting it reach standard
// output, and puts the sink it replaced back when it goes away.
class LogCapture {
public:
    struct Message {
        Log::Level level;
        std::string text;
    };

    LogCapture()
        : _previous(Log::setSink([this](Log::Level level, std::string_view text) {
              const std::lock_guard lock(_mutex);
              _messages.push_back({level, std::string(text)});
          }))
    {
    }
    ~LogCapture() { Log::setSink(std::move(_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Message> messages() const
    {
        const std::lock_guard lock(_mutex);
        return _messages;
    }

    // What standard output would have shown: every message followed by its line end.
    std::string text() const
    {
        std::string text;
        for (const Message& message : messages()) {
            text.append(message.text).append("\n");
        }
        return text;
    }

    // text() cut at its line ends.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> lines;
        std::istringstream stream(text());
        for (std::string line; std::getline(stream, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    mutable std::mutex _mutex;
    std::vector<Message> _messages;
    Log::Sink _previous; // last: the sink may be called as soon as it is installed
};
