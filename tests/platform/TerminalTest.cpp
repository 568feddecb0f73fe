#include "platform/Terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace
{

// Keys as a short text: printable characters as they are, other keys by name.
std::string Show(const std::vector<plat::TerminalKey>& rkKeys)
{
    std::string s;
    for (const plat::TerminalKey& k : rkKeys)
    {
        switch (k.eKind)
        {
        case plat::TerminalKey::CHAR:
            s += k.cChar;
            break;
        case plat::TerminalKey::BACKSPACE:
            s += "<BS>";
            break;
        case plat::TerminalKey::ENTER:
            s += "<CR>";
            break;
        case plat::TerminalKey::UP:
            s += "<UP>";
            break;
        case plat::TerminalKey::DOWN:
            s += "<DOWN>";
            break;
        case plat::TerminalKey::LEFT:
            s += "<LEFT>";
            break;
        case plat::TerminalKey::RIGHT:
            s += "<RIGHT>";
            break;
        case plat::TerminalKey::ESCAPE:
            s += "<ESC>";
            break;
        }
    }
    return s;
}

std::string Decode(const std::string& sBytes)
{
    plat::KeyDecoder kDecoder;
    std::vector<plat::TerminalKey> kKeys;
    kDecoder.Feed(sBytes.data(), sBytes.size(), kKeys);
    kDecoder.Flush(kKeys);
    return Show(kKeys);
}

} // namespace

TEST(Terminal, DecodesKeysAndEscapeSequences)
{
    struct Case
    {
        const char* pcBytes;
        const char* pcKeys;
    } cases[] = {
        {"ab c", "ab c"},
        {"a\x7f"
         "b\x08",
         "a<BS>b<BS>"},
        {"x\ry\nz\r\n", "x<CR>y<CR>z<CR>"}, // CR LF is one Enter
        {"\r\r", "<CR><CR>"},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", "<UP><DOWN><RIGHT><LEFT>"},
        {"\x1bOA\x1bOB", "<UP><DOWN>"}, // application cursor mode
        {"\x1b[1A", "<UP>"},
        {"\x1b[1;5A\x1b[1;2B", ""},    // Ctrl and Shift arrows are dropped
        {"\x1b[3~\x1b[15~\x1bOP", ""}, // delete, F5, F1
        {"\x1bx", ""},                 // Alt+x
        {"a\x01\x03\x1a"
         "b",
         "ab"}, // Ctrl+letters
        {"\t", "\t"},
        {"\xb0\xa1", "\xb0\xa1"}, // a GBK character stays two bytes
        {"\x1b", "<ESC>"},        // nothing followed: the escape key
        {"\x1b\x1b[A", "<ESC><UP>"},
        {"\x1b[\x01"
         "a",
         "a"}, // a broken sequence is dropped
        {"\x1b[\x1b[B", "<DOWN>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.pcBytes), c.pcKeys)
            << "bytes: " << ::testing::PrintToString(std::string(c.pcBytes));
}

TEST(Terminal, SequencesMaySplitOverReads)
{
    plat::KeyDecoder kDecoder;
    std::vector<plat::TerminalKey> kKeys;
    kDecoder.Feed("a\x1b", 2, kKeys);
    EXPECT_TRUE(kDecoder.HasPending());
    kDecoder.Feed("[", 1, kKeys);
    EXPECT_EQ(Show(kKeys), "a");
    kDecoder.Feed("A\r", 2, kKeys);
    EXPECT_FALSE(kDecoder.HasPending());
    EXPECT_EQ(Show(kKeys), "a<UP><CR>");

    // CR at the end of one read and LF at the start of the next: one Enter.
    kKeys.clear();
    kDecoder.Feed("\n", 1, kKeys);
    EXPECT_EQ(Show(kKeys), "");

    // An endless parameter run is junk: the decoder gives up on it after 32
    // bytes instead of growing, and what follows is ordinary input again.
    kKeys.clear();
    const std::string sJunk = "\x1b[" + std::string(100, '1') + "Ab";
    kDecoder.Feed(sJunk.data(), sJunk.size(), kKeys);
    EXPECT_EQ(Show(kKeys), std::string(69, '1') + "Ab");
    EXPECT_FALSE(kDecoder.HasPending());

    // An unfinished sequence is dropped at Flush.
    kKeys.clear();
    kDecoder.Feed("\x1b[1", 3, kKeys);
    kDecoder.Flush(kKeys);
    EXPECT_EQ(Show(kKeys), "");
    EXPECT_FALSE(kDecoder.HasPending());
}

TEST(Terminal, ProcessTerminalReadsWithoutWaiting)
{
    int aiPipe[2];
    ASSERT_EQ(pipe(aiPipe), 0);
    const int iOldIn = dup(STDIN_FILENO);
    ASSERT_EQ(dup2(aiPipe[0], STDIN_FILENO), STDIN_FILENO);

    plat::ITerminal& rTerminal = plat::ProcessTerminal();
    EXPECT_FALSE(rTerminal.Open()); // a pipe is no terminal; it still reads
    char acBuf[8];
    EXPECT_EQ(rTerminal.Read(acBuf, sizeof(acBuf)), 0);
    ASSERT_EQ(write(aiPipe[1], "hi\x1b[A", 5), 5);
    ASSERT_EQ(rTerminal.Read(acBuf, sizeof(acBuf)), 5);
    EXPECT_EQ(std::string(acBuf, 5), "hi\x1b[A");
    close(aiPipe[1]);
    EXPECT_EQ(rTerminal.Read(acBuf, sizeof(acBuf)), -1); // end of input
    rTerminal.Close();

    dup2(iOldIn, STDIN_FILENO);
    close(iOldIn);
    close(aiPipe[0]);
}
