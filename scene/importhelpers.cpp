#include "scene/importhelpers.h"

#include "log/check.h"
#include "scene/modelanswer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

ImportOutcome failed(std::string what)
{
    return {ImportOutcome::Kind::Failed, std::move(what)};
}

} // namespace

// One helper at work on one file: the child process and the reading end of the pipe that
// carries its answer. A helper still running when this goes away is ended.
class HelperRun {
public:
    HelperRun(std::size_t index, pid_t pid, int fd, Clock::time_point deadline)
        : _index(index), _pid(pid), _fd(fd), _deadline(deadline)
    {
    }
    ~HelperRun()
    {
        closePipe();
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            reap(0);
        }
    }
    HelperRun(const HelperRun&) = delete;
    HelperRun& operator=(const HelperRun&) = delete;

    std::size_t index() const { return _index; }
    int fd() const { return _fd; }
    bool reading() const { return _fd >= 0; }
    Clock::time_point deadline() const { return _deadline; }

    // Takes what the pipe holds, and closes it once the helper has closed its end.
    void read()
    {
        std::array<char, 1 << 16> chunk;
        const ssize_t n = ::read(_fd, chunk.data(), chunk.size());
        if (n > 0) {
            _answer.append(chunk.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            closePipe();
        }
    }

    // Once the pipe is closed and the helper has ended: how it ended, and what it said.
    std::optional<ImportOutcome> ended()
    {
        if (reading()) {
            return std::nullopt;
        }
        const std::optional<int> status = reap(WNOHANG);
        if (!status) {
            return std::nullopt;
        }
        if (WIFSIGNALED(*status)) {
            return failed("the importer crashed (signal " + std::to_string(WTERMSIG(*status)) + ")");
        }
        if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
            return failed("the importer ended with exit code " + std::to_string(WEXITSTATUS(*status)));
        }
        if (_answer.empty()) {
            return failed("the importer gave no answer");
        }
        std::string body = _answer.substr(1);
        switch (static_cast<modelanswer::Kind>(_answer.front())) {
        case modelanswer::Kind::Scene:
            return ImportOutcome{ImportOutcome::Kind::Scene, std::move(body)};
        case modelanswer::Kind::Null:
            return ImportOutcome{ImportOutcome::Kind::Null, std::move(body)};
        case modelanswer::Kind::Refused:
            return failed(std::move(body));
        }
        return failed("the importer gave an answer that cannot be read");
    }

    ImportOutcome expire(std::chrono::milliseconds limit)
    {
        ::kill(_pid, SIGKILL);
        reap(0);
        std::ostringstream text;
        text << "the importer took longer than " << std::chrono::duration<double>(limit).count() << " s";
        return failed(text.str());
    }

private:
    void closePipe()
    {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }

    // The exit status, or nothing while the helper still runs (with WNOHANG).
    std::optional<int> reap(int options)
    {
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(_pid, &status, options)) < 0 && errno == EINTR) {
        }
        if (done == 0) {
            return std::nullopt;
        }
        _pid = 0;
        return status;
    }

    std::size_t _index;
    pid_t _pid;
    int _fd;
    Clock::time_point _deadline;
    std::string _answer;
};

namespace {

// The program's own environment, with glibc's malloc asked to back the helper's heap with
// transparent huge pages. A model reader fills tens of megabytes of fresh memory in a
// process that lives for a fraction of a second; with small pages most of that time went
// to page faults (the show's village, a 2.5 MB OBJ file, took 0.28 s instead of 0.09 s).
// glibc versions that do not know the setting ignore it.
class HelperEnvironment {
public:
    HelperEnvironment()
    {
        constexpr std::string_view tunables = "GLIBC_TUNABLES=";
        constexpr std::string_view hugePages = "glibc.malloc.hugetlb=1";
        bool extended = false;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            if (text.starts_with(std::string(modelanswer::ParentVariable) + "=")) {
                continue;
            }
            if (text.starts_with(tunables)) {
                text += (text.size() > tunables.size() ? ":" : "") + std::string(hugePages);
                extended = true;
            }
            _entries.push_back(std::move(text));
        }
        if (!extended) {
            _entries.push_back(std::string(tunables) + std::string(hugePages));
        }
        _entries.push_back(std::string(modelanswer::ParentVariable) + "=" + std::to_string(::getpid()));
        for (std::string& entry : _entries) {
            _pointers.push_back(entry.data());
        }
        _pointers.push_back(nullptr);
    }
    HelperEnvironment(const HelperEnvironment&) = delete;
    HelperEnvironment& operator=(const HelperEnvironment&) = delete;

    char* const* get() const { return _pointers.data(); }

private:
    std::vector<std::string> _entries;
    std::vector<char*> _pointers;
};

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &_actions; }

private:
    posix_spawn_file_actions_t _actions;
};

// Starts the helper on one file with a fixed argument list (no shell), its standard
// output the pipe and its standard input empty. Both pipe ends are close-on-exec, so a
// helper started later does not hold an earlier helper's pipe open.
std::variant<std::unique_ptr<HelperRun>, ImportOutcome> start(const std::string& helper, const std::string& path,
                                                              std::size_t index, const ImportLimits& limits,
                                                              const HelperEnvironment& environment)
{
    std::array<int, 2> pipeEnds{};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return failed(std::string("the importer could not be started (") + std::strerror(errno) + ")");
    }
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.get(), pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string program = helper;
    std::string argument = path;
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environment.get());
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        return failed("the importer " + helper + " could not be started (" + std::strerror(error) + ")");
    }
    return std::make_unique<HelperRun>(index, pid, pipeEnds[0], Clock::now() + limits.timeLimit);
}

} // namespace

std::string importHelperPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()).append("quillmoor-import").string();
}

ImportHelpers::ImportHelpers(std::vector<std::string> paths, ImportLimits limits, std::string helper)
    : _paths(std::move(paths)),
      _limits(limits),
      _helper(std::move(helper)),
      _startOrder(_paths.size()),
      _outcomes(_paths.size())
{
    QM_CHECK(_limits.parallel > 0, "ImportHelpers: at least one helper must run at a time");
    // The largest files take longest: started first, they are read while the caller
    // builds from the smaller ones.
    std::vector<std::uintmax_t> sizes;
    for (const std::string& path : _paths) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        sizes.push_back(error ? 0 : size);
    }
    std::iota(_startOrder.begin(), _startOrder.end(), std::size_t{0});
    std::stable_sort(_startOrder.begin(), _startOrder.end(),
                     [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    _worker = std::jthread([this](const std::stop_token& stop) { work(stop); });
}

ImportHelpers::~ImportHelpers() = default;

ImportOutcome ImportHelpers::take(std::size_t index)
{
    return *take(index, [] { return true; });
}

std::optional<ImportOutcome> ImportHelpers::take(std::size_t index, const std::function<bool()>& stillWanted)
{
    QM_CHECK(index < _paths.size(), "ImportHelpers: no such file");
    // Short enough that Escape, pressed while a file is read, acts at once to the eye.
    constexpr auto askEvery = std::chrono::milliseconds(30);
    std::unique_lock lock(_lock);
    while (!_settled.wait_for(lock, askEvery, [&] { return _outcomes[index].has_value(); })) {
        lock.unlock();
        const bool wanted = stillWanted();
        lock.lock();
        if (!wanted) {
            return std::nullopt;
        }
    }
    ImportOutcome outcome = std::move(*_outcomes[index]);
    _outcomes[index].reset();
    return outcome;
}

void ImportHelpers::work(const std::stop_token& stop)
{
    while (!stop.stop_requested() && (_started < _startOrder.size() || !_running.empty())) {
        startHelpers();
        collect();
    }
    _running.clear();
}

void ImportHelpers::settle(std::size_t index, ImportOutcome outcome)
{
    {
        const std::scoped_lock lock(_lock);
        _outcomes[index] = std::move(outcome);
    }
    _settled.notify_all();
}

void ImportHelpers::startHelpers()
{
    while (_running.size() < _limits.parallel && _started < _startOrder.size()) {
        const std::size_t index = _startOrder[_started++];
        static const HelperEnvironment environment;
        auto started = start(_helper, _paths[index], index, _limits, environment);
        if (auto* run = std::get_if<std::unique_ptr<HelperRun>>(&started)) {
            _running.push_back(std::move(*run));
        } else {
            settle(index, std::get<ImportOutcome>(std::move(started)));
        }
    }
}

void ImportHelpers::collect()
{
    if (_running.empty()) {
        return;
    }
    // A helper that has closed its pipe is usually gone a moment later; until it is
    // reaped, look again every few milliseconds. The worker looks at its stop token at
    // least every stopPoll, so that ending the helpers never waits long.
    constexpr auto exitPoll = std::chrono::milliseconds(5);
    constexpr auto stopPoll = std::chrono::milliseconds(20);
    std::vector<pollfd> watched;
    Clock::time_point soonest = Clock::now() + stopPoll;
    for (const auto& run : _running) {
        watched.push_back({run->fd(), POLLIN, 0}); // a closed pipe (-1) is left out by poll
        soonest
            = std::min(soonest, run->reading() ? run->deadline() : std::min(run->deadline(), Clock::now() + exitPoll));
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(soonest - Clock::now());
    ::poll(watched.data(), static_cast<nfds_t>(watched.size()),
           static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));

    const Clock::time_point now = Clock::now();
    for (std::size_t i = _running.size(); i-- > 0;) {
        HelperRun& run = *_running[i];
        if (run.reading() && (watched[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            run.read();
        }
        if (std::optional<ImportOutcome> outcome = run.ended()) {
            settle(run.index(), std::move(*outcome));
        } else if (now >= run.deadline()) {
            settle(run.index(), run.expire(_limits.timeLimit));
        } else {
            continue;
        }
        _running.erase(_running.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

std::vector<ImportOutcome> readInHelpers(const std::vector<std::string>& paths, const ImportLimits& limits,
                                         const std::string& helper)
{
    ImportHelpers helpers(paths, limits, helper);
    std::vector<ImportOutcome> outcomes;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        outcomes.push_back(helpers.take(i));
    }
    return outcomes;
}
