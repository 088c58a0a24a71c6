#pragma once

// Guards preconditions that only a programming error can break. Active in every
// build type: the text names the class and the rule, e.g. "Buffer: size cannot be 0".
#define QM_CHECK(condition, message)                                                                                   \
    ((condition) ? static_cast<void>(0) : ::checkFailed(message, #condition, __FILE__, __LINE__))

[[noreturn]] void checkFailed(const char* message, const char* condition, const char* file, int line);
