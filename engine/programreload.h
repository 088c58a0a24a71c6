#pragma once

#include "engine/shader.h"

#include <span>
#include <string>

// Rebuilds the show's programs from their files as one, on F5 or a save: each program that
// builds takes its new sources, each that does not keeps drawing with its last good program.
// A failure is printed once: the compiler's lines (the same lines of two programs made from
// one file, once) and a line for each program that draws on. They stay as the standing
// problem, for the overlay to show, until a reload builds every program; a reload that fails
// in the very same way prints nothing more.
class ProgramReload {
public:
    // True when every program was rebuilt.
    bool reload(std::span<Shader* const> programs);
    // The compiler's lines of the last reload, or empty when it built every program.
    const std::string& problem() const { return _problem; }

private:
    std::string _problem;
};
