#pragma once

#include <chrono>
#include <string>
#include <vector>

// What came of reading one model file in the import helper.
struct ImportOutcome {
    enum class Kind {
        Scene,  // `body` holds the scene as assbin
        Null,   // the importer could not read the file; `body` holds its reason
        Failed, // nothing came back; `body` says what happened, e.g. "the importer crashed (signal 11)"
    };
    Kind kind = Kind::Failed;
    std::string body;
};

struct ImportLimits {
    // A helper still running after this long is ended. A 50 MB OBJ file takes the helper
    // about ten seconds on a small, busy machine; this leaves room for several times that.
    std::chrono::milliseconds timeLimit{60'000};
    // Helpers running at once.
    unsigned parallel = 2;
};

// The helper executable, "quillmoor-import" in the running program's own folder.
std::string importHelperPath();

// Reads every file of `paths` in a helper process of its own (quillmoor-import, started
// without a shell, the path its one argument), at most `limits.parallel` at a time; the
// outcomes come back in the order of `paths`. A helper that crashes, exits abnormally or
// runs past the time limit costs only its own file.
std::vector<ImportOutcome> readInHelpers(const std::vector<std::string>& paths, const ImportLimits& limits = {},
                                         const std::string& helper = importHelperPath());
