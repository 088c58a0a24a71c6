#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text a shader stage is compiled from: its file with each `#include "name"` line replaced
// by the file of that name beside it, and `defines` right after the `#version` line (GLSL
// allows nothing before it), followed by a `#line` that gives the lines after them their
// numbers in the file. Files the C++ reads too can so be shared with the programs, and
// one file can make two programs that differ only by a define. Each included text is framed by
// `#line` directives, so that the compiler numbers every line as its own file does and names
// the file by its place in `files` (the stage's own file is 0). None when a file cannot be
// read, is not a plain file (a FIFO would never end) or includes itself; `whyNot` then says
// why, naming the file that includes the one at fault, unless it is `path` itself that cannot
// be opened.
std::optional<std::string> shaderSource(const std::string& path, std::string_view defines, std::string& whyNot,
                                        std::vector<std::string>* files = nullptr);
