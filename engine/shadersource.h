#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text a shader stage is compiled from: its file with each `#include "name"` line replaced
// by the file of that name beside it, and `defines` right after the `#version` line (GLSL
// allows nothing before it), followed by a `#line` that gives the lines after them their
// numbers in the file. Files the C++ reads too can so be shared with the programs, and
// one file can make two programs that differ only by a define. None when a file cannot be
// read or includes itself; `whyNot` then says why, unless it is `path` itself that cannot
// be opened.
std::optional<std::string> shaderSource(const std::string& path, std::string_view defines, std::string& whyNot);
