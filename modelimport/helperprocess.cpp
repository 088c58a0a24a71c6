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

HelperAnswer runHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::stop_token& stop)
{
    HelperAnswer answer;
    std::array<int, 2> pipeEnds{};
    if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        answer.whyNot = std::string("the converter could not be started (") + std::strerror(errno) + ")";
        return answer;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (error != 0) {
        ::close(pipeEnds[0]);
        answer.whyNot = "the converter " + program + " could not be started (" + std::strerror(error) + ")";
        return answer;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool timedOut = false;
    char block[4096];
    for (;;) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (stop.stop_requested()) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (left.count() <= 0) {
            timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd wait{pipeEnds[0], POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(std::min<long long>(left.count(), 100))) < 0 && errno != EINTR) {
            break;
        }
        if (wait.revents == 0) {
            continue;
        }
        const ssize_t n = ::read(pipeEnds[0], block, sizeof block);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        answer.output.append(block, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        answer.whyNot = "the converter ran past its time limit of " + std::to_string(timeLimit.count() / 1000) + " s";
    } else if (stop.stop_requested()) {
        answer.whyNot = "the show ended first";
    } else if (WIFSIGNALED(status)) {
        answer.whyNot = "the converter crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    } else {
        answer.finished = true;
    }
    return answer;
}

std::string convertHelperPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()).append("quillmoor-convert").string();
}
