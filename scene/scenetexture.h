#pragma once

#include <memory>
#include <string>

class Texture2DBL;

// Diffuse textures of imported materials, read from assetRoot + "textures/" + the path the
// model file gives. Every call makes a texture of its own, so nothing outlives the context.
//
// An image with one channel becomes R8, one with four SRGB8_ALPHA8. Anything else (a
// missing file, an undecodable one, another channel count, a side GL cannot hold) prints
// "ERROR: This texture is not supported." and yields placeholderTexture(), so the material
// still carries a texture with a usable handle and the fault shows on screen.
std::shared_ptr<Texture2DBL> loadSceneTexture(const std::string& pathInModelFile);

// An 8 × 8 magenta and black checker: clearly wrong on purpose.
std::shared_ptr<Texture2DBL> placeholderTexture();

// False for paths that would leave the texture folder: rooted paths, and paths whose
// ".." steps climb above it once normalised. Model files are content, not trusted code.
bool staysInTextureFolder(const std::string& pathInModelFile);
