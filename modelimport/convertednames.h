#pragma once

#include <string>

// The names of what the import step writes into a show, shared by the converter, which writes
// them, and the program, which finds them again and removes them when their model goes.

// Raised in the version of the stamp, so a changed converter converts every model again.
constexpr int ConverterVersion = 1;

// The member name of a model: its file name without the last extension.
std::string modelName(const std::string& sourcePath);

// What the import step writes for the model `name`, relative to the show folder.
std::string convertedModelPath(const std::string& name);
std::string convertedImagePath(const std::string& name, unsigned index);
