#pragma once

#include <functional>
#include <sstream>
#include <string_view>

// The one channel for what the program has to say about its work: errors, warnings and
// notes go to the installed sink, standard output unless another is installed. Any thread
// may write; each message reaches the sink whole, never interleaved with another.
class Log {
public:
    // Progress is a line that the next one replaces: on a terminal it is rewritten in place.
    enum class Level { Error, Warning, Info, Progress };
    // An error or a warning starts with its level ("Error: ", "Warning: "), but for the few
    // texts the program has always printed as they stand ("Could not create window.").
    enum class Form { Prefixed, AsWritten };

    // Takes one message: its full text (which may span lines) without the final line end. Sinks
    // are called one at a time, under a lock that a sink must not take again by writing itself.
    using Sink = std::function<void(Level, std::string_view)>;

    // A message being put together: the parts streamed into it are formatted as a standard
    // stream formats them, and go to the sink together when it ends.
    class Message {
    public:
        explicit Message(Level level, Form form = Form::Prefixed) : _level(level), _form(form) {}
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
        Form _form;
        std::ostringstream _text;
    };

    static Message error(Form form = Form::Prefixed) { return Message(Level::Error, form); }
    static Message warning(Form form = Form::Prefixed) { return Message(Level::Warning, form); }
    static Message info() { return Message(Level::Info); }
    static Message progress() { return Message(Level::Progress); }

    static void write(Level level, std::string_view text);

    // Every message from now on goes to `sink`; returns the sink it replaces. An empty sink
    // puts standard output back.
    static Sink setSink(Sink sink);

    // The default sink: the text as it is and a flushed line end, so that a program reading ours
    // through a pipe sees each message as soon as it is written. On a terminal a progress line
    // is rewritten in place, and the next other message starts on a line of its own.
    static void toStandardOutput(Level level, std::string_view text);
};
