/*
 * Sends texts and numbers to standard output and, when debug output is on, to a process-wide
 * debugger sink. Numbers are formatted into the object's fixed buffer while its lock is held, then
 * pass through _Output and _Write. Plain texts go straight to _Write, without the buffer or the
 * lock. DisplayMsg formats on the stack and cuts the text to the buffer length. It then hands the
 * text to a message box, the output handler and the stream itself.
 */
#include "Utility/TUtOut.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtCriticalSection.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "platform/MessageBox.h"
#include "platform/TerminalText.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// Atomic, so that setting the sink and writing to it from different threads need no lock of their
// own.
std::atomic<TUtDebuggerSink> s_pfnDebuggerSink{nullptr};
} // namespace

// Constructed first and destroyed last, so that every other global may print.
TUtOut g_Out __attribute__((init_priority(101)));

TUtOut::TUtOut() : m_pLock(new TUtCriticalSection), m_pfnHandler(nullptr), m_bDebugOutput(true)
{
    m_acBuffer[0] = 0;
}

TUtOut::~TUtOut()
{
    // Nulled so that late calls, after this global is destroyed, skip locking instead of using the
    // freed lock.
    delete m_pLock;
    m_pLock = nullptr;
}

TUtDebuggerSink TUtOut::SetDebuggerSink(TUtDebuggerSink pfnSink)
{
    return s_pfnDebuggerSink.exchange(pfnSink);
}

void TUtOut::ToDebugger(const char* pcText)
{
    if (TUtDebuggerSink pfnSink = s_pfnDebuggerSink.load())
        pfnSink(pcText ? pcText : "(NULL)");
}

void TUtOut::_Write(const char* pcText)
{
    // The sink receives the bytes unconverted; only standard output gets the terminal form.
    if (m_bDebugOutput)
        ToDebugger(pcText);
    // The texts are GBK; standard output is the user's terminal.
    std::fputs(plat::TerminalText(pcText).c_str(), stdout);
}

TUtOut& TUtOut::operator<<(const char* pcText)
{
    _Write(pcText ? pcText : "(NULL)");
    return *this;
}

void TUtOut::_Output()
{
    // After the global is gone (late static destructors) there is no lock.
    if (m_pLock)
        m_pLock->Lock();
    TUT_ASSERT(std::strlen(m_acBuffer) < BUFFER_LENGTH);
    _Write(m_acBuffer);
    if (m_pLock)
        m_pLock->Unlock();
}

namespace
{
// A text longer than a fixed buffer is cut to it; the cut is reported, never fatal.
void ReportCut(const char* pcWhere, int iFull, int iKept)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcWhere, "text of %d bytes cut to %d", iFull,
              iKept);
}
} // namespace

// snprintf returns the length the full text would have had, so a value whose text is 300 bytes
// gives iFull 300 and keeps 255 bytes plus the terminator. The cut is reported only after the lock
// is released.
#define TUT_OUT_NUMBER(type, format)                                                                         \
    TUtOut& TUtOut::operator<<(type value)                                                                   \
    {                                                                                                        \
        if (m_pLock)                                                                                         \
            m_pLock->Lock();                                                                                 \
        const int iFull = std::snprintf(m_acBuffer, sizeof(m_acBuffer), format, value);                      \
        _Output();                                                                                           \
        if (m_pLock)                                                                                         \
            m_pLock->Unlock();                                                                               \
        if (iFull >= BUFFER_LENGTH)                                                                          \
            ReportCut("TUtOut::operator<<", iFull, BUFFER_LENGTH - 1);                                       \
        return *this;                                                                                        \
    }

TUT_OUT_NUMBER(int, "%i")
TUT_OUT_NUMBER(unsigned int, "%u")
TUT_OUT_NUMBER(char, "%c")
TUT_OUT_NUMBER(double, "%f")
TUT_OUT_NUMBER(long, "%li")
TUT_OUT_NUMBER(unsigned long, "%lu")
TUT_OUT_NUMBER(long long, "%lli")
TUT_OUT_NUMBER(unsigned long long, "%llu")
#undef TUT_OUT_NUMBER

TUtOut& TUtOut::operator<<(float fValue)
{
    // Widened to double, so a float prints through "%f" with six decimals.
    return *this << static_cast<double>(fValue);
}

TUtOut& TUtOut::DisplayMsg(bool bMessageBox, const char* pcTitle, const char* pcFormat, ...)
{
    if (!pcTitle || !pcFormat)
        return DisplayMsg(true, "TUtOut::DisplayMsg() error !", "%s",
                          "argument 'title' or 'describe' can't be NULL !!");

    // The text may carry names from files and peers: cut, never fail. It is
    // formatted on the stack, so the number output's buffer is left alone.
    char acText[4096];
    va_list args;
    va_start(args, pcFormat);
    int iLength = std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    // A formatting error yields an empty message instead of undefined buffer contents.
    if (iLength < 0)
        acText[0] = iLength = 0;
    // The stack text may hold up to 4095 bytes, but only what the number buffer can hold, 255
    // bytes, is kept. For example, a 300-byte text keeps at most 255, and the cut is reported
    // after the output.
    const int iKept =
        TUtString::DoubleByteCut(acText, static_cast<int>(std::strlen(acText)), BUFFER_LENGTH - 1);
    acText[iKept] = 0;

    if (bMessageBox)
        plat::ShowMessageBox(pcTitle, acText);
    if (m_pfnHandler)
        m_pfnHandler((std::string(pcTitle) + ":" + acText).c_str());
    *this << pcTitle << " " << acText << "\n";
    Flush();
    if (iKept < iLength)
        ReportCut("TUtOut::DisplayMsg()", iLength, iKept);
    return *this;
}

void TUtOut::Flush()
{
    std::fflush(stdout);
}

void TUtOut::ToStdErr(const char* pcText)
{
    // Unlike _Write, this skips the debugger sink and the terminal conversion.
    std::fputs(pcText ? pcText : "(NULL)", stderr);
}
