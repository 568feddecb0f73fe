/*
 * Runs the patcher's main dialog as a model: controls in m_controls, timers in m_timers, and Step
 * firing the earliest due timer or waiting in the skin until it is due. OnInitDialog parses the
 * command line, may rebuild the index, reloads the configuration and arms the create and skin
 * timers. The create timer builds the update run, and the run timer then drives progress,
 * finishing and Play. Entry points run inside _Guard, where the ProcessEnd that _EndProcess throws
 * ends the program with EXIT_ENDED. In game mode progress goes to the lobby through
 * PatcherRecords.
 */
#include "PellorDlg.h"

#include "update/TUsLabels.h"
#include "update/TUsPatcherData.h"

#include "Network/TNwNetwork.h"
#include "Utility/PatcherConfig.h"
#include "Utility/TUtCrashReport.h"
#include "Utility/TUtFileSystem.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtPath.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/TerminalText.h"
#include "platform/UrlOpener.h"

#include <unistd.h>

#include <cstdio>
#include <ctime>

// In order: the index that is checked and rebuilt, the file written after Play in lobby mode, and
// a third that is only deleted.
const char* const CPellorDlg::kIndexFiles[3] = {"update.log", "nupdate.log", "version.log"};

namespace
{
// Status text from the run that arms the Play timer when it appears.
const char* const kFinishedStatus = "Patch Finished.";
const char* const kTitle = "CPellorDlg";

std::string RunningProgram()
{
    char ac[4096];
    // readlink does not terminate the buffer, so its returned length builds the string. A failure
    // gives an empty path, which _OnRebuildIndex reports instead of starting anything.
    const ssize_t n = ::readlink("/proc/self/exe", ac, sizeof(ac) - 1);
    return n > 0 ? std::string(ac, size_t(n)) : std::string();
}

// A failure that ends the program before any window: logged (and echoed on
// standard output) as every message is, and named on standard error, where
// whoever started the program looks for why it ended.
void Refuse(const std::string& sWhy)
{
    debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "%s", sWhy.c_str());
    std::fprintf(stderr, "Repair.exe: %s\n", plat::TerminalText(sWhy).c_str());
    std::fflush(stderr);
}

bool OpenWebAddress(const std::string& sUrl)
{
    // Each opener result gets its own log line; only URL_OPENED answers true.
    switch (plat::OpenUrl(sUrl))
    {
    case plat::URL_OPENED:
        return true;
    case plat::URL_REFUSED:
        debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "not an http or https address, not opened: '%s'",
                             sUrl.c_str());
        return false;
    case plat::URL_NO_OPENER:
        debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "xdg-open could not be started for '%s'",
                             sUrl.c_str());
        return false;
    }
    return false;
}
} // namespace

// Runs one entry point's code. Once the program has ended it refuses to run. It turns ProcessEnd
// into EXIT_ENDED, drops every timer and sets m_bEnded, so Step stops at its next call. Other
// exceptions pass through.
template <typename Code> bool CPellorDlg::_Guard(Code code)
{
    if (m_iExitCode == EXIT_ENDED)
        return false;
    try
    {
        code();
        return true;
    }
    catch (const ProcessEnd&)
    {
        m_iExitCode = EXIT_ENDED;
        m_bEnded = true;
        m_timers.clear();
        return false;
    }
}

void CPellorDlg::_EndProcess()
{
    throw ProcessEnd();
}

CPellorDlg::CPellorDlg(Environment env)
    : m_env(std::move(env)), m_strConfigPath("config/Updater.bcc"), m_bRunEnded(false), m_bPlayArmed(false),
      m_bProgressFrozen(false), m_bFinishHandled(false), m_bClosePosted(false), m_bEnded(false),
      m_bRebuildEnded(false), m_bNetworkStarted(false), m_iExitCode(EXIT_CLOSED)
{
    // Each part the environment leaves empty gets the program's own: the real update run, process
    // start, URL opener, wall clock and running program path.
    if (!m_env.fnCreateRun)
        m_env.fnCreateRun = &CreateUpdateRun;
    if (!m_env.fnStart)
        m_env.fnStart = [](const std::string& sProgram, const std::vector<std::string>& args)
        { return plat::StartProcess(sProgram, args, nullptr) != 0; };
    if (!m_env.fnOpenUrl)
        m_env.fnOpenUrl = &OpenWebAddress;
    if (!m_env.fnSeconds)
        m_env.fnSeconds = [] { return int64_t(std::time(nullptr)); };
    if (m_env.sProgramPath.empty())
        m_env.sProgramPath = RunningProgram();

    // The dialog template: every control hidden, Play and the full download disabled.
    const struct
    {
        int iId;
        ControlKind eKind;
        const char* pcText;
    } kTemplate[] = {
        {IDC_SETUP, CONTROL_BUTTON, "Game Option"},
        {IDCANCEL, CONTROL_BUTTON, "Cancel"},
        {IDC_BETA, CONTROL_BUTTON, "安裝測試版"},
        {IDC_CLEAR_PACKS, CONTROL_BUTTON, "清除補充包"},
        {IDC_HELP, CONTROL_BUTTON, "說明"},
        {IDC_WEBSITE, CONTROL_BUTTON, "Web Site"},
        {IDC_REBUILD, CONTROL_BUTTON, "Rebuild Idx"},
        {IDC_FULL_DOWNLOAD, CONTROL_BUTTON, "完整下載"},
        {IDC_PLAY, CONTROL_BUTTON, "Play"},
        {IDC_REGISTER, CONTROL_BUTTON, "會員註冊"},
        {IDC_BUTTON2, CONTROL_BUTTON, "Button2"},
        {IDC_STATUS_TEXT, CONTROL_TEXT, ""},
        {IDC_FILE_TEXT, CONTROL_TEXT, "Current Progress"},
        {IDC_TOTAL_PROGRESS, CONTROL_PROGRESS, ""},
        {IDC_FILE_PROGRESS, CONTROL_PROGRESS, ""},
    };
    for (const auto& c : kTemplate)
        m_controls.push_back(
            Control{c.iId, c.eKind, c.pcText, false, c.iId != IDC_PLAY && c.iId != IDC_FULL_DOWNLOAD, 0});

    // The second load (OnInitDialog) decides; this one only gives the crash
    // reporter its closing text early.
    PatcherConfig().Clear();
    PatcherConfig()._Parse(m_strConfigPath.GetBuffer());
    const TUtString sSendBack =
        GetConfigText(TUsLabels::SendBackInfo.pcKey, TUsLabels::SendBackInfo.pcDefault);
    // CutDoubleByteText cuts the text to the crash reporter's message size less one.
    if (!sSendBack.IsEmpty())
        _TUtBugReport::SetMessage(CutDoubleByteText(sSendBack, _TUtBugReport::MESSAGE_SIZE - 1).GetBuffer());
    // Kept so that the destructor shuts the network down only when this start succeeded.
    m_bNetworkStarted = TNwNetwork::Initialize();
}

CPellorDlg::~CPellorDlg()
{
    // The skin goes first, then OnDestroy releases the run and its timer, and only after that is
    // the network shut down.
    m_pSkin.reset();
    OnDestroy();
    if (m_bNetworkStarted)
        TNwNetwork::Shutdown();
    _TUtBugReport::Release();
}

// ---------------------------------------------------------------- controls and timers

const CPellorDlg::Control* CPellorDlg::GetControl(int iId) const
{
    // A linear search. An id not in the template gives null, which _SetText and _SetProgress then
    // ignore.
    for (const Control& c : m_controls)
        if (c.iId == iId)
            return &c;
    return nullptr;
}

CPellorDlg::Control* CPellorDlg::_Control(int iId)
{
    return const_cast<Control*>(GetControl(iId));
}

void CPellorDlg::_SetText(int iId, const TUtString& sText)
{
    if (Control* p = _Control(iId))
        p->sText = sText;
}

void CPellorDlg::_SetProgress(int iId, int32_t iPercent)
{
    if (Control* p = _Control(iId))
        p->iProgress = iPercent < 0 ? 0 : iPercent > 100 ? 100 : iPercent;
}

void CPellorDlg::_SetTimer(int iTimer, uint32_t uMilliseconds)
{
    // Periods are kept in nanoseconds, so 50 ms becomes 50,000,000 ns and the first firing is one
    // period from now. Setting a timer again replaces it and restarts its period.
    const int64_t iPeriod = int64_t(uMilliseconds) * 1000000;
    m_timers[iTimer] = Timer{iPeriod, plat::MonotonicNanoseconds() + iPeriod};
}

void CPellorDlg::_KillTimer(int iTimer)
{
    // Erasing a timer that is not set does nothing.
    m_timers.erase(iTimer);
}

// ---------------------------------------------------------------- start

bool CPellorDlg::OnInitDialog(const std::vector<std::string>& args)
{
    return _Guard(
        [&]
        {
            const TUtConfiguration* pConfig = &PatcherConfig();
            // Captions come from the configuration the constructor loaded, before the reload
            // below.
            for (const auto& caption : {std::make_pair(int(IDCANCEL), &TUsLabels::Cancel),
                                        std::make_pair(int(IDC_PLAY), &TUsLabels::Play),
                                        std::make_pair(int(IDC_REBUILD), &TUsLabels::Rebuild),
                                        std::make_pair(int(IDC_WEBSITE), &TUsLabels::WebSite),
                                        std::make_pair(int(IDC_SETUP), &TUsLabels::Setup),
                                        std::make_pair(int(IDC_FILE_TEXT), &TUsLabels::CurrentProgress),
                                        std::make_pair(int(IDC_STATUS_TEXT), &TUsLabels::EntireProgress)})
                _SetText(caption.first, TUsGetLabel(pConfig, *caption.second));

            // An empty command line is the rebuild start: the index files are deleted first, so
            // _CheckIndex finds nothing to load and rebuilds.
            const bool bEmpty = args.empty();
            if (bEmpty)
                _DeleteIndexFiles();
            else
                _ParseCommandLine(args);

            // The mode is known: a window for the lobby, none for a game.
            if (m_env.fnCreateSkin)
                m_pSkin = m_env.fnCreateSkin(*this, IsLobby());
            if (!m_pSkin)
                m_pSkin.reset(new IPatcherSkin());

            // Game patchers skip the index check; the lobby and the rebuild start run it.
            if (bEmpty || IsLobby())
                _CheckIndex(bEmpty);

            // A fresh reload that decides: a file that does not parse ends the program before any
            // skin is built.
            PatcherConfig().Clear();
            if (!PatcherConfig()._Parse(m_strConfigPath.GetBuffer()))
            {
                Refuse(std::string("can't load ") + m_strConfigPath.GetBuffer());
                _EndProcess();
            }
            m_pSkin->BuildSkin(PatcherConfig());
            m_pSkin->ShowCheckingLabel(true);
            m_pSkin->ShowProgressWidgets(false);
            m_pSkin->Paint();
            // TIMER_CREATE fires once after 50 ms to create the run. TIMER_SKIN refreshes the skin
            // every 200 ms until the total reaches 100.
            _SetTimer(TIMER_CREATE, 50);
            _SetTimer(TIMER_SKIN, 200);
        });
}

void CPellorDlg::_ParseCommandLine(const std::vector<std::string>& args)
{
    m_cmd = PatcherCommandLine::Parse(args);
    // The checks run in order: -DEBUG ends before any check, then an empty game id, a wrong mode
    // token or a bad channel each end the program.
    if (m_cmd.bDebug)
    {
        _TUtBugReport::ShowFile(m_cmd.sDebugFile.GetBuffer());
        _EndProcess();
    }
    // Only an -ID given with an empty value lands here; without -ID the id stays "0".
    if (m_cmd.sGameId.IsEmpty())
    {
        Refuse("-ID is empty: no game to update");
        _EndProcess();
    }
    if (!m_cmd.IsFirstValid())
    {
        debug_out.DisplayMsg(1, "更新失败", "%s", "请使用Launcher启动游戏。");
        _EndProcess();
    }
    int iChannel = 0;
    if (!m_cmd.ChannelIndex(iChannel))
    {
        // A record index outside the block's ten records would write past it.
        Refuse(std::string("-CHANNEL '") + m_cmd.sChannel.GetBuffer() + "' is no record index 0..9");
        _EndProcess();
    }
}

void CPellorDlg::_DeleteIndexFiles()
{
    for (const char* pc : kIndexFiles)
        if (plat::PathExists(pc))
            TUtDeleteFile(pc, true, false);
}

void CPellorDlg::_CheckIndex(bool bEmptyCommandLine)
{
    bool bLoads = false;
    // Only a readable index is parsed. bLoads stays false when the file is missing or fails to
    // parse, and either way the index is rebuilt.
    if (plat::CanReadFile(kIndexFiles[0]))
    {
        TUtConfiguration index(true);
        bLoads = index._Parse((TUtString("./") + kIndexFiles[0]).GetBuffer(), TUtConfiguration::KIND_NAMED,
                              nullptr);
    }
    if (bLoads)
        return;
    // The rebuild start has deleted the index on purpose, so it gets no warning.
    if (!bEmptyCommandLine)
        debug_out.DisplayMsg(0, TUT_LOG_WARNING, kTitle, "%s does not load: the index is rebuilt",
                             kIndexFiles[0]);
    _DeleteIndexFiles();
    // The rebuild runs from this timer inside _RunRebuildModal, after its window is shown;
    // WriteGameVersions then runs on the first index file.
    _SetTimer(TIMER_REBUILD, 50);
    _RunRebuildModal();
    WriteGameVersions(kIndexFiles[0]);
}

void CPellorDlg::_RunRebuildModal()
{
    m_rebuildDlg.OnInitDialog(&PatcherConfig());
    m_pSkin->ShowRebuild(m_rebuildDlg, true);
    m_bRebuildEnded = false;
    // A nested loop for the rebuild timer alone. It waits in the skin until the timer is due, then
    // _OnTimer runs the rebuild and sets m_bRebuildEnded. A cancel during a wait kills the timer,
    // which also ends the loop.
    while (!m_bRebuildEnded && IsTimerSet(TIMER_REBUILD))
    {
        const Timer& timer = m_timers[TIMER_REBUILD];
        const int64_t iLeft = timer.iDue - plat::MonotonicNanoseconds();
        // Rounds the remaining nanoseconds up to whole milliseconds, so 1 ns left waits 1 ms
        // rather than 0.
        if (iLeft > 0)
            m_pSkin->Wait(uint32_t((iLeft + 999999) / 1000000));
        else
            _OnTimer(TIMER_REBUILD);
    }
    m_pSkin->ShowRebuild(m_rebuildDlg, false);
}

// ---------------------------------------------------------------- the loop

int CPellorDlg::RunModal()
{
    // Steps until Step reports the end; OnDestroy then releases the run, however the end came.
    while (Step())
    {
    }
    OnDestroy();
    return m_iExitCode;
}

bool CPellorDlg::Step()
{
    // Already ended, by IDOK, a cancel or ProcessEnd.
    if (m_bEnded)
        return false;
    return _Guard(
               [&]
               {
                   // A posted close is handled as a cancel, in a step of its own, before any
                   // timer.
                   if (m_bClosePosted)
                   {
                       m_bClosePosted = false;
                       _OnCancel();
                       return;
                   }
                   if (m_timers.empty())
                   {
                       m_pSkin->Wait(1000);
                       return;
                   }
                   auto next = m_timers.begin();
                   // Picks the earliest due timer; of equal due times the one met first in the
                   // container is kept.
                   for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                       if (it->second.iDue < next->second.iDue)
                           next = it;
                   const int64_t iNow = plat::MonotonicNanoseconds();
                   if (next->second.iDue > iNow)
                   {
                       // The skin may come back early with an event handled.
                       m_pSkin->Wait(uint32_t((next->second.iDue - iNow + 999999) / 1000000));
                       return;
                   }
                   // Rescheduled from now, before the handler runs, so a handler that kills or
                   // resets its own timer has the last word. A late timer fires once and then
                   // drifts rather than catching up.
                   next->second.iDue = iNow + next->second.iPeriod;
                   _OnTimer(next->first);
               }) &&
           !m_bEnded;
}

void CPellorDlg::OnTimer(int iTimer)
{
    _Guard([&] { _OnTimer(iTimer); });
}

void CPellorDlg::OnCommand(int iId)
{
    _Guard([&] { _OnCommand(iId); });
}

void CPellorDlg::OnDestroy()
{
    // Kills the run timer and destroys the run; a second call finds nothing left to release.
    _KillTimer(TIMER_RUN);
    m_pRun.reset();
}

// ---------------------------------------------------------------- timers

void CPellorDlg::_OnTimer(int iTimer)
{
    switch (iTimer)
    {
    case TIMER_CREATE:
        // One-shot: killed before the run is created, so it never fires twice.
        _KillTimer(TIMER_CREATE);
        _SetText(IDC_STATUS_TEXT, TUsGetLabel(&PatcherConfig(), TUsLabels::ConnectToServer));
        _OnCreateRun();
        break;
    case TIMER_RUN:
        _OnRunTick();
        break;
    case TIMER_PLAY:
        _KillTimer(TIMER_PLAY);
        _OnPlay();
        break;
    case TIMER_SKIN:
        _OnSkinTick();
        break;
    case TIMER_REBUILD:
        // Killed first so the rebuild runs once; m_bRebuildEnded then lets _RunRebuildModal
        // return.
        _KillTimer(TIMER_REBUILD);
        m_rebuildDlg.RunRebuild();
        m_bRebuildEnded = true;
        break;
    default:
        break;
    }
}

void CPellorDlg::_OnCreateRun()
{
    // A null run ends the program.
    m_pRun = m_env.fnCreateRun(m_strConfigPath, m_cmd.sCmdLine, m_cmd.sGameId);
    if (!m_pRun)
    {
        std::printf("delete patcher.\n");
        std::fflush(stdout);
        _EndProcess();
    }
    // Game patchers attach to the lobby's shared records. Either failure ends the program;
    // _EndProcess throws, so neither case falls into the next.
    if (!IsLobby())
    {
        switch (m_records.Open(m_env.fnSeconds))
        {
        case PatcherRecords::OPENED:
            break;
        case PatcherRecords::TIMED_OUT:
            debug_out.DisplayMsg(0, TUT_LOG_ERROR, "nIDEvent == 3", "%s", "time out ! write share memory!");
            _EndProcess();
        case PatcherRecords::MAP_FAILED:
            debug_out.DisplayMsg(0, TUT_LOG_ERROR, "nIDEvent == 3", "%s", "MapViewOfFile() error!");
            _EndProcess();
        }
        // Nothing to update: the record is marked finished at 100 and the program ends without
        // starting the run timer.
        if (!m_pRun->IsGameNeedsUpdate())
        {
            _WriteRecord(100, true, false);
            m_records.Close();
            debug_out << "================== timer 3: not need update.\n";
            _EndProcess();
        }
    }
    _SetTimer(TIMER_RUN, 50);
}

void CPellorDlg::_OnRunTick()
{
    // Play is honoured only after the run timer has ticked once.
    m_bPlayArmed = true;
    // After the run has ended the timer keeps firing but does nothing.
    if (m_bRunEnded || !m_pRun)
        return;
    if (m_pRun->Run() != 0)
    {
        _OnRunEnded();
        return;
    }
    // After the finish, progress stays at 100 until a full download unfreezes it. In game mode
    // each tick also writes the total percent, not yet finished, to the record.
    if (!m_bProgressFrozen)
    {
        _SetProgress(IDC_FILE_PROGRESS, m_pRun->GetFilePercent());
        _SetProgress(IDC_TOTAL_PROGRESS, m_pRun->GetTotalPercent());
        if (!IsLobby())
            _WriteRecord(uint32_t(m_pRun->GetTotalPercent()), false, false);
    }
    if (m_pRun->IsFileTextChanged())
    {
        _SetText(IDC_FILE_TEXT, m_pRun->GetFileText());
        m_pRun->SetFileTextChanged(false);
    }
    if (m_pRun->IsStatusChanged())
    {
        const TUtString sStatus = m_pRun->GetStatusText();
        _SetText(IDC_STATUS_TEXT, sStatus);
        m_pRun->SetStatusChanged(false);
        // The finish text arms a one-shot Play 50 ms later. In lobby mode Play starts the
        // application; in game mode it completes the record and closes.
        if (sStatus == kFinishedStatus)
            _SetTimer(TIMER_PLAY, 50);
    }
    // Checked on every tick: _OnFinished does its one-time work once but freezes progress and
    // disconnects each time.
    if (m_pRun->IsFinished())
        _OnFinished();
}

void CPellorDlg::_OnRunEnded()
{
    m_bRunEnded = true;
    // Success is shown at 100 everywhere, and the dialog ends through _OnCancel without Play.
    if (m_pRun->GetResultCode() == TUsPatcherData::RESULT_FINISHED)
    {
        // The run has started the launcher, which takes over.
        const TUtString sText = TUsGetLabel(&PatcherConfig(), TUsLabels::PatchFinished);
        _SetText(IDC_STATUS_TEXT, sText);
        _SetText(IDC_FILE_TEXT, sText);
        _SetProgress(IDC_FILE_PROGRESS, 100);
        _SetProgress(IDC_TOTAL_PROGRESS, 100);
        _OnCancel();
        m_pRun->Disconnect();
        return;
    }
    const TUtString sText =
        TUsGetLabel(&PatcherConfig(), TUsLabels::PatchFail) + "  " + m_pRun->GetStatusText();
    // On failure the lobby shows a message box and closes with EXIT_UPDATE_FAILED. A game patcher
    // instead marks its record finished and failed at 0 and ends the program.
    if (IsLobby())
    {
        plat::ShowMessageBox("Error!", sText.GetBuffer());
        m_iExitCode = EXIT_UPDATE_FAILED;
        PostClose();
        m_pRun->Disconnect();
        return;
    }
    _WriteRecord(0, true, true);
    m_records.Close();
    _EndProcess();
}

void CPellorDlg::_OnFinished()
{
    if (!m_bFinishHandled)
    {
        m_bFinishHandled = true;
        // Nobody can press Play in game mode: whatever the finish text, the
        // record is completed and the program ends as after the default text.
        if (!IsLobby())
            _SetTimer(TIMER_PLAY, 50);
        // Play and the full download become usable only now.
        _Control(IDC_PLAY)->bEnabled = true;
        _Control(IDC_FULL_DOWNLOAD)->bEnabled = true;
        TUtString sDir;
        // Deletes each expired supplement-pack folder. A folder that cannot be deleted is reported
        // to the user, and the rest are still tried.
        for (bool b = m_pRun->GetFirstExpiredPack(sDir); b; b = m_pRun->GetNextExpiredPack(sDir))
            if (!TUtFileEx::DeleteDir(sDir, true, true, false, true))
                debug_out.DisplayMsg(1, "更新失败", "无法删除文件夹： %s，请您手动删除。", sDir.GetBuffer());
    }
    m_bProgressFrozen = true;
    _SetProgress(IDC_FILE_PROGRESS, 100);
    _SetProgress(IDC_TOTAL_PROGRESS, 100);
    // The beta button appears only for the beta port; a full download hides it again.
    if (m_pRun->GetServerPort() == BETA_PORT)
        _Control(IDC_BETA)->bShown = true;
    m_pRun->Disconnect();
}

void CPellorDlg::_OnSkinTick()
{
    if (!m_pRun)
        return;
    const int iTotal = m_pRun->GetTotalPercent();
    const int iFile = m_pRun->GetFilePercent();
    // The checking label gives way to the progress widgets once either percent leaves 0.
    if (iTotal != 0 || iFile != 0)
    {
        m_pSkin->ShowCheckingLabel(false);
        m_pSkin->ShowProgressWidgets(true);
    }
    m_pSkin->UpdateSkinProgress(iTotal, iFile, m_pRun->GetFileText());
    m_pSkin->Invalidate();
    // At a total of 100 the skin timer stops, after the update above has already drawn 100.
    if (iTotal == 100)
        _KillTimer(TIMER_SKIN);
}

// ---------------------------------------------------------------- commands

void CPellorDlg::_OnCommand(int iId)
{
    switch (iId)
    {
    case IDOK:
        // Ends the loop and leaves the timers as they are.
        m_bEnded = true;
        break;
    case IDCANCEL:
        _OnCancel();
        break;
    case IDC_PLAY:
        _OnPlay();
        break;
    case IDC_FULL_DOWNLOAD:
        _OnFullDownload();
        break;
    case IDC_REBUILD:
        _OnRebuildIndex();
        break;
    case IDC_WEBSITE:
        _OnWebSite();
        break;
    case IDC_CLEAR_PACKS:
        if (m_pRun)
            m_pRun->ClearSupplementPacks();
        break;
    case IDC_SETUP:
        _OnGameOption();
        break;
    default: // 8, 9, 11 and 1022 do nothing
        break;
    }
}

void CPellorDlg::_OnPlay()
{
    // Ignored until the run timer has ticked once.
    if (!m_bPlayArmed)
        return;
    if (IsLobby())
    {
        if (m_pRun)
        {
            // A -P value starts the application with that text. Otherwise it starts inside
            // ./lobby, and the old working directory is restored afterwards even when entering
            // ./lobby failed.
            if (!m_cmd.sAppParam.IsEmpty())
                m_pRun->StartApplication(m_cmd.sAppParam.GetBuffer());
            else
            {
                const TUtString sHere = TUtGetCurrentDirectory();
                if (!TUtSetCurrentDirectory("./lobby"))
                    debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "%s", "can't enter ./lobby");
                m_pRun->StartApplication(nullptr);
                TUtSetCurrentDirectory(sHere);
            }
        }
        WriteGameVersions(kIndexFiles[1]);
    }
    else
    {
        // In game mode the record is completed at 100 and closed.
        _WriteRecord(100, true, false);
        m_records.Close();
    }
    // The close is handled on the next step, as a cancel.
    PostClose();
}

void CPellorDlg::_OnFullDownload()
{
    if (!m_pRun)
        return;
    m_pRun->ProcessFullDownload();
    // One full download per finish: the button is disabled, progress is shown again and the beta
    // button hidden.
    _Control(IDC_FULL_DOWNLOAD)->bEnabled = false;
    m_bProgressFrozen = false;
    _Control(IDC_BETA)->bShown = false;
}

void CPellorDlg::_OnRebuildIndex()
{
    // The user is asked only while the update is still in progress; once progress is frozen at the
    // finish, the rebuild starts without asking.
    if (!m_bProgressFrozen &&
        !plat::AskYesNo("Ask for sure...",
                        TUsGetLabel(&PatcherConfig(), TUsLabels::AreYouSureToStopToReBuildIdx).GetBuffer(),
                        true))
        return;
    // The running program itself, with an empty command line: it rebuilds the index.
    if (m_env.sProgramPath.empty() || !m_env.fnStart(m_env.sProgramPath, {}))
        debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "can't restart '%s' for the index rebuild",
                             m_env.sProgramPath.c_str());
    // The current dialog ends whether or not the new process started.
    _OnCancel();
}

void CPellorDlg::_OnWebSite()
{
    // Without a run there is no address to open.
    if (m_pRun)
        m_env.fnOpenUrl(m_pRun->GetWebURL().GetBuffer());
}

void CPellorDlg::_OnGameOption()
{
    // Started relative to the working directory; a failure is only logged.
    if (!m_env.fnStart("./setup.exe", {}))
        debug_out.DisplayMsg(0, TUT_LOG_ERROR, kTitle, "%s", "can't start ./setup.exe");
}

void CPellorDlg::_OnCancel()
{
    // Kills the run, rebuild and create timers; m_bEnded stops Step before any other timer fires.
    _KillTimer(TIMER_RUN);
    _KillTimer(TIMER_REBUILD);
    _KillTimer(TIMER_CREATE);
    m_bEnded = true;
}

// ---------------------------------------------------------------- game records

int CPellorDlg::_Channel() const
{
    int iChannel = 0;
    // A bad channel gives -1, which Write rejects.
    return m_cmd.ChannelIndex(iChannel) ? iChannel : -1;
}

uint32_t CPellorDlg::_GameId() const
{
    // The id text as a number, cast to unsigned: "7" gives 7.
    return uint32_t(m_cmd.sGameId.ToInt());
}

void CPellorDlg::_WriteRecord(uint32_t uPercent, bool bFinished, bool bFailed)
{
    m_records.Write(_Channel(), _GameId(), uPercent, bFinished, bFailed);
}
