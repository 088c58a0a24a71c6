#pragma once

#include "engine/programreload.h"
#include "engine/shader.h"
#include "script/filewatcher.h"

#include <optional>
#include <span>
#include <string>

// The show's programs built again from their files: on F5, and on a save in the shader folder
// once it is watched.
class ShaderReloading {
public:
    // Watches `folder` for saves from now on.
    void watch(const std::string& folder) { _watcher.emplace(folder); }
    // True once for each save in the watched folder not yet built.
    bool saved() { return _watcher && _watcher->poll(); }
    // Builds `programs` again; one that does not build draws on as it was. True when all were
    // rebuilt.
    bool reload(std::span<Shader* const> programs);
    // The compiler's lines of the last reload that failed, until one builds every program.
    const std::string& problem() const { return _reload.problem(); }

private:
    ProgramReload _reload;
    std::optional<FileWatcher> _watcher;
};
