#include "Utility/TUtConsole.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

// A terminal whose keys the test types and whose screen is a string.
class FakeTerminal : public plat::ITerminal
{
public:
    bool Open() override
    {
        ++m_iOpens;
        return true;
    }
    void Close() override { ++m_iCloses; }
    int Read(char* pcBuffer, size_t uSize) override
    {
        if (m_kInput.empty())
            return 0;
        std::string& rsChunk = m_kInput.front();
        const size_t n = std::min(uSize, rsChunk.size());
        rsChunk.copy(pcBuffer, n);
        rsChunk.erase(0, n);
        if (rsChunk.empty())
            m_kInput.pop_front();
        return static_cast<int>(n);
    }
    void Write(const char* pcText, size_t uLength) override { m_sScreen.append(pcText, uLength); }

    // One read's worth of bytes.
    void Type(const std::string& sBytes) { m_kInput.push_back(sBytes); }
    std::string TakeScreen()
    {
        std::string s;
        s.swap(m_sScreen);
        return s;
    }

    std::deque<std::string> m_kInput;
    std::string m_sScreen;
    int m_iOpens = 0, m_iCloses = 0;
};

std::vector<std::string> g_kCallbackLines;
void OnLine(char* pcLine)
{
    g_kCallbackLines.push_back(pcLine);
}

struct LineHandler : TUtConsoleLineHandler
{
    void OnConsoleLine(char* pcLine) override { m_kLines.push_back(pcLine); }
    std::vector<std::string> m_kLines;
};

const std::string kErase = "\b \b";

std::string Repeat(const std::string& s, int n)
{
    std::string sOut;
    for (int i = 0; i < n; ++i)
        sOut += s;
    return sOut;
}

class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_kCallbackLines.clear();
        m_kConsole.SetLineCallback(&OnLine);
        m_kConsole.SetLineHandler(&m_kHandler);
        m_kConsole.Open();
    }

    // Types the bytes and polls until every key is handled.
    void Type(const std::string& sBytes)
    {
        m_kTerminal.Type(sBytes);
        while (!m_kTerminal.m_kInput.empty())
            m_kConsole.Poll();
    }

    FakeTerminal m_kTerminal;
    LineHandler m_kHandler;
    TUtConsole m_kConsole{&m_kTerminal};
};

} // namespace

TEST(ConsoleOpen, OpensAndClosesTheTerminalOnce)
{
    FakeTerminal kTerminal;
    {
        TUtConsole kConsole(&kTerminal);
        kConsole.Close(); // not open: nothing
        EXPECT_EQ(kTerminal.m_iCloses, 0);
        kConsole.Open();
        kConsole.Open();
        EXPECT_TRUE(kConsole.IsOpen());
        EXPECT_EQ(kTerminal.m_iOpens, 1);

        // A closed console reads no keys.
        kConsole.Close();
        kTerminal.Type("abc");
        kConsole.Poll();
        EXPECT_EQ(kTerminal.m_kInput.size(), 1u);
        EXPECT_EQ(kConsole.GetLine(), "");
        kConsole.Open();
        EXPECT_EQ(kTerminal.m_iOpens, 2);
    }
    EXPECT_EQ(kTerminal.m_iCloses, 2); // the destructor closed it
}

TEST_F(ConsoleTest, EnterHandsTheLineOnAndRemembersIt)
{
    Type("say hi");
    EXPECT_EQ(m_kConsole.GetLine(), "say hi");
    EXPECT_EQ(m_kTerminal.TakeScreen(), "say hi");
    Type("\r");
    // Enter's own character returns to the line start, then the line is
    // printed over itself with a line feed.
    EXPECT_EQ(m_kTerminal.TakeScreen(), "\rsay hi\n");
    EXPECT_EQ(g_kCallbackLines, std::vector<std::string>{"say hi"});
    EXPECT_EQ(m_kHandler.m_kLines, std::vector<std::string>{"say hi"});
    EXPECT_EQ(m_kConsole.GetLine(), "");
    EXPECT_EQ(m_kConsole.GetHistory(), (std::vector<std::string>{"", "say hi"}));
    EXPECT_EQ(m_kConsole.GetHistoryCursor(), -1);

    // An empty line is handed on and remembered too.
    Type("\r");
    EXPECT_EQ(g_kCallbackLines.back(), "");
    EXPECT_EQ(m_kConsole.GetHistory().size(), 3u);
}

TEST_F(ConsoleTest, BackspaceEditsAndAlwaysErasesOnScreen)
{
    Type("\x7f");
    EXPECT_EQ(m_kConsole.GetLine(), "");
    EXPECT_EQ(m_kTerminal.TakeScreen(), kErase);
    Type("abx\x7f"
         "c\r");
    EXPECT_EQ(g_kCallbackLines, std::vector<std::string>{"abc"});
    EXPECT_EQ(m_kTerminal.TakeScreen(), "abx" + kErase + "c\rabc\n");
}

TEST_F(ConsoleTest, HistoryKeepsTheLast21Lines)
{
    for (int i = 0; i < 25; ++i)
        Type("line" + std::to_string(i) + "\r");
    const std::vector<std::string>& rkHistory = m_kConsole.GetHistory();
    ASSERT_EQ(rkHistory.size(), 21u);
    EXPECT_EQ(rkHistory.front(), "line4");
    EXPECT_EQ(rkHistory.back(), "line24");
}

TEST_F(ConsoleTest, ArrowKeysBrowseTheHistory)
{
    Type("a\rb\r");
    m_kTerminal.TakeScreen();
    Type("xy\x1b[A"); // Up replaces the typed text with the newest line
    EXPECT_EQ(m_kConsole.GetLine(), "b");
    EXPECT_EQ(m_kTerminal.TakeScreen(), "xy" + Repeat(kErase, 3) + "b");
    Type("\x1b[A");
    EXPECT_EQ(m_kConsole.GetLine(), "a");
    EXPECT_EQ(m_kTerminal.TakeScreen(), Repeat(kErase, 2) + "a");
    Type("\x1bOB"); // Down, as sent in application cursor mode
    EXPECT_EQ(m_kConsole.GetLine(), "b");
    Type("\x1b[B"); // past the newest: wraps to the empty start entry
    EXPECT_EQ(m_kConsole.GetLine(), "");
    Type("\x1b[A\x1b[A\r"); // from the first entry back to the last, then one more
    EXPECT_EQ(g_kCallbackLines.back(), "a");
    EXPECT_EQ(m_kConsole.GetHistoryCursor(), -1);

    // Keys without a character, and modified arrows, leave the line alone.
    Type("q\x1b[D\x1b[C\x1b[1;5A\x1b[3~");
    EXPECT_EQ(m_kConsole.GetLine(), "q");
}

TEST_F(ConsoleTest, ArrowSplitOverPollsAndLoneEscape)
{
    Type("a\r");
    m_kTerminal.Type("\x1b");
    m_kConsole.Poll();
    m_kTerminal.Type("[");
    m_kConsole.Poll();
    EXPECT_EQ(m_kConsole.GetLine(), "");
    m_kTerminal.Type("A");
    m_kConsole.Poll();
    EXPECT_EQ(m_kConsole.GetLine(), "a");

    // An escape key on its own (nothing follows by the next poll) does nothing,
    // and the keys after it are read normally.
    m_kTerminal.Type("\x1b");
    m_kConsole.Poll();
    m_kConsole.Poll();
    Type("b");
    EXPECT_EQ(m_kConsole.GetLine(), "ab");
}

TEST_F(ConsoleTest, KeysBeyond255CharactersAreIgnored)
{
    const std::string sLong(300, 'x');
    Type(sLong);
    EXPECT_EQ(m_kConsole.GetLine(), std::string(255, 'x'));
    EXPECT_EQ(m_kTerminal.TakeScreen(), std::string(255, 'x')); // not echoed either
    Type("\x7fyz");
    EXPECT_EQ(m_kConsole.GetLine(), std::string(254, 'x') + "y");
    Type("\r");
    ASSERT_EQ(g_kCallbackLines.size(), 1u);
    EXPECT_EQ(g_kCallbackLines[0].size(), 255u);

    // A full line from the history still fits.
    Type("\x1b[A");
    EXPECT_EQ(m_kConsole.GetLine(), std::string(254, 'x') + "y");
    Type("z");
    EXPECT_EQ(m_kConsole.GetLine().size(), 255u);
}

TEST_F(ConsoleTest, StepHistoryWrapsAtBothEnds)
{
    m_kConsole.SubmitLine(true); // an empty line
    std::string s = "?";
    Type("one\r");
    EXPECT_EQ(m_kConsole.StepHistory(true, s), 0);
    EXPECT_EQ(s, ""); // the first entry
    m_kConsole.StepHistory(false, s);
    EXPECT_EQ(s, "one"); // before the first: the last
    m_kConsole.StepHistory(true, s);
    EXPECT_EQ(s, "");
    m_kConsole.ResetHistoryCursor();
    EXPECT_EQ(m_kConsole.GetHistoryCursor(), -1);

    // Without remembering, the line is handed on but not kept.
    Type("secret");
    m_kConsole.SubmitLine(false);
    EXPECT_EQ(g_kCallbackLines.back(), "secret");
    EXPECT_EQ(m_kConsole.GetHistory().back(), "one");
}
