#include "bootstrap/BootstrapLauncher.h"

#include "Utility/PatcherConfig.h"
#include "Utility/TUtFileSystem.h"

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"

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

bool IsIdOption(const char* pc)
{
    return std::strlen(pc) == 3 && pc[0] == '-' && std::toupper(static_cast<unsigned char>(pc[1])) == 'I' &&
           std::toupper(static_cast<unsigned char>(pc[2])) == 'D';
}
} // namespace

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
    std::fprintf(stderr, "%s: %s\n", pcTitle, pcText);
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
    // Left for the copy when it stays: its rename fallback moves a busy file aside.
    RemoveOldPatcher();
    outcome.bCopied = TUtCopyFile(kShipped, kPatcher, true);
    if (!outcome.bCopied)
        outcome.bDesktopBox = ShowLauncherBox("引导程序无法启动", "请您从新启动计算机再进行游戏。", env);
    else
    {
        outcome.args = PatcherArguments(ScanLauncherArguments(argc, argv));
        // Started as the Windows runtime's spawn did: joined with blanks and split again.
        outcome.pid = plat::SpawnJoined(kPatcher, outcome.args, nullptr);
        outcome.bStarted = outcome.pid != 0;
    }
    if (pOutcome)
        *pOutcome = outcome;
    return 0;
}
