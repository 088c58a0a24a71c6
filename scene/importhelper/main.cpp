// quillmoor-import: reads one model file for the program and writes the answer to
// standard output. Format readers can crash or hang on malformed files; here that costs
// only this process, and the program reports the file and goes on.

#include "scene/modelanswer.h"

#include <assimp/Importer.hpp>

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool writeAll(int fd, const std::string& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A helper must never outlive the program: on a file that never ends (a named pipe) or a
// huge one, it would read on for nobody. The kernel ends it when the program goes; a program
// that was gone before the request is seen in the parent's id, which is then another's.
void endWithTheProgram()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char* parent = std::getenv(std::string(modelanswer::ParentVariable).c_str());
    if (parent != nullptr && std::to_string(::getppid()) != parent) {
        _exit(4);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillmoor-import <model file>\n");
        return 2;
    }
    endWithTheProgram();
    auto* importer = new Assimp::Importer; // never deleted: see below
    const std::string answer = modelanswer::answerFor(*importer, argv[1]);
    // Leaving at once skips taking apart a scene nobody needs any more, which for a
    // refused, deeply nested one could exhaust the stack.
    _exit(writeAll(STDOUT_FILENO, answer) ? 0 : 3);
}
