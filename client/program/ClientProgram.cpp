#include "program/ClientProgram.h"

#include "program/ClientDriver.h"
#include "program/GLClientEngine.h"
#include "stages/CtClient.h"
#include "stages/CtLobbyStage.h"
#include "stages/CtRegionStage.h"
#include "stages/CtLoginStage.h"
#include "stages/HeadlessUI.h"
#include "lobbyui/CtDebugPanel.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/MarketPanelHost.h"
#include "lobbyui/RoomPanelHost.h"
#include "script/ScriptUtility.h"
#include "tables/TableCenter.h"
#include "base/Settings.h"
#include "gamescene/StageScene.h"
#include "font/NxFontFiles.h"
#include "core/NxCore.h"
#include "ui/NxUI.h"
#include "gl/NxGLGraphics.h"
#include "window/NxIWindow.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"
#include "platform/Process.h"
#include "platform/Window.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace Nx
{
const char* const CLIENT_COMMAND_LINE = "zr/game";
const char* const CLIENT_LAUNCHER_PATH = "../Launcher.exe";
const char* const CLIENT_LAUNCHER_FOLDER = "../";
const char* const CLIENT_SETTINGS_SCRIPT = "globals.es";
const char* const CLIENT_ENGINE_SETTINGS = "config/engine.cfg";
const char* const CLIENT_INSTALL_FOLDER = "..";
const char* const CLIENT_WINDOW_DOCUMENT = "config/window.cs";

namespace
{
const char* const kAppTitle = "[GameApp]";

// What the UI maker is told: whether the UI can draw, and why not.
struct UIChoice
{
    bool bHeadless = false;
    std::string sWhy;
};

// The stand-in: it closes message boxes as OK and takes the login from
// standard input, whose end asks the client to close.
std::unique_ptr<ClientUI> MakeHeadlessUI()
{
    return std::unique_ptr<ClientUI>(new HeadlessUI(
        [](bool bQuit)
        {
            if (gClient)
                gClient->OnCloseRequest(bQuit);
        }));
}

const CtTextTable* ClientTexts()
{
    CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
    return pTables ? pTables->GetTextTable() : nullptr;
}

std::unique_ptr<ClientUI> MakeClientUI(void* pContext, GLClientEngine& rEngine)
{
    const UIChoice& kChoice = *static_cast<const UIChoice*>(pContext);
    if (kChoice.bHeadless || !rEngine.GetWindow())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "WinMain:", "%s: running headless.",
                  kChoice.sWhy.empty() ? "no window" : kChoice.sWhy.c_str());
        return MakeHeadlessUI();
    }
    std::unique_ptr<CtUISystem> pUI(new CtUISystem(rEngine.GetGraphics(), rEngine.GetAudio(), &ClientTexts));
    pUI->SetDoubleClickSource(
        []
        { return gClient ? uint32_t(gClient->GetDoubleClickTime()) : CtUISystem::DEFAULT_DOUBLE_CLICK_MS; });
    InstallLoginPanel(*pUI);
    InstallFriendPanels(*pUI);
    InstallRoomItemPanels(*pUI);
    InstallMailPanels(*pUI);
    InstallMarketPanels(*pUI);
    InstallChatPanels(*pUI);
    return pUI;
}

// The window the lobby's UI draws in, from its document; without it the
// client runs on, drawing nowhere.
void OpenClientWindow(GLClientEngine& rEngine)
{
    Core* pCore = rEngine.GetCore();
    if (!pCore || !rEngine.GetWindow() || !pCore->LoadFile(CLIENT_WINDOW_DOCUMENT))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "WinMain() error", "no window from %s.",
                  CLIENT_WINDOW_DOCUMENT);
        return;
    }
    // The UI lays its widgets out over the window's client area.
    const Vector2i size = rEngine.GetWindow()->GetSize(true);
    if (ClientUI* pUI = gClient ? gClient->GetUISystem() : nullptr)
        if (UI* pEngineUI = dynamic_cast<UI*>(pUI))
            pEngineUI->OnResize(&size);
}

// A switch of the engine settings: on only when it reads "1".
bool ReadEngineSwitch(const char* pcLabel)
{
    plat::KeyFile kSettings;
    std::string sText;
    if (!kSettings.Load(CLIENT_ENGINE_SETTINGS) || !kSettings.GetText(pcLabel, sText))
        return false;
    return sText == "1";
}

// No X server or Wayland compositor to show a window on: SDL may still
// open its offscreen driver, which draws nowhere.
bool HasDisplay()
{
    const char* pcX = std::getenv("DISPLAY");
    const char* pcWayland = std::getenv("WAYLAND_DISPLAY");
    return (pcX && *pcX) || (pcWayland && *pcWayland);
}

const char* const kClientUsage =
    "usage: client.exe zr/game     (in the install's lobby folder)\n"
    "       client.exe --help\n"
    "The lobby client: logs in at the platform server that config/client.cfg names and shows the\n"
    "lobby. With a display it opens its window; without one, or with HeadlessUI = 1 in\n"
    "config/engine.cfg, it runs headless: it reads the account, the password and, on a third line,\n"
    "a room id from standard input, prints the stage scripts' lines and ends once its input has\n"
    "ended. Its logs go to the log folder the settings script (globals.es) names.\n"
    "One client runs at a time (option.single, on by default): a second one says so on standard\n"
    "error and exits with 255.\n"
    "When the settings script forces updates (option.forceupdate), any command line but \"zr/game\"\n"
    "starts ../Launcher.exe, which brings the install up to date and starts the client again\n"
    "through the patcher, and ends; started from a terminal, the launcher's and the patcher's\n"
    "output then goes to ../log/launcher_output.log.\n"
    "DV_CLIENT_DRIVE=FILE names a drive file: its driver types the login, clicks a room and saves\n"
    "shots of the screens.\n";

// The launcher's (and the patcher's) output when the client was started from
// a terminal: they write on after the client has ended, into the user's
// prompt, so their output goes to a file in the install's log folder.
const char* const kLauncherOutputFolder = "../log";
const char* const kLauncherOutput = "../log/launcher_output.log";

// Standard output and error sent to the launcher's output file, once the
// terminal has been told; false (and nothing changed) when the file cannot be
// made.
bool SendOutputToLauncherLog()
{
    if (!plat::IsDirectory(kLauncherOutputFolder))
        plat::MakeDir(kLauncherOutputFolder);
    const int fd = ::open(kLauncherOutput, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::fprintf(stderr, "Its output and the patcher's go to %s\n", kLauncherOutput);
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::close(fd);
    return true;
}

// The forced update: the launcher brings the install up to date and starts
// the client again through the patcher. Whoever started the client is told so
// on its standard error.
int HandOverToLauncher()
{
    std::fprintf(
        stderr,
        "client.exe: updates are forced (option.forceupdate in %s) and the command line is not \"%s\":\n"
        "starting %s to bring the install up to date; it starts the client again when done.\n",
        CLIENT_SETTINGS_SCRIPT, CLIENT_COMMAND_LINE, CLIENT_LAUNCHER_PATH);
    if (::isatty(1) || ::isatty(2))
    {
        if (!SendOutputToLauncherLog())
            std::fprintf(stderr, "client.exe: %s cannot be written: their output follows here\n",
                         kLauncherOutput);
    }
    const plat::ProcessId iLauncher = plat::StartProcess(CLIENT_LAUNCHER_PATH, {}, CLIENT_LAUNCHER_FOLDER);
    if (!iLauncher)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "WinMain() error", "%s could not be started.",
                  CLIENT_LAUNCHER_PATH);
        return -1;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "WinMain:", "%s started for the update.",
              CLIENT_LAUNCHER_PATH);
    return 0;
}
} // namespace

bool IsClientCommandLine(const std::vector<std::string>& vecArgs)
{
    return plat::JoinCommandLine(vecArgs) == CLIENT_COMMAND_LINE;
}

int RunClientProgram(int iArgc, char** ppcArgv)
{
    // Asked for help: the usage, and nothing started (no settings script, no update).
    for (int i = 1; i < iArgc; ++i)
        if (std::strcmp(ppcArgv[i], "--help") == 0 || std::strcmp(ppcArgv[i], "-h") == 0)
        {
            std::fputs(kClientUsage, stdout);
            return 0;
        }
    // The client runs in the install's lobby folder: the install, with its
    // key file, is the folder above.
    plat::SetInstallFolder(CLIENT_INSTALL_FOLDER);
    RunSettingsScript(CLIENT_SETTINGS_SCRIPT);
    const Option& kOption = Option::Instance();
    const Pathes& kPathes = Pathes::Instance();

    // The console is the terminal: its switch is the log's echo.
    debug_out.SetConsoleOutput(kOption.console);
    ApplyLogLevel(debug_out, kOption.loglevel);

    if (kOption.forceupdate)
    {
        std::vector<std::string> vecArgs;
        for (int i = 1; i < iArgc; ++i)
            vecArgs.push_back(ppcArgv[i]);
        if (!IsClientCommandLine(vecArgs))
            return HandOverToLauncher();
    }

    // Before the window: the display, the desktop's boxes, fonts, the
    // graphics level.
    std::string sWhy;
    std::unique_ptr<plat::WindowSystem> pWindows = plat::OpenSdlWindowSystem(&sWhy);
    if (pWindows)
        plat::InstallSdlDesktopHooks(ReadEngineSwitch("MessageBoxes"));
    // The chain starts the client through the launcher and the patcher: the
    // headless switch is a setting, not an argument.
    UIChoice kUIChoice;
    if (!pWindows)
        kUIChoice = {true, "no display (" + sWhy + ")"};
    else if (!HasDisplay())
        kUIChoice = {true, "no display (no X server)"};
    else if (ReadEngineSwitch("HeadlessUI"))
        kUIChoice = {true, std::string("HeadlessUI = 1 in ") + CLIENT_ENGINE_SETTINGS};
    SetFontFolders(ReadFontFolders(CLIENT_ENGINE_SETTINGS));
    GLClientEngine::Settings kEngine;
    kEngine.pWindowSystem = pWindows.get();
    kEngine.fCapabilityLevel = GLGraphics::ReadCapabilityLevel(CLIENT_ENGINE_SETTINGS);

    std::unique_ptr<ClientDriver> pDriver;
    // The window system outlives the main object, which unregisters its class.
    CMain kMain(TMnVersion(1, 1, 10, 0, "No comment."));
    kMain.SetConfigPath(kPathes.config.c_str());
    kMain.SetDataPath(kPathes.table.c_str());
    kMain.SetLogPath(kPathes.log.c_str());
    // Bare table names of the core library resolve in the same folder.
    TUtTable::SetTableDirectory(kPathes.table.c_str());

    if (!kMain.Init(pWindows.get(), iArgc, ppcArgv, true, true, true, true))
    {
        kMain.Release();
        return -1;
    }

    RegisterLoginStage();
    RegisterLobbyStage();
    RegisterRegionStage();
    // Stage scripts' scenes (gClient:LoadScene) draw with the client's engine objects.
    InstallStageScenes([]() -> ClientEngine* { return gClient ? gClient->GetEngine() : nullptr; });
    InstallDebugPanel();
    GLClientEngine* pEngine = new GLClientEngine(kEngine, &MakeClientUI, &kUIChoice);
    // Only when the environment names a drive file; it outlives the main
    // object, whose release ends the frames that call it.
    pDriver = InstallClientDriver(*pEngine, kUIChoice.bHeadless);
    gClient = new CtClient(std::unique_ptr<ClientEngine>(pEngine));
    if (!kMain.InitializeApp(gClient, true))
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_NONE, kAppTitle, "Initialize FAIL...");
        // The main object owns the application: its release deletes it.
        kMain.Release();
        gClient = nullptr;
        return -1;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kAppTitle, "Initialize done...");
    if (!kUIChoice.bHeadless)
        OpenClientWindow(*pEngine);
    kMain.AppRun(kOption.fps, false);
    const int iExitCode = gClient ? gClient->GetExitCode() : 0;
    kMain.Release();
    return iExitCode;
}
} // namespace Nx
