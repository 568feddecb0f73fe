// The client driver: a small event injector that walks the windowed client
// through the login panel, the lobby and a room as a user would, and saves a
// screenshot of each screen. It exists only when the environment variable
// DV_CLIENT_DRIVE names a drive file (the client is started by the launcher
// and the patcher, so no argument reaches it); without it nothing of it runs.
//
// The drive file holds "key=value" lines: account=, password=, room=<region
// id>, shots=<folder>. Only account is required; without room the drive ends
// in the lobby, without shots no screenshot is saved.
//
// The driver types account and password with pushed SDL text events, clicks
// "Login Button", waits until the lobby's "Name Label" is drawn, clicks the
// room's button "Room <id>" (found by name through the UI root, clicked at
// its centre) and waits for the room's own player. After a drawn frame it
// reads the window's pixels back and saves login.png (account typed, password
// masked; after a failed login with the failure box over it), lobby.png and
// room.png. It prints one line each to standard output:
//   drive typed account
//   drive clicked Login Button
//   drive clicked Room <id>
//   drive shot <login|lobby|room> <path> <x> <y> <RRGGBB>
// where (x, y) is a point of the shot that shows the screen's panel (the
// account input, the name label, the chat frame) and RRGGBB the window's
// background (clear) colour. A drive that cannot go on prints
// "drive stopped: <reason>". The password is never printed nor logged, and
// is wiped from memory once typed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtUISystem;
class GLClientEngine;
class UIArea;
class UIButton;
class UIInput;
struct Vector2i;

// The environment variable naming the drive file.
extern const char* const CLIENT_DRIVE_VARIABLE;

struct DriveFile
{
    std::string sAccount;
    std::string sPassword;
    int iRoom = 0; // 0: none
    std::string sShots;
};

// Reads the drive file; false with the reason (never a value) for a file
// that cannot be read, a line without "=", an unknown or repeated key, no
// account, or a room that is not a region id (1..2147483647). A refused file
// leaves rOut as it was.
bool ReadDriveFile(const std::string& sPath, DriveFile& rOut, std::string& sError);

class ClientDriver
{
public:
    typedef std::function<void(const std::string&)> LineSink;
    // How long the driver waits for each screen before it stops.
    static constexpr std::chrono::seconds WAIT_LIMIT{90};

    // Lines go to the sink (standard output by default).
    explicit ClientDriver(DriveFile kFile, LineSink fnPrint = LineSink());
    ~ClientDriver();

    // One step, once a frame of the engine is drawn and before it is shown.
    void OnFrameDrawn(GLClientEngine& rEngine);

    enum class Step
    {
        WaitLogin,
        ClickAccount,
        TypeAccount,
        ClickPassword,
        TypePassword,
        CheckTyped,
        WaitLoginResult,
        WaitLobby,
        WaitRoomButton,
        WaitRoom,
        Done,
        Stopped,
    };
    Step GetStep() const { return m_eStep; }

private:
    // What one drawn frame gives a step.
    struct Frame;
    struct StepRow
    {
        Step eStep;
        void (ClientDriver::*pfnStep)(Frame& rFrame);
    };
    static const StepRow STEPS[];

    void _WaitLogin(Frame& rFrame);
    // The four login steps: a click into the account or password input, then
    // the typing, each once the input gap has passed.
    void _LoginInput(Frame& rFrame);
    void _CheckTyped(Frame& rFrame);
    void _WaitLoginResult(Frame& rFrame);
    void _WaitLobby(Frame& rFrame);
    void _WaitRoomButton(Frame& rFrame);
    void _WaitRoom(Frame& rFrame);

    void _To(Step eStep);
    void _Stop(const std::string& sReason);
    void _Print(const std::string& sLine);
    bool _TimedOut() const;
    // Saves the drawn frame as the shot and prints its line with the point.
    void _Shoot(GLClientEngine& rEngine, const char* pcName, const Vector2i& point);
    bool _SaveFrame(GLClientEngine& rEngine, const std::string& sPath);
    void _Click(GLClientEngine& rEngine, UIArea* pArea);
    void _Type(GLClientEngine& rEngine, const std::string& sText);
    void _WipePassword();
    void _ReleaseLoginLine();

    DriveFile m_kFile;
    LineSink m_fnPrint;
    Step m_eStep = Step::WaitLogin;
    int m_iFrames = 0; // frames in this step
    std::chrono::steady_clock::time_point m_kStepStart;
    size_t m_uBoxesBefore = 0;
    // The login shot's line, held until the login's outcome.
    bool m_bHoldLoginLine = false;
    std::string m_sLoginShotLine;
};

// The driver the environment asks for: null without DV_CLIENT_DRIVE, or
// (logged, and told on standard error) when its file cannot be read.
std::unique_ptr<ClientDriver> MakeClientDriverFromEnvironment();
// That driver hooked to the engine's drawn frames. Null, with nothing
// hooked, without it; a headless client gets none either (logged, and
// "drive stopped: no window" printed).
std::unique_ptr<ClientDriver> InstallClientDriver(GLClientEngine& rEngine, bool bHeadless);
} // namespace Nx
