/*
 * Turns raw terminal input into an edited line with history. Poll reads the bytes the terminal
 * has, decodes them into keys, and _HandleKey edits a fixed buffer while echoing each change.
 * Enter passes the line to the callback and then the handler, and stores it in a bounded history;
 * Up and Down cycle through that history with StepHistory. Poll does nothing until Open has been
 * called, and the destructor closes the terminal.
 */
#include "Utility/TUtConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

TUtConsole::TUtConsole(plat::ITerminal* pTerminal)
    : m_pfnCallback(nullptr), m_pHandler(nullptr), m_iLineLength(0), m_bOpen(false), m_iHistoryCursor(-1),
      m_pTerminal(pTerminal ? pTerminal : &plat::ProcessTerminal())
{
    // m_acLine is always kept zero-terminated.
    m_acLine[0] = 0;
    // Starting with one empty entry makes a blank line one of the stops in the history cycle.
    m_kHistory.push_back(std::string());
}

TUtConsole::~TUtConsole()
{
    Close();
}

void TUtConsole::Open()
{
    // m_bOpen makes Open and Close repeatable, so the destructor's Close does nothing after an
    // explicit Close.
    if (m_bOpen)
        return;
    // A terminal that cannot be switched (input from a pipe) still gives
    // whole lines, which the editor handles as well.
    m_pTerminal->Open();
    m_bOpen = true;
}

void TUtConsole::Close()
{
    if (!m_bOpen)
        return;
    m_pTerminal->Close();
    m_bOpen = false;
}

void TUtConsole::_Print(const char* pcFormat, ...)
{
    char acText[LINE_BUFFER + 2];
    va_list args;
    va_start(args, pcFormat);
    // vsnprintf truncates and terminates the text; strlen then gives the length actually written,
    // which is less than n when the text was cut.
    const int n = std::vsnprintf(acText, sizeof(acText), pcFormat, args);
    va_end(args);
    if (n > 0)
        m_pTerminal->Write(acText, std::strlen(acText));
}

void TUtConsole::Poll()
{
    if (!m_bOpen)
        return;
    char acBytes[KEYS_PER_POLL];
    // When nothing was read, a pending escape is flushed as a key of its own.
    const int iRead = m_pTerminal->Read(acBytes, sizeof(acBytes));
    std::vector<plat::TerminalKey> kKeys;
    if (iRead > 0)
        m_kDecoder.Feed(acBytes, static_cast<size_t>(iRead), kKeys);
    else if (m_kDecoder.HasPending())
        m_kDecoder.Flush(kKeys); // nothing followed an escape: it was the key itself
    for (const plat::TerminalKey& rkKey : kKeys)
        _HandleKey(rkKey);
}

void TUtConsole::_HandleKey(const plat::TerminalKey& rkKey)
{
    switch (rkKey.eKind)
    {
    case plat::TerminalKey::BACKSPACE:
        if (m_iLineLength > 0)
            --m_iLineLength;
        // Backspace, space, backspace erases one character on screen; it is printed even when the
        // line is already empty.
        _Print("%c%c%c", 8, 32, 8);
        break;
    case plat::TerminalKey::ENTER:
        _Print("%c", rkKey.cChar);
        SubmitLine(true);
        break;
    case plat::TerminalKey::UP:
        _ShowHistoryEntry(false);
        break;
    case plat::TerminalKey::DOWN:
        _ShowHistoryEntry(true);
        break;
    case plat::TerminalKey::CHAR:
        // The line is full at 255 characters: further keys are ignored.
        if (m_iLineLength >= LINE_BUFFER - 1)
            break;
        _Print("%c", rkKey.cChar);
        m_acLine[m_iLineLength++] = rkKey.cChar;
        break;
    default:
        // Keys without a character (left, right, escape) do nothing.
        break;
    }
}

void TUtConsole::_ShowHistoryEntry(bool bForward)
{
    std::string sEntry;
    StepHistory(bForward, sEntry);
    // The copy is limited so the terminating zero still fits.
    const size_t uLength = sEntry.size() < LINE_BUFFER - 1 ? sEntry.size() : LINE_BUFFER - 1;
    std::memcpy(m_acLine, sEntry.data(), uLength);
    m_acLine[uLength] = 0;
    // The loop erases with the old length, one more than that, so the length is updated only
    // afterwards.
    for (int i = 0; i < m_iLineLength + 1; ++i)
        _Print("%c%c%c", 8, 32, 8);
    _Print("%s", m_acLine);
    m_iLineLength = static_cast<int>(uLength);
}

void TUtConsole::SubmitLine(bool bRemember)
{
    m_acLine[m_iLineLength] = 0;
    // Enter has already echoed its character, and the finished line is printed once more.
    _Print("%s\n", m_acLine);
    if (m_pfnCallback)
        m_pfnCallback(m_acLine);
    if (m_pHandler)
        m_pHandler->OnConsoleLine(m_acLine);
    m_iLineLength = 0;
    if (bRemember)
    {
        // m_acLine still holds the text, because only the length was reset. Once the history
        // exceeds HISTORY_SIZE the oldest entry is dropped, the initial empty one first.
        m_kHistory.push_back(m_acLine);
        if (m_kHistory.size() > HISTORY_SIZE)
            m_kHistory.erase(m_kHistory.begin());
        // With the cursor at -1, Up goes to the newest entry and Down goes to the oldest.
        m_iHistoryCursor = -1;
    }
}

int TUtConsole::StepHistory(bool bForward, std::string& rsOut)
{
    const int iCount = static_cast<int>(m_kHistory.size());
    if (iCount == 0)
    {
        rsOut.clear();
        return 0;
    }
    // The cursor wraps both ways: with three entries and the cursor at -1, backward gives -2,
    // which wraps to 2, and forward gives 0.
    m_iHistoryCursor += bForward ? 1 : -1;
    if (m_iHistoryCursor >= iCount)
        m_iHistoryCursor = 0;
    else if (m_iHistoryCursor < 0)
        m_iHistoryCursor = iCount - 1;
    rsOut = m_kHistory[static_cast<size_t>(m_iHistoryCursor)];
    return 0;
}
