#pragma once

#include <string>
#include <utility>
#include <vector>

// Values set in a settings file the author also edits: every other byte of it (comments,
// order, spacing, line ends) is kept. A value already in the section is replaced on its own
// line; a new one goes after the section's last value; a missing section is added at the end.
// The file is written beside itself and renamed over, so a reader never sees half of it.
// False, with the reason in `whyNot`, when it cannot be read or written.
bool setSettings(const std::string& path, const std::string& section,
                 const std::vector<std::pair<std::string, std::string>>& values, std::string& whyNot);

// The same on the file's text, for the above and its tests.
std::string withSettings(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& values);
