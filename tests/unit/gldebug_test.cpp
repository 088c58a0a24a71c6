/*
 * Checks the text debugLine makes of a GL debug message, one table row for each combination of
 * source, type, severity and object name. The rows also fix which messages are dropped, by
 * expecting an empty line for them.
 */
#include "engine/gldebug.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct LineCase {
    GLenum source;
    GLenum type;
    // Severity doesn't change the wording: a low error still reads as an error. It decides whether
    // some messages appear at all: a performance message is kept at high and dropped at medium,
    // while a deprecation is kept even at low. The notification rows are all dropped.
    GLenum severity;
    // A newline at the end is cut off, so "bad call\n" ends the line as "bad call".
    const char* message;
    // Goes in quotes between the brackets and the colon, as in on "scene objects".
    const char* object;
    std::string line;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of LineCase.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.message;
}

class DebugLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DebugLine, NamesSourceTypeAndObject)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(debugLine(c.source, c.type, c.severity, c.message, c.object), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, DebugLine,
    ::testing::Values(
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_HIGH, "bad call", "",
                 "GL error (API, error): bad call"},
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_ERROR, GL_DEBUG_SEVERITY_LOW, "bad call\n", "scene objects",
                 "GL error (API, error) on \"scene objects\": bad call"},
        LineCase{GL_DEBUG_SOURCE_SHADER_COMPILER, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR, GL_DEBUG_SEVERITY_MEDIUM,
                 "reads an unwritten output", "phongPhong",
                 "GL warning (shader compiler, undefined behaviour) on \"phongPhong\": reads an unwritten output"},
        LineCase{GL_DEBUG_SOURCE_WINDOW_SYSTEM, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR, GL_DEBUG_SEVERITY_LOW, "old", "",
                 "GL warning (window system, deprecated): old"},
        LineCase{GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_HIGH, "vendor only", "",
                 "GL warning (third party, portability): vendor only"},
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_HIGH, "stall", "Orlo bones",
                 "GL warning (API, performance) on \"Orlo bones\": stall"},
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PERFORMANCE, GL_DEBUG_SEVERITY_MEDIUM, "recompile", "", ""},
        LineCase{GL_DEBUG_SOURCE_OTHER, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_HIGH, "lost", "",
                 "GL warning (other, other): lost"},
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_NOTIFICATION, "buffer in VRAM", "", ""},
        LineCase{GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_SEVERITY_NOTIFICATION, "scene objects",
                 "", ""},
        LineCase{GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_PORTABILITY, GL_DEBUG_SEVERITY_NOTIFICATION, "note", "", ""}));

} // namespace
