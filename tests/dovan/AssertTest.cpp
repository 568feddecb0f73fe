/*
 * Death tests for the assertion routine. Each failing assertion runs in a child process, where it
 * must write one "Assertion failed, exp: ..." line to stderr and exit with code 1. The tests cover
 * the TUT_ASSERT macro passing and failing, and a crash hook that receives the expression and the
 * formatted line. They also cover a hook that exits on its own or asserts again, and expressions
 * that are too long for the line or null.
 */
#include "Utility/TUtAssert.h"

#include "Utility/TUtReport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Writes both arguments and the marker, then flushes so the text reaches the parent's match
// however the process ends afterwards.
void CrashHookPrints(const char* pcExpression, const char* pcLine)
{
    std::fprintf(stderr, "crash hook: [%s] marker %d line [%s]", pcExpression, TUT_ASSERT_MARKER, pcLine);
    std::fflush(stderr);
}

void CrashHookExits(const char*, const char*)
{
    // Exits at once with code 3, so the test can tell the hook's own exit apart from the
    // assertion's code 1.
    std::_Exit(3);
}

void CrashHookAssertsAgain(const char*, const char*)
{
    // Raises a second assertion while the first is being handled; the test expects the first
    // expression and code 1.
    TUtAssert("again");
}

int CheckPositive(int i)
{
    TUT_ASSERT(i > 0);
    return i;
}
} // namespace

TEST(AssertDeathTest, WritesTheLineAndExitsWithOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The whole line is matched: the quoted expression, the source name with escaped separators,
    // the line and the closing newline.
    EXPECT_EXIT(TUtAssert("size < 1023"), testing::ExitedWithCode(1),
                "Assertion failed, exp: \"size < 1023\" in \\.\\\\Utility\\\\TUtAssert at line 18\n");
}

TEST(AssertDeathTest, MacroNamesTheExpressionAndPassesWhenTrue)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(CheckPositive(3), 3);
    EXPECT_EXIT(CheckPositive(0), testing::ExitedWithCode(1), "exp: \"i > 0\"");
}

TEST(AssertDeathTest, CrashHookGetsExpressionAndLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TUtSetAssertCrashHook(&CrashHookPrints);
            TUtAssert("a == b");
        },
        testing::ExitedWithCode(1),
        "crash hook: \\[a == b\\] marker 615 line \\[Assertion failed, exp: \"a == b\"");
    // The hook may end the process itself.
    EXPECT_EXIT(
        {
            TUtSetAssertCrashHook(&CrashHookExits);
            TUtAssert("x");
        },
        testing::ExitedWithCode(3), "");
    // An assertion inside the crash path ends the process without looping.
    EXPECT_EXIT(
        {
            TUtSetAssertCrashHook(&CrashHookAssertsAgain);
            TUtAssert("first");
        },
        testing::ExitedWithCode(1), "exp: \"first\"");
    EXPECT_EQ(TUtGetAssertCrashHook(), nullptr); // the test process itself was left alone
}

TEST(AssertDeathTest, LongExpressionIsCutAndTheLineStillEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string sLong(5000, 'e');
    // A 5000-character expression is cut, yet the line must still end with the source name, the
    // line and a newline.
    EXPECT_EXIT(TUtAssert(sLong.c_str()), testing::ExitedWithCode(1), "eeee\" in .*TUtAssert at line 18\n");
    // A null expression is printed as an empty quoted string.
    EXPECT_EXIT(TUtAssert(nullptr), testing::ExitedWithCode(1), "exp: \"\" in");
}
