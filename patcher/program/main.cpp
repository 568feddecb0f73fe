// The patcher program (Repair.exe; the launcher runs it as Updater.bin).
#include "app/PatcherCommandLine.h"
#include "app/PellorApp.h"
#include "skin/PatcherSkinFace.h"

#include "Utility/TUtCrashReport.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const char* const kPatcherUsage =
    "usage: Repair.exe zr/game -id GAME [-channel N] [-p TEXT]\n"
    "       Repair.exe zr/game -debug FILE\n"
    "       Repair.exe\n"
    "       Repair.exe --help\n"
    "The patcher, run in the install folder (the launcher starts it as Updater.bin). It brings\n"
    "the lobby (GAME 1000: in a window) or a game (no window: its progress in record N, 0 to 9,\n"
    "of the block the client shares with it) up to date from the update server that\n"
    "config/Updater.bcc names. The lobby's then starts the client with zr/game in lobby/, or\n"
    "with zr/game TEXT in the install folder when -p gives TEXT. Options match in any letter\n"
    "case; -debug shows a saved crash report. Without arguments it rebuilds its file index\n"
    "first. Its messages go to debug_out.log and to standard output.\n"
    "Exit status: 0 when its window closed, 2 when the lobby's update failed (its window closes\n"
    "after the box that tells why), 255 when it ended otherwise (a refused command line, no\n"
    "configuration, -debug, and a game's patcher at its end).\n";
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Asked for help: the usage, before anything that writes a file or waits.
    if (PatcherCommandLine::AsksForHelp(args))
    {
        std::fputs(kPatcherUsage, stdout);
        return 0;
    }
    _TUtBugReport::Install(false);
    CPellorDlg::Environment env;
    // Lobby mode shows the skin on a window of its own; game mode shows nothing.
    env.fnCreateSkin = [](CPellorDlg& dlg, bool bLobby) { return CreatePatcherFace(dlg, bLobby); };
    CPellorApp app;
    return app.Run(args, std::move(env));
}
