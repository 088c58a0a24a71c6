/*
 * Derives output names from a source path: "models/a.b.glb" gives "a.b", "objects/a.b.qmodel" and,
 * for index 0, "textures/a.b.model.1.png".
 */
#include "modelimport/convertednames.h"

#include <filesystem>

std::string modelName(const std::string& sourcePath)
{
    return std::filesystem::path(sourcePath).stem().string();
}

std::string convertedModelPath(const std::string& name)
{
    return "objects/" + name + ".qmodel";
}

std::string convertedImagePath(const std::string& name, unsigned index)
{
    return "textures/" + name + ".model." + std::to_string(index + 1) + ".png";
}
