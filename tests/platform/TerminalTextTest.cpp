// What the programs print is for the user's terminal: the system's texts are
// GBK, a UTF-8 terminal (or the plain C locale's) gets them converted, a GBK
// one as they are. The headless message box prints its line so.
#include "platform/MessageBox.h"
#include "platform/TerminalText.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// "玩家" as the system holds it, and as a UTF-8 terminal shows it.
const std::string kGbkPlayer = "\xCD\xE6\xBC\xD2";
const std::string kUtf8Player = "\xE7\x8E\xA9\xE5\xAE\xB6";

TEST(TerminalText, GbkTextsMeetTheTerminalsCharacterSet)
{
    struct Case
    {
        const char* pcWhy;
        std::string sIn, sSet, sOut;
    };
    const Case aCases[] = {
        {"UTF-8 terminal", "lobby player " + kGbkPlayer + " 500", "UTF-8",
         "lobby player " + kUtf8Player + " 500"},
        {"set names in any case", kGbkPlayer, "utf-8", kUtf8Player},
        {"the short spelling", kGbkPlayer, "UTF8", kUtf8Player},
        {"GBK terminal keeps the bytes", kGbkPlayer, "GBK", kGbkPlayer},
        {"GB2312 terminal keeps the bytes", kGbkPlayer, "GB2312", kGbkPlayer},
        {"GB18030 terminal keeps the bytes", kGbkPlayer, "GB18030", kGbkPlayer},
        {"CP936 terminal keeps the bytes", kGbkPlayer, "cp936", kGbkPlayer},
        {"unknown set: UTF-8", kGbkPlayer, "", kUtf8Player},
        {"plain C locale: UTF-8", kGbkPlayer, "ANSI_X3.4-1968", kUtf8Player},
        // A set without the characters: their nearest form, one '?' each.
        {"Latin-1 terminal", "x" + kGbkPlayer, "ISO-8859-1", "x??"},
        {"ASCII passes any set", "OnLoginSuccess", "NO-SUCH-SET", "OnLoginSuccess"},
        {"a set iconv lacks: as it is", kGbkPlayer, "NO-SUCH-SET", kGbkPlayer},
        {"a broken GBK pair: as it is", "\xCD", "UTF-8", "\xCD"},
        {"empty", "", "UTF-8", ""},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sOut, plat::TerminalTextIn(c.sIn, c.sSet)) << c.pcWhy;
}

// This process's terminal as its environment names it.
std::string ForThisTerminal(const std::string& sGbk, const std::string& sUtf8)
{
    const std::string& sSet = plat::TerminalCodeset();
    if (sSet == "UTF-8" || sSet.empty() || sSet == "ANSI_X3.4-1968")
        return sUtf8;
    if (sSet == "GBK" || sSet == "GB2312" || sSet == "GB18030" || sSet == "CP936")
        return sGbk;
    return plat::TerminalTextIn(sGbk, sSet);
}

// The headless box and question write their line for the terminal, not the
// system's bytes.
TEST(TerminalText, TheHeadlessBoxLineReadsOnTheTerminal)
{
    // "更新失败" / "请使用Launcher启动游戏。"
    const std::string sTitle = "\xB8\xFC\xD0\xC2\xCA\xA7\xB0\xDC";
    const std::string sText = "\xC7\xEB\xCA\xB9\xD3\xC3Launcher\xC6\xF4\xB6\xAF\xD3\xCE\xCF\xB7\xA1\xA3";
    const std::string sUtf8Title = "\xE6\x9B\xB4\xE6\x96\xB0\xE5\xA4\xB1\xE8\xB4\xA5";
    const std::string sUtf8Text = "\xE8\xAF\xB7\xE4\xBD\xBF\xE7\x94\xA8Launcher\xE5\x90\xAF\xE5\x8A\xA8"
                                  "\xE6\xB8\xB8\xE6\x88\x8F\xE3\x80\x82";
    const std::string sLine = ForThisTerminal(sTitle, sUtf8Title) + ": " + ForThisTerminal(sText, sUtf8Text);
    ASSERT_EQ(plat::SetMessageBoxHook(nullptr), nullptr);
    testing::internal::CaptureStderr();
    plat::ShowMessageBox(sTitle.c_str(), sText.c_str());
    EXPECT_EQ(sLine + "\n", testing::internal::GetCapturedStderr());

    ASSERT_EQ(plat::SetQuestionHook(nullptr), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(plat::AskYesNo(sTitle.c_str(), sText.c_str(), true));
    EXPECT_EQ(sLine + " [yes]\n", testing::internal::GetCapturedStderr());
}
} // namespace
