// The bootstrap launcher: the program the player, the client and the patcher
// start first. It makes the patcher's program "Updater.bin" anew from the
// shipped "Repair.exe" (a running old copy is moved aside to "Updater.bin_ren"
// when it cannot be removed) and starts it in the current folder with
// "zr/game", "-id" and the game id, and the "-p" text last when there is one.
// It has no window of its own and no state. It exits 0 once the patcher has
// started, 1 when the copy failed and 2 when the copy could not be started:
// then the reason is on standard error, its one box (which reaches the desktop
// only as the patcher's would) has told the player, and nothing runs.
#pragma once

#include "platform/Process.h"
#include "platform/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct LauncherArguments
{
    std::string sGameId; // empty: the lobby
    std::string sText;   // the "-p" text, kept whole
    bool bHelp = false;  // "--help" or "-h" asked for the usage
};

// Scans the whole command line from the program path on: "-p" (lower case only)
// takes the next argument as the text; "-ID" in any case takes the next as the
// game id. A later option replaces an earlier one; an option in the last place,
// and anything else, is ignored, except "--help" and "-h" as they stand (not
// as the value of "-p" or "-ID"): a request for the usage.
LauncherArguments ScanLauncherArguments(int argc, const char* const* argv);

// "Updater.bin", "zr/game", "-id", the id or "1000", then the text when not empty.
std::vector<std::string> PatcherArguments(const LauncherArguments& args);

// Removes "Updater.bin" when it can be read: at most 11 deletions with a second's
// wait between them while the file is still there. true when it is gone.
bool RemoveOldPatcher();

struct LauncherOutcome
{
    bool bHelp = false; // the usage was printed, nothing else done
    bool bCopied = false;
    bool bStarted = false;
    bool bDesktopBox = false;      // the failure box went to the desktop
    plat::ProcessId pid = 0;       // the patcher started (not waited for)
    std::vector<std::string> args; // those of the start, when tried
};

struct LauncherEnvironment
{
    // The desktop, opened only for the box and closed after it; default:
    // plat::OpenSdlWindowSystem (null with the reason when there is no display).
    std::function<std::unique_ptr<plat::WindowSystem>(std::string* psError)> fnOpenWindowSystem;
    // default: plat::InstallSdlDesktopHooks.
    std::function<void(bool bMessageBoxes)> fnInstallDesktopHooks;
};

// Whether the install's configuration "config/Updater.bcc" (in the current
// folder) allows the desktop's boxes: its "MessageBoxes" read as the patcher
// reads it, a whole number, 0 (off) when the file or the key is missing.
bool LauncherBoxesAllowed();

// Shows title and text: always as the line "title: text" on standard error (in
// the terminal's character set), and in a desktop box when the setting allows
// it and a display opens (then true; the hooks are the desktop's only while
// the box is up).
bool ShowLauncherBox(const char* pcTitle, const char* pcText,
                     const LauncherEnvironment& env = LauncherEnvironment());

// The launcher's usage, printed for "--help".
extern const char* const kLauncherUsage;

// The launcher's run: its exit status, 0 when the patcher started or the usage
// was printed, 1 when the copy failed, 2 when the copy could not be started.
// The outcome, when given, says what was done.
int RunBootstrapLauncher(int argc, const char* const* argv, LauncherOutcome* pOutcome = nullptr,
                         const LauncherEnvironment& env = LauncherEnvironment());
