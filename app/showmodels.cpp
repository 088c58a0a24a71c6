/*
 * Brings the show's models in through ModelFolder, and adds a single model from elsewhere. Adding
 * checks the file, asks the helper process which other files it needs, copies them all, stores the
 * scale and then brings the models in. The scale has to be stored before that last step, which
 * reads the settings file afresh. The first failure ends the adding, and files already copied
 * stay.
 */
#include "app/showmodels.h"

#include "app/settingsedit.h"
#include "app/showsettings.h"
#include "log/log.h"
#include "modelimport/converteranswer.h"
#include "modelimport/helperprocess.h"
#include "modelimport/modelconverter.h"
#include "modelimport/modelfolder.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

} // namespace

// `showFolder` must end in '/', as file names are appended to it directly.
std::vector<std::string> bringInModels(const std::string& showFolder, const std::string& force,
                                       const std::stop_token& stop)
{
    // Read as the models are brought in: a scale --add-model keeps while the show plays counts.
    const std::string settings = settingsText(showFolder + "settings.ini");
    ModelFolder folder(showFolder, convertHelperPath(), std::chrono::seconds(120), stop);
    return folder.bringIn([&](const std::string& file) { return ShowSettings::modelScaleIn(settings, file); }, force);
}

int addModel(const std::string& file, const std::string& scale, const std::string& showFolder)
{
    const fs::path source(file);
    std::error_code error;
    if (!fs::is_regular_file(source, error) || !ModelFolder::isModelFile(source.filename().string())) {
        Log::error() << "--add-model " << file << ": not a model file (glTF, GLB, OBJ, FBX, DAE or another format "
                     << "the show reads).";
        return 1;
    }
    // Waits for the helper, for up to 120 seconds.
    const HelperAnswer answer = runHelper(convertHelperPath(), {"--companions", file}, std::chrono::seconds(120));
    const std::optional<ConversionResult> found = converteranswer::read(answer.output);
    if (!found || !found->converted) {
        // Without an answer that can be read, the reason comes from running the helper; otherwise
        // the helper's own report is shown.
        Log::error() << (found ? found->report : "Model " + file + " cannot be read: " + answer.whyNot);
        return 1;
    }
    const fs::path models = fs::path(showFolder) / "models";
    // The model itself stays first: its name is used below as the settings key, as the model to
    // force and to look up the result.
    std::vector<std::string> copied{source.filename().string()};
    copied.insert(copied.end(), found->companions.begin(), found->companions.end());
    for (const std::string& name : copied) {
        // Companions are named relative to the model's folder and keep their subfolders:
        // textures/wood.png goes to models/textures/wood.png.
        const fs::path from = name == copied.front() ? source : source.parent_path() / name;
        const fs::path to = models / name;
        fs::create_directories(to.parent_path(), error);
        // Copying a file onto itself would fail. A target that does not exist yet is not
        // equivalent, so it is copied.
        if (fs::equivalent(from, to, error)) {
            continue; // already in the show
        }
        if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
            Log::error() << "--add-model: " << from.string() << " cannot be copied to " << to.string() << ": "
                         << error.message() << ".";
            return 1;
        }
    }
    if (!scale.empty()) {
        std::string whyNot;
        if (!setSettings(showFolder + "settings.ini", ShowSettings::ModelsSection, {{copied.front(), scale}}, whyNot)) {
            Log::error() << "--add-model: the scale cannot be kept in " << showFolder << "settings.ini: " << whyNot;
            return 1;
        }
    }
    const std::vector<std::string> changed = bringInModels(showFolder, copied.front());
    // The binary search needs the names in ascending order. A model missing from the changed ones
    // counts as not brought in.
    return std::binary_search(changed.begin(), changed.end(), modelName(copied.front())) ? 0 : 1;
}
