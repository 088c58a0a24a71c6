#pragma once

#include <string>

// Every file the program reads lies below this prefix, relative to the working directory.
inline const std::string assetRoot = "./assets/";
