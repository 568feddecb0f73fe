/*
 * Tests TUtReport, which formats its text printf-style and passes mode, kind, title and text to
 * the current hook. TUtSetReportHook returns the hook it replaces, and nullptr installs
 * TUtDefaultReport, which writes the title and text to stderr. Each test puts the previous hook
 * back.
 */
#include "Utility/TUtReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct Seen
{
    int iMode, iKind;
    std::string sTitle, sText;
};
std::vector<Seen> g_seen;

void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    g_seen.push_back({iMode, iKind, pcTitle, pcText});
}
} // namespace

TEST(Report, HookReceivesFormattedTextAndCanBeRestored)
{
    g_seen.clear();
    TUtReportHook pfnOld = TUtSetReportHook(&Record);
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "T::F() error !", "open file %s Fail!", "a.txt");
    EXPECT_EQ(TUtSetReportHook(nullptr), &Record);
    // After nullptr the getter reports the default hook, not null.
    EXPECT_EQ(TUtGetReportHook(), &TUtDefaultReport);
    TUtSetReportHook(pfnOld);

    ASSERT_EQ(g_seen.size(), 1u);
    // The show mode and the error kind both arrive as 1.
    EXPECT_EQ(g_seen[0].iMode, 1);
    EXPECT_EQ(g_seen[0].iKind, 1);
    EXPECT_EQ(g_seen[0].sTitle, "T::F() error !");
    EXPECT_EQ(g_seen[0].sText, "open file a.txt Fail!");
}

TEST(Report, DefaultWritesTitleAndTextToStderr)
{
    // The logs take the hook over while they live; the default is stderr.
    TUtReportHook pfnOld = TUtSetReportHook(nullptr);
    testing::internal::CaptureStderr();
    TUtReport(0, 2, "Net", "lost %d", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Net lost 3\n");
    TUtSetReportHook(pfnOld);
}

TEST(Report, DefaultWritesAPlainLineWithoutTitle)
{
    TUtReportHook pfnOld = TUtSetReportHook(nullptr);
    testing::internal::CaptureStderr();
    // With an empty title only the text and a newline are written.
    TUtReport(0, 0, "", "cut the String to %d", 1024);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cut the String to 1024\n");
    TUtSetReportHook(pfnOld);
}
