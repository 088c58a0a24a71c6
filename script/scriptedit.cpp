/*
 * Edits one track of a JSON script by cutting and splicing its text, so the bytes around a change
 * stay as they were. A Scanner turns the text into byte spans, findTrack picks out the spans of
 * one track's entries, and editTrack hands both to an edit's lambda and turns what it throws into
 * an error text. EntryRewrite makes new texts for entries, which refill, reorder or placeEntry
 * then set into the track. The spans are offsets into the script as it was passed in, so an edit
 * builds a new string and leaves the scanned one alone.
 */
#include "script/scriptedit.h"

#include "script/animationscript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// An edit asked for something the script does not have, or a value it cannot hold.
class EditError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where things stand in the text, as byte offsets [begin, end).
struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

struct Member {
    // The bytes between the quotes as they stand in the text; escapes are not decoded.
    std::string key;
    Span keyText; // with its quotes
    Span value;
};

// Reads JSON only as far as it needs to find values and their places in the text.
class Scanner {
public:
    // Only a view is kept, so the script's text must outlive the scanner.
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
            // A bare token runs up to the next comma, closing bracket or blank and is not checked
            // here: 12, null and any other word pass alike, and numberIn later decides whether it
            // is a number.
            span.end = at;
            while (span.end < _text.size()
                   && std::string_view(",]} \t\r\n").find(_text[span.end]) == std::string_view::npos) {
                ++span.end;
            }
            // An empty token means a comma or a closing bracket stood where a value was due, as at
            // the second comma of [1,,2].
            if (span.end == at) {
                fail("a value is missing");
            }
        }
        return span;
    }

    std::vector<Member> members(Span object)
    {
        // Members come out in file order, and of two with one name both are kept; the callers
        // decide which one counts.
        std::vector<Member> found;
        items(object, '{', '}', "an object was expected", [&](std::size_t at) {
            const std::size_t keyEnd = skipString(at);
            Member member;
            // keyEnd lies just past the closing quote, hence the 2: for "ab" at offset 10, keyEnd
            // is 14 and the key is the 2 bytes from 11.
            member.key = std::string(_text.substr(at + 1, keyEnd - at - 2));
            member.keyText = {at, keyEnd};
            const std::size_t colon = skipBlanks(keyEnd);
            expect(colon, ':');
            member.value = value(colon + 1);
            found.push_back(member);
            return member.value.end;
        });
        return found;
    }

    std::vector<Span> elements(Span array)
    {
        std::vector<Span> found;
        items(array, '[', ']', "an array was expected", [&](std::size_t at) {
            found.push_back(value(at));
            return found.back().end;
        });
        return found;
    }

    std::size_t skipBlanks(std::size_t at) const
    {
        // May return the size of the text, so a caller that is not sure of more text has to check
        // before it reads a byte there.
        while (at < _text.size() && std::string_view(" \t\r\n").find(_text[at]) != std::string_view::npos) {
            ++at;
        }
        return at;
    }

    // Throws a plain runtime_error, not an EditError, and so editTrack reports it as a script that
    // cannot be read.
    [[noreturn]] static void fail(const std::string& why) { throw std::runtime_error(why); }

private:
    // Walks the items of an object or an array, between `open` and `close` and apart by commas:
    // `read` reads the item at a place and gives where it ends.
    template <typename Read>
    void items(Span container, char open, char close, const char* expected, Read read)
    {
        // The container must be a span that value() gave: value() has already walked to the
        // closing bracket by the same steps, which is why the loop below looks for `close` without
        // testing for the end of the text.
        if (_text[container.begin] != open) {
            fail(expected);
        }
        std::size_t at = skipBlanks(container.begin + 1);
        while (_text[at] != close) {
            at = skipBlanks(read(at));
            if (_text[at] == ',') {
                at = skipBlanks(at + 1);
            }
        }
    }

    void expect(std::size_t at, char wanted) const
    {
        if (at >= _text.size() || _text[at] != wanted) {
            fail(std::string("'") + wanted + "' was expected");
        }
    }

    std::size_t skipString(std::size_t at) const
    {
        // Takes the offset of the opening quote and returns the one just past the closing quote.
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
        // value() and this method call each other, one pair of calls for each level of nesting, so
        // an inner bracket is consumed by its own level and never mistaken for this one's.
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
        // The loop also stops at the end of the text; expect() then fails because `at` is out of
        // range, which is how an unclosed bracket is reported.
        expect(at, close);
        return at + 1;
    }

    std::string_view _text;
};

std::string_view textOf(std::string_view script, Span span)
{
    // A view into the script, not a copy.
    return script.substr(span.begin, span.end - span.begin);
}

// The number a token spells, or none for anything else (null, [], a string).
std::optional<double> numberIn(std::string_view token)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must be used up: 12 gives a number, while 12abc stops at the a and gives
    // none.
    if (error != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

double ticksOf(std::string_view script, Scanner& scanner, Span entry)
{
    // An entry is an array whose first element is its time; elements() fails for an entry that is
    // anything else.
    const std::vector<Span> parts = scanner.elements(entry);
    if (parts.empty()) {
        Scanner::fail("an entry has no time");
    }
    const std::optional<double> ticks = numberIn(textOf(script, parts[0]));
    if (!ticks) {
        Scanner::fail("an entry's time is not a number");
    }
    return *ticks;
}

std::string shortest(float value)
{
    // The stream's default format keeps six significant digits, so 0.1234567 becomes 0.123457,
    // where numberText would keep enough digits to read back the same float.
    std::ostringstream text;
    text << value;
    return text.str();
}

void requireFinite(double value)
{
    // Runs before a value is cast to float, since the cast of a double beyond the float's range,
    // such as 1e39, has no defined result. NaN and the infinities fail the first test.
    if (!std::isfinite(value) || std::abs(value) > 3.4028234e38) {
        throw EditError("a number must be finite and within a float's range");
    }
}

// The script's track and its entries, found by reading the text.
struct TrackText {
    // Includes the brackets, so begin + 1 is the first place inside the track.
    Span array;
    std::vector<Span> entries;
};

std::optional<TrackText> findTrack(std::string_view script, Scanner& scanner, const ScriptTrack& track)
{
    const Span root = scanner.value(0);
    // Blanks after the root's closing bracket are allowed, anything else is not.
    if (scanner.skipBlanks(root.end) != script.size()) {
        Scanner::fail("something follows the script's object");
    }
    std::optional<Span> array;
    for (const Member& entry : scanner.members(root)) {
        // A member that is null has no tracks, as the show reads it.
        if (entry.key != track.member || textOf(script, entry.value) == "null") {
            continue;
        }
        for (const Member& field : scanner.members(entry.value)) {
            if (field.key == track.field) {
                // The search goes on after a match, so a later field of the same name replaces an
                // earlier one.
                array = field.value;
            }
        }
    }
    if (!array) {
        return std::nullopt;
    }
    // A field that is there but holds no array fails in elements() as an unreadable script, which
    // keeps it apart from a track that is missing.
    return TrackText{*array, scanner.elements(*array)};
}

std::string noTrack(const ScriptTrack& track)
{
    // addEntry compares an edit's error with this text to learn that the track is missing, so that
    // error must be worded here and nowhere else.
    return "the script has no \"" + track.member + "\" member with an \"" + track.field + "\" track";
}

// Runs an edit of one track, turning a script it cannot read into the edit's error.
template <typename Edit>
ScriptEdit editTrack(std::string_view script, const ScriptTrack& track, Edit&& edit)
{
    // `text` stays unset on each path that fails, so callers test `text` first and read `error`
    // only without it.
    ScriptEdit result;
    try {
        Scanner scanner(script);
        const std::optional<TrackText> found = findTrack(script, scanner, track);
        if (!found) {
            result.error = noTrack(track);
            return result;
        }
        result.text = edit(scanner, *found);
    } catch (const EditError& error) {
        // EditError derives from std::exception and has to be caught before it; otherwise its
        // message would gain the words about a script that cannot be read.
        result.error = error.what();
    } catch (const std::exception& error) {
        result.error = std::string("the script cannot be read: ") + error.what();
    }
    return result;
}

void requireIndex(const TrackText& found, std::size_t index)
{
    if (index >= found.entries.size()) {
        throw EditError("the track has no entry " + std::to_string(index));
    }
}

// The track with its entries' texts put in the places (and so between the blanks) of the
// entries as they stand: entry i's place gets texts[i].
std::string refill(std::string_view script, const TrackText& found, const std::vector<std::string>& texts)
{
    // Needs at least one entry, and as many texts as there are entries. In [ [0],  [5] ] the kept
    // pieces are "[ " with all before it, ",  " between the entries, and " ]" with all after it.
    std::string result(script.substr(0, found.entries.front().begin));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            result += textOf(script, {found.entries[i - 1].end, found.entries[i].begin});
        }
        result += texts[i];
    }
    result += script.substr(found.entries.back().end);
    return result;
}

std::string loopText()
{
    return std::string("\"") + LoopWord + "\"";
}

// An entry's text with new values in place of those it has: the replacements, as (span in
// the script, new text), are gathered part by part and made from the last one back.
class EntryRewrite {
public:
    // Keeps a view of the script and a reference to the scanner, so it must not outlive either.
    // Making it changes nothing: it only splits the entry into its elements.
    EntryRewrite(std::string_view script, Scanner& scanner, Span entry)
        : _script(script), _scanner(scanner), _entry(entry), _parts(scanner.elements(entry))
    {
        if (_parts.empty()) {
            Scanner::fail("an entry has no time");
        }
        // The blank the entry puts between its elements, for elements it gains.
        _between = _parts.size() > 1 ? std::string(textOf(script, {_parts[0].end, _parts[1].begin})) : ", ";
        // A move is a string in last place among at least four elements. [0, p, r, "m"] has a move
        // and no scale, [0, p, r, 2, "m"] has both, and a clip entry of three elements is not
        // mistaken for one.
        _hasMove = _parts.size() >= 4 && script[_parts.back().begin] == '"';
    }

    void ticks(double value) { number(_parts[0], value); }

    void triple(std::size_t part, const glm::dvec3& values)
    {
        // An entry too short for the part is the edit's fault and gives an EditError, while a part
        // with too few numbers is the script's and goes through Scanner::fail.
        if (_parts.size() <= part) {
            throw EditError("the entry has no position or rotation to change");
        }
        const std::vector<Span> numbers = _scanner.elements(_parts[part]);
        if (numbers.size() < 3) {
            Scanner::fail("a position or rotation has fewer than three numbers");
        }
        // Each number is compared and replaced by itself, so changing only y leaves the texts of x
        // and z as they were.
        for (int i = 0; i < 3; ++i) {
            number(numbers[static_cast<std::size_t>(i)], values[i]);
        }
    }

    void scale(double value)
    {
        if (_parts.size() < 3) {
            throw EditError("the entry is no keyframe");
        }
        // Checked here as well as in number(), because the casts below come before number() or
        // without it.
        requireFinite(value);
        // Counted without the move, a fourth element is the scale, at index 3.
        if (_parts.size() - (_hasMove ? 1 : 0) >= 4) {
            // null, [] and {} mean 1 as well.
            if (numberIn(textOf(_script, _parts[3])) || static_cast<float>(value) != 1.0f) {
                // An element that is no number stays while the new scale is 1: null stays null for
                // 1 and becomes 2 for 2.
                number(_parts[3], value);
            }
        } else if (static_cast<float>(value) != 1.0f) {
            // An empty span at the rotation's end makes this an insertion, in front of a move if
            // there is one: [0, p, r, "m"] with scale 2 becomes [0, p, r, 2, "m"]. A scale of 1 is
            // left unwritten.
            add(Span{_parts[2].end, _parts[2].end}, _between + numberText(static_cast<float>(value)));
        }
    }

    void move(Interpolation move)
    {
        // An empty name means no move, so the branches below take the move away, change it or add
        // it; in the remaining cases the entry already says what is wanted.
        const std::string name(interpolationName(move));
        const std::string quoted = "\"" + name + "\"";
        if (_hasMove && name.empty()) {
            // Cuts from the end of the element before the move, so the comma between them goes
            // too.
            add(Span{_parts[_parts.size() - 2].end, _parts.back().end}, "");
        } else if (_hasMove && textOf(_script, _parts.back()) != quoted) {
            add(_parts.back(), quoted);
        } else if (!_hasMove && !name.empty()) {
            if (_parts.size() < 3) {
                throw EditError("the entry is no keyframe");
            }
            add(Span{_parts.back().end, _parts.back().end}, _between + quoted);
        }
    }

    void clip(const std::string& name)
    {
        if (!isClipEntry()) {
            throw EditError("the entry has no clip's name to change");
        }
        // dump() adds the quotes and the escapes, and throws when the name is not valid UTF-8.
        const std::string quoted = nlohmann::json(name).dump();
        if (textOf(_script, _parts[1]) != quoted) {
            add(_parts[1], quoted);
        }
    }

    void loops(bool wanted)
    {
        if (!isClipEntry()) {
            throw EditError("the entry is no clip entry to loop");
        }
        // Only an entry of exactly three elements with the loop word last counts as looping, the
        // same test readEntry makes.
        const bool loops = _parts.size() == 3 && textOf(_script, _parts[2]) == loopText();
        if (wanted && _parts.size() == 2) {
            add(Span{_parts[1].end, _parts[1].end}, _between + loopText());
        } else if (wanted && !loops) {
            // What followed the clip meant nothing; the word that means something takes its place.
            add(Span{_parts[2].begin, _parts.back().end}, loopText());
        } else if (!wanted && loops) {
            // The span starts at the clip's end, so the comma and the blank go with the word.
            add(Span{_parts[1].end, _parts[2].end}, "");
        }
    }

    std::string text()
    {
        // From the end back, and of two at one place the later made first, so a scale and a
        // move gained together come in that order.
        std::string result(textOf(_script, _entry));
        // With scale 2 and move "m" both gained at the end of r, the reversed list puts in "m"
        // first and then 2 in front of it, giving r, 2, "m". The sort must be stable to keep that
        // order.
        std::reverse(_replacements.begin(), _replacements.end());
        std::stable_sort(_replacements.begin(), _replacements.end(),
                         [](const auto& a, const auto& b) { return a.first.begin > b.first.begin; });
        for (const auto& [span, with] : _replacements) {
            // The spans count from the start of the script and `result` from the start of the
            // entry, hence the subtraction. Working backwards keeps the offsets of the
            // replacements still to come valid.
            result.replace(span.begin - _entry.begin, span.end - span.begin, with);
        }
        return result;
    }

private:
    // A string after the time marks a clip entry; a keyframe has its position there.
    bool isClipEntry() const { return _parts.size() >= 2 && _script[_parts[1].begin] == '"'; }

    // Only queues the replacement; nothing is applied before text().
    void add(Span span, std::string with) { _replacements.emplace_back(span, std::move(with)); }

    // A number rewritten only where the float it reads as changes.
    void number(Span token, double value)
    {
        requireFinite(value);
        const std::optional<double> now = numberIn(textOf(_script, token));
        // A token 0.10 stays when the new value is 0.1, as both give one float. A token that is no
        // number is always replaced.
        if (!now || static_cast<float>(*now) != static_cast<float>(value)) {
            add(token, numberText(static_cast<float>(value)));
        }
    }

    std::string_view _script;
    Scanner& _scanner;
    Span _entry;
    std::vector<Span> _parts;
    // Holds the comma as well as the blanks, so an element is gained by putting this and its text
    // after another one.
    std::string _between;
    bool _hasMove = false;
    // In the order the changes were asked for. text() reorders the list in place, so it is called
    // once, after the last change.
    std::vector<std::pair<Span, std::string>> _replacements;
};

std::string changedEntryText(std::string_view script, Scanner& scanner, Span entry, const EntryChange& change)
{
    // Values not given leave their elements alone, so an empty change returns the entry's own
    // text.
    EntryRewrite rewrite(script, scanner, entry);
    if (change.ticks) {
        rewrite.ticks(*change.ticks);
    }
    if (change.position) {
        rewrite.triple(1, *change.position);
    }
    if (change.rotation) {
        rewrite.triple(2, *change.rotation);
    }
    // Scale has to be asked for before move. Both can start at the rotation's end, and text()
    // makes the later one first: in [0, p, r, "m"], losing "m" and gaining 2, the old move is cut
    // before the 2 goes in. The other way round, the cut would hit the new scale.
    if (change.scale) {
        rewrite.scale(*change.scale);
    }
    if (change.move) {
        rewrite.move(*change.move);
    }
    if (change.clip) {
        rewrite.clip(*change.clip);
    }
    if (change.loops) {
        rewrite.loops(*change.loops);
    }
    return rewrite.text();
}

// The entries with new texts (and, for those in `moved`, new times) put in time order: the
// others keep their order, and each moved one goes before the first entry later than it.
std::string reorder(std::string_view script, Scanner& scanner, const TrackText& found, std::vector<std::string> texts,
                    const std::vector<EntryMove>& moved)
{
    std::vector<bool> isMoved(found.entries.size(), false);
    for (const EntryMove& move : moved) {
        // Indexes without a check; the callers run requireIndex on each index beforehand.
        isMoved[move.index] = true;
    }
    std::vector<std::pair<double, std::string>> order;
    for (std::size_t i = 0; i < found.entries.size(); ++i) {
        if (!isMoved[i]) {
            order.emplace_back(ticksOf(script, scanner, found.entries[i]), std::move(texts[i]));
        }
    }
    std::vector<EntryMove> byTime = moved;
    // Moved entries that land on one time keep the order they had in the track.
    std::stable_sort(byTime.begin(), byTime.end(), [](const EntryMove& a, const EntryMove& b) {
        return a.ticks < b.ticks || (a.ticks == b.ticks && a.index < b.index);
    });
    for (const EntryMove& move : byTime) {
        // Only a strictly later entry stops the search, so a moved one goes behind those at its
        // own time: of 0, 10 and 20, the first moved to 10 gives 10, the moved one, 20.
        const auto place
            = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.first > move.ticks; });
        order.insert(place, {move.ticks, std::move(texts[move.index])});
    }
    std::vector<std::string> placed;
    for (auto& entry : order) {
        placed.push_back(std::move(entry.second));
    }
    // The texts change places while the blanks between the places stay, so the track's layout does
    // not travel with the entries.
    return refill(script, found, placed);
}

// The track with `entry` at its place in time: in the place of an entry at the same time,
// else before the first later one, with the blank the track puts between its entries.
std::string placeEntry(std::string_view script, Scanner& scanner, const TrackText& found, double ticks,
                       std::string_view entry)
{
    const Span array = found.array;
    const std::vector<Span>& keys = found.entries;
    std::string text(script);
    if (keys.empty()) {
        // Goes right behind the opening bracket; blanks the empty array held end up after the
        // entry.
        text.insert(array.begin + 1, entry);
        return text;
    }
    // The blank after a comma shows how entries follow each other, which the first entry cannot:
    // in [[0], [5]] the lead is one space, though nothing stands before [0]. With a single entry,
    // the blank after the bracket has to serve.
    const Span second = keys.size() > 1 ? keys[1] : keys[0];
    const std::size_t afterComma = keys.size() > 1 ? script.rfind(',', second.begin) + 1 : array.begin + 1;
    const std::string lead(script.substr(afterComma, second.begin - afterComma));
    for (const Span key : keys) {
        const double at = ticksOf(script, scanner, key);
        // An equal time replaces the entry instead of adding a second one. The times are compared
        // as doubles, so 10 and 10.0 are the same.
        if (at == ticks) {
            text.replace(key.begin, key.end - key.begin, entry);
            return text;
        }
        if (at > ticks) {
            // The new entry takes over the blank in front of the later one, which gets a comma and
            // `lead` instead: 5 put into [[0], [10]] gives [[0], [5], [10]].
            text.insert(key.begin, std::string(entry) + "," + lead);
            return text;
        }
    }
    // No entry is later, so it goes after the last one, and the blank before the closing bracket
    // stays there.
    text.insert(keys.back().end, "," + lead + std::string(entry));
    return text;
}

// The blanks around a level inside one whose blanks are `lead` (before its first) and `tail`
// (after its last): on lines of their own one indentation deeper, or none on a single line.
std::pair<std::string, std::string> deeper(const std::string& lead, const std::string& tail)
{
    if (lead.find('\n') == std::string::npos) {
        return {lead, tail};
    }
    // The unit is what the lead has beyond the tail: a line end with two spaces against a bare
    // line end gives two spaces, so the next level is indented by four and closes at two. Where
    // the two do not fit together, two spaces are assumed.
    const std::string unit = lead.size() > tail.size() && lead.starts_with(tail) ? lead.substr(tail.size()) : "  ";
    return {lead + unit, lead};
}

// The blanks the script puts around its members, fields and entries, so that a member or a
// track it gains is laid out as the first of those it has; a level it has none of is laid out
// as the one above it, a level deeper; an empty script has each on a line of its own, indented
// by two spaces a level.
struct Blanks {
    // The colon itself is part of this, with the blanks on both sides of it.
    std::string colon = ": ";
    std::string memberLead = "\n  ";
    std::string rootTail = "\n";
    std::string fieldLead = "\n    ";
    std::string fieldTail = "\n  ";
    std::string entryLead = "\n      ";
    std::string entryTail = "\n    ";
};

Blanks blanksOf(std::string_view script, Scanner& scanner, Span root, const std::vector<Member>& members)
{
    Blanks blanks;
    if (members.empty()) {
        return blanks;
    }
    blanks.memberLead = textOf(script, {root.begin + 1, members.front().keyText.begin});
    // root.end - 1 is the closing brace, so this is the blank between the last value and the
    // brace.
    blanks.rootTail = textOf(script, {members.back().value.end, root.end - 1});
    blanks.colon = textOf(script, {members.front().keyText.end, members.front().value.begin});
    // Derived values first; the loop below overwrites them if some member has fields to copy from.
    std::tie(blanks.fieldLead, blanks.fieldTail) = deeper(blanks.memberLead, blanks.rootTail);
    bool fieldsFound = false;
    bool entriesFound = false;
    for (const Member& member : members) {
        // Members that are no objects are passed over, since members() would fail on them and
        // spoil an edit that does not concern them.
        if (script[member.value.begin] != '{') {
            continue;
        }
        const std::vector<Member> fields = scanner.members(member.value);
        if (!fields.empty() && !fieldsFound) {
            blanks.fieldLead = textOf(script, {member.value.begin + 1, fields.front().keyText.begin});
            blanks.fieldTail = textOf(script, {fields.back().value.end, member.value.end - 1});
            fieldsFound = true;
        }
        for (const Member& field : fields) {
            // The first array with entries, in whichever member it stands, sets the layout; the
            // later ones are not scanned.
            if (entriesFound || script[field.value.begin] != '[') {
                continue;
            }
            const std::vector<Span> entries = scanner.elements(field.value);
            if (!entries.empty()) {
                blanks.entryLead = textOf(script, {field.value.begin + 1, entries.front().begin});
                blanks.entryTail = textOf(script, {entries.back().end, field.value.end - 1});
                entriesFound = true;
            }
        }
    }
    // Comes after the loop because it builds on the field blanks, which the loop may just have
    // replaced with those found.
    if (!entriesFound) {
        std::tie(blanks.entryLead, blanks.entryTail) = deeper(blanks.fieldLead, blanks.fieldTail);
    }
    return blanks;
}

std::string quoted(const std::string& text)
{
    return nlohmann::json(text).dump();
}

// The script with the track made, holding `entry` alone: into its member when the script has
// that member, else in a new member after the last.
std::string makeTrack(std::string_view script, Scanner& scanner, const ScriptTrack& track, std::string_view entry)
{
    // Scans the root anew for the members' places. Each path below makes one splice and returns,
    // so no span is used after the text has shifted.
    const Span root = scanner.value(0);
    const std::vector<Member> members = scanner.members(root);
    const Blanks blanks = blanksOf(script, scanner, root, members);
    const std::string field
        = quoted(track.field) + blanks.colon + "[" + blanks.entryLead + std::string(entry) + blanks.entryTail + "]";
    const std::string fieldsOnly = "{" + blanks.fieldLead + field + blanks.fieldTail + "}";
    std::string text(script);
    // The JSON library reads the last of two members of one name.
    const auto owner = std::find_if(members.rbegin(), members.rend(),
                                    [&](const Member& member) { return member.key == track.member; });
    if (owner == members.rend()) {
        const std::string member = quoted(track.member) + blanks.colon + fieldsOnly;
        // The whole object is replaced, so blanks inside an empty {} do not pile up with the new
        // ones.
        if (members.empty()) {
            text.replace(root.begin, root.end - root.begin, "{" + blanks.memberLead + member + blanks.rootTail + "}");
        } else {
            // Inserted at the last value's end, which leaves the blank before the closing brace
            // where it was.
            text.insert(members.back().value.end, "," + blanks.memberLead + member);
        }
        return text;
    }
    const Span value = owner->value;
    // A null member counts as one without tracks, as in findTrack, and is written over. Any other
    // value that is no object fails in members() just below.
    if (textOf(script, value) == "null") {
        text.replace(value.begin, value.end - value.begin, fieldsOnly);
        return text;
    }
    const std::vector<Member> fields = scanner.members(value);
    if (fields.empty()) {
        text.replace(value.begin, value.end - value.begin, fieldsOnly);
    } else {
        text.insert(fields.back().value.end, "," + blanks.fieldLead + field);
    }
    return text;
}

} // namespace

std::string numberText(float value)
{
    std::array<char, 32> buffer{};
    // Without a precision, to_chars writes the fewest characters that read back as the same float:
    // 0.1f gives 0.1, and 100000 gives 1e+05. It adds no terminator, so the length comes from
    // result.ptr.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string clipEntryText(double ticks, std::string_view clip, bool loops)
{
    // This is the shape isClipEntry() and readEntry look for: the name second, the loop word third
    // and last.
    return "[" + numberText(static_cast<float>(ticks)) + ", " + nlohmann::json(std::string(clip)).dump()
           + (loops ? ", " + loopText() : "") + "]";
}

std::string keyEntryText(double ticks, const glm::dvec3& position, const glm::dvec3& degrees, double scale)
{
    // A zero that came out negative is written as the 0 it is.
    const auto value = [](double v) { return numberText(static_cast<float>(v) + 0.0f); };
    const auto triple = [&value](const glm::dvec3& values) {
        return "[" + value(values.x) + ", " + value(values.y) + ", " + value(values.z) + "]";
    };
    // Compared as a float, so a scale of 1.00000001, which rounds to 1, is left out too.
    const std::string scaleText = static_cast<float>(scale) == 1.0f ? "" : ", " + numberText(static_cast<float>(scale));
    return "[" + numberText(static_cast<float>(ticks)) + ", " + triple(position) + ", " + triple(degrees) + scaleText
           + "]";
}

std::string keyframeText(double ticks, const glm::vec3& position, float pitchDegrees, float yawDegrees, float size)
{
    std::ostringstream text;
    // The third angle is always 0, and the size is written even when it is 1, unlike the scale in
    // keyEntryText.
    text << "[" << ticks << ", [ " << shortest(position.x) << ", " << shortest(position.y) << ", "
         << shortest(position.z) << " ], [ " << shortest(pitchDegrees) << ", " << shortest(yawDegrees) << ", 0 ], "
         << shortest(size) << "]";
    return text.str();
}

ScriptEntries entryTicks(std::string_view script, const ScriptTrack& track)
{
    ScriptEntries result;
    // Borrows editTrack for finding the track and for its errors; nothing is edited, and the ticks
    // leave through the captured result.
    const ScriptEdit edit = editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        std::vector<double> ticks;
        for (const Span entry : found.entries) {
            ticks.push_back(ticksOf(script, scanner, entry));
        }
        result.ticks = std::move(ticks);
        // The empty string only tells success from failure: any text at all means that each
        // entry's time was read, and one unreadable entry fails the whole list.
        return std::string();
    });
    if (!edit.text) {
        result.ticks.reset();
        result.error = edit.error;
    }
    return result;
}

ScriptEdit insertEntry(std::string_view script, const ScriptTrack& track, double ticks, std::string_view entry)
{
    return editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        // Checks `ticks` alone. `entry` is put in as it stands, so the caller has to see that it
        // holds that same time.
        requireFinite(ticks);
        return placeEntry(script, scanner, found, ticks, entry);
    });
}

ScriptEdit addEntry(std::string_view script, const ScriptTrack& track, double ticks, std::string_view entry)
{
    ScriptEdit result = insertEntry(script, track, ticks, entry);
    // Only a missing track goes on to be made; an unreadable script or a bad time is returned as
    // it is.
    if (result.text || result.error != noTrack(track)) {
        return result;
    }
    // makeTrack does not run through editTrack, so the exceptions are turned into errors here in
    // the same way.
    try {
        requireFinite(ticks);
        Scanner scanner(script);
        result.text = makeTrack(script, scanner, track, entry);
        // Still holds the report of the missing track, which no longer applies.
        result.error.clear();
    } catch (const EditError& error) {
        result.error = error.what();
    } catch (const std::exception& error) {
        result.error = std::string("the script cannot be read: ") + error.what();
    }
    return result;
}

ScriptEdit insertEntryLike(std::string_view script, const ScriptTrack& track, const EntryChange& entry,
                           std::string_view first)
{
    return editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        if (!entry.ticks) {
            throw EditError("a new entry needs its time");
        }
        requireFinite(*entry.ticks);
        if (found.entries.empty()) {
            // With no entry to copy from, `first` goes in unchanged.
            return placeEntry(script, scanner, found, *entry.ticks, first);
        }
        // Finds the last entry not later than the new time: among 0, 10 and 20, a time of 15
        // copies the entry at 10. At exactly 10 it copies the entry that placeEntry then replaces,
        // and at -5 it stays with the first.
        std::size_t like = 0;
        for (std::size_t i = 0; i < found.entries.size(); ++i) {
            const double at = ticksOf(script, scanner, found.entries[i]);
            if (at <= *entry.ticks) {
                like = i;
            }
            if (at >= *entry.ticks) {
                break;
            }
        }
        // Values that `entry` leaves out are those of the copied entry, as written there.
        const std::string text = changedEntryText(script, scanner, found.entries[like], entry);
        return placeEntry(script, scanner, found, *entry.ticks, text);
    });
}

ScriptEdit insertKeyframe(std::string_view script, std::string_view member, double ticks, std::string_view keyframe)
{
    return insertEntry(script, ScriptTrack{std::string(member), KeyframesField}, ticks, keyframe);
}

ScriptEdit moveEntries(std::string_view script, const ScriptTrack& track, const std::vector<EntryMove>& moves)
{
    return editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        std::vector<std::string> texts;
        for (const Span entry : found.entries) {
            texts.emplace_back(textOf(script, entry));
        }
        for (const EntryMove& move : moves) {
            // Guards the indexing on the next lines and in reorder.
            requireIndex(found, move.index);
            EntryChange change;
            change.ticks = move.ticks;
            texts[move.index] = changedEntryText(script, scanner, found.entries[move.index], change);
        }
        return reorder(script, scanner, found, std::move(texts), moves);
    });
}

ScriptEdit deleteEntries(std::string_view script, const ScriptTrack& track, std::vector<std::size_t> indices)
{
    return editTrack(script, track, [&](Scanner&, const TrackText& found) {
        // Flags instead of a list, so an index given twice deletes one entry.
        std::vector<bool> gone(found.entries.size(), false);
        for (const std::size_t index : indices) {
            requireIndex(found, index);
            gone[index] = true;
        }
        // Also true for a track with no entries, so the code below can count on a first and a last
        // one.
        if (std::find(gone.begin(), gone.end(), false) == gone.end()) {
            return std::string(script.substr(0, found.array.begin)) + "[]"
                   + std::string(script.substr(found.array.end));
        }
        // Each entry that stays keeps the blank before it; the first to stay takes the place
        // of the first entry.
        std::string result(script.substr(0, found.entries.front().begin));
        bool first = true;
        for (std::size_t i = 0; i < found.entries.size(); ++i) {
            if (gone[i]) {
                continue;
            }
            if (!first) {
                // Takes what stood before this entry, comma included: without [5], [[0], [5],
                // [9]] becomes [[0],  [9]]. For the first that stays it is skipped, or the list
                // would open with a comma.
                result += textOf(script, {found.entries[i - 1].end, found.entries[i].begin});
            }
            result += textOf(script, found.entries[i]);
            first = false;
        }
        result += script.substr(found.entries.back().end);
        return result;
    });
}

ScriptEdit changeEntry(std::string_view script, const ScriptTrack& track, std::size_t index, const EntryChange& change)
{
    return editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        requireIndex(found, index);
        std::vector<std::string> texts;
        for (const Span entry : found.entries) {
            texts.emplace_back(textOf(script, entry));
        }
        texts[index] = changedEntryText(script, scanner, found.entries[index], change);
        const double now = ticksOf(script, scanner, found.entries[index]);
        // Compared as floats, like the rewriting of the number: if the time's text did not change,
        // the entry keeps its place.
        if (change.ticks && static_cast<float>(*change.ticks) != static_cast<float>(now)) {
            return reorder(script, scanner, found, std::move(texts), {EntryMove{index, *change.ticks}});
        }
        return refill(script, found, texts);
    });
}

std::optional<EntryChange> readEntry(std::string_view script, const ScriptTrack& track, std::size_t index)
{
    std::optional<EntryChange> result;
    // The returned error is dropped; the caller learns only that there is no result.
    editTrack(script, track, [&](Scanner& scanner, const TrackText& found) {
        requireIndex(found, index);
        const std::vector<Span> parts = scanner.elements(found.entries[index]);
        EntryChange entry;
        entry.ticks = ticksOf(script, scanner, found.entries[index]);
        // Unlike EntryRewrite's triple, a part that is no array or lacks three numbers gives no
        // value here instead of failing the entry.
        const auto triple = [&](const Span part) -> std::optional<glm::dvec3> {
            if (script[part.begin] != '[') {
                return std::nullopt;
            }
            const std::vector<Span> numbers = scanner.elements(part);
            glm::dvec3 values(0.0);
            for (int i = 0; i < 3; ++i) {
                const std::optional<double> value = numbers.size() > static_cast<std::size_t>(i)
                                                        ? numberIn(textOf(script, numbers[static_cast<std::size_t>(i)]))
                                                        : std::nullopt;
                if (!value) {
                    return std::nullopt;
                }
                values[i] = *value;
            }
            return values;
        };
        if (parts.size() >= 2 && script[parts[1].begin] == '"') {
            // Parsing undoes the quotes and escapes, so the name comes out as clip() would take it
            // in.
            entry.clip = nlohmann::json::parse(textOf(script, parts[1])).get<std::string>();
            entry.loops = parts.size() == 3 && textOf(script, parts[2]) == loopText();
        } else if (parts.size() >= 3) {
            entry.position = triple(parts[1]);
            entry.rotation = triple(parts[2]);
            // The same test for a move as in EntryRewrite's constructor; the two have to agree, or
            // an entry would be read one way and rewritten another.
            const bool hasMove = parts.size() >= 4 && script[parts.back().begin] == '"';
            if (parts.size() - (hasMove ? 1 : 0) >= 4) {
                // Stays unset when the element is not a number, such as null.
                entry.scale = numberIn(textOf(script, parts[3]));
            }
            if (hasMove) {
                entry.move = interpolationNamed(nlohmann::json::parse(textOf(script, parts.back())).get<std::string>());
            }
        }
        // Set as the last step, so an exception halfway leaves no partly filled entry behind.
        result = entry;
        return std::string();
    });
    return result;
}
