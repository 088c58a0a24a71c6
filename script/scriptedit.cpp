#include "script/scriptedit.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Where things stand in the text, as byte offsets [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Member {
    std::string key;
    Span value;
};

// Reads JSON only as far as it needs to find values and their places in the text.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    // The value that starts at the next non-blank byte from `at`.
    Span value(std::size_t at)
    {
        at = skipBlanks(at);
        Span span{at, at};
        if (at >= _text.size()) {
            fail("the script ends early");
        }
        switch (_text[at]) {
        case '{':
            span.end = skipContainer(at, '}', true);
            break;
        case '[':
            span.end = skipContainer(at, ']', false);
            break;
        case '"':
            span.end = skipString(at);
            break;
        default:
            span.end = at;
            while (span.end < _text.size()
                   && std::string_view(",]} \t\r\n").find(_text[span.end]) == std::string_view::npos) {
                ++span.end;
            }
            if (span.end == at) {
                fail("a value is missing");
            }
        }
        return span;
    }

    std::vector<Member> members(Span object)
    {
        std::vector<Member> found;
        if (_text[object.begin] != '{') {
            fail("an object was expected");
        }
        std::size_t at = skipBlanks(object.begin + 1);
        while (_text[at] != '}') {
            const std::size_t keyEnd = skipString(at);
            Member member;
            member.key = std::string(_text.substr(at + 1, keyEnd - at - 2));
            at = skipBlanks(keyEnd);
            expect(at, ':');
            member.value = value(at + 1);
            found.push_back(member);
            at = skipBlanks(member.value.end);
            if (_text[at] == ',') {
                at = skipBlanks(at + 1);
            }
        }
        return found;
    }

    std::vector<Span> elements(Span array)
    {
        std::vector<Span> found;
        if (_text[array.begin] != '[') {
            fail("an array was expected");
        }
        std::size_t at = skipBlanks(array.begin + 1);
        while (_text[at] != ']') {
            found.push_back(value(at));
            at = skipBlanks(found.back().end);
            if (_text[at] == ',') {
                at = skipBlanks(at + 1);
            }
        }
        return found;
    }

    std::size_t skipBlanks(std::size_t at) const
    {
        while (at < _text.size() && std::string_view(" \t\r\n").find(_text[at]) != std::string_view::npos) {
            ++at;
        }
        return at;
    }

    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

private:
    void expect(std::size_t at, char wanted) const
    {
        if (at >= _text.size() || _text[at] != wanted) {
            fail(std::string("'") + wanted + "' was expected");
        }
    }

    std::size_t skipString(std::size_t at) const
    {
        expect(at, '"');
        for (++at; at < _text.size(); ++at) {
            if (_text[at] == '\\') {
                ++at;
            } else if (_text[at] == '"') {
                return at + 1;
            }
        }
        fail("a string does not end");
    }

    std::size_t skipContainer(std::size_t at, char close, bool isObject)
    {
        at = skipBlanks(at + 1);
        while (at < _text.size() && _text[at] != close) {
            if (isObject) {
                at = skipBlanks(skipString(at));
                expect(at, ':');
                ++at;
            }
            at = skipBlanks(value(at).end);
            if (at < _text.size() && _text[at] == ',') {
                at = skipBlanks(at + 1);
            }
        }
        expect(at, close);
        return at + 1;
    }

    std::string_view _text;
};

double ticksOf(std::string_view script, Scanner& scanner, Span keyframe)
{
    const std::vector<Span> parts = scanner.elements(keyframe);
    if (parts.empty()) {
        Scanner::fail("a keyframe has no time");
    }
    const std::string_view number = script.substr(parts[0].begin, parts[0].end - parts[0].begin);
    double ticks = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), ticks);
    if (error != std::errc() || end != number.data() + number.size()) {
        Scanner::fail("a keyframe's time is not a number");
    }
    return ticks;
}

std::string shortest(float value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

} // namespace

std::string keyframeText(double ticks, const glm::vec3& position, float pitchDegrees, float yawDegrees, float size)
{
    std::ostringstream text;
    text << "[" << ticks << ", [ " << shortest(position.x) << ", " << shortest(position.y) << ", "
         << shortest(position.z) << " ], [ " << shortest(pitchDegrees) << ", " << shortest(yawDegrees) << ", 0 ], "
         << shortest(size) << "]";
    return text.str();
}

ScriptEdit insertKeyframe(std::string_view script, std::string_view member, double ticks, std::string_view keyframe)
{
    ScriptEdit edit;
    try {
        Scanner scanner(script);
        const Span root = scanner.value(0);
        if (scanner.skipBlanks(root.end) != script.size()) {
            Scanner::fail("something follows the script's object");
        }
        std::optional<Span> track;
        for (const Member& entry : scanner.members(root)) {
            if (entry.key != member) {
                continue;
            }
            for (const Member& field : scanner.members(entry.value)) {
                if (field.key == "ObjectAnimation") {
                    track = field.value;
                }
            }
        }
        if (!track) {
            edit.error = "the script has no \"" + std::string(member) + "\" member with an \"ObjectAnimation\" track";
            return edit;
        }
        const std::vector<Span> keys = scanner.elements(*track);
        std::string text(script);
        if (keys.empty()) {
            text.insert(track->begin + 1, keyframe);
            edit.text = std::move(text);
            return edit;
        }
        // The blank between elements, so the new one is laid out like the others.
        const Span second = keys.size() > 1 ? keys[1] : keys[0];
        const std::size_t afterComma = keys.size() > 1 ? script.rfind(',', second.begin) + 1 : track->begin + 1;
        const std::string lead(script.substr(afterComma, second.begin - afterComma));
        for (const Span key : keys) {
            const double at = ticksOf(script, scanner, key);
            if (at == ticks) {
                text.replace(key.begin, key.end - key.begin, keyframe);
                edit.text = std::move(text);
                return edit;
            }
            if (at > ticks) {
                text.insert(key.begin, std::string(keyframe) + "," + lead);
                edit.text = std::move(text);
                return edit;
            }
        }
        text.insert(keys.back().end, "," + lead + std::string(keyframe));
        edit.text = std::move(text);
    } catch (const std::exception& error) {
        edit.error = std::string("the script cannot be read: ") + error.what();
    }
    return edit;
}
