/*
 * Implements the log: every value written goes to the console when the threshold allows and to a
 * main file that is opened on first use and continued in numbered files past the size limit, while
 * error, warning and third-kind messages also go, time-stamped, to their own numbered files. Every
 * output path takes the recursive lock, so a report raised during a write may re-enter the same
 * log on the same thread. The DisplayMsg overloads differ only in the flags they hand to _Message,
 * which formats once, calls the display handler, writes the line through << and then the kind
 * file. Two global logs are built at one init priority, and a route object built just after them
 * sends library reports to debug_out while it lives.
 */
#include "Utility/TUtLog.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtProcess.h"
#include "Utility/TUtReport.h"

#include "Utility/TUtTime.h"
#include "platform/Console.h"

#include <cstring>
#include <cstdio>
#include <string>

namespace
{
// Used when _Message gets a null title or format; the complaint goes through DisplayMsg with mode
// 1, so the default handler shows it in a message box.
const char* const kNullTitle = "TUtLog::DisplayMsg() error !";
const char* const kNullText = "argument 'title' or 'describe' can't be NULL !!";

// The path without its extension, folders kept, with the native separator.
TUtString LogBaseName(const TUtString& sName)
{
    return TUtPath(sName, true).GetPathNoExtension();
}
} // namespace

void TUtLogDefaultDisplay(int iMode, const char* pcTitle, const char* pcText)
{
    // Mode 0 messages reach only the console and files.
    if (iMode != 0)
        TUtMessageBox(pcText, pcTitle);
}

TUtLog::TUtLog(const TUtString& sName)
    : m_sName(LogBaseName(sName)), m_sErrorSuffix("Er"), m_sWarningSuffix("Wr"), m_sThirdSuffix("Sd"),
      m_pErrorFile(nullptr), m_pWarningFile(nullptr), m_pMainFile(nullptr), m_pThirdFile(nullptr),
      m_iSizeLimit(100000), m_iMainIndex(0), m_iErrorIndex(0), m_iWarningIndex(0), m_iThirdIndex(0),
      m_iHighestIndex(99), m_iMessageLevel(1), m_iConsoleThreshold(1), m_pfnDisplay(&TUtLogDefaultDisplay),
      m_bConsoleOutput(true), m_bFileOutput(true), m_bWarningFileOutput(true), m_bErrorFileOutput(true),
      m_bThirdFileOutput(true), m_bOpeningMain(false), m_abOpeningKind{false, false, false, false}
{
}

TUtLog::~TUtLog()
{
    // Taken so that no other thread's write uses a file while it is deleted.
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    for (TUtFile** ppFile : {&m_pMainFile, &m_pErrorFile, &m_pWarningFile, &m_pThirdFile})
    {
        delete *ppFile;
        *ppFile = nullptr;
    }
}

void TUtLog::SetName(const TUtString& sName, bool bDeleteOld, bool bOpenNow, bool bResetIndex)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_pMainFile)
    {
        // The path is read before the delete, since the file object is gone afterwards.
        const TUtString sOldPath = m_pMainFile->GetName();
        delete m_pMainFile;
        m_pMainFile = nullptr;
        if (bDeleteOld)
            TUtDeleteFile(sOldPath, false, false);
    }
    // The kind files follow the new name from their next message on.
    for (TUtFile** ppFile : {&m_pErrorFile, &m_pWarningFile, &m_pThirdFile})
    {
        delete *ppFile;
        *ppFile = nullptr;
    }
    m_sName = LogBaseName(sName);
    if (bOpenNow)
        _Reopen(m_pMainFile, m_bOpeningMain, TUtString(), true);
    if (bResetIndex)
        m_iMainIndex = 0;
}

void TUtLog::_Reopen(TUtFile*& rpFile, bool& rbOpening, const TUtString& sTail, bool bAppend)
{
    rbOpening = true;
    delete rpFile;
    rpFile = nullptr;
    // Example: name "logs/app" with tail "_3" gives "logs/app_3.log"; an error file with index 0
    // gives "logs/appEr0.log".
    const TUtString sPath = m_sName + sTail + ".log";
    TUtFile* pFile = new TUtFile(sPath, bAppend ? TUtFile::MODE_APPEND : TUtFile::MODE_WRITE);
    // A file that did not open is kept: its writes do nothing and its size is
    // never over the limit, so the log goes on with its other outputs and
    // does not try again at every message.
    rpFile = pFile;
    rbOpening = false;
}

bool TUtLog::_OverLimit(TUtFile* pFile) const
{
    // The file layer's "no size" (0xFFFFFFFF) reads as -1: never over.
    return m_iSizeLimit > 0 && static_cast<int32_t>(pFile->GetFileSize()) > m_iSizeLimit;
}

TUtFile* TUtLog::_MainFile()
{
    // While the main file is being opened, a re-entrant write skips the file and reaches only the
    // console.
    if (!m_bFileOutput || m_bOpeningMain)
        return nullptr;
    // The first write opens plain name.log with MODE_WRITE, not appending.
    if (!m_pMainFile)
        _Reopen(m_pMainFile, m_bOpeningMain, TUtString(), false);
    else if (_OverLimit(m_pMainFile))
    {
        // With index 0 the log continues in name_0.log and the index moves to 1; after name_99.log
        // _Advance wraps to 0, so name_0.log is opened again.
        _Reopen(m_pMainFile, m_bOpeningMain, TUtString("_") + TUtString(m_iMainIndex), false);
        _Advance(m_iMainIndex);
    }
    return m_pMainFile;
}

template <typename T> TUtLog& TUtLog::_WriteValue(T value)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (_ToConsole())
        TUtOut::operator<<(value);
    if (TUtFile* pFile = _MainFile())
    {
        *pFile << value;
        // Flushed per value, so nothing logged stays buffered in the file object.
        pFile->Flush();
    }
    return *this;
}

TUtLog& TUtLog::operator<<(const char* pcText)
{
    // A null string is logged as "(NULL)" instead of being passed on.
    return _WriteValue(pcText ? pcText : "(NULL)");
}
TUtLog& TUtLog::operator<<(int iValue)
{
    return _WriteValue(iValue);
}
TUtLog& TUtLog::operator<<(unsigned int uValue)
{
    return _WriteValue(uValue);
}
TUtLog& TUtLog::operator<<(char cValue)
{
    return _WriteValue(cValue);
}
TUtLog& TUtLog::operator<<(float fValue)
{
    return _WriteValue(fValue);
}
TUtLog& TUtLog::operator<<(long lValue)
{
    return _WriteValue(lValue);
}
TUtLog& TUtLog::operator<<(unsigned long ulValue)
{
    return _WriteValue(ulValue);
}

bool TUtLog::Flush()
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // Only the main file; _WriteKind flushes each kind file after every line.
    return m_pMainFile && m_pMainFile->Flush();
}

void TUtLog::SetFileOutput(bool bOn, bool bAll)
{
    m_bFileOutput = bOn;
    // The third kind's switch is left as it is, even with all.
    if (bAll)
        m_bWarningFileOutput = m_bErrorFileOutput = bOn;
}

void TUtLog::SetDisplayHandler(TUtLogDisplayHandler pfnHandler)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    m_pfnDisplay = pfnHandler;
}

void TUtLog::DisplayMsg(int iMode, const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    _Message(iMode, 0, false, true, false, pcTitle, pcFormat, args);
    va_end(args);
}

void TUtLog::DisplayMsg(int iMode, TUtLogLineEnd eNewline, const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    _Message(iMode, 0, false, eNewline == TUT_LOG_NEWLINE, false, pcTitle, pcFormat, args);
    va_end(args);
}

void TUtLog::DisplayMsg(int iMode, int iKind, const char* pcTitle, const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    // This overload turns colour on and ends both the main and the kind line with a newline.
    _Message(iMode, iKind, true, true, true, pcTitle, pcFormat, args);
    va_end(args);
}

void TUtLog::DisplayMsg(int iMode, int iKind, TUtLogLineEnd eNewline, const char* pcTitle,
                        const char* pcFormat, ...)
{
    va_list args;
    va_start(args, pcFormat);
    // No colour; the main line always ends with a newline and eNewline applies only to the kind
    // line.
    _Message(iMode, iKind, false, true, eNewline == TUT_LOG_NEWLINE, pcTitle, pcFormat, args);
    va_end(args);
}

void TUtLog::DisplayText(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    if (!pcText)
        pcText = "";
    // No title and no kind: a plain line, as written with <<, ended once.
    if ((!pcTitle || !*pcTitle) && !(iKind >= TUT_LOG_ERROR && iKind <= TUT_LOG_THIRD))
    {
        if (iMode != 0)
            m_pfnDisplay(iMode, "", pcText);
        *this << pcText;
        const size_t uLength = std::strlen(pcText);
        // Example: "done\n" gets nothing more; "done" or an empty text gets one "\n".
        if (uLength == 0 || pcText[uLength - 1] != '\n')
            *this << "\n";
        return;
    }
    // Passed as the argument of "%s", so a '%' in the text is printed as it is.
    if (iKind >= TUT_LOG_ERROR && iKind <= TUT_LOG_THIRD)
        DisplayMsg(iMode, iKind, pcTitle, "%s", pcText ? pcText : "");
    else
        DisplayMsg(iMode, pcTitle, "%s", pcText ? pcText : "");
}

void TUtLog::_Message(int iMode, int iKind, bool bColour, bool bMainNewline, bool bKindNewline,
                      const char* pcTitle, const char* pcFormat, va_list args)
{
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    // The fixed title and format handed on are never null, so this report does not come back here.
    if (!pcTitle || !pcFormat)
    {
        DisplayMsg(1, kNullTitle, "%s", kNullText);
        return;
    }

    // Formatted per call: a report that comes back while this message is
    // being written must not overwrite its text.
    va_list copy;
    va_copy(copy, args);
    // A first pass with no buffer only measures; args is copied because it is used again for the
    // real formatting.
    const int iFull = std::vsnprintf(nullptr, 0, pcFormat, copy);
    va_end(copy);
    // A negative result (a formatting error) drops the message without any output.
    if (iFull < 0)
        return;
    std::string sText(static_cast<size_t>(iFull) + 1, '\0');
    std::vsnprintf(&sText[0], sText.size(), pcFormat, args);
    sText.resize(static_cast<size_t>(iFull));
    // A longer text is cut, never inside a double-byte character.
    const int iLength = TUtString::DoubleByteCut(sText.data(), iFull, LOG_BUFFER_SIZE - 2);
    sText.resize(static_cast<size_t>(iLength));

    // Colour only for errors and warnings and only when the console gets the message; attribute 7
    // is restored after the line.
    const bool bColoured = bColour && _ToConsole() && (iKind == TUT_LOG_ERROR || iKind == TUT_LOG_WARNING);
    if (bColoured)
        plat::SetConsoleTextAttribute(stdout, iKind == TUT_LOG_WARNING ? 6 : 4);
    // A null handler is skipped; the handler gets the text without the title prefix or a newline.
    if (m_pfnDisplay)
        m_pfnDisplay(iMode, pcTitle, sText.c_str());
    std::string sLine = std::string(pcTitle) + " " + sText;
    if (bMainNewline)
        sLine += '\n';
    *this << sLine.c_str();
    if (bColoured)
        plat::SetConsoleTextAttribute(stdout, 7);

    if (iKind >= TUT_LOG_ERROR && iKind <= TUT_LOG_THIRD)
    {
        TUtString sKindLine;
        TUtGetTimeText(sKindLine, false);
        sKindLine += " : ";
        sKindLine += pcTitle;
        sKindLine += " ";
        sKindLine += sText.c_str();
        if (bKindNewline)
            sKindLine += "\n";
        _WriteKind(iKind, sKindLine.GetBuffer());
    }

    // The cut is logged afterwards as a mode-0 warning, which is short enough never to be cut
    // itself.
    if (iLength < iFull)
        DisplayMsg(0, TUT_LOG_WARNING, "TUtLog::DisplayMsg()", "message of %d bytes cut to %d", iFull,
                   iLength);
}

void TUtLog::_WriteKind(int iKind, const char* pcLine)
{
    TUtFile** ppFile;
    int32_t* piIndex;
    const TUtString* psSuffix;
    bool bOn;
    switch (iKind)
    {
    case TUT_LOG_ERROR:
        ppFile = &m_pErrorFile, piIndex = &m_iErrorIndex, psSuffix = &m_sErrorSuffix,
        bOn = m_bErrorFileOutput;
        break;
    case TUT_LOG_WARNING:
        ppFile = &m_pWarningFile, piIndex = &m_iWarningIndex, psSuffix = &m_sWarningSuffix,
        bOn = m_bWarningFileOutput;
        break;
    case TUT_LOG_THIRD:
        ppFile = &m_pThirdFile, piIndex = &m_iThirdIndex, psSuffix = &m_sThirdSuffix,
        bOn = m_bThirdFileOutput;
        break;
    default:
        return;
    }
    // Indexed by kind 1..3, so slot 0 stays unused; a raised flag means this kind's file is being
    // opened and the line is dropped.
    if (!bOn || m_abOpeningKind[iKind])
        return;
    // Each open, the first one included, uses the current number and then advances it: the first
    // error goes to nameEr0.log and the next file will be nameEr1.log.
    if (!*ppFile || _OverLimit(*ppFile))
    {
        _Reopen(*ppFile, m_abOpeningKind[iKind], *psSuffix + TUtString(*piIndex), false);
        _Advance(*piIndex);
    }
    **ppFile << pcLine;
    (*ppFile)->Flush();
}

namespace
{
void ReportToDebugOut(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    debug_out.DisplayText(iMode, iKind, pcTitle, pcText);
}

void AssertLineToDebugOut(const char* pcLine)
{
    debug_out << pcLine;
    // The base class Flush, not TUtLog::Flush.
    debug_out.TUtOut::Flush();
}
} // namespace

// Built before the other global objects of the program, so that they may log.
TUtLog debug_out __attribute__((init_priority(1100))) (TUtString("debug_out"));
TUtLog tnw_debug_out __attribute__((init_priority(1100))) (TUtString("tnw_debug_out"));

namespace
{
// While debug_out lives the core library's reports and assertion lines go to
// it; before and after, to stderr.
struct ReportRoute
{
    // Priority 1101 builds this after both logs (1100) and destroys it before them, so the hooks
    // never reach a destroyed debug_out.
    ReportRoute()
    {
        TUtSetReportHook(&ReportToDebugOut);
        TUtSetAssertLineHook(&AssertLineToDebugOut);
    }
    ~ReportRoute()
    {
        TUtSetAssertLineHook(nullptr);
        TUtSetReportHook(nullptr);
    }
} s_ReportRoute __attribute__((init_priority(1101)));
} // namespace
