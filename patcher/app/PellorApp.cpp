#include "PellorApp.h"

#include "Utility/TUtCrashReport.h"
#include "Utility/TUtLog.h"
#include "platform/Clock.h"

const char* const CPellorApp::kLockName = "Updater";

CPellorApp::CPellorApp() : m_lock(kLockName) {}

bool CPellorApp::WaitForPredecessor(plat::NamedLock& lock)
{
    for (int iWaits = 0; !lock.TryLock(); ++iWaits)
    {
        if (lock.GetError() != 0)
        {
            // No lock file, no predecessor to wait for: go on without it.
            debug_out.DisplayMsg(0, TUT_LOG_WARNING, "CPellorApp", "lock file %s: error %d",
                                 lock.GetPath().c_str(), lock.GetError());
            return true;
        }
        if (iWaits == PREDECESSOR_WAITS)
        {
            debug_out.DisplayMsg(1, "更新失败：", "%s", "请您从新启动。");
            return false;
        }
        plat::SleepMilliseconds(PREDECESSOR_WAIT_MILLISECONDS);
    }
    return true;
}

int CPellorApp::Run(const std::vector<std::string>& args, CPellorDlg::Environment env)
{
    _TUtBugReport::SetVersion("1.0.0");
    _TUtBugReport::SetFilePrefix("kq4_report");
    // Game patchers (up to ten at once) neither take nor wait for the lock.
    if (!args.empty() && PatcherCommandLine::IsLobby(args) && !WaitForPredecessor(m_lock))
        return CPellorDlg::EXIT_ENDED;
    CPellorDlg dlg(std::move(env));
    if (!dlg.OnInitDialog(args))
        return dlg.GetExitCode();
    return dlg.RunModal();
}
