#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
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
    // about 3 s on a busy two-core machine; this leaves ten times that.
    std::chrono::milliseconds timeLimit{30'000};
    // Helpers running at once.
    unsigned parallel = 2;
};

// The helper executable, "quillmoor-import" in the running program's own folder.
std::string importHelperPath();

class HelperRun;

// Reads every file of `paths` in a helper process of its own (quillmoor-import, started
// without a shell, the path its one argument), at most `limits.parallel` at a time and the
// largest files first. The helper asks the kernel to end it when the thread that started it
// ends, and is told the program's process id (QUILLMOOR_IMPORT_PARENT) to see whether it was
// already too late for that: however the program ends, even by SIGKILL, no helper stays behind. A helper that crashes, exits abnormally or runs past the time
// limit costs only its own file. A thread of this object's own starts the helpers at
// construction and takes their answers as they come, so they read on while the caller
// does other work or builds from the outcomes taken so far.
class ImportHelpers {
public:
    explicit ImportHelpers(std::vector<std::string> paths, ImportLimits limits = {},
                           std::string helper = importHelperPath());
    // Ends the helpers still running.
    ~ImportHelpers();
    ImportHelpers(const ImportHelpers&) = delete;
    ImportHelpers& operator=(const ImportHelpers&) = delete;

    // What came of paths[index], waiting for it if need be; each outcome is taken once.
    ImportOutcome take(std::size_t index);
    // The same, but while it waits it asks `stillWanted` every few hundredths of a second and
    // gives up, with nothing, once that says no; the caller then lets this object go, which
    // ends the helpers.
    std::optional<ImportOutcome> take(std::size_t index, const std::function<bool()>& stillWanted);

private:
    // The worker thread: runs helpers until every file has its outcome or stop is asked.
    void work(const std::stop_token& stop);
    void startHelpers();
    // Waits a little for output, an end or a deadline of a running helper, and collects the ends.
    void collect();
    void settle(std::size_t index, ImportOutcome outcome);

    std::vector<std::string> _paths;
    ImportLimits _limits;
    std::string _helper;
    std::vector<std::size_t> _startOrder;
    // The worker's alone.
    std::size_t _started = 0;
    std::vector<std::unique_ptr<HelperRun>> _running;
    // Shared with the caller, under _lock.
    std::mutex _lock;
    std::condition_variable _settled;
    std::vector<std::optional<ImportOutcome>> _outcomes;
    // Last, so that it stops before anything it uses goes.
    std::jthread _worker;
};

// Every outcome at once, in the order of `paths`.
std::vector<ImportOutcome> readInHelpers(const std::vector<std::string>& paths, const ImportLimits& limits = {},
                                         const std::string& helper = importHelperPath());
