/*
 * Checks the three command line number readers against tables of text and expected result,
 * streaming each text into the failure message so a failing row names itself. Integers and reals
 * are read like the C library's conversions, but out-of-range integers clamp to the int32 limits
 * and out-of-range reals become infinity or zero. Seconds are whole: a positive fraction rounds up
 * and is reported through an out parameter. A null text reads as zero in all three.
 */
#include "viewer/CommandLineNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CommandLineNumber, IntegersReadLikeTheCLibraryWithoutOverflow)
{
    struct Case
    {
        const char* text;
        int32_t value;
    };
    // Only one sign is taken, so "--5" and "+-5" read 0. Digits stop at the first other character,
    // so "-12ab" is -12 and "1.9" is 1. "2147483648", one past the maximum, clamps to it.
    const Case cases[] = {
        {"5", 5},
        {"-12ab", -12},
        {"  +7", 7},
        {"\t-3", -3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"--5", 0},
        {"+-5", 0},
        {"1.9", 1},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(ReadIntegerArgument(testCase.text), testCase.value) << testCase.text;
    EXPECT_EQ(ReadIntegerArgument(nullptr), 0);
}

TEST(CommandLineNumber, RealsReadLikeTheCLibraryWithoutOverflow)
{
    struct Case
    {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"5.5", 5.5f}, {"-0.25", -0.25f}, {" +2e3", 2000.0f}, {"1e-2", 0.01f},  {"3abc", 3.0f},
        {"abc", 0.0f}, {"", 0.0f},        {"--1", 0.0f},      {"1e-999", 0.0f}, {"-1e-999", -0.0f},
    };
    for (const Case& testCase : cases)
        EXPECT_FLOAT_EQ(ReadRealArgument(testCase.text), testCase.value) << testCase.text;
    EXPECT_EQ(ReadRealArgument("1e999"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadRealArgument("-1e999"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadRealArgument("1e39"),
              std::numeric_limits<float>::infinity()); // beyond float, within double
    // Four hundred digits overflow even a double, and on the next line four hundred zeros after
    // the point underflow it to zero.
    EXPECT_EQ(ReadRealArgument(std::string(400, '9').c_str()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadRealArgument(("0." + std::string(400, '0') + "1").c_str()), 0.0f);
    // An 'e' after the number is not its exponent, whatever sign follows it.
    EXPECT_EQ(ReadRealArgument((std::string(400, '9') + " e-1").c_str()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadRealArgument((std::string(400, '9') + "x1e-1").c_str()), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadRealArgument(nullptr), 0.0f);
}

// Seconds read as integers, except that a decimal fraction rounds up to the next whole second.
TEST(CommandLineNumber, SecondsWithAFractionRoundUp)
{
    struct Case
    {
        const char* text;
        int32_t seconds;
        bool rounded;
    };
    // "1e3" is 1 because no exponent is read, and an all-zero fraction such as "2.000" is no
    // rounding. Negatives drop their fraction toward zero without rounding. "2147483647.5" stays
    // at the maximum rather than rounding past it.
    const Case cases[] = {
        {"5", 5, false},         {"0.5", 1, true},       {".25", 1, true},   {"2.5", 3, true},
        {"2.000", 2, false},     {"3.25xyz", 4, true},   {"1e3", 1, false},  {"0", 0, false},
        {"soon", 0, false},      {"-0.5", 0, false},     {"-2.5", -2, false}, {"0.0001", 1, true},
        {"2147483647.5", std::numeric_limits<int32_t>::max(), false},
    };
    for (const Case& testCase : cases)
    {
        // Starting from the opposite of the expected flag shows that the reader writes it on every
        // call rather than leaving it as it was.
        bool rounded = !testCase.rounded;
        EXPECT_EQ(ReadSecondsArgument(testCase.text, rounded), testCase.seconds) << testCase.text;
        EXPECT_EQ(rounded, testCase.rounded) << testCase.text;
    }
    bool rounded = true;
    EXPECT_EQ(ReadSecondsArgument(nullptr, rounded), 0);
    EXPECT_FALSE(rounded);
}
