/*
 * Checks TMhRand and TMhRandFloat by replacing the random source with a script of draws, so each
 * result and each call to the source can be predicted. The fixture installs ScriptedRand before
 * each test and removes it after; Script loads the draws for one case and resets the call count,
 * which is read back to check how many draws a path uses. The case tables trace the plain uniform
 * forms and the focused forms, which spend a first draw on a percent test and a second on either a
 * window around the focus or the whole range. The MathsRandReal tests seed with std::srand instead
 * and check only ranges and output format.
 */
#include "Maths/TMhRand.h"
#include "Utility/TUtRand.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A scripted generator: each call hands out the next draw (0 when the script is
// used up) and counts the calls, so both results and draw counts are checked.
std::deque<int> s_draws;
// Calls since the last Script or SetUp, counting calls made after the script ran out.
int s_iCalls = 0;

int ScriptedRand()
{
    ++s_iCalls;
    int iDraw = 0;
    if (!s_draws.empty())
    {
        iDraw = s_draws.front();
        s_draws.pop_front();
    }
    // Draws in the tables stay below 32768 so that each fits the 15 bits read back.
    return iDraw << 16; // TUtRand15 keeps bits 16..30
}

class MathsRand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_draws.clear();
        s_iCalls = 0;
        // Installed before each test so that no case depends on draws left over by another.
        TUtSetRandSource(&ScriptedRand);
    }
    // Nullptr takes the scripted source out again, so the MathsRandReal tests do not see it.
    void TearDown() override { TUtSetRandSource(nullptr); }
    static void Script(std::vector<int> draws)
    {
        // Copying into the deque lets ScriptedRand pop draws from the front in table order.
        s_draws.assign(draws.begin(), draws.end());
        s_iCalls = 0;
    }
};
} // namespace

TEST_F(MathsRand, IntegerFormsGiveTheStatedResultsAndDrawCounts)
{
    struct Case
    {
        const char* pcWhat;
        int iMin, iMax;
        bool bFocused;
        // iPercent is the chance, against the first draw modulo 100, of using the window; iSpread
        // divides the range width to give the window width.
        int iFocus, iPercent, iSpread;
        std::vector<int> draws;
        int iExpected, iCalls;
    };
    // Plain form: min + draw % (max - min + 1), so 0..9 with 23 gives 3, -5..5 with 10 gives 5,
    // 1..65535 tops out at 1 + 32767 = 32768, and the full int range is 2 to the 32 wide, giving
    // INT_MIN + 5. A focus outside the range skips the percent draw: 1 + 300 % 254 = 47 with one
    // draw.
    const Case aCases[] = {
        {"single value still draws", 5, 5, false, 0, 0, 0, {1234}, 5, 1},
        {"inverted range, no draw", 7, 3, false, 0, 0, 0, {}, 7, 0},
        {"remainder plus min", 0, 9, false, 0, 0, 0, {23}, 3, 1},
        {"negative range", -5, 5, false, 0, 0, 0, {10}, 5, 1},
        {"65535-wide: highest draw gives 32768", 1, 65535, false, 0, 0, 0, {32767}, 32768, 1},
        {"65535-wide: lowest draw gives 1", 1, 65535, false, 0, 0, 0, {0}, 1, 1},
        {"range wider than 32 bits stays defined", INT_MIN, INT_MAX, false, 0, 0, 0, {5}, INT_MIN + 5, 1},
        {"focus below the range: plain uniform", 1, 254, true, 0, 60, 5, {300}, 47, 1},
        {"inverted range with focus, no draw", 9, 2, true, 5, 100, 5, {}, 9, 0},
        {"window of 20 around 50, lowest", 0, 99, true, 50, 100, 5, {99, 0}, 40, 2},
        {"window of 20 around 50, highest", 0, 99, true, 50, 100, 5, {7, 19}, 59, 2},
        {"window at min leaves the range", 0, 99, true, 0, 100, 5, {0, 0}, -10, 2},
        {"window at min, highest", 0, 99, true, 0, 100, 5, {0, 19}, 9, 2},
        {"width 0 falls back to uniform", 0, 9, true, 5, 100, 20, {0, 13}, 3, 2},
        {"percent 0: uniform but two draws", 0, 99, true, 50, 0, 5, {0, 57}, 57, 2},
        {"percent draw 59 < 60 takes the window", 0, 99, true, 50, 60, 5, {59, 4}, 44, 2},
        {"percent draw 60 does not", 0, 99, true, 50, 60, 5, {60, 4}, 4, 2},
        {"percent is the draw modulo 100", 0, 99, true, 50, 60, 5, {159, 4}, 44, 2},
        {"focus equal to min is inside", 10, 19, true, 10, 100, 2, {0, 0}, 8, 2},
        {"focus equal to max is inside", 10, 19, true, 19, 100, 2, {0, 4}, 21, 2},
        {"even width: one more below the focus", 0, 7, true, 4, 100, 2, {0, 0}, 2, 2},
        {"even width: top of the window", 0, 7, true, 4, 100, 2, {0, 3}, 5, 2},
        {"spread 0 draws uniformly", 0, 9, true, 5, 100, 0, {0, 13}, 3, 2},
    };
    // Worked window: 0..99 with spread 5 is 100 / 5 = 20 wide and starts 20 / 2 = 10 below the
    // focus, so 50 - 10 + 0 = 40 and 40 + 19 = 59, and at focus 0 it starts at -10. With 10..19
    // and spread 2 the width is 5, so 10 - 2 = 8 and 19 - 2 + 4 = 21. A width of 0 (10 / 20) or a
    // spread of 0 falls back to 0 + 13 % 10 = 3.
    for (const Case& c : aCases)
    {
        Script(c.draws);
        // The focused overload is called only when the case asks for it, so one table covers both
        // forms and their draw counts.
        const int iGot =
            c.bFocused ? TMhRand(c.iMin, c.iMax, c.iFocus, c.iPercent, c.iSpread) : TMhRand(c.iMin, c.iMax);
        EXPECT_EQ(iGot, c.iExpected) << c.pcWhat;
        EXPECT_EQ(s_iCalls, c.iCalls) << c.pcWhat;
    }
}

TEST_F(MathsRand, FloatFormsGiveTheStatedResultsAndDrawCounts)
{
    const float fNan = std::nanf("");
    struct Case
    {
        const char* pcWhat;
        float fMin, fMax;
        bool bFocused;
        float fFocus;
        // The focused form steps on a grid of 1 / iResolution between the bounds; iPercent and
        // iSpread act as in the integer form.
        int iResolution, iPercent, iSpread;
        std::vector<int> draws;
        double dExpected; // rounded to float before comparing
        int iCalls;
    };
    // Plain form steps on a grid of 1/10000 from min: 12345 % 10000 = 2345 gives 0.2345, and since
    // a draw never exceeds 32767, -300..400 reaches only -300 + 3.2767 = -296.7233. Focused, 0..1
    // at resolution 100 is 100 steps; spread 5 makes a window of 20 from step 40, so draws 0 and
    // 19 give 0.40 and 0.59, and focus 1.0 starts at step 90, 0.9. Resolution 10 with spread 20
    // gives width 0 and falls back to 3 / 10 = 0.3.
    const Case aCases[] = {
        {"equal bounds, no draw", 1.0f, 1.0f, false, 0, 0, 0, 0, {}, 1.0, 0},
        {"inverted bounds, no draw", 2.0f, 1.0f, false, 0, 0, 0, 0, {}, 2.0, 0},
        {"narrower than a grid step, no draw", 0.0f, 0.00005f, false, 0, 0, 0, 0, {}, 0.0, 0},
        {"grid of 1/10000", 0.0f, 1.0f, false, 0, 0, 0, 0, {12345}, 0.2345, 1},
        {"only the first 32768 grid points", -300.0f, 400.0f, false, 0, 0, 0, 0, {32767}, -296.7233, 1},
        {"lowest grid point is min", -300.0f, 400.0f, false, 0, 0, 0, 0, {0}, -300.0, 1},
        {"huge range stays defined", 0.0f, 1e9f, false, 0, 0, 0, 0, {32767}, 3.2767, 1},
        {"window 0.40", 0.0f, 1.0f, true, 0.5f, 100, 100, 5, {0, 0}, 0.40, 2},
        {"window 0.59", 0.0f, 1.0f, true, 0.5f, 100, 100, 5, {0, 19}, 0.59, 2},
        {"focus outside: one draw", 0.0f, 1.0f, true, 2.0f, 100, 100, 5, {57}, 0.57, 1},
        {"percent missed: uniform", 0.0f, 1.0f, true, 0.5f, 100, 50, 5, {50, 57}, 0.57, 2},
        {"width 0: uniform", 0.0f, 1.0f, true, 0.5f, 10, 100, 20, {0, 3}, 0.3, 2},
        {"resolution 0: no grid, no draw", 0.0f, 1.0f, true, 0.5f, 0, 100, 5, {}, 0.0, 0},
        {"spread 0: uniform", 0.0f, 1.0f, true, 0.5f, 100, 100, 0, {0, 42}, 0.42, 2},
        {"focus at max is inside", 0.0f, 1.0f, true, 1.0f, 100, 100, 5, {0, 0}, 0.9, 2},
        {"focused form, equal bounds", 3.0f, 3.0f, true, 3.0f, 100, 100, 5, {}, 3.0, 0},
    };
    for (const Case& c : aCases)
    {
        Script(c.draws);
        const float fGot = c.bFocused
                               ? TMhRandFloat(c.fMin, c.fMax, c.fFocus, c.iResolution, c.iPercent, c.iSpread)
                               : TMhRandFloat(c.fMin, c.fMax);
        EXPECT_EQ(fGot, static_cast<float>(c.dExpected)) << c.pcWhat;
        EXPECT_EQ(s_iCalls, c.iCalls) << c.pcWhat;
    }

    // With an empty script any draw would still be counted, so the final count shows that neither
    // call draws.
    Script({});
    EXPECT_TRUE(std::isnan(TMhRandFloat(fNan, 1.0f))) << "a not-a-number bound returns min";
    EXPECT_EQ(TMhRandFloat(0.0f, fNan), 0.0f);
    EXPECT_EQ(s_iCalls, 0);
}

TEST(MathsRandReal, SixtyFiveThousandRangeYieldsOnlyTheFirst32768Values)
{
    // A fixed seed keeps the run repeatable; 200000 draws give ample chances to reach the top of
    // the 15-bit range.
    std::srand(7);
    int iHighest = 0;
    for (int i = 0; i < 200000; ++i)
    {
        const int iValue = TMhRand(1, 65535);
        ASSERT_GE(iValue, 1);
        ASSERT_LE(iValue, 32768);
        iHighest = std::max(iHighest, iValue);
    }
    EXPECT_GT(iHighest, 32000) << "the whole 15-bit range is used";
}

TEST_F(MathsRand, SelfTestPrintsExactLinesForAKnownGenerator)
{
    Script({}); // every draw 0: every helper returns its minimum
    ::testing::internal::CaptureStdout();
    TMhRandSelfTest();
    const std::string sOut = ::testing::internal::GetCapturedStdout();

    std::string sExpected;
    // Blocks come in this header order, each numbering its lines down from 10 to 1 and printing
    // min~max, then the value, all with five decimals.
    for (const char* pcHeader : {"TMhRandFloaf", "TMhRandFloat", "TMhRand"})
    {
        sExpected += std::string(pcHeader) + "--------------------------\n";
        for (int i = 10; i >= 1; --i)
            sExpected += std::to_string(i) + ", -300.00000~400.00000  -300.00000\n";
    }
    EXPECT_EQ(sOut, sExpected);
    // Focus -310 lies outside: the biased blocks draw once per line too.
    EXPECT_EQ(s_iCalls, 30);
}

TEST(MathsRandReal, SelfTestPrintsThreeBlocksOfTenWithinTheRange)
{
    // Seeded from the test run's seed, so a failing output can be reproduced by rerunning with
    // that seed.
    std::srand(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    ::testing::internal::CaptureStdout();
    TMhRandSelfTest();
    const std::string sOut = ::testing::internal::GetCapturedStdout();

    std::istringstream is(sOut);
    std::string sLine;
    int iLines = 0;
    for (const char* pcHeader : {"TMhRandFloaf", "TMhRandFloat", "TMhRand"})
    {
        ASSERT_TRUE(std::getline(is, sLine));
        EXPECT_EQ(sLine, std::string(pcHeader) + "--------------------------");
        for (int i = 10; i >= 1; --i)
        {
            ASSERT_TRUE(std::getline(is, sLine));
            int iNumber = 0;
            double dValue = 0.0;
            // Reads the line number and the value past the fixed range text; exactly two fields
            // must convert.
            ASSERT_EQ(std::sscanf(sLine.c_str(), "%d, -300.00000~400.00000 %lf", &iNumber, &dValue), 2)
                << sLine;
            char acReprinted[128];
            // Printing the parsed value back with %5.5f and two spaces before it must rebuild the
            // line exactly, which checks spacing and decimals as well as the number.
            std::snprintf(acReprinted, sizeof(acReprinted), "%d, %5.5f~%5.5f  %5.5f", i, -300.0, 400.0,
                          dValue);
            EXPECT_EQ(sLine, acReprinted);
            EXPECT_GE(dValue, -300.0) << sLine;
            EXPECT_LE(dValue, 400.0) << sLine;
            ++iLines;
        }
    }
    EXPECT_EQ(iLines, 30);
    EXPECT_FALSE(std::getline(is, sLine)) << "nothing after the third block";
}
