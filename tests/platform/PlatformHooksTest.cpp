/*
 * Tests the small platform shims. They are a registry replacement that reads bracketed sections
 * from a text file, console colour escapes and key reads from standard input. They also include a
 * clipboard, message box and yes/no question that use built-in behaviour until a hook function is
 * installed. Each hook setter returns the previous hook, so each test removes its hook at the end
 * and checks that it got its own back. Registry file, colour mode, standard input and hooks are
 * process-wide, and the tests that change them put them back.
 */
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

TEST(Registry, FindsValuesUnderTheirKey)
{
    // Key paths compare ignoring case and separator kind, and leading and trailing separators are
    // ignored. Values are trimmed and may contain '=', and lines starting with '#' or ';' are
    // comments. A name is found only in its own section, so Version is missing under Game and the
    // parent key SOFTWARE\\Dv has no values of its own.
    const std::string text = "# install facts\n"
                             "[SOFTWARE\\Dv\\Game]\n"
                             "  InstallPath =  /opt/game  \r\n"
                             "Empty=\n"
                             "; other key\n"
                             "[SOFTWARE/dv/Other/]\n"
                             "InstallPath = elsewhere\n"
                             "Version = 1.2 = 3\n";
    struct Case
    {
        const char *pcKey, *pcName;
        bool bFound;
        const char* pcValue;
    } cases[] = {
        {"SOFTWARE\\Dv\\Game", "InstallPath", true, "/opt/game"},
        {"software/dv/game", "installpath", true, "/opt/game"},
        {"\\SOFTWARE\\Dv\\Game\\", "Empty", true, ""},
        {"SOFTWARE\\Dv\\Other", "InstallPath", true, "elsewhere"},
        {"SOFTWARE\\Dv\\Other", "Version", true, "1.2 = 3"},
        {"SOFTWARE\\Dv\\Game", "Version", false, "unchanged"},
        {"SOFTWARE\\Dv", "InstallPath", false, "unchanged"},
        {"SOFTWARE\\Dv\\Missing", "InstallPath", false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        // A miss must leave the output untouched.
        std::string out = "unchanged";
        EXPECT_EQ(plat::FindRegistryValue(text, c.pcKey, c.pcName, out), c.bFound)
            << c.pcKey << " " << c.pcName;
        EXPECT_EQ(out, c.pcValue) << c.pcKey << " " << c.pcName;
    }
    std::string out;
    // A null key finds nothing, and a name before any section header belongs to no key, not even
    // the empty one.
    EXPECT_FALSE(plat::FindRegistryValue(text, nullptr, "x", out));
    EXPECT_FALSE(plat::FindRegistryValue("InstallPath = outside any key\n", "", "InstallPath", out));
}

TEST(Registry, ReadsTheInstallFile)
{
    char acPath[] = "/tmp/dv_registry_XXXXXX";
    int fd = mkstemp(acPath);
    ASSERT_GE(fd, 0);
    const std::string text = "[Key]\nName = value\n";
    ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);

    const std::string sOld = plat::GetRegistryFile();
    plat::SetRegistryFile(acPath);
    std::string out;
    EXPECT_TRUE(plat::ReadRegistryString("Key", "Name", out));
    EXPECT_EQ(out, "value");
    std::remove(acPath);
    out = "kept";
    // With the file removed the read fails and keeps the previous output.
    EXPECT_FALSE(plat::ReadRegistryString("Key", "Name", out));
    EXPECT_EQ(out, "kept");
    plat::SetRegistryFile(sOld);
}

TEST(Console, BackgroundBitsSetBothColours)
{
    // 96: black on the red and green background (the console's input colour).
    EXPECT_STREQ(plat::ConsoleColourEscape(96), "\x1b[0;30;43m");
    EXPECT_STREQ(plat::ConsoleColourEscape(0x1F), "\x1b[0;97;44m");  // bright white on blue
    EXPECT_STREQ(plat::ConsoleColourEscape(0xC7), "\x1b[0;37;101m"); // grey on bright red
    EXPECT_STREQ(plat::ConsoleColourEscape(0x107), "\x1b[0m");       // bits past the byte ignored
}

TEST(Console, AttributesBecomeAnsiEscapesOnlyWhenColoursAreOn)
{
    EXPECT_STREQ(plat::ConsoleColourEscape(4), "\x1b[31m"); // error red
    EXPECT_STREQ(plat::ConsoleColourEscape(6), "\x1b[33m"); // warning yellow
    EXPECT_STREQ(plat::ConsoleColourEscape(7), "\x1b[0m");  // normal
    EXPECT_STREQ(plat::ConsoleColourEscape(12), "\x1b[91m");

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    plat::SetConsoleTextAttribute(f, 4); // a file is no terminal: plain text
    plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_ALWAYS);
    plat::SetConsoleTextAttribute(f, 6);
    plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_NEVER);
    plat::SetConsoleTextAttribute(f, 4);
    // The mode is global, so automatic mode is restored.
    plat::SetConsoleColourMode(plat::CONSOLE_COLOUR_AUTO);
    std::rewind(f);
    char acBuf[64] = "";
    size_t n = std::fread(acBuf, 1, sizeof(acBuf) - 1, f);
    std::fclose(f);
    // Of the three calls, only the one made with colours forced on wrote anything: its yellow
    // escape.
    EXPECT_EQ(std::string(acBuf, n), "\x1b[33m");
}

TEST(Console, KeysComeFromStandardInput)
{
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    int iOldIn = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(aiPipe[0], STDIN_FILENO), STDIN_FILENO);
    // The pipe is still empty, so no key is waiting.
    EXPECT_EQ(plat::ConsoleKeyWaiting(), 0);
    ASSERT_EQ(write(aiPipe[1], "q\xb0", 2), 2);
    EXPECT_NE(plat::ConsoleKeyWaiting(), 0);
    EXPECT_EQ(plat::ConsoleReadKey(), 'q');
    // Bytes above 0x7F come back as positive values, not as negative chars.
    EXPECT_EQ(plat::ConsoleReadKey(), 0xb0);
    close(aiPipe[1]);
    // Once the write end is closed and the pipe is drained, the read reports -1.
    EXPECT_EQ(plat::ConsoleReadKey(), -1);
    // Standard input is put back from the saved duplicate, so later tests read the real input.
    dup2(iOldIn, STDIN_FILENO);
    close(iOldIn);
    close(aiPipe[0]);
}

namespace
{
std::string g_sHooked;
bool HookSet(const char* text)
{
    g_sHooked = text;
    return true;
}
bool HookGet(std::string& out)
{
    out = "from desktop";
    return true;
}
std::string g_sBox;
void RecordBox(const char* title, const char* text)
{
    g_sBox = std::string(title) + "|" + text;
}
} // namespace

TEST(Clipboard, ProcessClipboardUntilHooksAreInstalled)
{
    std::string out = "x";
    EXPECT_FALSE(plat::SetClipboardText(nullptr));
    // Without hooks the text is kept inside the process, and its bytes come back unchanged.
    EXPECT_TRUE(plat::SetClipboardText("\xd5\xc5\xc8\xfd nick"));
    EXPECT_TRUE(plat::GetClipboardText(out));
    EXPECT_EQ(out, "\xd5\xc5\xc8\xfd nick");

    plat::SetClipboardHooks(&HookSet, &HookGet);
    EXPECT_TRUE(plat::SetClipboardText("to desktop"));
    EXPECT_EQ(g_sHooked, "to desktop");
    EXPECT_TRUE(plat::GetClipboardText(out));
    EXPECT_EQ(out, "from desktop");
    // Both hooks are removed so later tests see none.
    plat::SetClipboardHooks(nullptr, nullptr);
}

TEST(MessageBox, DefaultWritesToStderrAndHookReplacesIt)
{
    testing::internal::CaptureStderr();
    plat::ShowMessageBox("Net", "lost");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Net: lost\n");

    EXPECT_EQ(plat::SetMessageBoxHook(&RecordBox), nullptr);
    // A null text reaches the hook as an empty string.
    plat::ShowMessageBox("T", nullptr);
    EXPECT_EQ(g_sBox, "T|");
    EXPECT_EQ(plat::SetMessageBoxHook(nullptr), &RecordBox);
}

namespace
{
std::string g_sQuestion;
bool AnswerNo(const char* pcTitle, const char* pcText, bool bDefaultYes)
{
    g_sQuestion = std::string(pcTitle) + "|" + pcText + "|" + (bDefaultYes ? "yes" : "no");
    return false;
}
} // namespace

TEST(MessageBox, QuestionAnswersItsDefaultHeadlessAndTheHookOtherwise)
{
    for (bool bDefault : {true, false})
    {
        testing::internal::CaptureStderr();
        // Without a hook, AskYesNo answers its default and writes the question to standard error
        // with the default in brackets.
        EXPECT_EQ(plat::AskYesNo("Ask", "sure?", bDefault), bDefault);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Ask: sure? [") + (bDefault ? "yes" : "no") + "]\n");
    }
    EXPECT_EQ(plat::SetQuestionHook(&AnswerNo), nullptr);
    // The hook's answer replaces the default, and a null text reaches it as an empty string.
    EXPECT_FALSE(plat::AskYesNo("Ask", nullptr, true));
    EXPECT_EQ(g_sQuestion, "Ask||yes");
    EXPECT_EQ(plat::SetQuestionHook(nullptr), &AnswerNo);
}
