// The debug console: the program's terminal with a small line editor over its
// keyboard input. Typed keys are echoed and edited (backspace, up and down
// through the last 21 lines); Enter hands the line to a callback and a handler.
#pragma once

#include "platform/Terminal.h"

#include <string>
#include <vector>

typedef void TUtConsoleLineCallback(char* pcLine);

// Receives each entered line.
class TUtConsoleLineHandler
{
public:
    virtual void OnConsoleLine(char* pcLine) = 0;

protected:
    virtual ~TUtConsoleLineHandler() {}
};

class TUtConsole
{
public:
    enum
    {
        LINE_BUFFER = 256, // a line holds at most 255 characters
        HISTORY_SIZE = 21,
        KEYS_PER_POLL = 128,
    };

    // Over the given terminal, or the process's own when none is given.
    explicit TUtConsole(plat::ITerminal* pTerminal = nullptr);
    ~TUtConsole();
    TUtConsole(const TUtConsole&) = delete;
    TUtConsole& operator=(const TUtConsole&) = delete;

    // Takes the terminal: keys arrive as typed, output is unbuffered.
    void Open();
    // Gives the terminal back as it was found.
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Handles the keys waiting on an open console; returns at once when there
    // are none, so it can run every frame.
    void Poll();
    // Ends the line: prints it, hands it on and, with bRemember, keeps it in
    // the history.
    void SubmitLine(bool bRemember);
    // Moves through the history, wrapping at both ends; returns 0.
    int StepHistory(bool bForward, std::string& rsOut);
    void ResetHistoryCursor() { m_iHistoryCursor = -1; }

    void SetLineCallback(TUtConsoleLineCallback* pfnCallback) { m_pfnCallback = pfnCallback; }
    void SetLineHandler(TUtConsoleLineHandler* pHandler) { m_pHandler = pHandler; }

    std::string GetLine() const { return std::string(m_acLine, static_cast<size_t>(m_iLineLength)); }
    const std::vector<std::string>& GetHistory() const { return m_kHistory; }
    int GetHistoryCursor() const { return m_iHistoryCursor; }

private:
    void _HandleKey(const plat::TerminalKey& rkKey);
    void _ShowHistoryEntry(bool bForward);
    void _Print(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));

    TUtConsoleLineCallback* m_pfnCallback;
    TUtConsoleLineHandler* m_pHandler;
    char m_acLine[LINE_BUFFER];
    int m_iLineLength;
    bool m_bOpen;
    std::vector<std::string> m_kHistory;
    int m_iHistoryCursor;
    plat::ITerminal* m_pTerminal;
    plat::KeyDecoder m_kDecoder;
};
