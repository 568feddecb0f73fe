/*
 * Tests TUtOut, which writes text to standard output and, while debug output is on, to a debugger
 * sink. Its DisplayMsg formats a titled message for stdout, an output handler and a message box.
 * The fixture swaps the debugger sink and the message box hook for recorders into three global
 * vectors. It clears them in SetUp and restores the old hooks in TearDown, so each test sees only
 * its own output.
 */
#include "Utility/TUtOut.h"

#include "Utility/TUtString.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The recorders are globals because the hooks are plain function pointers with no context
// argument.
std::vector<std::string> g_debugger, g_handled, g_boxes;

void Debugger(const char* pcText)
{
    g_debugger.push_back(pcText);
}
void Handler(const char* pcText)
{
    g_handled.push_back(pcText);
}
void RecordBox(const char* pcTitle, const char* pcText)
{
    g_boxes.push_back(std::string(pcTitle) + "|" + pcText);
}

class OutTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_debugger.clear();
        g_handled.clear();
        g_boxes.clear();
        m_pfnOldSink = TUtOut::SetDebuggerSink(&Debugger);
        m_pfnOldBox = plat::SetMessageBoxHook(&RecordBox);
    }
    void TearDown() override
    {
        TUtOut::SetDebuggerSink(m_pfnOldSink);
        plat::SetMessageBoxHook(m_pfnOldBox);
    }
    TUtDebuggerSink m_pfnOldSink = nullptr;
    plat::MessageBoxHook m_pfnOldBox = nullptr;
};
} // namespace

TEST_F(OutTest, TextsAreVerbatimAndNumbersFormatted)
{
    TUtOut out;
    testing::internal::CaptureStdout();
    // A string argument is printed as is, so "100%s" is never treated as a format. A null char
    // pointer prints as (NULL), and floats and doubles use six decimals.
    out << "100%s done " << static_cast<const char*>(nullptr) << " " << -3 << " " << 4u << " " << 'c' << " "
        << 1.5f << " " << 2.25 << " " << -7L << " " << 8UL << " " << TUtString("str");
    out.Flush();
    std::string sExpected = "100%s done (NULL) -3 4 c 1.500000 2.250000 -7 8 str";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), sExpected);

    std::string sDebugger;
    // The sink may receive the text in several calls, so the pieces are joined before comparing.
    for (const std::string& s : g_debugger)
        sDebugger += s;
    EXPECT_EQ(sDebugger, sExpected);
}

TEST_F(OutTest, DebuggerOutputCanBeSwitchedOff)
{
    TUtOut out;
    // Debug output starts on, so switching it off is what keeps g_debugger empty while stdout
    // still gets the text.
    EXPECT_TRUE(out.GetDebugOutput());
    out.SetDebugOutput(false);
    testing::internal::CaptureStdout();
    out << "quiet " << 1;
    out.Flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "quiet 1");
    EXPECT_TRUE(g_debugger.empty());
}

TEST_F(OutTest, DisplayMsgWritesTitleAndTextAndCallsTheHandler)
{
    TUtOut out;
    out.SetOutputHandler(&Handler);
    testing::internal::CaptureStdout();
    // Stdout gets the title, a space, the text and a newline, and the handler gets title:text.
    // Only the call passing true reaches the message box.
    out.DisplayMsg(false, "Title", "value %d", 5);
    out.DisplayMsg(true, "Box", "%s", "shown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Title value 5\nBox shown\n");
    EXPECT_EQ(g_handled, (std::vector<std::string>{"Title:value 5", "Box:shown"}));
    EXPECT_EQ(g_boxes, (std::vector<std::string>{"Box|shown"}));
}

TEST_F(OutTest, DisplayMsgWithoutTitleOrFormatShowsTheErrorBox)
{
    TUtOut out;
    testing::internal::CaptureStdout();
    // Each call lacks a title or a format. Each prints the error line and shows the error box even
    // though the first argument is false, hence two boxes.
    out.DisplayMsg(false, nullptr, "x");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat"
    const char* pcNoFormat = nullptr;
    out.DisplayMsg(false, "t", pcNoFormat);
#pragma GCC diagnostic pop
    std::string sLine = "TUtOut::DisplayMsg() error ! argument 'title' or 'describe' can't be NULL !!\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), sLine + sLine);
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0], "TUtOut::DisplayMsg() error !|argument 'title' or 'describe' can't be NULL !!");
}

TEST_F(OutTest, DisplayMsgCutsLongTextsOnACharacterBoundary)
{
    TUtOut out;
    out.SetOutputHandler(&Handler);
    // 254 single-byte characters are followed by a two-byte pair. The handler's text ends before
    // the pair instead of keeping one of its two bytes.
    std::string sText = std::string(254, 'a') + "\xD6\xD0" + std::string(100, 'b');
    testing::internal::CaptureStdout();
    out.DisplayMsg(false, "T", "%s", sText.c_str());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0], "T:" + std::string(254, 'a'));
}

TEST_F(OutTest, GlobalConsoleAndStdErr)
{
    testing::internal::CaptureStdout();
    // g_Out writes to stdout like a local TUtOut, and ToStdErr sends its text to stderr with no
    // newline added.
    g_Out << "global " << 42;
    g_Out.Flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "global 42");
    testing::internal::CaptureStderr();
    g_Out.ToStdErr("to stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr");
}
