#include "bootstrap/BootstrapLauncher.h"

#include "Utility/PatcherConfig.h"
#include "Utility/TUtFileSystem.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/TerminalText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kPatcher = "Updater.bin";
const char* const kShipped = "Repair.exe";
const char* const kConfig = "config/Updater.bcc";
const int kDeleteTries = 11;
const uint32_t kDeleteWaitMs = 1000;
// Nobody waits on the launcher's status; it is for a person or a script that
// ran it by hand.
const int kExitCopyFailed = 1;
const int kExitStartFailed = 2;
const char* const kBoxTitle = "引导程序无法启动";
const char* const kBoxText = "请您从新启动计算机再进行游戏。";

bool IsIdOption(const char* pc)
{
    return std::strlen(pc) == 3 && pc[0] == '-' && std::toupper(static_cast<unsigned char>(pc[1])) == 'I' &&
           std::toupper(static_cast<unsigned char>(pc[2])) == 'D';
}
bool IsHelpOption(const char* pc)
{
    return std::strcmp(pc, "--help") == 0 || std::strcmp(pc, "-h") == 0;
}
} // namespace

const char* const kLauncherUsage =
    "usage: Launcher.exe [-p TEXT] [-id GAME]\n"
    "       Launcher.exe --help\n"
    "The bootstrap launcher, run in the install folder: it copies Repair.exe onto Updater.bin and\n"
    "starts that as \"Updater.bin zr/game -id GAME TEXT\" without waiting for it. GAME is 1000 (the\n"
    "lobby) without -id (in any letter case); -p (lower case only) hands TEXT on last. Other\n"
    "arguments are ignored.\n"
    "When Repair.exe cannot be copied, or the copy cannot be started (not a program, no run bit),\n"
    "it says why on standard error (and shows a box when config/Updater.bcc sets MessageBoxes and a\n"
    "display opens).\n"
    "Exit status: 0 once the patcher has started (it is not waited for), 1 when the copy failed,\n"
    "2 when the copy could not be started.\n";

LauncherArguments ScanLauncherArguments(int argc, const char* const* argv)
{
    LauncherArguments out;
    for (int i = 0; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "-p") == 0)
            out.sText = argv[i + 1];
        else if (IsIdOption(argv[i]))
            out.sGameId = argv[i + 1];
    }
    // "-p --help" hands the text on; it asks for nothing.
    for (int i = 1; i < argc; ++i)
        if (IsHelpOption(argv[i]) && std::strcmp(argv[i - 1], "-p") != 0 && !IsIdOption(argv[i - 1]))
            out.bHelp = true;
    return out;
}

std::vector<std::string> PatcherArguments(const LauncherArguments& args)
{
    std::vector<std::string> out = {kPatcher, "zr/game", "-id", args.sGameId.empty() ? "1000" : args.sGameId};
    if (!args.sText.empty())
        out.push_back(args.sText);
    return out;
}

bool RemoveOldPatcher()
{
    if (!plat::CanReadFile(kPatcher))
        return true;
    for (int iTry = 1;; ++iTry)
    {
        plat::AddOwnerReadWrite(kPatcher);
        if (plat::RemoveFile(kPatcher) == 0)
            return true;
        const bool bStill = plat::CanReadFile(kPatcher);
        if (!bStill || iTry >= kDeleteTries)
            return !bStill;
        plat::SleepMilliseconds(kDeleteWaitMs);
    }
}

bool LauncherBoxesAllowed()
{
    PatcherConfig().Clear();
    // A missing file is the default, not a failure worth a report.
    if (!plat::CanReadFile(kConfig) || !PatcherConfig()._Parse(kConfig))
        return false;
    return GetConfigInt("MessageBoxes", 0) != 0;
}

bool ShowLauncherBox(const char* pcTitle, const char* pcText, const LauncherEnvironment& env)
{
    std::unique_ptr<plat::WindowSystem> pSystem;
    if (LauncherBoxesAllowed())
    {
        std::string sError;
        pSystem =
            env.fnOpenWindowSystem ? env.fnOpenWindowSystem(&sError) : plat::OpenSdlWindowSystem(&sError);
        if (!pSystem)
            std::fprintf(stderr, "Launcher: no display (%s): the box is only logged\n", sError.c_str());
    }
    if (!pSystem)
    {
        // The headless box: logged and answered at once.
        plat::ShowMessageBox(pcTitle, pcText);
        return false;
    }
    // The desktop's box waits for the player: the log has the line first.
    std::fprintf(stderr, "%s: %s\n", plat::TerminalText(pcTitle).c_str(), plat::TerminalText(pcText).c_str());
    std::fflush(stderr);
    if (env.fnInstallDesktopHooks)
        env.fnInstallDesktopHooks(true);
    else
        plat::InstallSdlDesktopHooks(true);
    plat::ShowMessageBox(pcTitle, pcText);
    // Closing the desktop puts the headless hooks back.
    pSystem.reset();
    return true;
}

int RunBootstrapLauncher(int argc, const char* const* argv, LauncherOutcome* pOutcome,
                         const LauncherEnvironment& env)
{
    LauncherOutcome outcome;
    const LauncherArguments args = ScanLauncherArguments(argc, argv);
    if (args.bHelp)
    {
        // Asked for help: the usage, and nothing removed, copied or started.
        std::fputs(kLauncherUsage, stdout);
        outcome.bHelp = true;
        if (pOutcome)
            *pOutcome = outcome;
        return 0;
    }
    // Left for the copy when it stays: its rename fallback moves a busy file aside.
    RemoveOldPatcher();
    std::string sWhy;
    outcome.bCopied = TUtCopyFile(kShipped, kPatcher, true, &sWhy);
    if (outcome.bCopied)
    {
        outcome.args = PatcherArguments(args);
        // Started as the Windows runtime's spawn did: joined with blanks and split again.
        int iError = 0;
        outcome.pid = plat::SpawnJoined(kPatcher, outcome.args, nullptr, &iError);
        outcome.bStarted = outcome.pid != 0;
        if (!outcome.bStarted)
            sWhy = std::string("Unable to start ") + kPatcher + " (copied from " + kShipped +
                   "): " + plat::ErrorText(iError);
    }
    if (!outcome.bStarted)
    {
        // The reason first: the box's own text is the same for every failure.
        std::fprintf(stderr, "Launcher: %s\n", plat::TerminalText(sWhy.c_str()).c_str());
        std::fflush(stderr);
        outcome.bDesktopBox = ShowLauncherBox(kBoxTitle, kBoxText, env);
    }
    if (pOutcome)
        *pOutcome = outcome;
    // A failure is a failure, though the box has told the player.
    if (!outcome.bCopied)
        return kExitCopyFailed;
    return outcome.bStarted ? 0 : kExitStartFailed;
}
