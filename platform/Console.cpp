#include "platform/Console.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace plat
{
namespace
{
std::atomic<ConsoleColourMode> s_eColourMode{CONSOLE_COLOUR_AUTO};

bool ColoursFor(std::FILE* stream)
{
    switch (s_eColourMode.load())
    {
    case CONSOLE_COLOUR_ALWAYS:
        return true;
    case CONSOLE_COLOUR_NEVER:
        return false;
    default:
        return ::isatty(::fileno(stream)) == 1;
    }
}

// Puts a terminal on standard input into single-key mode without echo for
// the life of the object; a non-terminal input is left alone.
class RawInput
{
public:
    RawInput()
    {
        m_bTerminal = ::tcgetattr(STDIN_FILENO, &m_old) == 0;
        if (!m_bTerminal)
            return;
        termios raw = m_old;
        raw.c_lflag &= ~(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    ~RawInput()
    {
        if (m_bTerminal)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &m_old);
    }

private:
    termios m_old{};
    bool m_bTerminal = false;
};
// Console colour bits (1 blue, 2 green, 4 red) to the ANSI number (red 1,
// green 2, blue 4).
int AnsiColour(int iBits)
{
    return ((iBits & 1) << 2) | (iBits & 2) | ((iBits & 4) >> 2);
}
} // namespace

void SetConsoleColourMode(ConsoleColourMode eMode)
{
    s_eColourMode = eMode;
}

const char* ConsoleColourEscape(int iAttribute)
{
    // Indexed by the attribute's low four bits; ANSI counts red 1, green 2, blue 4.
    static const char* const s_apcEscapes[16] = {
        "\x1b[30m", "\x1b[34m", "\x1b[32m", "\x1b[36m", "\x1b[31m", "\x1b[35m", "\x1b[33m", "\x1b[0m",
        "\x1b[90m", "\x1b[94m", "\x1b[92m", "\x1b[96m", "\x1b[91m", "\x1b[95m", "\x1b[93m", "\x1b[97m",
    };
    if ((iAttribute & 0xF0) == 0)
        return s_apcEscapes[iAttribute & 15];
    // Background bits (16 blue, 32 green, 64 red, 128 bright) set both
    // colours from the normal ones, so no earlier colour shows through.
    static const std::array<std::string, 256> s_asCombined = []
    {
        std::array<std::string, 256> asOut;
        for (int i = 16; i < 256; ++i)
        {
            const int iFore = i & 15;
            const int iBack = (i >> 4) & 15;
            const int iForeCode = (iFore & 8 ? 90 : 30) + AnsiColour(iFore);
            const int iBackCode = (iBack & 8 ? 100 : 40) + AnsiColour(iBack);
            asOut[i] = "\x1b[0;" + std::to_string(iForeCode) + ";" + std::to_string(iBackCode) + "m";
        }
        return asOut;
    }();
    return s_asCombined[iAttribute & 0xFF].c_str();
}

void SetConsoleTextAttribute(std::FILE* stream, int iAttribute)
{
    if (!stream || !ColoursFor(stream))
        return;
    std::fputs(ConsoleColourEscape(iAttribute), stream);
}

int ConsoleKeyWaiting()
{
    RawInput raw;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & (POLLIN | POLLHUP)) ? 1 : 0;
}

int ConsoleReadKey()
{
    RawInput raw;
    unsigned char c = 0;
    ssize_t n;
    do
        n = ::read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? c : -1;
}

void ConsoleClear()
{
    if (::isatty(STDOUT_FILENO) != 1)
        return;
    std::fputs("\x1b[H\x1b[2J\x1b[3J", stdout);
    std::fflush(stdout);
}
} // namespace plat
