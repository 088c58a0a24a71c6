/*
 * Runs a helper process and gathers its standard output, within a time limit and until a stop is
 * asked. runHelper makes a pipe, spawn hands its write end to the child, and readAll drains the
 * read end. A child that started is then reaped, and its status, together with timeout and stop,
 * decides between finished and a reason in whyNot.
 */
#include "modelimport/helperprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace {

// Starts `program` with `arguments`, its standard output the pipe end `output` and its input
// empty: 0, or the error number it could not be started with.
int spawn(const std::string& program, const std::vector<std::string>& arguments, int output, pid_t& pid)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is close-on-exec; the copy made by dup2 is not, so the helper keeps it as its
    // output.
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must not grow or change from here on.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Reads what the helper `pid` writes into `from` until it stops writing; a helper still
// running at `deadline` or when `stop` is asked is ended. Whether it ran past the deadline.
bool readAll(int from, pid_t pid, std::chrono::steady_clock::time_point deadline, const std::stop_token& stop,
             std::string& output)
{
    char block[4096];
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (stop.stop_requested()) {
            ::kill(pid, SIGKILL);
            return false;
        }
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            return true;
        }
        pollfd wait{from, POLLIN, 0};
        // Waits at most 100 ms at a time, so a stop is noticed even while the helper is silent;
        // with 40 ms left it waits 40.
        if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR) {
            return false;
        }
        // Nothing to read yet: the wait ran out or a signal interrupted it. Going round checks
        // stop and deadline again.
        if (wait.revents == 0) {
            continue;
        }
        const ssize_t n = ::read(from, block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero is end of file, which comes once every write end of the pipe is closed.
        if (n <= 0) {
            return false;
        }
        output.append(block, static_cast<std::size_t>(n));
    }
}

} // namespace

HelperAnswer runHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::stop_token& stop)
{
    HelperAnswer answer;
    std::array<int, 2> pipeEnds{};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        answer.whyNot = std::string("the converter could not be started (") + std::strerror(errno) + ")";
        return answer;
    }
    pid_t pid = 0;
    // Our write end is closed right after the start, whether it worked or not: while it stayed
    // open, readAll would not see end of file.
    const int error = spawn(program, arguments, pipeEnds[1], pid);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        answer.whyNot = "the converter " + program + " could not be started (" + std::strerror(error) + ")";
        return answer;
    }
    const bool timedOut = readAll(pipeEnds[0], pid, std::chrono::steady_clock::now() + timeLimit, stop, answer.output);
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Timeout and stop come before the signal test, since readAll ends the helper with SIGKILL and
    // that would otherwise read as a crash with signal 9.
    if (timedOut) {
        answer.whyNot = "the converter ran past its time limit of " + std::to_string(timeLimit.count() / 1000) + " s";
    } else if (stop.stop_requested()) {
        answer.whyNot = "the show ended first";
    } else if (WIFSIGNALED(status)) {
        answer.whyNot = "the converter crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    } else {
        // Any ordinary exit counts as finished, whatever its exit code.
        answer.finished = true;
    }
    return answer;
}

std::string convertHelperPath()
{
    std::error_code error;
    // The kernel's link to the running executable: for /opt/q/show the helper is
    // /opt/q/quillmoor-convert.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()).append("quillmoor-convert").string();
}
