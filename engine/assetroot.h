#pragma once

#include <filesystem>
#include <string>

// The show's folder, ending in '/': every file of the show lies below it. The program names
// it once at start-up, before anything reads it; read without that (the tests), it is
// ./assets/ of the working directory, as the program's own default is.
const std::string& assetRoot();
// Asserts that it comes first and once: a unit that read the root before would have read
// another show's files.
void setAssetRoot(std::string folder);

// Where the programs' shader files are read, ending in '/': the show's own shader/ folder
// when it has one (an author's shaders win), else the shaders the program came with.
std::string shaderFolder();

// The folder of the running program's file, which an installed program finds its data from.
std::filesystem::path programFolder();
// What the program installs beside itself (<prefix>/share/quillmoor), found from its folder.
std::filesystem::path installedDataFolder();
