#pragma once

// Console helpers that never hand text to a shell.
namespace console {

// Clears the terminal with an escape sequence; does nothing when standard output is not a terminal.
void clear();

// Waits until the user enters a line (or standard input ends).
void pause();

} // namespace console
