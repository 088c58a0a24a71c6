/*
 * Runs animateSpecialObject over a table of object names and times and checks the two values it
 * writes through its references, the twist and the flag phase.
 */
#include "scene/specialobject.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SpecialCase {
    const char* name;
    float t;
    float twist;
    float flagPhase;
};

void PrintTo(const SpecialCase& c, std::ostream* os)
{
    *os << c.name << " at " << c.t;
}

class SpecialObjects : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(SpecialObjects, TwistAndFlagFollowTheClock)
{
    const SpecialCase& c = GetParam();
    float twist = 0.0f;
    // No phase in the table is negative, so -1 still standing after the call shows that a name
    // without Flag left it untouched.
    float flagPhase = -1.0f;
    animateSpecialObject(c.name, c.t, twist, flagPhase);
    EXPECT_NEAR(twist, c.twist, 1e-4) << c.name << " at " << c.t;
    EXPECT_NEAR(flagPhase, c.flagPhase, 1e-4) << c.name << " at " << c.t;
}

// The phase is twice the time left after whole turns of 2 pi: 10 - 6.283185 = 3.716815, doubled
// 7.433629. A name holding both Twist.000 and Twist.001 gets the twist of the first.
INSTANTIATE_TEST_SUITE_P(
    Table, SpecialObjects,
    ::testing::Values(
        SpecialCase{"Bridge_Twist.000", 100.0f, 0.0f, -1.0f}, SpecialCase{"Bridge_Twist.000", 123.99667f, -0.1f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 130.0f, -0.19634955f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 143.333335f, -0.0982f, -1.0f},
        SpecialCase{"Bridge_Twist.000", 150.0f, 0.0f, -1.0f}, SpecialCase{"Bridge_Twist.001", 130.0f, 0.0f, -1.0f},
        SpecialCase{"Bridge_Twist.001", 143.333335f, 0.0982f, -1.0f},
        SpecialCase{"Bridge_Twist.001", 150.0f, 0.19634955f, -1.0f}, SpecialCase{"Flag", 10.0f, 0.0f, 7.433629f},
        SpecialCase{"Twist.000_Flag", 130.0f, -0.19634955f, 2.0f * (130.0f - 20.0f * 6.2831855f)},
        SpecialCase{"Twist.000 Twist.001", 130.0f, -0.19634955f, -1.0f}, SpecialCase{"House", 130.0f, 0.0f, -1.0f}));

} // namespace
