/*
 * Works out twist angles and a flag phase from a time, with the formula chosen by a part of the
 * object's name. An output whose name part does not match keeps the value the caller passed in.
 */
#include "scene/specialobject.h"

#include <cmath>

namespace {

constexpr float TwistStart = 122.996666f;
constexpr float TwistSettled = 124.96016f;
constexpr float UntwistStart = 141.25f;
constexpr float UntwistEnd = 145.41667f;
constexpr float UntwistLength = 4.1666718f;
constexpr float SixteenthTurn = 0.19634955f;
constexpr float FullTurn = 6.2831855f;

float firstTwist(float t)
{
    if (t <= TwistStart) {
        return 0.0f;
    }
    if (t < TwistSettled) {
        // After 1.9635 seconds this reaches -0.19635, which is -SixteenthTurn, so the hold that
        // follows starts without a jump.
        return (t - TwistStart) * -0.1f;
    }
    if (t < UntwistStart) {
        return -SixteenthTurn;
    }
    if (t < UntwistEnd) {
        return (t - UntwistStart) * SixteenthTurn / UntwistLength - SixteenthTurn;
    }
    return 0.0f;
}

float secondTwist(float t)
{
    if (t < UntwistEnd) {
        return (t - UntwistStart) * SixteenthTurn / UntwistLength;
    }
    return SixteenthTurn;
}

} // namespace

void animateSpecialObject(const std::string& name, float t, float& twist, float& flagPhase)
{
    if (name.find("Twist.000") != std::string::npos) {
        twist = firstTwist(t);
    }
    // Up to UntwistStart the twist stays as it was; secondTwist relies on this, as its ramp would
    // be negative earlier.
    if (name.find("Twist.001") != std::string::npos && t > UntwistStart) {
        twist = secondTwist(t);
    }
    if (name.find("Flag") != std::string::npos) {
        // Time is wrapped to one FullTurn before doubling: t = 10 leaves 3.717 and gives 7.434.
        flagPhase = 2.0f * (t - std::floor(t / FullTurn) * FullTurn);
    }
}

bool isSpecialObject(const std::string& name)
{
    // Has to name the same parts as animateSpecialObject.
    return name.find("Twist.000") != std::string::npos || name.find("Twist.001") != std::string::npos
           || name.find("Flag") != std::string::npos;
}
