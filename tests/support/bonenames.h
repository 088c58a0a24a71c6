#pragma once

#include "scene/armatureobject.h"

#include <string>
#include <vector>

// Puts the process-wide bone list back as it was, so a test that names bones leaves no
// trace for the tests after it.
class RestoreBoneNames {
public:
    RestoreBoneNames() : _saved(boneNames) {}
    ~RestoreBoneNames() { boneNames = _saved; }
    RestoreBoneNames(const RestoreBoneNames&) = delete;
    RestoreBoneNames& operator=(const RestoreBoneNames&) = delete;

private:
    std::vector<std::string> _saved;
};
