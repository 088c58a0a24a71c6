#pragma once

#include "script/animationscript.h"
#include "script/scriptrows.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// A script read from its file and checked, all that the show needs of it, ready to be swapped
// in. Reading touches nothing but the file, so it may happen on any thread.
struct ScriptRead {
    AnimationSettings settings;
    std::string path;
    std::string text;
    std::vector<ScriptMember> members;
    RoutedTracks tracks;
    std::vector<ScriptRow> rows;
    std::string cameraMember;
    // The members that name no object of the scene, which drive nothing.
    std::vector<std::string> unmatched;
    float end = 0.0f;
    // Why the script does not load; empty when it does.
    std::string error;

    bool loaded() const { return error.empty(); }
};

// Reads and checks the script at `path` for the members `matches` accepts (a filter that
// touches no scene, see membersMatchingNames). Empty only when `stop` asked it to give up
// before it was done.
std::optional<ScriptRead> readScript(const AnimationSettings& settings, std::string path, const MemberFilter& matches,
                                     std::stop_token stop = {});
