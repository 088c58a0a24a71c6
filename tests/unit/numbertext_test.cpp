/*
 * Runs each text through finiteNumber and wholeNumber, which must both accept or refuse the text
 * as a whole, apart from blanks around it. An empty optional stands for a refusal, so comparing
 * optionals checks acceptance and value together.
 */
#include "engine/numbertext.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(NumberText, TheWholeTextIsOneDecimalNumberOrNone)
{
    struct Case {
        const char* text;
        std::optional<double> number;
        std::optional<long long> whole;
    };
    // Whole numbers take neither a point nor an exponent, so 1e9 is only a double. The smallest
    // long long is written as a subtraction because 9223372036854775808 does not fit the type
    // before its sign is applied.
    const Case cases[] = {
        {"90", 90.0, 90},
        {" 90\t", 90.0, 90},
        {"+90", 90.0, 90},
        {"-1.5", -1.5, std::nullopt},
        {"010", 10.0, 10}, // never octal
        {"0x10", std::nullopt, std::nullopt},
        {"90abc", std::nullopt, std::nullopt},
        {"soon", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"--5", std::nullopt, std::nullopt},
        {"5 5", std::nullopt, std::nullopt},
        {"nan", std::nullopt, std::nullopt},
        {"-inf", std::nullopt, std::nullopt},
        {"infinity", std::nullopt, std::nullopt},
        {"1e9", 1e9, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {".5", 0.5, std::nullopt},
        {"9223372036854775807", 9223372036854775807.0, 9223372036854775807LL},
        {"-9223372036854775808", -9223372036854775808.0, -9223372036854775807LL - 1},
        {"9223372036854775808", 9223372036854775808.0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(finiteNumber(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(wholeNumber(c.text), c.whole) << '"' << c.text << '"';
    }
    // Below the smallest normal double: a number, as near as a double comes, for a range to refuse.
    const std::optional<double> tiny = finiteNumber("1e-320");
    // Stops the test here on a refusal, since reading an empty optional is undefined.
    ASSERT_TRUE(tiny.has_value());
    EXPECT_LT(*tiny, 1e-300);
    EXPECT_GE(*tiny, 0.0);
}

} // namespace
