#pragma once

#include <string>
#include <vector>

struct aiScene;

// What adaptSkeleton found and changed in one model, for the model's line of the import's report.
struct SkeletonReport {
    // Distinct bones the model's skins use, as the file has them and as they are after reduction.
    unsigned bonesInFile = 0;
    unsigned bones = 0;
    // The name the script plays each clip by, in the file's order.
    std::vector<std::string> clips;
    // Short phrases, such as "Armature added" or "30 bones merged into their parents to fit 7 slots".
    std::vector<std::string> adapted;
    // Short phrases for what the show cannot play, such as "morph targets of 2 meshes (base shape shown)".
    std::vector<std::string> leftOut;
};

// Distinct bone names the skins of `scene` use: the bone slots it needs to move.
unsigned skinBoneCount(const aiScene& scene);

// Makes the model's skins and clips the skeleton the scene import reads, with no GL:
// - whenever the model has skins or clips, its nodes are put below a node named "Armature"
//   (at the identity, below a new top node), so the scene import poses every node a clip
//   turns, skin joints and animated nodes alike;
// - bones and the nodes clips turn get names of their own, `modelName` + ":" + their name,
//   unique within the model, with the skins' bones and the clips' channels renamed to match;
//   so neither a bone nor a script member of another model can catch them;
// - clips keep the file's names; one without a name becomes "clip1", "clip2", … in the
//   file's order; each channel's position and rotation keys are put on the same times;
// - skins using more bones than `freeBoneSlots` are reduced to fit: the bones with the least
//   influence are merged into their parents (their weights go to the parent), none when no
//   slot is free (the model then stays in its bind pose);
// - morph targets are taken out, leaving the base shape.
// Root node metadata is not kept (a new top node may come above it): mark the model as brought
// in (modelanswer::markBroughtIn) afterwards.
SkeletonReport adaptSkeleton(aiScene& scene, const std::string& modelName, unsigned freeBoneSlots);
