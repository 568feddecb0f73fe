// Console and debugger output: texts and numbers to standard output (in the
// terminal's character set, platform/TerminalText.h; to a debugger sink as
// they are, when one is attached), and titled messages with an optional
// message box. Every log is built on one; g_Out is the process's console.
#pragma once

#include <cstddef>

class TUtCriticalSection;

// Receives every DisplayMsg as "title:text".
typedef void (*TUtOutHandler)(const char* pcText);
// Stands in for the debugger's output window.
typedef void (*TUtDebuggerSink)(const char* pcText);

class TUtOut
{
public:
    enum
    {
        BUFFER_LENGTH = 256,
    };

    TUtOut();
    ~TUtOut();
    TUtOut(const TUtOut&) = delete;
    TUtOut& operator=(const TUtOut&) = delete;

    // Verbatim, never used as a format; NULL prints "(NULL)". No lock.
    TUtOut& operator<<(const char* pcText);
    // Numbers are formatted under the object's lock: "%i", "%u", "%c", "%f".
    TUtOut& operator<<(int iValue);
    TUtOut& operator<<(unsigned int uValue);
    TUtOut& operator<<(char cValue);
    TUtOut& operator<<(float fValue);
    TUtOut& operator<<(double dValue);
    TUtOut& operator<<(long lValue);
    TUtOut& operator<<(unsigned long ulValue);
    TUtOut& operator<<(long long llValue);
    TUtOut& operator<<(unsigned long long ullValue);

    // Formats the text (cut to 255 bytes, never inside a double-byte
    // character), shows it in a message box when asked (plat::ShowMessageBox), hands "title:text" to
    // the output handler, then writes "title text\n" and flushes. A NULL title
    // or format becomes the message "TUtOut::DisplayMsg() error !" /
    // "argument 'title' or 'describe' can't be NULL !!" with a message box.
    TUtOut& DisplayMsg(bool bMessageBox, const char* pcTitle, const char* pcFormat, ...)
        __attribute__((format(printf, 4, 5)));

    void Flush();
    void SetDebugOutput(bool bOn) { m_bDebugOutput = bOn; }
    bool GetDebugOutput() const { return m_bDebugOutput; }
    void SetOutputHandler(TUtOutHandler pfnHandler) { m_pfnHandler = pfnHandler; }
    TUtOutHandler GetOutputHandler() const { return m_pfnHandler; }

    // Writes the text to standard error.
    void ToStdErr(const char* pcText);

    // Process-wide: where debugger output goes (none by default: there is no
    // debugger output window on this platform). Returns the former sink.
    static TUtDebuggerSink SetDebuggerSink(TUtDebuggerSink pfnSink);
    // Hands the text to the debugger sink, when one is set.
    static void ToDebugger(const char* pcText);

private:
    void _Output();
    void _Write(const char* pcText);

    TUtCriticalSection* m_pLock;
    char m_acBuffer[BUFFER_LENGTH];
    TUtOutHandler m_pfnHandler;
    bool m_bDebugOutput;
};

// The process's console output; constructed before any other global object.
extern TUtOut g_Out;
