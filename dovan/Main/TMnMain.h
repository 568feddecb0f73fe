// The main object: one per process. It prepares the process from the command
// line (program name, log files, crash reporter, configuration file, network
// start), attaches one application, runs the application's loop and releases
// everything in order:
//
//   TMnMain kMain(TMnVersion(1, 1, 10, 0, "No comment."));
//   kMain.SetLogPath("log/");
//   if (!kMain.Init(argc, argv, true, true, true, true)) return -1;
//   TMnApp* pApp = new MyApp();
//   if (!kMain.InitializeApp(pApp, true)) { delete pApp; return -1; }
//   kMain.AppRun(60.0f, false);
//   kMain.Release();
//
// The command line is outside input: more than TMN_MAX_ARGS arguments, or an
// argument longer than TMN_MAX_ARG_LENGTH characters, is cut and logged.
#pragma once

#include "Main/TMnLinkMode.h"
#include "Main/TMnVersion.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtString.h"

#include <vector>

class TMnApp;

class TMnMain
{
public:
    enum
    {
        TMN_MAINTYPE_NORMAL = 0,
        TMN_MAINTYPE_WINDOW = 1,
    };
    enum
    {
        TMN_MAX_ARGS = 128,
        TMN_MAX_ARG_LENGTH = 254,
    };

    explicit TMnMain(TMnVersion kVersion);
    // Releases its own members; the application is Release's.
    virtual ~TMnMain();
    TMnMain(const TMnMain&) = delete;
    TMnMain& operator=(const TMnMain&) = delete;

    virtual int MainType() const { return TMN_MAINTYPE_NORMAL; }
    // Deletes an owned application, shuts the crash reporter and the network down.
    virtual void Release();
    // The identity block, to the log.
    virtual void PrintProgramIdentity();
    // Attaches the application and initialises it; false (logged) when its
    // Initialize fails, the application staying attached.
    virtual bool InitializeApp(TMnApp* pApp, bool bOwned);

    // The command line as one text: split at blanks, carriage returns and
    // line feeds (quotes have no meaning), then _Init.
    bool Init(const TUtString& sCommandLine, bool bLog, bool bConfig, bool bBugReport, bool bNetwork);
    // The command line as the process got it: one argument each.
    bool Init(int iArgc, const char* const* ppcArgv, bool bLog, bool bConfig, bool bBugReport, bool bNetwork);

    // Runs the application's loop until its quit flag is set.
    void AppRun(float fFps, bool bUseFastTimer);

    // Folders are split as folders: "log" and "log/" are the same.
    void SetLogPath(const TUtString& sPath) { m_kLogPath.Split(sPath, false); }
    void SetConfigPath(const TUtString& sPath) { m_kConfigPath.Split(sPath, false); }
    void SetDataPath(const TUtString& sPath) { m_kDataPath.Split(sPath, false); }
    const TUtPath& GetLogPath() const { return m_kLogPath; }
    const TUtPath& GetConfigPath() const { return m_kConfigPath; }
    const TUtPath& GetDataPath() const { return m_kDataPath; }

    const TUtString& GetProgramName() const { return m_sProgramName; }
    // The arguments of the last Init as the table held them (cut to its
    // bounds); argument 0 is the program's path. Empty text outside the table.
    int GetArgCount() const { return int(m_vecArgs.size()); }
    TUtString GetArg(int iIndex) const;
    TUtConfiguration& GetConfig() { return m_kConfig; }
    const TMnVersion& GetVersion() const { return m_kVersion; }
    TMnApp* GetApp() const { return m_pApp; }
    bool IsAppInitialized() const { return m_bAppInitialized; }
    bool IsAppOwned() const { return m_bAppOwned; }

    // The log name for a program and a date: folder, program, MMDDYY.
    static TUtString MakeLogName(const TUtPath& kFolder, const TUtString& sProgram, const struct tm& kDate);
    // The network log's name beside it: its folder, "tds_", its file name.
    static TUtString MakeNetworkLogName(const TUtString& sLogName);

protected:
    // The process set-up proper, over an argument table.
    bool _Init(int iArgc, char** ppcArgv, bool bLog, bool bConfig, bool bBugReport, bool bNetwork);

private:
    // The argument table from the first TMN_MAX_ARGS arguments of iTotal,
    // each cut to its bound, then _Init.
    bool _InitFrom(const std::vector<TUtString>& vecArgs, int iTotal, bool bLog, bool bConfig,
                   bool bBugReport, bool bNetwork);
    void _LogArgNotes();

    TUtPath m_kLogPath;
    TUtPath m_kConfigPath;
    TUtPath m_kDataPath;
    TUtString m_sProgramName;
    TUtConfiguration m_kConfig;
    TMnVersion m_kVersion;
    TMnApp* m_pApp;
    bool m_bAppInitialized;
    bool m_bAppOwned;
    std::vector<TUtString> m_vecArgs;
    // What the argument table had to cut, logged once the log has its name.
    std::vector<TUtString> m_vecArgNotes;
};
