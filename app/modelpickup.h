#pragma once

#include "script/filewatcher.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Models saved into the show's models/ folder while it plays: a save is noticed as a saved
// script is (FileWatcher), and the models are brought in (bringInModels) on a thread of this
// object's own, so the frames go on while a model converts. A save that comes while one is
// being converted is taken when that one is done.
class ModelPickup {
public:
    explicit ModelPickup(std::string showFolder);
    // Ends a conversion still running.
    ~ModelPickup();
    ModelPickup(const ModelPickup&) = delete;
    ModelPickup& operator=(const ModelPickup&) = delete;

    // Called every frame: starts a conversion for a settled save, and gives the member names
    // whose converted files changed once one is done (nothing before, or when none changed).
    std::optional<std::vector<std::string>> poll();

private:
    std::string _showFolder;
    FileWatcher _watcher;
    bool _pending = false;
    std::jthread _worker;
    std::atomic<bool> _done{false};
    std::vector<std::string> _changed;
};
