/*
 * Clears the terminal and waits for input through the standard streams.
 */
#include "engine/console.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace console {

void clear()
{
    std::cout.flush();
    if (isatty(STDOUT_FILENO)) {
        std::cout << "\x1b[2J\x1b[H" << std::flush;
    }
}

void pause()
{
    std::cout << "Press Enter to continue . . ." << std::endl;
    // Drops an earlier end-of-file or failure state, which would make get return at once.
    std::cin.clear();
    std::cin.get();
}

} // namespace console
