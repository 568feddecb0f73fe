// The patcher program (Repair.exe; the launcher runs it as Updater.bin).
#include "app/PellorApp.h"
#include "skin/PatcherSkinFace.h"

#include "Utility/TUtCrashReport.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    _TUtBugReport::Install(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    CPellorDlg::Environment env;
    // Lobby mode shows the skin on a window of its own; game mode shows nothing.
    env.fnCreateSkin = [](CPellorDlg& dlg, bool bLobby) { return CreatePatcherFace(dlg, bLobby); };
    CPellorApp app;
    return app.Run(args, std::move(env));
}
