#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Writes `bytes` as the whole of the file at `target` by writing them beside it and renaming
// that over it, so the file is never seen half written and a failure (a full disk, a folder
// that cannot be written) leaves the last good one whole; false, with the reason and the
// system's own words in `whyNot`, when it was not written. An existing file keeps its
// identity: through a symbolic link the file it names is replaced, with the mode and owner it
// had; a file the user may not write, and anything that is not a plain file, is refused.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string& whyNot);
