// The logs. A log writes each message to the console (through its TUtOut
// part), to a main file name + ".log" that continues in name_0.log ..
// name_99.log (then name_0.log again) once it has grown past 100000 bytes,
// and, for errors, warnings and a third kind, to name + "Er" / "Wr" / "Sd" +
// number + ".log", whose lines start with the date and time. A display
// handler sees every message; the default one shows a message box for every
// mode but 0.
//
// debug_out is the default log of the whole program, tnw_debug_out the
// network layer's. While debug_out lives, the core library's reports
// (TUtReport) go to it with their mode and kind.
#pragma once

#include "Utility/TUtOut.h"
#include "Utility/TUtString.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>

class TUtFile;

// Handed (mode, title, text) of every message.
typedef void (*TUtLogDisplayHandler)(int iMode, const char* pcTitle, const char* pcText);

// Mode 0 shows nothing; any other mode shows the text under the title in a message box.
void TUtLogDefaultDisplay(int iMode, const char* pcTitle, const char* pcText);

// Message kinds: each of these also goes to its own file.
enum
{
    TUT_LOG_ERROR = 1,
    TUT_LOG_WARNING = 2,
    TUT_LOG_THIRD = 3,
};

// Whether a message line ends with "\n"; a type of its own so that it is never
// taken for a kind.
enum TUtLogLineEnd
{
    TUT_LOG_NO_NEWLINE = 0,
    TUT_LOG_NEWLINE = 1,
};

class TUtLog : public TUtOut
{
public:
    enum
    {
        LOG_BUFFER_SIZE = 32768, // a message's text holds at most LOG_BUFFER_SIZE - 2 bytes
    };

    // The name is a path; its extension is dropped and '\' becomes '/'. No file is opened yet.
    explicit TUtLog(const TUtString& sName);
    ~TUtLog();
    TUtLog(const TUtLog&) = delete;
    TUtLog& operator=(const TUtLog&) = delete;

    // Closes the files; with deleteOld the former main file is deleted. With
    // openNow the new main file is opened at once, appending.
    void SetName(const TUtString& sName, bool bDeleteOld, bool bOpenNow, bool bResetIndex);
    const TUtString& GetName() const { return m_sName; }

    // The value's text, nothing added: to the console while the console
    // threshold is at least the message level, and to the main file (flushed).
    TUtLog& operator<<(const char* pcText);
    TUtLog& operator<<(const TUtString& sText) { return *this << sText.GetBuffer(); }
    TUtLog& operator<<(int iValue);
    TUtLog& operator<<(unsigned int uValue);
    TUtLog& operator<<(char cValue);
    TUtLog& operator<<(float fValue);
    TUtLog& operator<<(long lValue);
    TUtLog& operator<<(unsigned long ulValue);
    bool Flush();

    // "title text\n" to the display handler, the console and the main file.
    void DisplayMsg(int iMode, const char* pcTitle, const char* pcFormat, ...)
        __attribute__((format(printf, 4, 5)));
    // The same; the line ends with "\n" only for TUT_LOG_NEWLINE.
    void DisplayMsg(int iMode, TUtLogLineEnd eNewline, const char* pcTitle, const char* pcFormat, ...)
        __attribute__((format(printf, 5, 6)));
    // The same in the kind's console colour, and "time : title text\n" to the kind's file.
    void DisplayMsg(int iMode, int iKind, const char* pcTitle, const char* pcFormat, ...)
        __attribute__((format(printf, 5, 6)));
    // Without colours; the kind file's line ends with "\n" only for TUT_LOG_NEWLINE.
    void DisplayMsg(int iMode, int iKind, TUtLogLineEnd eNewline, const char* pcTitle, const char* pcFormat,
                    ...) __attribute__((format(printf, 6, 7)));
    // The text as it is, not used as a format. No title and no kind: a plain
    // line, the text alone ended by one newline.
    void DisplayText(int iMode, int iKind, const char* pcTitle, const char* pcText);

    void SetConsoleOutput(bool bOn) { m_bConsoleOutput = bOn; }
    // With all, the warning and error file switches follow.
    void SetFileOutput(bool bOn, bool bAll);
    void SetWarningFileOutput(bool bOn) { m_bWarningFileOutput = bOn; }
    void SetErrorFileOutput(bool bOn) { m_bErrorFileOutput = bOn; }
    void SetThirdFileOutput(bool bOn) { m_bThirdFileOutput = bOn; }

    void SetMessageLevel(int iLevel) { m_iMessageLevel = iLevel; }
    int GetMessageLevel() const { return m_iMessageLevel; }
    void ResetMessageLevel() { m_iMessageLevel = m_iConsoleThreshold; }
    void SetConsoleThreshold(int iThreshold) { m_iConsoleThreshold = iThreshold; }
    int GetConsoleThreshold() const { return m_iConsoleThreshold; }

    // Bytes above which a file continues in the next numbered one (0: never).
    void SetSizeLimit(int32_t iLimit) { m_iSizeLimit = iLimit; }

    void SetDisplayHandler(TUtLogDisplayHandler pfnHandler);
    void SetDefaultDisplayHandler() { SetDisplayHandler(&TUtLogDefaultDisplay); }

private:
    struct KindFile;
    void _Message(int iMode, int iKind, bool bColour, bool bMainNewline, bool bKindNewline,
                  const char* pcTitle, const char* pcFormat, va_list args)
        __attribute__((format(printf, 8, 0)));
    bool _ToConsole() const { return m_bConsoleOutput && m_iConsoleThreshold >= m_iMessageLevel; }
    // The main file to write to next (opened, or continued past the size
    // limit, here), or null when file output is off.
    TUtFile* _MainFile();
    // Replaces rpFile with name + tail + ".log" opened for writing (or
    // appending). rbOpening is raised meanwhile, since a failure is reported
    // through the logs and may come back to this very file.
    void _Reopen(TUtFile*& rpFile, bool& rbOpening, const TUtString& sTail, bool bAppend);
    void _WriteKind(int iKind, const char* pcLine);
    void _Advance(int32_t& iIndex) const { iIndex = iIndex >= m_iHighestIndex ? 0 : iIndex + 1; }
    bool _OverLimit(TUtFile* pFile) const;
    template <typename T> TUtLog& _WriteValue(T value);

    TUtString m_sName;
    TUtString m_sErrorSuffix, m_sWarningSuffix, m_sThirdSuffix;
    TUtFile* m_pErrorFile;
    TUtFile* m_pWarningFile;
    TUtFile* m_pMainFile;
    TUtFile* m_pThirdFile;
    int32_t m_iSizeLimit;
    int32_t m_iMainIndex;
    int32_t m_iErrorIndex, m_iWarningIndex, m_iThirdIndex;
    int32_t m_iHighestIndex;
    int32_t m_iMessageLevel;
    int32_t m_iConsoleThreshold;
    TUtLogDisplayHandler m_pfnDisplay;
    bool m_bConsoleOutput;
    bool m_bFileOutput;
    bool m_bWarningFileOutput;
    bool m_bErrorFileOutput;
    bool m_bThirdFileOutput;
    // Set while a file is being opened: a report of its failure comes back to
    // this log and must not try to open it again.
    bool m_bOpeningMain;
    bool m_abOpeningKind[4];
    // Messages come from worker threads too; reports re-enter while a write runs.
    std::recursive_mutex m_Lock;
};

extern TUtLog debug_out;
extern TUtLog tnw_debug_out;
