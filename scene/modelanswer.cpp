#include "scene/modelanswer.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace modelanswer {

namespace {

std::string answer(Kind kind, const std::string& body)
{
    return static_cast<char>(kind) + body;
}

// Depth first with a stack of its own: the tree being measured may be deep enough to
// exhaust the call stack.
std::size_t nesting(const aiNode& root)
{
    std::size_t deepest = 0;
    std::vector<std::pair<const aiNode*, std::size_t>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (unsigned int i = 0; i < node->mNumChildren; ++i) {
            if (node->mChildren[i] != nullptr) {
                pending.emplace_back(node->mChildren[i], depth + 1);
            }
        }
    }
    return deepest;
}

void putNumber(std::string& out, std::uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte) {
        out.push_back(static_cast<char>((value >> (8 * byte)) & 0xFFu));
    }
}

std::optional<std::uint32_t> takeNumber(std::string_view& in)
{
    if (in.size() < 4) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (int byte = 0; byte < 4; ++byte) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[static_cast<std::size_t>(byte)]))
                 << (8 * byte);
    }
    in.remove_prefix(4);
    return value;
}

} // namespace

std::string sceneBody(const aiScene& scene, std::string_view assbin)
{
    std::string body;
    putNumber(body, scene.mNumMeshes);
    for (unsigned int i = 0; i < scene.mNumMeshes; ++i) {
        const aiString& name = scene.mMeshes[i]->mName;
        putNumber(body, name.length);
        body.append(name.C_Str(), name.length);
    }
    body.append(assbin);
    return body;
}

std::optional<SceneParts> sceneParts(std::string_view body)
{
    SceneParts parts;
    const std::optional<std::uint32_t> count = takeNumber(body);
    if (!count) {
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::uint32_t> length = takeNumber(body);
        if (!length || body.size() < *length) {
            return std::nullopt;
        }
        parts.meshNames.emplace_back(body.substr(0, *length));
        body.remove_prefix(*length);
    }
    parts.assbin = body;
    return parts;
}

void markBroughtIn(aiScene& scene)
{
    if (scene.mRootNode->mMetaData == nullptr) {
        scene.mRootNode->mMetaData = new aiMetadata;
    }
    scene.mRootNode->mMetaData->Add(BroughtInKey, true);
}

bool isBroughtIn(const aiScene& scene)
{
    bool brought = false;
    return scene.mRootNode != nullptr && scene.mRootNode->mMetaData != nullptr
           && scene.mRootNode->mMetaData->Get(BroughtInKey, brought) && brought;
}

std::string answerFor(Assimp::Importer& importer, const std::string& path)
{
    // The import step's files are assimp's binary form under a name of its own. assimp guesses
    // the format of a name it does not know from words near the file's start, where the form
    // keeps the path it was written to and the first nodes' names: a show in a folder named
    // "fbx" would send the file to the FBX reader. Named, the form is read as what it is.
    std::vector<char> converted;
    if (path.ends_with(ConvertedExtension)) {
        std::ifstream file(path, std::ios::binary);
        converted.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // What is not the form at all (a file saved over, cut short at its start) is said so here:
    // assimp's reader loses memory on it.
    constexpr std::string_view Form = "ASSIMP.binary-dump.";
    if (path.ends_with(ConvertedExtension) && !std::string_view(converted.data(), converted.size()).starts_with(Form)) {
        return answer(Kind::Null, "it is not a model the import step wrote");
    }
    const aiScene* scene = path.ends_with(ConvertedExtension)
                               ? importer.ReadFileFromMemory(converted.data(), converted.size(), ImportFlags, "assbin")
                               : importer.ReadFile(path, ImportFlags);
    if (scene == nullptr) {
        return answer(Kind::Null, importer.GetErrorString());
    }
    if (scene->mRootNode == nullptr) {
        return answer(Kind::Null, "the file holds no nodes");
    }
    if (nesting(*scene->mRootNode) > DeepestNesting) {
        return answer(Kind::Refused,
                      "its nodes are nested more than " + std::to_string(DeepestNesting) + " levels deep");
    }
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
    if (blob == nullptr) {
        return answer(Kind::Refused, std::string("its scene cannot be handed over: ") + exporter.GetErrorString());
    }
    return answer(Kind::Scene, sceneBody(*scene, std::string_view(static_cast<const char*>(blob->data), blob->size)));
}

} // namespace modelanswer
