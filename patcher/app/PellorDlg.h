// The patcher's main dialog as a model: fifteen control records (text, shown,
// enabled, progress), the commands as methods, timers 1 to 5 on a small loop that
// waits until the next one is due, and the update run it drives. Lobby mode (id
// "1000") updates the lobby and starts the client; game mode updates one game for
// a running client and reports into its record of the shared block.
//
// Ending the process early (the cases that end it with -1) unwinds to the public
// entry point, which then reports the exit code 255; the program returns it.
#pragma once

#include "PatcherCommandLine.h"
#include "PatcherRecords.h"
#include "PatcherRun.h"
#include "PatcherSkin.h"

#include "update/TUsUpdateTool.h"

#include "Utility/TUtString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CPellorDlg
{
public:
    // Control and command ids.
    enum
    {
        IDOK = 1,
        IDCANCEL = 2,
        IDC_REBUILD = 3,
        IDC_WEBSITE = 5,
        IDC_CLEAR_PACKS = 6,
        IDC_SETUP = 7,
        IDC_BETA = 8,
        IDC_HELP = 9,
        IDC_REGISTER = 11,
        IDC_FILE_PROGRESS = 1000,
        IDC_FILE_TEXT = 1001,
        IDC_STATUS_TEXT = 1002,
        IDC_TOTAL_PROGRESS = 1003,
        IDC_PLAY = 1007,
        IDC_FULL_DOWNLOAD = 1008,
        IDC_BUTTON2 = 1022,
    };
    enum
    {
        TIMER_RUN = 1,
        TIMER_REBUILD = 2,
        TIMER_CREATE = 3,
        TIMER_PLAY = 4,
        TIMER_SKIN = 5,
    };
    enum
    {
        EXIT_CLOSED = 0,
        // The lobby's update failed: its box told why and the window closed.
        // Not 1, the status of the sanitizer builds' reports.
        EXIT_UPDATE_FAILED = 2,
        EXIT_ENDED = 255, // exit (-1)
        BETA_PORT = 8252,
    };
    enum ControlKind
    {
        CONTROL_BUTTON,
        CONTROL_TEXT,
        CONTROL_PROGRESS,
    };
    struct Control
    {
        int iId;
        ControlKind eKind;
        TUtString sText;
        bool bShown;
        bool bEnabled;
        int32_t iProgress; // progress bars: 0..100
    };

    // What the dialog reaches outside itself; each has a working default.
    struct Environment
    {
        // Makes the update run (timer 3); default: the update client.
        std::function<std::unique_ptr<IPatcherRun>(const TUtString& sConfigPath, const TUtString& sCmdLine,
                                                   const TUtString& sGameId)>
            fnCreateRun;
        // Makes the skin once the mode is known (the dialog outlives it); default:
        // none, so nothing is shown. A windowed skin hands its commands to the
        // dialog's OnCommand while it waits.
        std::function<std::unique_ptr<IPatcherSkin>(CPellorDlg& dlg, bool bLobby)> fnCreateSkin;
        // Starts a program (the set-up program, the restart for the index
        // rebuild) with its arguments; default: plat::StartProcess.
        std::function<bool(const std::string& sProgram, const std::vector<std::string>& args)> fnStart;
        // Opens a web address; default: plat::OpenUrl.
        std::function<bool(const std::string& sUrl)> fnOpenUrl;
        // Whole seconds of the C clock (the wait for the shared block); default: time().
        std::function<int64_t()> fnSeconds;
        // The running program's file; default: /proc/self/exe.
        std::string sProgramPath;
    };

    // Loads the configuration, hands LABEL_SendBackInfo to the crash reporter and
    // starts the network layer.
    explicit CPellorDlg(Environment env = Environment());
    // Stops the network layer and releases the crash reporter's symbol support.
    ~CPellorDlg();
    CPellorDlg(const CPellorDlg&) = delete;
    CPellorDlg& operator=(const CPellorDlg&) = delete;

    // Captions, command line, index check (with its modal rebuild), mode, second
    // configuration load, skin, timers 3 and 5. args: the arguments after the
    // program's name. False when the process ended (GetExitCode).
    bool OnInitDialog(const std::vector<std::string>& args);
    // Runs until the dialog ends, then destroys the window's state (timer 1, the
    // run). Returns the exit code.
    int RunModal();
    // One turn of the loop: a posted close, else the next due timer after waiting
    // for it. False once the dialog or the process has ended.
    bool Step();

    void OnTimer(int iTimer);
    // Commands: the buttons' ids, IDOK and IDCANCEL.
    void OnCommand(int iId);
    // WM_CLOSE: reaches IDCANCEL at the next turn of the loop.
    void PostClose() { m_bClosePosted = true; }
    // WM_DESTROY: kills timer 1 and deletes the run.
    void OnDestroy();

    // ---- state
    const Control* GetControl(int iId) const;
    bool IsTimerSet(int iTimer) const { return m_timers.count(iTimer) != 0; }
    bool IsEnded() const { return m_bEnded; }
    bool IsClosePosted() const { return m_bClosePosted; }
    int GetExitCode() const { return m_iExitCode; }
    bool IsLobby() const { return m_cmd.IsLobby(); }
    const PatcherCommandLine& GetCommandLine() const { return m_cmd; }
    IPatcherRun* GetRun() const { return m_pRun.get(); }
    IPatcherSkin* GetSkin() const { return m_pSkin.get(); }
    CMD5LogMFCDlg& GetRebuildDialog() { return m_rebuildDlg; }
    bool IsPlayArmed() const { return m_bPlayArmed; }
    bool IsProgressFrozen() const { return m_bProgressFrozen; }
    const TUtString& GetConfigPath() const { return m_strConfigPath; }

    // The three local index files that an empty command line and a damaged index
    // delete before the rebuild.
    static const char* const kIndexFiles[3];

private:
    struct Timer
    {
        int64_t iPeriod; // nanoseconds
        int64_t iDue;
    };
    struct ProcessEnd
    {
    };

    // Runs code, turning an early end into the exit code; false when it ended.
    template <typename Code> bool _Guard(Code code);
    [[noreturn]] void _EndProcess();

    void _SetTimer(int iTimer, uint32_t uMilliseconds);
    void _KillTimer(int iTimer);
    Control* _Control(int iId);
    void _SetText(int iId, const TUtString& sText);
    void _SetProgress(int iId, int32_t iPercent);

    void _ParseCommandLine(const std::vector<std::string>& args);
    void _CheckIndex(bool bEmptyCommandLine);
    void _RunRebuildModal();
    void _DeleteIndexFiles();

    void _OnTimer(int iTimer);
    void _OnCreateRun();
    void _OnRunTick();
    void _OnRunEnded();
    void _OnFinished();
    void _OnSkinTick();

    void _OnCommand(int iId);
    void _OnPlay();
    void _OnFullDownload();
    void _OnRebuildIndex();
    void _OnWebSite();
    void _OnGameOption();
    void _OnCancel();

    int _Channel() const;
    uint32_t _GameId() const;
    void _WriteRecord(uint32_t uPercent, bool bFinished, bool bFailed);

    Environment m_env;
    std::vector<Control> m_controls;
    std::map<int, Timer> m_timers;
    PatcherCommandLine m_cmd;
    TUtString m_strConfigPath;
    CMD5LogMFCDlg m_rebuildDlg;
    std::unique_ptr<IPatcherRun> m_pRun;
    std::unique_ptr<IPatcherSkin> m_pSkin;
    PatcherRecords m_records;

    bool m_bRunEnded;
    bool m_bPlayArmed;
    bool m_bProgressFrozen;
    bool m_bFinishHandled;
    bool m_bClosePosted;
    bool m_bEnded;
    bool m_bRebuildEnded;
    bool m_bNetworkStarted;
    int m_iExitCode;
};
