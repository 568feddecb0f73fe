// A whole client drawing for real (Mesa under Xvfb) in room 8 against the
// local platform server over 127.0.0.1: the program's engine objects and
// the lobby UI with the panel makers a test installs (by default those the
// program installs), the install's layouts and configuration, an 800 x 600
// window, the server on the test's scenario and the real login stage.
// Input goes in as SDL events into the window.
//
// A frame opened for reading pixels back is ended before the next one and
// before the tear-down, so that a failed check inside it stays a failure
// (see ClientXvfb.h).
#pragma once

#include "ClientXvfb.h"
#include "RoomClientFixture.h"

#include "Server.h"

#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIProgress.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/RoomPanelHost.h"
#include "stages/CtLoginStage.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include "testkit/RoadFixture.h"
#include "testkit/SdlInput.h"

#include <SDL2/SDL.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace ClientXvfbTest
{
typedef ClientTest::RoomClientOn<dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>>
    RoomRoadBase;

class RoomRoadXvfb : public RoomRoadBase
{
protected:
    static constexpr int WIDTH = 800, HEIGHT = 600;

    // The scenario's text; its errors cite the name.
    virtual const char* Scenario() const = 0;
    virtual const char* ScenarioName() const { return "roomroad.cfg"; }
    // The install (m_kDir) as the test wants it before the server reads its tables.
    virtual void PrepareInstall() {}
    // The rooms the tables hold besides the sample's.
    virtual std::vector<ClientTest::RoomRow> Rooms() const { return {{8, "rooms/eight.es"}}; }
    virtual void InstallPanels(Nx::CtUISystem& kUI)
    {
        // As the program has them: the room needs the chat panel's frame.
        Nx::InstallFriendPanels(kUI);
        Nx::InstallRoomItemPanels(kUI);
        Nx::InstallMailPanels(kUI);
        Nx::InstallChatPanels(kUI);
    }

    void SetUp() override
    {
        std::string sError;
        m_pWindows = OpenXvfbWindows(sError);
        if (!m_pWindows)
            GTEST_SKIP() << sError;
        Nx::ResetCapabilitiesForTests();
        RoomRoadBase::SetUp();
        m_fnMakeEngine = [this]
        {
            Nx::GLClientEngine::Settings kSettings;
            kSettings.pWindowSystem = m_pWindows.get();
            return std::unique_ptr<Nx::ClientEngine>(new Nx::GLClientEngine(kSettings, &MakeUI, this));
        };
        ASSERT_NO_FATAL_FAILURE(SetUpRoom(Rooms(), {},
                                          {{"rooms/eight.es", "function Initialize() end\n"
                                                              "function Finalize() end\n"
                                                              "function OnMessage() end\n"},
                                           {"ai/login.es", "function Initialize() end\n"
                                                           "function Finalize() end\n"
                                                           "function Update() end\n"
                                                           "function OnMessage() end\n"
                                                           "function OnLoginFailed(c) end\n"}}));
        namespace fs = std::filesystem;
        fs::copy(DV_INSTALL_DIR "/lobby/ui", m_kDir / "lobby/ui", fs::copy_options::recursive);
        fs::copy(DV_INSTALL_DIR "/lobby/config", m_kDir / "lobby/config",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string sWindow = m_kDir / "window.cs";
        std::ofstream(sWindow, std::ios::binary)
            << "//NxA\n\nRoot\n{\n\tWindow\n\t{\n\t\tTitle = \"Room\"\n\t\tSize = " << WIDTH << " " << HEIGHT
            << "\n\t\tFull Screen = false\n\t}\n}\n";
        ASSERT_TRUE(Core().LoadFile(sWindow.c_str()));
        const Nx::Vector2i size{int16_t(WIDTH), int16_t(HEIGHT)};
        UI().OnResize(&size);
        ASSERT_NO_FATAL_FAILURE(PrepareInstall());

        ASSERT_TRUE(platformserver::ParseScenario(Scenario(), ScenarioName(), m_kScenario, sError)) << sError;
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        LoginAt(m_pServer->GetMasterLoginPort());
    }
    void TearDown() override
    {
        EndOpenFrame();
        RoomRoadBase::TearDown();
        m_pWindows.reset();
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }
    void DropPeers() override { DropClient(); }
    void StepPeers(float fDt) override { StepClient(fDt); }

    // Logs in with the account and waits for the lobby's player.
    void LogIn(const char* pcAccount, int iPlayerID, const char* pcPassword = "x")
    {
        auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
        ASSERT_NE(nullptr, pLogin);
        pLogin->StartLogin(pcAccount, pcPassword);
        ASSERT_TRUE(RoundsUntil([&] { return Lobby() && Lobby()->GetPlayerID() == iPlayerID; }, 600))
            << Dump();
    }
    // Asks for room 8; the test waits for what it needs of the room.
    void EnterAs(int iAccountID)
    {
        // The login answered at once names no account: the one the exchange
        // would have given, for the room's check of the entry.
        m_pClient->SetAccountID(iAccountID);
        m_pClient->EnterRegion(8);
    }
    void LogInAndEnter(const char* pcAccount, int iPlayerID, int iAccountID, const char* pcPassword = "x")
    {
        ASSERT_NO_FATAL_FAILURE(LogIn(pcAccount, iPlayerID, pcPassword));
        EnterAs(iAccountID);
    }
    void Rounds(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            Round();
    }

    Nx::Core& Core() { return *m_pClient->GetEngine()->GetCore(); }
    Nx::CtUISystem& UI() { return *static_cast<Nx::CtUISystem*>(m_pClient->GetUISystem()); }
    template <class Panel> Panel* RoomPanel(Nx::CtUIRoom::Slot eSlot)
    {
        Nx::CtUIRoom* pRoom = m_pClient ? UI().GetUIRoom() : nullptr;
        return pRoom ? dynamic_cast<Panel*>(pRoom->GetPanel(eSlot)) : nullptr;
    }

    uint32_t WindowID()
    {
        return dvtest::WindowIdOf(
            static_cast<Nx::GLWindow*>(m_pClient->GetEngine()->GetWindow())->GetHandle());
    }
    // The pointer moves to a point, then the button goes down or up there
    // (either left out with 0).
    void PushMouse(const Nx::Vector2i& at, uint32_t uButtonEvent, uint8_t uButton = SDL_BUTTON_LEFT)
    {
        dvtest::PushMouseMove(WindowID(), at.x, at.y);
        if (uButtonEvent != 0)
            dvtest::PushMouseButton(WindowID(), uButtonEvent, at.x, at.y, uButton);
    }
    void PushClick(const Nx::Vector2i& at, uint8_t uButton = SDL_BUTTON_LEFT)
    {
        PushMouse(at, SDL_MOUSEBUTTONDOWN, uButton);
        PushMouse(at, SDL_MOUSEBUTTONUP, uButton);
    }
    void PushText(const char* pcText) { dvtest::PushText(WindowID(), pcText); }
    void PushKey(SDL_Scancode eKey) { dvtest::PushKey(WindowID(), eKey); }
    // Some pixel of the widget's left half differs from its right end,
    // where no label reaches: its text is drawn (a label's from its left,
    // a button's centred).
    bool TextDrawnIn(Nx::UIArea* pWidget)
    {
        const Nx::UIRegion& r = pWidget->mRegion;
        const int y = int((r.GetTop() + r.GetBottom()) / 2);
        const std::array<int, 3> kEmpty = PixelAt(int(r.GetRight()) - 4, y);
        for (int x = int(r.GetLeft()) + 4; x < int((r.GetLeft() + r.GetRight()) / 2) + 8; ++x)
            for (int dy = -4; dy <= 4; ++dy)
            {
                const std::array<int, 3> c = PixelAt(x, y + dy);
                if (std::abs(c[0] - kEmpty[0]) + std::abs(c[1] - kEmpty[1]) + std::abs(c[2] - kEmpty[2]) > 24)
                    return true;
            }
        return false;
    }
    // The message boxes up now: each one's title and text.
    std::vector<std::string> ShownBoxes()
    {
        std::vector<std::string> kShown;
        const Nx::CtUICommonWidgets& kWidgets = UI().GetCommonWidgets();
        for (size_t i = 0; i < kWidgets.GetMsgBoxCount(); ++i)
        {
            Nx::CtUIMsgBox* pBox = kWidgets.GetMsgBox(i);
            if (!pBox->IsActive())
                continue;
            const Nx::UITextArea* pText = pBox->GetContent();
            kShown.push_back(
                std::string(pBox->GetWindow()->mTitle.GetText().c_str()) + ": " +
                (pText->mParagraphs.Count() ? Nx::String(pText->mParagraphs[0].mText).c_str() : ""));
        }
        return kShown;
    }
    bool ProgressShown()
    {
        Nx::CtUIProgress* p = UI().GetProgress();
        return p && p->GetFrame() && p->GetFrame()->mRegion.GetRelativeAlpha() > 0;
    }
    static Nx::Vector2i Centre(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return Nx::Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2),
                            int16_t((r.GetTop() + r.GetBottom()) / 2));
    }

    // The frame as the window shows it, open for reading back until the next
    // one, CloseFrame or the tear-down; seen through the camera (none: a
    // default one).
    void OpenFrame(Nx::Camera* pCamera = nullptr)
    {
        EndOpenFrame();
        ASSERT_TRUE(Core().Update());
        Core().BeginFrame();
        m_bInFrame = true;
        Core().SetCamera(pCamera ? pCamera : &m_kCamera);
        Core().Clear(nullptr);
        Core().Render(nullptr, false);
        Core().RenderUI();
    }
    void CloseFrame() { EndOpenFrame(); }
    // The open frame as a PNG file in the folder the test program started in.
    bool SaveFrameAs(const std::string& sName)
    {
        return SaveFrame(m_sStartFolder + "/" + sName, WIDTH, HEIGHT);
    }
    // The pixel at a window point (top-left origin) of the open frame.
    static std::array<int, 3> PixelAt(int x, int y)
    {
        uint8_t au[4] = {};
        Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
        return {au[0], au[1], au[2]};
    }
    // The mean colour of the area's middle 16 x 16 pixels in the open frame.
    static std::array<int, 3> MeanColour(Nx::UIArea* pArea)
    {
        const Nx::Vector2i c = Centre(pArea);
        std::array<int, 3> kSum = {0, 0, 0};
        for (int y = c.y - 8; y < c.y + 8; ++y)
            for (int x = c.x - 8; x < c.x + 8; ++x)
            {
                const std::array<int, 3> k = PixelAt(x, y);
                for (size_t i = 0; i < 3; ++i)
                    kSum[i] += k[i];
            }
        for (int& i : kSum)
            i /= 256;
        return kSum;
    }

    std::unique_ptr<plat::WindowSystem> m_pWindows;

private:
    static std::unique_ptr<Nx::ClientUI> MakeUI(void* pContext, Nx::GLClientEngine& rEngine)
    {
        std::unique_ptr<Nx::CtUISystem> pUI(new Nx::CtUISystem(
            rEngine.GetGraphics(), rEngine.GetAudio(),
            []() -> const Nx::CtTextTable* {
                return gClient && gClient->GetTableCenter() ? gClient->GetTableCenter()->GetTextTable()
                                                            : nullptr;
            }));
        static_cast<RoomRoadXvfb*>(pContext)->InstallPanels(*pUI);
        return pUI;
    }
    static std::string StartFolder()
    {
        char ac[4096];
        return getcwd(ac, sizeof ac) ? ac : ".";
    }
    void EndOpenFrame()
    {
        if (!m_bInFrame)
            return;
        m_bInFrame = false;
        Core().EndFrame();
    }

    std::string m_sStartFolder = StartFolder();
    Nx::Camera m_kCamera;
    bool m_bInFrame = false;
};
} // namespace ClientXvfbTest
