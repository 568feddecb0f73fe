// The update run's finish: the finish texts and version files, the full
// download, and the programs started at the end.
#include "update/TUsPatcher.h"

#include "update/TUsLabels.h"
#include "update/TUsListFile.h"
#include "update/TUsLog.h"

#include "Utility/TUtPath.h"
#include "platform/Process.h"

// Runs at most once per object; later calls return false so that callers skip their saves. The
// percent counts the files no longer waiting: 8 planned with 2 still listed gives 6*100/8 = 75.
// With nothing planned it shows 100.
bool TUsPatcher::_Finish()
{
    if (m_bFinishDone)
        return false;
    m_bFinishDone = true;
    const int iDone = m_iPlannedCount - int(m_downloadList.size());
    m_iTotalPercent = m_iPlannedCount > 0 ? iDone * 100 / m_iPlannedCount : 100;
    m_sStatusText = GetLabel(TUsLabels::PatchFinished.pcKey, TUsLabels::PatchFinished.pcDefault);
    m_bStatusChanged = 1;
    return true;
}

// Lobby runs (no game id, or "1000") save the version log only on the first finish.
void TUsPatcher::_FinishLobby()
{
    if (_Finish())
        SaveVersionLog();
}

// Writes games/<id>/version.log with DataVersion set to the new game version, but only when the
// game needed an update. The folder is created first so that the save has a place to go.
void TUsPatcher::_FinishGame()
{
    if (!_Finish() || !m_bGameNeedsUpdate)
        return;
    TUtConfiguration version(false);
    version.SetValue("DataVersion", m_sGameNewVersion);
    const TUtString sDir = TUtString("games/") + m_sGameId;
    TUtCreateFile(sDir, true);
    TUsSaveList(version, sDir + "/version.log");
}

// Builds the class 1 plan and goes straight to the file requests, so none of the special-file
// states is entered.
void TUsPatcher::ProcessFullDownload()
{
    m_iPlannedClass = 1;
    BuildPlan();
    m_iState = STATE_FILES;
}

// A test hook, when one is set, replaces spawning. Otherwise a nonzero result from SpawnJoined
// counts as started.
bool TUsPatcher::_Start(const std::string& sProgram, const std::vector<std::string>& args)
{
    if (m_fnStart)
        return m_fnStart(sProgram, args);
    return plat::SpawnJoined(sProgram, args, nullptr) != 0;
}

// The launcher gets its own path as its first argument, plus the launcher argument when one is
// set. On failure it logs an error and sets the can't-execute status.
bool TUsPatcher::StartLauncher()
{
    std::vector<std::string> args = {m_sLauncherPath.GetBuffer()};
    if (!m_sLauncherArgument.IsEmpty())
        args.push_back(m_sLauncherArgument.GetBuffer());
    if (_Start(m_sLauncherPath.GetBuffer(), args))
        return true;
    TUsLogLine("TUsPatcher: Can not execute launcher (%s).\n", m_sLauncherPath.GetBuffer());
    const TUtString sText =
        GetLabel(TUsLabels::CanNotExecuteLauncher.pcKey, TUsLabels::CanNotExecuteLauncher.pcDefault);
    TUsLogError("error", "%s", sText.GetBuffer());
    m_bStatusChanged = 1;
    m_sStatusText = sText;
    return false;
}

// With a debug mode set, the debug application is tried first and then the normal one. Without
// one, the normal path is simply tried twice. Each attempt passes the path, "zr/game" and the
// optional text.
bool TUsPatcher::StartApplication(const char* pcText)
{
    const TUtString& sFirst = m_sDebugMode.IsEmpty() ? m_sApplicationPath : m_sDebugApplicationPath;
    for (const TUtString* p : {&sFirst, static_cast<const TUtString*>(&m_sApplicationPath)})
    {
        std::vector<std::string> args = {p->GetBuffer(), "zr/game"};
        if (pcText)
            args.push_back(pcText);
        if (_Start(p->GetBuffer(), args))
            return true;
        TUsLogLine("TUsPatcher: Can not execute application (%s).\n", p->GetBuffer());
    }
    m_bStatusChanged = 1;
    m_sStatusText = GetLabel(TUsLabels::CanNotExecuteGameAP.pcKey, TUsLabels::CanNotExecuteGameAP.pcDefault);
    return false;
}
