#pragma once

// While one lives, standard error leads nowhere: the MP3 decoder under libsndfile writes its
// complaints about a damaged file there ("Duh..."), beside the one line the program says
// about it. Standard error is the process's, so every thread's writes are lost meanwhile;
// keep one for no longer than a library call that talks. Any thread may make one, and they
// may overlap: standard error comes back when the last goes.
class QuietStandardError {
public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
};
