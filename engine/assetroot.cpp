/*
 * Keeps the show's folder in one process-wide record and works out data folders from it or from
 * the program's own location. assetRoot marks the record as read and setAssetRoot marks it as set,
 * and those two flags enforce the order between them. shaderFolder goes through assetRoot, so
 * calling it also ends the time in which the folder may be set.
 */
#include "engine/assetroot.h"

#include "log/check.h"

#include <system_error>
#include <utility>

namespace {

struct Root {
    std::string folder = "./assets/";
    bool set = false;
    bool read = false;
};

Root& root()
{
    static Root root;
    return root;
}

} // namespace

const std::string& assetRoot()
{
    Root& shared = root();
    shared.read = true;
    return shared.folder;
}

void setAssetRoot(std::string folder)
{
    Root& shared = root();
    QM_CHECK(!shared.set, "assetRoot: the show's folder is set once");
    QM_CHECK(!shared.read, "assetRoot: the show's folder is set before anything reads it");
    // "show" becomes "show/", because names are appended directly, as shaderFolder does.
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    shared.folder = std::move(folder);
    shared.set = true;
}

std::filesystem::path programFolder()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path installedDataFolder()
{
    return (programFolder() / QUILLMOOR_DATA_FROM_PROGRAM).lexically_normal();
}

std::string shaderFolder()
{
    std::error_code ignored;
    const std::string own = assetRoot() + "shader/";
    // Given an error code the test does not throw; a folder that cannot be examined counts as
    // absent.
    if (std::filesystem::is_directory(own, ignored)) {
        return own;
    }
    const std::filesystem::path installed = installedDataFolder() / "shader";
    if (std::filesystem::is_directory(installed, ignored)) {
        return installed.string() + "/";
    }
    // Run from a build: the shaders are the repository's.
    return QUILLMOOR_SOURCE_SHADERS;
}
