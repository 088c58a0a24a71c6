#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <vector>

// What a helper wrote on standard output, and whether it got to its end.
struct HelperAnswer {
    bool finished = false;
    std::string output;
    // Why it did not finish: it could not start, crashed, ran out of time or was stopped.
    std::string whyNot;
};

// Runs `program` with `arguments`, without a shell (the helper asks the kernel to end it with
// the thread that started it). One running past `timeLimit`, or still running when `stop`
// is asked, is ended; what it wrote up to then is kept.
HelperAnswer runHelper(const std::string& program, const std::vector<std::string>& arguments,
                       std::chrono::milliseconds timeLimit, const std::stop_token& stop = {});

// "quillmoor-convert" in the running program's own folder.
std::string convertHelperPath();
