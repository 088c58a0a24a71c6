#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

struct ModelStamp;

// A show's models/ folder kept in step with what the scene import reads: each model file
// (by its extension: glTF, GLB, OBJ, FBX, DAE and the other formats assimp reads well) is
// converted by the helper quillmoor-convert into objects/<Name>.qmodel and its images into
// textures/<Name>.model.<n>.png, once: a model whose stamp (ModelStamp) still holds is not
// converted again. What was converted from a model that is gone is removed. Each model gets
// one line, and a second only for a real fault; the files a model refers to (.bin, .mtl,
// images) get none.
//
// The scene's seven bone slots are shared out in name order: the show's own model files in
// objects/ first, then each model with what the ones before it left.
class ModelFolder {
public:
    // The scale a model is brought in at, by its file name ("1" when none is set).
    using ScaleOf = std::function<std::string(const std::string& fileName)>;

    static constexpr unsigned BoneSlots = 7;
    // A model file larger than this is refused unread: no model the show can draw comes near.
    static constexpr std::uintmax_t LargestModel = std::uintmax_t{512} << 20;

    // A helper still running when `stop` is asked is ended, and the model keeps what it had.
    explicit ModelFolder(std::filesystem::path show, std::string helper = defaultHelper(),
                         std::chrono::milliseconds timeLimit = std::chrono::seconds(120), std::stop_token stop = {});

    // Brings every model up to date. `force` names a model file converted whatever its
    // stamp says (one just added); the others then get a line only when they are converted
    // or fail. Returns the member names whose converted files changed or
    // went, in name order.
    std::vector<std::string> bringIn(const ScaleOf& scaleOf, const std::string& force = {});

    // Whether `fileName` is a model by its extension (not a companion such as .bin or .mtl).
    static bool isModelFile(const std::string& fileName);

private:
    // The show's own model files in objects/: the members they make, and their names, sizes
    // and times in one line, which a stamp compares.
    struct OwnObjects {
        std::set<std::string> names;
        std::string signature;
    };
    struct Model {
        std::string file; // in models/
        std::string name; // the member it plays as
        std::string scale;
    };

    static std::string defaultHelper();
    OwnObjects ownObjects() const;
    std::filesystem::path stampPathOf(const Model& model) const;
    bool hasConverted(const Model& model) const;
    // Whether the model's last conversion still stands; a stamp that holds but for the show's
    // own files is brought up to date.
    bool stillHolds(const Model& model, const std::optional<ModelStamp>& stamp, const std::string& ownSignature,
                    unsigned bonesUsed);
    // Converts the model with the bone slots left after `bonesUsed`; the bones it takes, or
    // nothing when it was not brought in (said in one line, with whether the show keeps the
    // `lastGood` conversion).
    std::optional<unsigned> convert(const Model& model, bool lastGood, const std::string& ownSignature,
                                    unsigned bonesUsed);
    // Bones of the show's own model files in objects/, counted once per bringIn.
    unsigned ownBones();
    void removeOrphans(const std::vector<std::string>& names, std::vector<std::string>& changed);

    std::filesystem::path _show;
    std::string _helper;
    std::chrono::milliseconds _timeLimit;
    std::stop_token _stop;
    int _ownBones = -1;
};
