/*
 * Points the process's standard error at /dev/null for the first object and restores it for the
 * last, counting overlapping ones under one lock.
 */
#include "sound/quietstandarderror.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex quietLock;
int quietCount = 0;
int savedError = -1;

} // namespace

QuietStandardError::QuietStandardError()
{
    const std::scoped_lock lock(quietLock);
    if (quietCount++ > 0) {
        return;
    }
    std::fflush(stderr);
    savedError = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy there would be no way back, so standard error is then left as it is.
    if (savedError >= 0 && nowhere >= 0) {
        ::dup2(nowhere, STDERR_FILENO);
    }
    if (nowhere >= 0) {
        ::close(nowhere);
    }
}

QuietStandardError::~QuietStandardError()
{
    const std::scoped_lock lock(quietLock);
    if (--quietCount > 0) {
        return;
    }
    std::fflush(stderr);
    if (savedError >= 0) {
        ::dup2(savedError, STDERR_FILENO);
        ::close(savedError);
        savedError = -1;
    }
}
