// The program's text console on Linux: the terminal of standard input and
// output. Opening it switches the input to non-canonical mode without echo, so
// a line editor receives every key as it is typed; the keys come out of the
// byte stream through KeyDecoder, which turns escape sequences into arrow keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat
{

struct TerminalKey
{
    enum Kind
    {
        CHAR,      // a printable byte (GBK lead and trail bytes included), or a tab
        BACKSPACE, // DEL or ^H
        ENTER,     // CR or LF
        UP,
        DOWN,
        LEFT,
        RIGHT,
        ESCAPE, // a lone escape key
    };
    Kind eKind;
    char cChar; // the byte for CHAR, '\r' for ENTER, 0 otherwise
};

// Turns terminal input bytes into keys. Sequences may arrive split over
// several reads: an unfinished one waits for the next Feed. Control bytes and
// sequences of keys the console does not use (function keys, modified arrows,
// Ctrl+letter) are dropped.
class KeyDecoder
{
public:
    void Feed(const char* pcBytes, size_t uCount, std::vector<TerminalKey>& rkKeys);
    // Nothing more came: a pending lone escape is the escape key itself, an
    // unfinished sequence is dropped.
    void Flush(std::vector<TerminalKey>& rkKeys);
    bool HasPending() const { return !m_sPending.empty(); }

private:
    // Decodes a complete sequence from m_sPending, or returns false when more
    // bytes are needed.
    bool TakeSequence(std::vector<TerminalKey>& rkKeys);

    std::string m_sPending;
    bool m_bAfterCr = false;
};

class ITerminal
{
public:
    virtual ~ITerminal() = default;
    // Non-canonical input without echo, unbuffered output. False when the
    // terminal cannot be switched (input that is not a terminal still reads).
    virtual bool Open() = 0;
    // Restores the input mode found at Open.
    virtual void Close() = 0;
    // Up to uSize waiting bytes, without waiting: the count, 0 when none is
    // waiting, -1 on error or at the end of the input.
    virtual int Read(char* pcBuffer, size_t uSize) = 0;
    virtual void Write(const char* pcText, size_t uLength) = 0;
};

// The terminal of standard input and output (one per process). Its input mode
// is restored at exit too, should the program end while it is open.
ITerminal& ProcessTerminal();

} // namespace plat
