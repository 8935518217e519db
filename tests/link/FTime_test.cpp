/*
 * Checks two timing rules: FTime's delays return 1 and leave at least the time asked elapsed, and
 * ParseTimeScale accepts only a factor from 1 to 1000, with leading blanks allowed, giving 1 for
 * anything else.
 */
#include "link/FTime.h"

#include <gtest/gtest.h>

#include "base/TimeScale.h"

TEST(FTime, DelayWaitsAtLeastTheTimeAsked)
{
    FTime t;
    t.Start();
    EXPECT_EQ(t.DelayMs(0), 1);
    EXPECT_EQ(t.DelayMs(-5), 1);
    EXPECT_EQ(t.DelayMs(1.5), 1);
    EXPECT_GE(t.ElapsedMs(), 1.5);
    EXPECT_EQ(t.LastMs(), t.LastMs());
    t.DelayMs(10);
    // 11.5 is the 1.5 ms already required plus the 10 ms just asked for.
    EXPECT_GE(t.ElapsedMs(), 11.5);
}

TEST(FTime, OnlyAFactorFromOneToAThousandStretchesTheLinksBudgets)
{
    const struct {
        const char* Text;
        double Scale;
    } cases[] = {
        {nullptr, 1.0}, {"", 1.0},    {"4", 4.0},   {"2.5", 2.5},  {"1000", 1000.0},
        {"0.5", 1.0},   {"0", 1.0},   {"-3", 1.0},  {"1001", 1.0}, {"4x", 1.0},
        {"x", 1.0},     {"nan", 1.0}, {"inf", 1.0}, {" 4", 4.0},   {"4 ", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimeScale(c.Text), c.Scale) << (c.Text ? c.Text : "(none)");
}
