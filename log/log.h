#pragma once

#include <functional>
#include <sstream>
#include <string_view>

// The one channel for what the program has to say about its work: errors, warnings and
// notes go to the installed sink, standard output unless another is installed. Any thread
// may write; each message reaches the sink whole, never interleaved with another.
class Log {
public:
    enum class Level { Error, Warning, Info };

    // Takes one message: its full text (which may span lines) without the final line end. Sinks
    // are called one at a time, under a lock that a sink must not take again by writing itself.
    using Sink = std::function<void(Level, std::string_view)>;

    // A message being put together: the parts streamed into it are formatted as a standard
    // stream formats them, and go to the sink together when it ends.
    class Message {
    public:
        explicit Message(Level level) : _level(level) {}
        ~Message();
        Message(const Message&) = delete;
        Message& operator=(const Message&) = delete;

        template <typename Part>
        Message& operator<<(const Part& part)
        {
            _text << part;
            return *this;
        }

    private:
        Level _level;
        std::ostringstream _text;
    };

    static Message error() { return Message(Level::Error); }
    static Message warning() { return Message(Level::Warning); }
    static Message info() { return Message(Level::Info); }

    static void write(Level level, std::string_view text);

    // Every message from now on goes to `sink`; returns the sink it replaces. An empty sink
    // puts standard output back.
    static Sink setSink(Sink sink);

    // The default sink: the text as it is, nothing in front, and a flushed line end, so that a
    // program reading ours through a pipe sees each message as soon as it is written.
    static void toStandardOutput(Level level, std::string_view text);
};
