#include "scene/modelanswer.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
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

} // namespace

std::string answerFor(Assimp::Importer& importer, const std::string& path)
{
    const aiScene* scene = importer.ReadFile(path, ImportFlags);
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
    return answer(Kind::Scene, std::string(static_cast<const char*>(blob->data), blob->size));
}

} // namespace modelanswer
