/*
 * Converts saved models on one worker at a time: a call to poll() starts it, and a later call
 * joins it and hands over its result.
 */
#include "app/modelpickup.h"

#include "app/showmodels.h"

#include <utility>

ModelPickup::ModelPickup(std::string showFolder)
    : _showFolder(std::move(showFolder)), _watcher(std::filesystem::path(_showFolder) / "models")
{
}

ModelPickup::~ModelPickup() = default;

std::optional<std::vector<std::string>> ModelPickup::poll()
{
    // The watcher is asked first, since a save already pending would otherwise short-circuit its
    // poll.
    _pending = _watcher.poll() || _pending;
    if (_worker.joinable()) {
        if (!_done.load(std::memory_order_acquire)) {
            return std::nullopt;
        }
        _worker.join();
        std::vector<std::string> changed = std::exchange(_changed, {});
        if (!changed.empty()) {
            return changed;
        }
    }
    if (_pending) {
        // Cleared before the worker starts, so a save noticed during the conversion leads to
        // another one.
        _pending = false;
        _done.store(false, std::memory_order_relaxed);
        _worker = std::jthread([this](const std::stop_token& stop) {
            _changed = bringInModels(_showFolder, {}, stop);
            _done.store(true, std::memory_order_release);
        });
    }
    return std::nullopt;
}
