/*
 * Turns a script file into one ScriptRead: the text is read and parsed once, then the members,
 * tracks, rows and unmatched names are drawn from it. A standard exception on the way becomes the
 * text in error, while a stop during the parse gives an empty optional.
 */
#include "script/scriptread.h"

#include "script/scriptfile.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

// Thrown from inside the parser: a large script stops being read as soon as it is not wanted.
struct Stopped {};

nlohmann::json parseUnlessStopped(const std::string& text, const std::stop_token& stop)
{
    // A default token can never be stopped, so the parse goes without a callback.
    if (!stop.stop_possible()) {
        return nlohmann::json::parse(text);
    }
    return nlohmann::json::parse(text, [&stop](int, nlohmann::json::parse_event_t, nlohmann::json&) {
        if (stop.stop_requested()) {
            // Returning false would merely drop a value and parse on; throwing ends the parse at
            // once.
            throw Stopped{};
        }
        return true;
    });
}

} // namespace

std::optional<ScriptRead> readScript(const AnimationSettings& settings, std::string path, const MemberFilter& matches,
                                     std::stop_token stop)
{
    ScriptRead read;
    read.settings = settings;
    read.path = std::move(path);
    try {
        if (!ScriptFile::read(read.path, read.text)) {
            throw std::runtime_error("the file cannot be opened");
        }
        const nlohmann::json parsed = parseUnlessStopped(read.text, stop);
        read.members = parseAnimationScript(parsed, settings.ticksPerSecond, matches);
        read.tracks = routeTracks(read.members, matches);
        read.cameraMember = cameraMember(read.members, matches);
        // The camera's member has to be known by now, as its rows go first.
        read.rows = scriptRows(read.text, parsed, matches, read.cameraMember);
        read.end = lastScriptTime(read.members);
        for (const auto& [fragment, value] : parsed.items()) {
            if (matches && !matches(fragment)) {
                read.unmatched.push_back(fragment);
            }
        }
    } catch (const Stopped&) {
        return std::nullopt;
    } catch (const std::exception& error) {
        read.error = error.what();
        // A failure may come after some parts are filled, so these are emptied; path, text and
        // settings stay.
        read.members.clear();
        read.tracks = {};
        read.rows.clear();
    }
    return read;
}
