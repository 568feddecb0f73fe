/*
 * Prepares one process from its command line and runs one attached application. Both Init
 * overloads collect at most TMN_MAX_ARGS arguments while counting all of them; _InitFrom copies
 * each into a fixed table of zeroed rows, cutting overlong ones and noting what was cut. _Init
 * then seeds rand, takes the program name, names the log files, logs those notes, prints the
 * identity block, installs the crash reporter and loads the configuration. It starts the network
 * last and returns false when the configuration or the network fails. InitializeApp comes before
 * AppRun, and Release deletes an owned application and shuts the reporter and the network down.
 */
#include "Main/TMnMain.h"

#include "Main/TMnApp.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtCrashReport.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTime.h"
#include "Utility/TUtTokenizer.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// The argument table's rows: TMN_MAX_ARG_LENGTH characters and the terminator,
// and one spare byte.
const int kArgRowSize = TMnMain::TMN_MAX_ARG_LENGTH + 2;

// All three folders start here, until the Set*Path calls replace them.
TUtString RelativeCurrentFolder()
{
    return TUtString("./");
}
} // namespace

// The program name stays "Unknown" unless _Init finds a usable argument 0; no application is
// attached yet.
TMnMain::TMnMain(TMnVersion kVersion)
    : m_kLogPath(RelativeCurrentFolder(), false), m_kConfigPath(RelativeCurrentFolder(), false),
      m_kDataPath(RelativeCurrentFolder(), false), m_sProgramName("Unknown"), m_kConfig(true),
      m_kVersion(kVersion), m_pApp(nullptr), m_bAppInitialized(false), m_bAppOwned(false)
{
}

TMnMain::~TMnMain() = default;

TUtString TMnMain::MakeLogName(const TUtPath& kFolder, const TUtString& sProgram, const struct tm& kDate)
{
    // The year's last two digits, as those of the four-digit count of years since 1900.
    const int iYear = ((kDate.tm_year % 100) + 100) % 100;
    TUtString sName = kFolder.GetDirectoryPath() + sProgram;
    // Example: program "Srv" on 5 March 2024 (tm_year 124, tm_mon 2, tm_mday 5) gives the folder's
    // directory path followed by "Srv030524". A negative tm_year, such as -1, still maps into
    // 0..99 (99).
    sName.AppendFormat("%02d%02d%02d", kDate.tm_mon + 1, kDate.tm_mday, iYear);
    return sName;
}

TUtString TMnMain::MakeNetworkLogName(const TUtString& sLogName)
{
    const TUtPath kPath(sLogName, true);
    // The log name is split as a file, so its last part becomes the file name that gets the
    // prefix.
    return kPath.GetDirectoryPath() + "tds_" + kPath.GetFileName();
}

bool TMnMain::Init(const TUtString& sCommandLine, bool bLog, bool bConfig, bool bBugReport, bool bNetwork)
{
    std::vector<TUtString> vecArgs;
    int iTotal = 0;
    TUtTokenizer kTokens(sCommandLine);
    TUtString sToken;
    while (kTokens.NextToken(sToken))
    {
        // iTotal counts every token, even those past the limit, so that _InitFrom can report how
        // many were dropped.
        if (iTotal++ < TMN_MAX_ARGS)
            vecArgs.push_back(sToken);
    }
    return _InitFrom(vecArgs, iTotal, bLog, bConfig, bBugReport, bNetwork);
}

bool TMnMain::Init(int iArgc, const char* const* ppcArgv, bool bLog, bool bConfig, bool bBugReport,
                   bool bNetwork)
{
    std::vector<TUtString> vecArgs;
    int iTotal = 0;
    // The loop also stops at the first null entry, even before iArgc entries.
    for (int i = 0; ppcArgv && i < iArgc && ppcArgv[i]; ++i)
    {
        if (iTotal++ < TMN_MAX_ARGS)
            vecArgs.push_back(TUtString(ppcArgv[i]));
    }
    return _InitFrom(vecArgs, iTotal, bLog, bConfig, bBugReport, bNetwork);
}

bool TMnMain::_InitFrom(const std::vector<TUtString>& vecArgs, int iTotal, bool bLog, bool bConfig,
                        bool bBugReport, bool bNetwork)
{
    m_vecArgNotes.clear();
    TUtString sNote;
    // Notes are only stored here, because the log has no name yet; _Init writes them once it does.
    if (iTotal > TMN_MAX_ARGS)
    {
        sNote.Format("The command line has %d arguments; the %d after the first %d are left out.", iTotal,
                     iTotal - TMN_MAX_ARGS, int(TMN_MAX_ARGS));
        m_vecArgNotes.push_back(sNote);
    }

    // Rows are zero-filled and each one is 256 bytes while at most 254 are copied, so every row
    // ends in a terminator without one being written. The extra slot in apcArgs stays null, ending
    // the table like argv.
    std::vector<char> vecRows(size_t(TMN_MAX_ARGS) * kArgRowSize, 0);
    char* apcArgs[TMN_MAX_ARGS + 1] = {};
    int iCount = 0;
    for (const TUtString& sArg : vecArgs)
    {
        char* pcRow = &vecRows[size_t(iCount) * kArgRowSize];
        int iLength = sArg.GetLength();
        if (iLength > TMN_MAX_ARG_LENGTH)
        {
            // Cut between characters, never inside a double-byte one.
            iLength = TUtString::DoubleByteCut(sArg.GetBuffer(), iLength, TMN_MAX_ARG_LENGTH);
            sNote.Format("Argument %d has %d characters; cut to %d.", iCount, sArg.GetLength(), iLength);
            m_vecArgNotes.push_back(sNote);
        }
        std::memcpy(pcRow, sArg.GetBuffer(), size_t(iLength));
        apcArgs[iCount++] = pcRow;
    }
    // Rebuilt from the table, so GetArg returns the cut values, not the originals.
    m_vecArgs.clear();
    for (int i = 0; i < iCount; ++i)
        m_vecArgs.push_back(TUtString(apcArgs[i]));
    const bool bResult = _Init(iCount, apcArgs, bLog, bConfig, bBugReport, bNetwork);
    m_vecArgNotes.clear();
    return bResult;
}

TUtString TMnMain::GetArg(int iIndex) const
{
    if (iIndex < 0 || iIndex >= int(m_vecArgs.size()))
        return TUtString();
    return m_vecArgs[size_t(iIndex)];
}

void TMnMain::_LogArgNotes()
{
    for (const TUtString& sNote : m_vecArgNotes)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TMnMain::Init() warning !", "%s",
                  sNote.GetBuffer());
    m_vecArgNotes.clear();
}

bool TMnMain::_Init(int iArgc, char** ppcArgv, bool bLog, bool bConfig, bool bBugReport, bool bNetwork)
{
    // The seed changes with the time on each Init.
    std::srand(static_cast<unsigned>(TUtGetTime()));

    // The program's own file name, without folder and extension.
    if (iArgc > 0 && ppcArgv && ppcArgv[0] && ppcArgv[0][0])
    {
        TUtString sPath(ppcArgv[0]);
        sPath.ReplaceChar('/', '\\');
        const TUtPath kProgram(sPath, true);
        if (!kProgram.GetName().IsEmpty())
            m_sProgramName = kProgram.GetName();
    }

    if (bLog)
    {
        struct tm kDate = {};
        // Without a local time the date stays all zero: month 0 becomes "01" and day and year
        // "00", giving "010000".
        if (const struct tm* pNow = TUtGetLocalTime())
            kDate = *pNow;
        const TUtString sLogName = MakeLogName(m_kLogPath, m_sProgramName, kDate);
        debug_out.SetName(sLogName, false, false, true);
        if (bNetwork)
        {
            tnw_debug_out.SetName(MakeNetworkLogName(sLogName), false, false, true);
            tnw_debug_out.SetConsoleOutput(false);
        }
    }
    // This runs whether or not bLog named the log, so the notes go to whatever log is in use.
    _LogArgNotes();

    PrintProgramIdentity();

    if (bBugReport)
    {
        _TUtBugReport::Install(true);
        _TUtBugReport::SetVersion(m_kVersion.GetText().GetBuffer());
        const TUtString sPrefix = m_kLogPath.GetDirectoryPath() + m_sProgramName;
        _TUtBugReport::SetFilePrefix(sPrefix.GetBuffer());
        // The first error file of the process log, whose tail goes into the reports.
        const TUtString sErrorLog = debug_out.GetName() + "Er0";
        _TUtBugReport::SetLogName(sErrorLog.GetBuffer());
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TMnMain:", "BugReport system initialized.");
    }

    if (bConfig)
    {
        const TUtString sName = m_kConfigPath.GetDirectoryPath() + m_sProgramName;
        // A failure here returns before the network starts, with the log and the crash reporter
        // already set up.
        if (!m_kConfig._Parse(sName.GetBuffer()))
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TDsMain::TDsMain() error !!",
                      "Load config file - %s fail !!", sName.GetBuffer());
            return false;
        }
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TMnMain:", "Config file - %s loaded.",
                  sName.GetBuffer());
    }

    if (bNetwork)
    {
        if (!TNwNetwork::Initialize())
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, "TDsMain::TDsMain() error !!",
                      "TNwNetwork initialize fail !");
            return false;
        }
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "TMnMain:", "Network system initialized.");
    }
    return true;
}

void TMnMain::PrintProgramIdentity()
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "-Program Identity:------------------------------------------------\n",
              "%s, ver. %d.%d.%d.%d \n Last Build: %s, %s \n Comment: %s\n"
              "------------------------------------------------------------------\n",
              m_sProgramName.GetBuffer(), m_kVersion.m_iMajor, m_kVersion.m_iMinor, m_kVersion.m_iBuild,
              m_kVersion.m_iRevision, __DATE__, __TIME__, m_kVersion.m_sComment.GetBuffer());
}

bool TMnMain::InitializeApp(TMnApp* pApp, bool bOwned)
{
    TUT_ASSERT(pApp);
    m_pApp = pApp;
    m_bAppOwned = bOwned;
    pApp->SetMain(this);
    // The application, its ownership flag and its main link are already set, and they stay set
    // when Initialize fails.
    if (!pApp->Initialize())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TMnMain::InitializeApp() error !",
                  "OnParseConfig() fail !");
        m_bAppInitialized = false;
        return false;
    }
    m_bAppInitialized = true;
    return true;
}

void TMnMain::AppRun(float fFps, bool bUseFastTimer)
{
    // A missing initialisation is only reported; an attached application still runs.
    if (!m_bAppInitialized)
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TMnMain::AppRun() error !",
                  "App is not initialized !");
    if (!m_pApp)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TMnMain::AppRun() error !",
                  "No application attached !");
        return;
    }
    m_pApp->Run(fFps, bUseFastTimer);
}

void TMnMain::Release()
{
    // An application that is not owned stays attached and keeps its initialised flag. The reporter
    // and the network are shut down whether or not Init started them.
    if (m_bAppOwned && m_pApp)
    {
        delete m_pApp;
        m_pApp = nullptr;
        m_bAppInitialized = false;
    }
    _TUtBugReport::Release();
    TNwNetwork::Shutdown();
}
