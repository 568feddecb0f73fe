// The client program's entry: runs the settings script, applies the console,
// log-level and forced-update settings, builds the main object and the
// client application, runs the main loop and releases everything.
//
//   client.exe zr/game     runs the client (0 after a normal run)
//   client.exe             with forceupdate on: starts ../Launcher.exe and ends
//                          (saying so on standard error; from a terminal, the
//                          launcher's output goes to ../log/launcher_output.log)
//   client.exe --help      prints the usage and ends with 0, starting nothing
//
// Exit codes: 0 after a run or a hand-over to the launcher, -1 when the main
// object or the application cannot start (or the launcher cannot be started).
#pragma once

#include "App/VSvAppBase.h"

#include <string>
#include <vector>

namespace Nx
{
// The program's main object: the middleware's windowed main object.
class CMain : public VSvWinMain
{
public:
    explicit CMain(TMnVersion kVersion) : VSvWinMain(kVersion, nullptr) {}
    ~CMain() override {}
};

// The command line the client runs with when updates are forced.
extern const char* const CLIENT_COMMAND_LINE;
// The launcher started otherwise, and its working folder.
extern const char* const CLIENT_LAUNCHER_PATH;
extern const char* const CLIENT_LAUNCHER_FOLDER;
// The settings script, and the engine settings read before the window.
extern const char* const CLIENT_SETTINGS_SCRIPT;
extern const char* const CLIENT_ENGINE_SETTINGS;
// The install folder seen from the lobby folder the client runs in.
extern const char* const CLIENT_INSTALL_FOLDER;
// The window document the client opens its window with when its UI draws.
extern const char* const CLIENT_WINDOW_DOCUMENT;

// The log files the level keeps: below 1 none; 1 the error file; 2 the error
// and warning files; 3 and above the main file too.
template <class Log> void ApplyLogLevel(Log& rLog, int iLevel)
{
    if (iLevel < 1)
        rLog.SetFileOutput(false, true);
    else if (iLevel == 1)
    {
        rLog.SetFileOutput(false, false);
        rLog.SetWarningFileOutput(false);
    }
    else if (iLevel == 2)
        rLog.SetFileOutput(false, false);
}

// Whether the arguments (without the program's) make the command line the
// client runs with, compared byte for byte after joining them.
bool IsClientCommandLine(const std::vector<std::string>& vecArgs);

int RunClientProgram(int iArgc, char** ppcArgv);
} // namespace Nx
