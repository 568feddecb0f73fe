/*
 * Drives the client through login, the lobby and optionally one room, following a small key=value
 * file named by DV_CLIENT_DRIVE. ReadDriveFile parses and checks the file. InstallClientDriver
 * hooks OnFrameDrawn into the engine's drawn-frame callback, and on each frame the current Step
 * picks its handler from STEPS. The handlers wait for panels to show and settle, push SDL mouse
 * and text events, save PNG shots of the framebuffer and print one "drive ..." line per event. The
 * waiting steps stop after WAIT_LIMIT, and a stop wipes the password and prints the reason.
 */
#include "program/ClientDriver.h"

#include "program/GLClientEngine.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUISystem.h"
#include "core/NxCore.h"
#include "gl/NxGlApi.h"
#include "imaging/PngEncode.h"
#include "render/NxIGraphics.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "window/NxIWindow.h"

#include "Utility/TUtReport.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace Nx
{
// The environment variable holding the drive file's path; unset or empty means no driver.
const char* const CLIENT_DRIVE_VARIABLE = "DV_CLIENT_DRIVE";

namespace
{
const char* const kDriveTitle = "ClientDriver";
// A drive file is a handful of short lines.
constexpr std::streamsize kDriveFileLimit = 64 * 1024;
// Frames between two pushed inputs, and before a shot, so that what was
// pushed has been handled and drawn (panels fade in over a few frames).
constexpr int kInputGap = 3;
constexpr int kSettleFrames = 10;
// Names the UI lookups search for; the lobby check works only while they match the lobby's frame
// and label.
const char* const kLobbyFrame = "Lobby Frame";
const char* const kNameLabel = "Name Label";

CtUISystem* DriverUI()
{
    // Null when there is no client or its UI system is not a CtUISystem; OnFrameDrawn then stops
    // the drive.
    return gClient ? dynamic_cast<CtUISystem*>(gClient->GetUISystem()) : nullptr;
}

CtUILogin* DriverLoginPanel(CtUISystem* pUI)
{
    CtUILogin* pLogin = pUI ? dynamic_cast<CtUILogin*>(pUI->GetUILogin()) : nullptr;
    // All four widgets must exist; a partly built login panel counts as absent.
    if (!pLogin || !pLogin->GetLoginFrame() || !pLogin->GetAccountInput() || !pLogin->GetPasswordInput() ||
        !pLogin->GetLoginButton())
        return nullptr;
    return pLogin;
}

bool DriverShown(const UIArea* pArea)
{
    // Null counts as hidden.
    return pArea && pArea->mRegion.IsVisible();
}

Vector2i DriverCentre(const UIArea* pArea)
{
    const UIRegion& r = pArea->mRegion;
    // An integer midpoint truncated to 16 bits; for example, left 10 and right 21 give x 15.
    return Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2), int16_t((r.GetTop() + r.GetBottom()) / 2));
}

// The lobby's name label once the lobby script has filled and shown it.
UILabel* DrawnNameLabel(CtUISystem* pUI)
{
    UIFrame* pFrame = pUI ? pUI->FindFrame(nullptr, kLobbyFrame) : nullptr;
    UILabel* pLabel = DriverShown(pFrame) ? pUI->FindLabel(pFrame, kNameLabel) : nullptr;
    return pLabel && !pLabel->GetText().IsEmpty() ? pLabel : nullptr;
}

std::string DriverColourHex(const Color4f& c)
{
    // Each channel is clamped to [0,1], scaled and rounded; for example, 0.5 gives 128.
    auto byte = [](float f) { return int(std::lround(std::fmin(std::fmax(f, 0.0f), 1.0f) * 255.0f)); };
    char ac[8];
    // Six hex digits plus the terminator fill seven of the eight bytes.
    std::snprintf(ac, sizeof ac, "%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return ac;
}

// The length of the longest start of the text within the limit that ends
// at a UTF-8 character's end.
size_t DriverChunkLength(const std::string& s, size_t uFrom, size_t uLimit)
{
    // Needs uFrom < s.size(), which the caller's loop guarantees.
    size_t u = std::min(uLimit, s.size() - uFrom);
    // Shrinks while the byte just after the cut is a UTF-8 continuation byte (10xxxxxx); a cut at
    // the text's end needs no check.
    while (u > 0 && uFrom + u < s.size() && (static_cast<unsigned char>(s[uFrom + u]) & 0xC0) == 0x80)
        --u;
    // With no boundary inside the limit the full limit is taken, so the caller still advances.
    // Example: limit 31 and a 3-byte character at bytes 30 to 32: byte 31 is a continuation byte,
    // so the cut moves back to 30.
    return u == 0 ? std::min(uLimit, s.size() - uFrom) : u;
}
} // namespace

bool ReadDriveFile(const std::string& sPath, DriveFile& rOut, std::string& sError)
{
    // Filled aside, so that a refused file leaves the caller's values as they were.
    DriveFile kRead;
    // Opened in binary mode, so a "\r" stays in each line and is removed below.
    std::ifstream in(sPath, std::ios::binary);
    if (!in)
    {
        sError = "cannot be read";
        return false;
    }
    // Reads one byte past the limit: getting limit+1 bytes shows the file is too large without
    // reading all of it.
    std::string sText(size_t(kDriveFileLimit) + 1, '\0');
    in.read(&sText[0], kDriveFileLimit + 1);
    sText.resize(size_t(in.gcount()));
    if (sText.size() > size_t(kDriveFileLimit))
    {
        sError = "is larger than 64 KiB";
        return false;
    }
    std::set<std::string> kSeen;
    std::istringstream lines(sText);
    std::string sLine;
    // The count includes blank and comment lines, so reported numbers match the file.
    for (int iLine = 1; std::getline(lines, sLine); ++iLine)
    {
        // Lets files with CRLF line ends parse.
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (sLine.empty() || sLine[0] == '#')
            continue;
        const std::string sWhere = "line " + std::to_string(iLine) + ": ";
        const size_t uEquals = sLine.find('=');
        if (uEquals == std::string::npos)
        {
            sError = sWhere + "no \"=\"";
            return false;
        }
        // Only the first "=" splits, so a value may itself contain "="; keys are not trimmed, so
        // "account =x" is an unknown key.
        const std::string sKey = sLine.substr(0, uEquals);
        const std::string sValue = sLine.substr(uEquals + 1);
        // A repeated key is refused, even one that would be unknown.
        if (!kSeen.insert(sKey).second)
        {
            sError = sWhere + "\"" + sKey + "\" again";
            return false;
        }
        if (sKey == "account")
            kRead.sAccount = sValue;
        else if (sKey == "password")
            kRead.sPassword = sValue;
        else if (sKey == "shots")
            kRead.sShots = sValue;
        else if (sKey == "room")
        {
            errno = 0;
            char* pcEnd = nullptr;
            const long lRoom = std::strtol(sValue.c_str(), &pcEnd, 10);
            // strtol accepts leading space and a sign, and the first-character digit check refuses
            // both. Trailing text, overflow and values outside 1..INT_MAX fail too: "+5" and " 5"
            // are refused, while "05" gives 5.
            if (sValue.empty() || *pcEnd != 0 || errno != 0 || lRoom < 1 || lRoom > INT_MAX ||
                !std::isdigit(static_cast<unsigned char>(sValue[0])))
            {
                sError = sWhere + "the room is not a region id";
                return false;
            }
            kRead.iRoom = int(lRoom);
        }
        else
        {
            // The key only: a mistyped line may hold a password.
            sError = sWhere + "unknown key \"" + sKey.substr(0, 32) + "\"";
            return false;
        }
    }
    // Only the account is required.
    if (kRead.sAccount.empty())
    {
        sError = "no account";
        return false;
    }
    // The caller's values change only on success.
    rOut = std::move(kRead);
    return true;
}

ClientDriver::ClientDriver(DriveFile kFile, LineSink fnPrint)
    : m_kFile(std::move(kFile)), m_fnPrint(std::move(fnPrint)), m_kStepStart(std::chrono::steady_clock::now())
{
}

ClientDriver::~ClientDriver()
{
    _WipePassword();
}

void ClientDriver::_WipePassword()
{
    // Overwritten before it is let go, so that no copy stays in freed memory.
    volatile char* pc = m_kFile.sPassword.empty() ? nullptr : &m_kFile.sPassword[0];
    for (size_t i = 0; pc && i < m_kFile.sPassword.size(); ++i)
        pc[i] = 0;
    m_kFile.sPassword.clear();
}

void ClientDriver::_ReleaseLoginLine()
{
    // Unheld before printing, so a later login shot prints at once.
    m_bHoldLoginLine = false;
    if (!m_sLoginShotLine.empty())
        _Print(m_sLoginShotLine);
    m_sLoginShotLine.clear();
}

void ClientDriver::_To(Step eStep)
{
    // Each new step restarts the frame count and the wait timer.
    m_eStep = eStep;
    m_iFrames = 0;
    m_kStepStart = std::chrono::steady_clock::now();
}

void ClientDriver::_Print(const std::string& sLine)
{
    // Without a sink, lines go to stdout and are flushed, so a reader of a pipe sees each one at
    // once.
    if (m_fnPrint)
        m_fnPrint(sLine);
    else
    {
        std::printf("%s\n", sLine.c_str());
        std::fflush(stdout);
    }
}

void ClientDriver::_Stop(const std::string& sReason)
{
    // Wiped first, so every stop leaves no password; a held login shot line is still printed
    // before the reason.
    _WipePassword();
    _ReleaseLoginLine();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kDriveTitle, "stopped: %s", sReason.c_str());
    _Print("drive stopped: " + sReason);
    // Stopped is final: OnFrameDrawn ignores every later frame.
    _To(Step::Stopped);
}

bool ClientDriver::_TimedOut() const
{
    // Measured from the last _To.
    return std::chrono::steady_clock::now() - m_kStepStart > WAIT_LIMIT;
}

struct ClientDriver::Frame
{
    GLClientEngine& rEngine;
    CtUISystem* pUI;
    CtUILogin* pLogin;
};

// What each step does with a drawn frame; the steps not listed (done,
// stopped) do nothing.
const ClientDriver::StepRow ClientDriver::STEPS[] = {
    {Step::WaitLogin, &ClientDriver::_WaitLogin},
    {Step::ClickAccount, &ClientDriver::_LoginInput},
    {Step::TypeAccount, &ClientDriver::_LoginInput},
    {Step::ClickPassword, &ClientDriver::_LoginInput},
    {Step::TypePassword, &ClientDriver::_LoginInput},
    {Step::CheckTyped, &ClientDriver::_CheckTyped},
    {Step::WaitLoginResult, &ClientDriver::_WaitLoginResult},
    {Step::WaitLobby, &ClientDriver::_WaitLobby},
    {Step::WaitRoomButton, &ClientDriver::_WaitRoomButton},
    {Step::WaitRoom, &ClientDriver::_WaitRoom},
};

void ClientDriver::OnFrameDrawn(GLClientEngine& rEngine)
{
    if (m_eStep == Step::Done || m_eStep == Step::Stopped)
        return;
    // Frames are counted even while the window or core is missing, though no step runs then.
    ++m_iFrames;
    if (!rEngine.GetWindow() || !rEngine.GetCore())
        return;
    CtUISystem* pUI = DriverUI();
    if (!pUI)
    {
        _Stop("the client has no UI system");
        return;
    }
    // The login panel may be null here; each step decides what that means.
    Frame kFrame{rEngine, pUI, DriverLoginPanel(pUI)};
    // A linear lookup; a step without a row does nothing.
    for (const StepRow& kRow : STEPS)
        if (kRow.eStep == m_eStep)
        {
            (this->*kRow.pfnStep)(kFrame);
            return;
        }
}

void ClientDriver::_WaitLogin(Frame& rFrame)
{
    // The count restarts whenever the panel is absent or hidden, so it must stay shown for more
    // than kSettleFrames frames in a row.
    if (!rFrame.pLogin || !DriverShown(rFrame.pLogin->GetLoginFrame()))
        m_iFrames = 0;
    else if (m_iFrames > kSettleFrames)
        _To(Step::ClickAccount);
    // Checked after a possible advance, so reaching the panel in the frame the limit passes is not
    // a stop.
    if (m_eStep == Step::WaitLogin && _TimedOut())
        _Stop("no login panel");
}

void ClientDriver::_LoginInput(Frame& rFrame)
{
    if (!rFrame.pLogin)
    {
        _Stop("the login panel went away");
        return;
    }
    // Each click or text waits kInputGap frames after the previous one, so the earlier event has
    // been handled.
    if (m_iFrames < kInputGap)
        return;
    const bool bAccount = m_eStep == Step::ClickAccount || m_eStep == Step::TypeAccount;
    // The order is ClickAccount, TypeAccount, ClickPassword, TypePassword, then CheckTyped.
    if (m_eStep == Step::ClickAccount || m_eStep == Step::ClickPassword)
    {
        _Click(rFrame.rEngine,
               bAccount ? rFrame.pLogin->GetAccountInput() : rFrame.pLogin->GetPasswordInput());
        _To(bAccount ? Step::TypeAccount : Step::TypePassword);
        return;
    }
    _Type(rFrame.rEngine, bAccount ? m_kFile.sAccount : m_kFile.sPassword);
    _To(bAccount ? Step::ClickPassword : Step::CheckTyped);
}

void ClientDriver::_CheckTyped(Frame& rFrame)
{
    CtUILogin* pLogin = rFrame.pLogin;
    if (!pLogin)
    {
        _Stop("the login panel went away");
        return;
    }
    // Waits until the typed text has reached the inputs before comparing.
    if (m_iFrames < kSettleFrames)
        return;
    const TUtString sPassword = pLogin->GetPasswordText();
    const bool bPassword = m_kFile.sPassword == sPassword.GetBuffer();
    // When both inputs differ, the password is the one reported.
    if (pLogin->GetAccountText().GetBuffer() != m_kFile.sAccount || !bPassword)
    {
        _Stop(bPassword ? "the typed account did not reach the account input"
                        : "the typed password did not reach the password input");
        return;
    }
    // Wiped as soon as it is confirmed typed, before any shot or click.
    _WipePassword();
    _Print("drive typed account");
    // The line waits for the login's outcome: a failure shoots again.
    m_bHoldLoginLine = true;
    _Shoot(rFrame.rEngine, "login", DriverCentre(pLogin->GetAccountInput()));
    // Counted before the click, so a higher count later means a new box, taken as the login
    // failure.
    m_uBoxesBefore = rFrame.pUI->GetCommonWidgets().GetMsgBoxCount();
    _Click(rFrame.rEngine, pLogin->GetLoginButton());
    _Print("drive clicked Login Button");
    _To(Step::WaitLoginResult);
}

void ClientDriver::_WaitLoginResult(Frame& rFrame)
{
    // A shown, filled name label means the login succeeded; the held shot line is printed.
    if (DrawnNameLabel(rFrame.pUI))
    {
        _ReleaseLoginLine();
        _To(Step::WaitLobby);
        return;
    }
    // A new message box while the login panel still exists counts as failure.
    if (rFrame.pLogin && rFrame.pUI->GetCommonWidgets().GetMsgBoxCount() > m_uBoxesBefore)
    {
        // The failure box over the panel, once it has faded in.
        if (m_iFrames < kSettleFrames)
            return;
        // The held line is dropped and the shot is taken again, now printed at once, so the
        // "login" shot shows the failure box.
        m_bHoldLoginLine = false;
        m_sLoginShotLine.clear();
        _Shoot(rFrame.rEngine, "login", DriverCentre(rFrame.pLogin->GetAccountInput()));
        _Stop("the login failed");
        return;
    }
    // The count restarts on each frame without an outcome, so the settle wait starts when the box
    // appears.
    m_iFrames = 0;
    if (_TimedOut())
        _Stop("no lobby");
}

void ClientDriver::_WaitLobby(Frame& rFrame)
{
    if (UILabel* pName = DrawnNameLabel(rFrame.pUI))
    {
        if (m_iFrames < kSettleFrames)
            return;
        const UIRegion& r = pName->mRegion;
        // The point is 2 pixels inside the label's left edge, at its vertical middle.
        _Shoot(rFrame.rEngine, "lobby",
               Vector2i(int16_t(r.GetLeft() + 2), int16_t((r.GetTop() + r.GetBottom()) / 2)));
        // A room of 0 means the drive is done after the lobby shot.
        _To(m_kFile.iRoom == 0 ? Step::Done : Step::WaitRoomButton);
        return;
    }
    m_iFrames = 0;
    if (_TimedOut())
        _Stop("the lobby's name label was not drawn");
}

void ClientDriver::_WaitRoomButton(Frame& rFrame)
{
    // For room 12, for example, the button is named "Room 12".
    const std::string sName = "Room " + std::to_string(m_kFile.iRoom);
    UIButton* pButton = rFrame.pUI->FindButton(nullptr, sName.c_str());
    // m_iFrames is not reset here, so the gap counts from the step's start.
    if (DriverShown(pButton) && m_iFrames >= kInputGap)
    {
        _Click(rFrame.rEngine, pButton);
        _Print("drive clicked " + sName);
        _To(Step::WaitRoom);
        return;
    }
    if (_TimedOut())
        _Stop("no button \"" + sName + "\"");
}

void ClientDriver::_WaitRoom(Frame& rFrame)
{
    // gClient is not null here, since DriverUI found a UI system through it this frame.
    CtRegionStage* pRegion = dynamic_cast<CtRegionStage*>(gClient->GetStage());
    CtUIChat* pChat = rFrame.pUI->GetUIChat();
    if (pRegion && pRegion->GetRegionMainPlayer() && pChat && DriverShown(pChat->GetFrame()))
    {
        if (m_iFrames < kSettleFrames)
            return;
        // The point is the chat input's centre, or the frame's when there is no input.
        UIArea* pAt = pChat->GetInput() ? static_cast<UIArea*>(pChat->GetInput()) : pChat->GetFrame();
        _Shoot(rFrame.rEngine, "room", DriverCentre(pAt));
        _To(Step::Done);
        return;
    }
    m_iFrames = 0;
    if (_TimedOut())
        _Stop("the room was not entered");
}

void ClientDriver::_Shoot(GLClientEngine& rEngine, const char* pcName, const Vector2i& point)
{
    // Without a shots folder, no file is saved and no line is printed.
    if (m_kFile.sShots.empty())
        return;
    const std::string sPath = m_kFile.sShots + "/" + pcName + ".png";
    if (!_SaveFrame(rEngine, sPath))
        return;
    // The line gives the name, path, point and the background colour as RRGGBB.
    const std::string sLine = std::string("drive shot ") + pcName + " " + sPath + " " +
                              std::to_string(point.x) + " " + std::to_string(point.y) + " " +
                              DriverColourHex(rEngine.GetGraphics()->GetBackgroundColor());
    if (m_bHoldLoginLine && std::strcmp(pcName, "login") == 0)
    {
        // Held until the login's outcome.
        m_sLoginShotLine = sLine;
        return;
    }
    _Print(sLine);
}

bool ClientDriver::_SaveFrame(GLClientEngine& rEngine, const std::string& sPath)
{
    const Vector2i size = rEngine.GetWindow()->GetSize(true);
    const int iWidth = size.x, iHeight = size.y;
    if (iWidth <= 0 || iHeight <= 0)
        return false;
    // Four bytes per pixel, as requested from glReadPixels.
    std::vector<uint8_t> vecRead(size_t(iWidth) * size_t(iHeight) * 4);
    gl.glReadPixels(0, 0, iWidth, iHeight, GL_RGBA, GL_UNSIGNED_BYTE, vecRead.data());
    // OpenGL gives the rows bottom first; the shot is opaque, as the window shows it.
    std::vector<uint8_t> vecRgb(size_t(iWidth) * size_t(iHeight) * 3);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            // Row y of the shot comes from read row iHeight-1-y; with a height of 600, shot row 0
            // takes read row 599. Alpha is dropped.
            const uint8_t* pFrom = &vecRead[(size_t(iHeight - 1 - y) * size_t(iWidth) + size_t(x)) * 4];
            uint8_t* pTo = &vecRgb[(size_t(y) * size_t(iWidth) + size_t(x)) * 3];
            pTo[0] = pFrom[0];
            pTo[1] = pFrom[1];
            pTo[2] = pFrom[2];
        }
    std::vector<uint8_t> vecFile;
    std::string sError;
    std::error_code kError;
    // The folder is made on demand; if that fails, the write below fails and is reported.
    std::filesystem::create_directories(m_kFile.sShots, kError);
    if (!imaging::EncodePng(vecRgb, iWidth, iHeight, 3, vecFile, sError))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kDriveTitle, "%s not saved: %s", sPath.c_str(),
                  sError.c_str());
        return false;
    }
    std::ofstream out(sPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(vecFile.data()), std::streamsize(vecFile.size()));
    // Closed before the check, so a failed flush is caught too.
    out.close();
    if (!out)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kDriveTitle, "%s could not be written",
                  sPath.c_str());
        return false;
    }
    return true;
}

// The program's own click: the tests' input helpers (testkit/SdlInput.h)
// post the same events, but product code links no test support.
void ClientDriver::_Click(GLClientEngine& rEngine, UIArea* pArea)
{
    // The window id routes the events to the client's window.
    const uint32_t uWindow = SDL_GetWindowID(static_cast<SDL_Window*>(rEngine.GetWindow()->GetHandle()));
    const Vector2i at = DriverCentre(pArea);
    // Motion first puts the pointer on the point before the press and release; all three go into
    // SDL's queue and are handled by later polls.
    for (uint32_t uType :
         {uint32_t(SDL_MOUSEMOTION), uint32_t(SDL_MOUSEBUTTONDOWN), uint32_t(SDL_MOUSEBUTTONUP)})
    {
        SDL_Event k = {};
        k.type = uType;
        if (uType == SDL_MOUSEMOTION)
        {
            k.motion.windowID = uWindow;
            k.motion.x = at.x;
            k.motion.y = at.y;
        }
        else
        {
            k.button.windowID = uWindow;
            k.button.button = SDL_BUTTON_LEFT;
            k.button.state = uType == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            k.button.clicks = 1;
            k.button.x = at.x;
            k.button.y = at.y;
        }
        SDL_PushEvent(&k);
    }
}

void ClientDriver::_Type(GLClientEngine& rEngine, const std::string& sText)
{
    const uint32_t uWindow = SDL_GetWindowID(static_cast<SDL_Window*>(rEngine.GetWindow()->GetHandle()));
    SDL_Event k = {};
    // The text field's size less its terminator, since SDL_TEXTINPUT text is null-terminated.
    const size_t uLimit = sizeof k.text.text - 1;
    for (size_t uFrom = 0; uFrom < sText.size();)
    {
        const size_t uLength = DriverChunkLength(sText, uFrom, uLimit);
        // Reset for each chunk, so a shorter chunk carries no bytes from the previous one.
        k = SDL_Event();
        k.type = SDL_TEXTINPUT;
        k.text.windowID = uWindow;
        std::memcpy(k.text.text, sText.data() + uFrom, uLength);
        SDL_PushEvent(&k);
        uFrom += uLength;
    }
    // The event's copy of the text is wiped as well.
    volatile char* pc = k.text.text;
    for (size_t i = 0; i < sizeof k.text.text; ++i)
        pc[i] = 0;
}

std::unique_ptr<ClientDriver> MakeClientDriverFromEnvironment()
{
    const char* pcPath = std::getenv(CLIENT_DRIVE_VARIABLE);
    // Unset or empty means no driver and no log.
    if (!pcPath || !*pcPath)
        return nullptr;
    DriveFile kFile;
    std::string sError;
    if (!ReadDriveFile(pcPath, kFile, sError))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kDriveTitle, "drive file %s: %s", pcPath,
                  sError.c_str());
        std::fprintf(stderr, "drive file %s: %s\n", pcPath, sError.c_str());
        return nullptr;
    }
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kDriveTitle, "driving the client from %s", pcPath);
    // No sink is given, so lines go to stdout.
    return std::unique_ptr<ClientDriver>(new ClientDriver(std::move(kFile)));
}

std::unique_ptr<ClientDriver> InstallClientDriver(GLClientEngine& rEngine, bool bHeadless)
{
    std::unique_ptr<ClientDriver> pDriver = MakeClientDriverFromEnvironment();
    if (!pDriver)
        return nullptr;
    // Refused headless, because the drive reads the window's pixels and posts window events.
    if (bHeadless)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kDriveTitle, "%s: the drive needs a window.",
                  CLIENT_DRIVE_VARIABLE);
        std::printf("drive stopped: no window\n");
        std::fflush(stdout);
        return nullptr;
    }
    ClientDriver* pDrive = pDriver.get();
    GLClientEngine* pEngine = &rEngine;
    // The hook holds raw pointers: the returned driver must outlive every call of the hook.
    rEngine.SetDrawnHook([pDrive, pEngine] { pDrive->OnFrameDrawn(*pEngine); });
    return pDriver;
}
} // namespace Nx
