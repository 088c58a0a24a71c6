/*
 * Decides for the models in models/ whether an earlier conversion can stay or the helper must run
 * again, then clears out conversions with no model behind them. bringIn works in name order,
 * because the running count of bones decides how many slots the next model may take. stillHolds
 * compares a model with its stamp; convert starts the helper, reads its answer and writes a fresh
 * stamp. A model that fails is logged and the loop goes on to the next one.
 */
#include "modelimport/modelfolder.h"

#include "log/log.h"
#include "modelimport/converteranswer.h"
#include "modelimport/helperprocess.h"
#include "modelimport/modelconverter.h"
#include "modelimport/modelstamp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The final underscore makes ownBones and ownObjects pass stamps over, so writing one does not
// change the signature of the show's own files.
constexpr const char* StampSuffix = ".stamp_";

std::string lowerExtension(const std::string& fileName)
{
    std::string extension = fs::path(fileName).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::vector<std::string> fileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code notFile;
        if (entry->is_regular_file(notFile)) {
            names.push_back(entry->path().filename().string());
        }
    }
    // Directory order is unspecified; sorting keeps the winner of a name clash and the sharing of
    // bone slots the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

bool isConvertedModel(const std::string& fileName)
{
    return lowerExtension(fileName) == ".qmodel";
}

void removeConverted(const fs::path& show, const std::string& name)
{
    std::error_code error;
    fs::remove(show / convertedModelPath(name), error);
    fs::remove(show / (convertedModelPath(name) + StampSuffix), error);
    // This relies on image numbers running from 0 without gaps: with images 0 and 1 present, the
    // call for 2 returns false and ends the loop.
    for (unsigned index = 0; fs::remove(show / convertedImagePath(name, index), error); ++index) {
    }
}

// A scale is a finite number above 0; anything else is said and 1 is used.
std::string checkedScale(const std::string& file, const std::string& text)
{
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // An empty text leaves end at its start, 2x leaves it at the x, and strtof accepts inf and
    // nan, which isfinite then turns away.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value <= 0.0f) {
        Log::error() << "The scale of models/" << file << " in settings.ini, " << text
                     << ", is not a number above 0; the model is brought in at scale 1.";
        return "1";
    }
    // The text is passed on instead of the parsed number, because stamps compare scales as text:
    // changing 1 to 1.0 converts the model again.
    return text;
}

// A model's line, and a second for a real fault.
void reportModel(const std::string& file, const std::string& line, const std::string& fault)
{
    Log::info() << line;
    if (!fault.empty()) {
        Log::error() << "In models/" << file << ": " << fault << ".";
    }
}

} // namespace

ModelFolder::ModelFolder(fs::path show, std::string helper, std::chrono::milliseconds timeLimit, std::stop_token stop)
    : _show(std::move(show)), _helper(std::move(helper)), _timeLimit(timeLimit), _stop(std::move(stop))
{
}

std::string ModelFolder::defaultHelper()
{
    return convertHelperPath();
}

bool ModelFolder::isModelFile(const std::string& fileName)
{
    static const std::set<std::string> extensions{".gltf",  ".glb", ".obj",  ".fbx", ".dae", ".3ds", ".ply", ".stl",
                                                  ".blend", ".x",   ".ms3d", ".lwo", ".ase", ".b3d", ".off", ".ac"};
    return extensions.count(lowerExtension(fileName)) > 0;
}

unsigned ModelFolder::ownBones()
{
    if (_ownBones < 0) {
        std::vector<std::string> files{"--bones"};
        for (const std::string& file : fileNames(_show / "objects")) {
            if (file.back() != '_' && !isConvertedModel(file)) {
                files.push_back((_show / "objects" / file).string());
            }
        }
        // Counting starts the helper, so it waits until a model needs the number, and bringIn
        // resets the result to -1. A helper that does not finish counts as 0 bones.
        const HelperAnswer answer = runHelper(_helper, files, _timeLimit, _stop);
        _ownBones = answer.finished ? std::atoi(answer.output.c_str()) : 0;
    }
    return static_cast<unsigned>(_ownBones);
}

std::vector<std::string> ModelFolder::bringIn(const ScaleOf& scaleOf, const std::string& force)
{
    _ownBones = -1;
    const OwnObjects own = ownObjects();
    std::vector<std::string> changed;
    std::map<std::string, std::string> sourceOf; // member name -> model file
    unsigned bonesUsed = 0;
    for (const std::string& file : fileNames(_show / "models")) {
        // Leaving here also skips removeOrphans: sourceOf is still incomplete, and conversions of
        // models not yet reached would be taken for orphans and deleted.
        if (_stop.stop_requested()) {
            return {};
        }
        if (!isModelFile(file)) {
            continue;
        }
        const std::string name = modelName(file);
        if (own.names.count(name) > 0 || sourceOf.count(name) > 0) {
            Log::error() << "Model models/" << file << " was not brought in: the show already has an object named "
                         << name << " (" << (own.names.count(name) > 0 ? "in objects/" : "models/" + sourceOf[name])
                         << "); rename one of them.";
            continue;
        }
        // Recorded before the conversion is tried, so a model that fails still counts as present
        // and removeOrphans leaves its last conversion alone.
        sourceOf[name] = file;
        const Model model{file, name, checkedScale(file, scaleOf(file))};
        const std::optional<ModelStamp> stamp = ModelStamp::read(stampPathOf(model));
        if (file != force && stillHolds(model, stamp, own.signature, bonesUsed)) {
            bonesUsed += stamp->bones;
            if (force.empty()) {
                reportModel(file, stamp->report, stamp->fault);
            }
            continue;
        }
        const bool lastGood = hasConverted(model);
        if (const std::optional<unsigned> bones = convert(model, lastGood, own.signature, bonesUsed)) {
            bonesUsed += *bones;
            changed.push_back(name);
        } else if (lastGood && stamp) {
            // The show keeps the last conversion of the failed model, so its bones stay counted
            // against the models that follow.
            bonesUsed += stamp->bones;
        }
    }
    std::vector<std::string> names;
    for (const auto& entry : sourceOf) {
        names.push_back(entry.first);
    }
    removeOrphans(names, changed);
    std::sort(changed.begin(), changed.end());
    return changed;
}

ModelFolder::OwnObjects ModelFolder::ownObjects() const
{
    OwnObjects own;
    for (const std::string& file : fileNames(_show / "objects")) {
        if (file.back() != '_' && !isConvertedModel(file)) {
            own.names.insert(modelName(file));
            std::error_code error;
            // An entry reads like "door.obj 1200 98765/", so adding, removing or resizing a file
            // changes the whole text.
            own.signature
                += file + " " + std::to_string(fs::file_size(_show / "objects" / file, error)) + " "
                   + std::to_string(fs::last_write_time(_show / "objects" / file, error).time_since_epoch().count())
                   + "/";
        }
    }
    return own;
}

fs::path ModelFolder::stampPathOf(const Model& model) const
{
    return _show / (convertedModelPath(model.name) + StampSuffix);
}

bool ModelFolder::hasConverted(const Model& model) const
{
    std::error_code error;
    return fs::exists(_show / convertedModelPath(model.name), error);
}

bool ModelFolder::stillHolds(const Model& model, const std::optional<ModelStamp>& stamp,
                             const std::string& ownSignature, unsigned bonesUsed)
{
    // The file check comes last because it may have to hash contents, and the empty test must
    // precede front(). The source name is compared because a different file can come to make the
    // same member.
    if (!stamp || stamp->version != ConverterVersion || stamp->scale != model.scale || stamp->files.empty()
        || stamp->files.front().name != model.file || !hasConverted(model)
        || !stamp->filesStillHold(_show / "models")) {
        return false;
    }
    if (stamp->ownFiles == ownSignature) {
        return true;
    }
    // The show's own files changed: the model holds while it has the slots it had.
    if (BoneSlots - std::min(BoneSlots, ownBones() + bonesUsed) != stamp->freeBoneSlots) {
        return false;
    }
    // Storing the new signature lets the next run answer from the comparison above, without
    // starting the helper to count bones.
    ModelStamp kept = *stamp;
    kept.ownFiles = ownSignature;
    kept.write(stampPathOf(model));
    return true;
}

std::optional<unsigned> ModelFolder::convert(const Model& model, bool lastGood, const std::string& ownSignature,
                                             unsigned bonesUsed)
{
    const fs::path models = _show / "models";
    const char* const keeps = lastGood ? " The show keeps the model as it was last brought in." : "";
    std::error_code error;
    // A size that cannot be read skips this limit and leaves the helper to answer for the file.
    // Shifting by 20 turns bytes into whole MB, rounded down.
    if (const std::uintmax_t size = fs::file_size(models / model.file, error); !error && size > LargestModel) {
        Log::error() << "Model models/" << model.file << " was not brought in: it is " << (size >> 20)
                     << " MB, more than the " << (LargestModel >> 20) << " MB a model may be." << keeps;
        return std::nullopt;
    }
    const unsigned freeSlots = BoneSlots - std::min(BoneSlots, ownBones() + bonesUsed);
    const HelperAnswer answer
        = runHelper(_helper, {(models / model.file).string(), _show.string(), model.scale, std::to_string(freeSlots)},
                    _timeLimit, _stop);
    const std::optional<ConversionResult> result = converteranswer::read(answer.output);
    // Either the helper explained its refusal, or its answer was unreadable and the text comes
    // from how the run ended. No stamp is written in either case; an older one stays as it was.
    if (!result || !result->converted) {
        const std::string line = result ? result->report
                                        : "Model models/" + model.file + " was not brought in: "
                                              + (answer.whyNot.empty() ? "the converter gave no answer" : answer.whyNot)
                                              + ".";
        Log::error() << line << keeps;
        return std::nullopt;
    }
    // The source goes first: ModelStamp::of gives up when the first file is missing, and
    // stillHolds compares front() with the model's file.
    std::vector<std::string> files{model.file};
    files.insert(files.end(), result->companions.begin(), result->companions.end());
    if (std::optional<ModelStamp> fresh = ModelStamp::of(models, files)) {
        fresh->version = ConverterVersion;
        fresh->scale = model.scale;
        fresh->freeBoneSlots = freeSlots;
        fresh->ownFiles = ownSignature;
        fresh->bones = result->bones;
        fresh->report = result->report;
        fresh->fault = result->fault;
        fresh->write(stampPathOf(model));
    }
    reportModel(model.file, result->report, result->fault);
    return result->bones;
}

void ModelFolder::removeOrphans(const std::vector<std::string>& names, std::vector<std::string>& changed)
{
    for (const std::string& file : fileNames(_show / "objects")) {
        if (!isConvertedModel(file)) {
            continue;
        }
        const std::string name = modelName(file);
        // binary_search needs names in ascending order, which bringIn provides by copying them
        // from the keys of a map.
        if (!std::binary_search(names.begin(), names.end(), name)) {
            removeConverted(_show, name);
            Log::info() << "Model " << name << " is no longer in models/: " << convertedModelPath(name)
                        << " and its images are removed.";
            changed.push_back(name);
        }
    }
}
