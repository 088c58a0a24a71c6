#include "app/commandline.h"

#include <iostream>

// Links the show's library and answers as the program's own --help would start.
int main()
{
    const CommandLine help = parseCommandLine({"--help"});
    std::cout << usageLine() << std::endl;
    return help.mode == CommandLine::Mode::Help ? 0 : 1;
}
