/*
 * Prints a failed check to stderr and aborts, flushing stdout first because abort() need not.
 */
#include "log/check.h"

#include <cstdio>
#include <cstdlib>

void checkFailed(const char* message, const char* condition, const char* file, int line)
{
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s (%s), file %s, line %d\n", message, condition, file, line);
    std::fflush(stderr);
    std::abort();
}
