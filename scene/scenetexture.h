#pragma once

#include "engine/texture2dbl.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct DecodedImage;

// Diffuse textures of imported materials, read from assetRoot() + "textures/" + the path the
// model file gives. One loader serves the materials of one model file, which often name
// the same image many times: each file is read and decoded once, and every load makes a
// texture of its own, so nothing outlives the context. The decoded files are kept only as
// long as the loader.
//
// An image with one channel becomes R8, one with four SRGB8_ALPHA8. Anything else (a
// missing file, an undecodable one, another channel count, a side GL cannot hold) prints
// "ERROR: This texture is not supported." and a line saying which of these it is, and
// yields placeholderTexture(), so the material still carries a texture with a usable
// handle and the fault shows on screen. The message comes with every load that meets it.
//
// Textures are sampled linearly, and wrap across (u) and along (v) as the load says.
class SceneTextureLoader {
public:
    SceneTextureLoader();
    ~SceneTextureLoader();
    SceneTextureLoader(const SceneTextureLoader&) = delete;
    SceneTextureLoader& operator=(const SceneTextureLoader&) = delete;

    std::shared_ptr<Texture2DBL> load(const std::string& pathInModelFile, TextureWrap across, TextureWrap along);

private:
    std::unordered_map<std::string, std::unique_ptr<const DecodedImage>> _decoded;
};

// An 8 × 8 magenta and black checker: clearly wrong on purpose.
std::shared_ptr<Texture2DBL> placeholderTexture();

// The normalised form of a texture path from a model file, or nothing when the path would
// leave the texture folder: rooted paths, and paths whose ".." steps climb above it. Model
// files are content, not trusted code. The normalised form is the one opened, so no
// ".." is left for the file system to resolve through a linked folder.
std::optional<std::string> normalTexturePath(const std::string& pathInModelFile);
