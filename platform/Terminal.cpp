#include "platform/Terminal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace plat
{
namespace
{

const char kEsc = 0x1b;
// Longest escape sequence kept while waiting for its end; longer ones are junk.
const size_t kMaxSequence = 32;

TerminalKey MakeKey(TerminalKey::Kind eKind, char cChar = 0)
{
    TerminalKey kKey;
    kKey.eKind = eKind;
    kKey.cChar = cChar;
    return kKey;
}

// The arrow keys by their final byte, unmodified.
bool ArrowKey(char cFinal, std::vector<TerminalKey>& rkKeys)
{
    switch (cFinal)
    {
    case 'A':
        rkKeys.push_back(MakeKey(TerminalKey::UP));
        return true;
    case 'B':
        rkKeys.push_back(MakeKey(TerminalKey::DOWN));
        return true;
    case 'C':
        rkKeys.push_back(MakeKey(TerminalKey::RIGHT));
        return true;
    case 'D':
        rkKeys.push_back(MakeKey(TerminalKey::LEFT));
        return true;
    default:
        return false;
    }
}

} // namespace

bool KeyDecoder::TakeSequence(std::vector<TerminalKey>& rkKeys)
{
    // m_sPending starts with ESC.
    if (m_sPending.size() < 2)
        return false;
    const char cSecond = m_sPending[1];
    if (cSecond == kEsc)
    {
        // Escape pressed, and another sequence starts.
        rkKeys.push_back(MakeKey(TerminalKey::ESCAPE));
        m_sPending.erase(0, 1);
        return true;
    }
    if (cSecond == 'O')
    {
        // SS3: ESC O final (arrows in application cursor mode, F1 to F4).
        if (m_sPending.size() < 3)
            return false;
        ArrowKey(m_sPending[2], rkKeys);
        m_sPending.erase(0, 3);
        return true;
    }
    if (cSecond != '[')
    {
        // Alt with a key: dropped like other modified keys.
        m_sPending.erase(0, 2);
        return true;
    }
    // CSI: ESC [ parameter bytes, intermediate bytes, one final byte.
    size_t i = 2;
    while (i < m_sPending.size())
    {
        const unsigned char c = static_cast<unsigned char>(m_sPending[i]);
        if (c >= 0x40 && c <= 0x7e)
        {
            const std::string sParams = m_sPending.substr(2, i - 2);
            // Only plain arrows count; "1;5A" and the like are modified ones.
            if (sParams.empty() || sParams == "1")
                ArrowKey(static_cast<char>(c), rkKeys);
            m_sPending.erase(0, i + 1);
            return true;
        }
        if (c < 0x20 || c > 0x3f)
        {
            // Not a sequence after all: drop what was gathered up to here.
            m_sPending.erase(0, i);
            return true;
        }
        ++i;
    }
    if (m_sPending.size() > kMaxSequence)
    {
        m_sPending.clear();
        return true;
    }
    return false;
}

void KeyDecoder::Feed(const char* pcBytes, size_t uCount, std::vector<TerminalKey>& rkKeys)
{
    for (size_t n = 0; n < uCount; ++n)
    {
        const char c = pcBytes[n];
        if (!m_sPending.empty() || c == kEsc)
        {
            m_sPending.push_back(c);
            while (!m_sPending.empty() && m_sPending[0] == kEsc && TakeSequence(rkKeys))
            {
            }
            // What is left after a broken sequence is ordinary input again.
            if (!m_sPending.empty() && m_sPending[0] != kEsc)
            {
                const std::string sRest = m_sPending;
                m_sPending.clear();
                Feed(sRest.data(), sRest.size(), rkKeys);
            }
            continue;
        }
        const unsigned char u = static_cast<unsigned char>(c);
        if (u == 0x7f || u == 0x08)
            rkKeys.push_back(MakeKey(TerminalKey::BACKSPACE));
        else if (u == '\r' || u == '\n')
        {
            // CR LF from a pipe or a paste is one Enter.
            if (!(u == '\n' && m_bAfterCr))
                rkKeys.push_back(MakeKey(TerminalKey::ENTER, '\r'));
        }
        else if (u == '\t' || u >= 0x20)
            rkKeys.push_back(MakeKey(TerminalKey::CHAR, c));
        // Other control bytes (Ctrl with a letter) are dropped.
        m_bAfterCr = (u == '\r');
    }
}

void KeyDecoder::Flush(std::vector<TerminalKey>& rkKeys)
{
    if (m_sPending.size() == 1 && m_sPending[0] == kEsc)
        rkKeys.push_back(MakeKey(TerminalKey::ESCAPE));
    m_sPending.clear();
}

namespace
{

class StdTerminal : public ITerminal
{
public:
    bool Open() override
    {
        // The output goes out as it is written, in step with printf and std::cout.
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        std::cout.clear();
        std::ios_base::sync_with_stdio(true);

        if (m_bRaw || !isatty(STDIN_FILENO))
            return m_bRaw;
        if (tcgetattr(STDIN_FILENO, &m_kSaved) != 0)
            return false;
        termios kRaw = m_kSaved;
        kRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        kRaw.c_cc[VMIN] = 0;
        kRaw.c_cc[VTIME] = 0;
        if (tcsetattr(STDIN_FILENO, TCSANOW, &kRaw) != 0)
            return false;
        m_bRaw = true;
        if (!m_bAtExit)
        {
            m_bAtExit = true;
            std::atexit(&StdTerminal::RestoreAtExit);
        }
        return true;
    }

    void Close() override
    {
        if (!m_bRaw)
            return;
        tcsetattr(STDIN_FILENO, TCSANOW, &m_kSaved);
        m_bRaw = false;
    }

    int Read(char* pcBuffer, size_t uSize) override
    {
        pollfd kPoll;
        kPoll.fd = STDIN_FILENO;
        kPoll.events = POLLIN;
        kPoll.revents = 0;
        const int iReady = poll(&kPoll, 1, 0);
        if (iReady < 0)
            return errno == EINTR ? 0 : -1;
        if (iReady == 0)
            return 0;
        if (!(kPoll.revents & POLLIN))
            return -1; // hung up or closed
        const ssize_t iRead = read(STDIN_FILENO, pcBuffer, uSize);
        if (iRead < 0)
            return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
        if (iRead == 0)
            return m_bRaw ? 0 : -1; // a raw terminal reads 0 when empty; a pipe at its end
        return static_cast<int>(iRead);
    }

    void Write(const char* pcText, size_t uLength) override
    {
        std::fwrite(pcText, 1, uLength, stdout);
        std::fflush(stdout);
    }

    static void RestoreAtExit();

private:
    termios m_kSaved{};
    bool m_bRaw = false;
    bool m_bAtExit = false;
};

StdTerminal& TheTerminal()
{
    // Never destroyed, so that the exit handler can still use it.
    static StdTerminal* s_pTerminal = new StdTerminal;
    return *s_pTerminal;
}

void StdTerminal::RestoreAtExit()
{
    TheTerminal().Close();
}

} // namespace

ITerminal& ProcessTerminal()
{
    return TheTerminal();
}

} // namespace plat
