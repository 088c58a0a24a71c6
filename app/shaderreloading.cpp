#include "app/shaderreloading.h"

bool ShaderReloading::reload(std::span<Shader* const> programs)
{
    const bool rebuilt = _reload.reload(programs);
    // Whatever this reload read counts as seen, so a save that F5 already built is not built twice.
    if (_watcher) {
        _watcher->markSeen();
    }
    return rebuilt;
}
