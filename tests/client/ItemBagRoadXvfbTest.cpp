// The room's item bag and bank drawn for real (Mesa under Xvfb) in a whole
// client against the local platform server over 127.0.0.1: the player drags
// an item from one slot to another with the mouse (SDL events into the
// window) and deposits money at the bank; the server's bag and balance
// change and the frame shows the item's icon in its new slot. The frame is
// saved as itembag_room.png in the folder the test program started in.
#include "ClientXvfb.h"
#include "RoomClientFixture.h"

#include "Bank.h"
#include "Items.h"
#include "Server.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/FriendPanelHost.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/RoomPanelHost.h"
#include "stages/CtLoginStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIWindow.h"

#include "testkit/RoadFixture.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
const char* const kBagRoadRoomScript = "function Initialize() end\n"
                                       "function Finalize() end\n"
                                       "function OnMessage() end\n";
const char* const kBagRoadLoginScript = "function Initialize() end\n"
                                        "function Finalize() end\n"
                                        "function Update() end\n"
                                        "function OnMessage() end\n"
                                        "function OnLoginFailed(c) end\n";

// alice (Bee, player 5) carries 500 money and 70 game money, keeps 300 and
// 20 in the bank (password empty) and has 5 horns in slot 3 of her second bag
// (the one the window shows, as the last attached).
const char* const kBagRoadScenario = "SERVERMANAGERID = 3;\n"
                                     "GAMEBASEID = 9;\n"
                                     "COMMUNITYID = 4;\n"
                                     "ACCOUNTS = alice, 1001;\n"
                                     "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                     "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                     "ITEMBAGS = 1001, 0, 24, 1001, 1, 24;\n"
                                     "ITEMS = 1001, 1, 3, 1001, 5;\n"
                                     "BANKS = 1001, 300, 20, \"d41d8cd98f00b204e9800998ecf8427e\";\n"
                                     "ENTERRESULTS = 8, 0;\n";

typedef ClientTest::RoomClientOn<dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>>
    BagRoadBase;

class ItemBagRoadXvfb : public BagRoadBase
{
protected:
    // The window description and the resize both use this size, and MeanColour flips rows against
    // HEIGHT, so all three agree on an 800 by 600 frame.
    static constexpr int WIDTH = 800, HEIGHT = 600;

    // The Xvfb windows come first: without them the test is skipped before any fixture state is
    // built. Capabilities are reset before the base SetUp and again in TearDown.
    void SetUp() override
    {
        std::string sError;
        m_pWindows = ClientXvfbTest::OpenXvfbWindows(sError);
        if (!m_pWindows)
            GTEST_SKIP() << sError;
        Nx::ResetCapabilitiesForTests();
        BagRoadBase::SetUp();
        // The engine maker draws into the Xvfb windows opened above, with MakeUI as its UI factory
        // and no extra argument.
        m_fnMakeEngine = [this]
        {
            Nx::GLClientEngine::Settings kSettings;
            kSettings.pWindowSystem = m_pWindows.get();
            return std::unique_ptr<Nx::ClientEngine>(new Nx::GLClientEngine(kSettings, &MakeUI, nullptr));
        };
        SetUpRoom({{8, "rooms/eight.es"}}, {},
                  {{"rooms/eight.es", kBagRoadRoomScript}, {"ai/login.es", kBagRoadLoginScript}});
        namespace fs = std::filesystem;
        // The installed UI and config are copied into the fixture's folder. The ui copy has no
        // overwrite option, so a ui file already there makes fs::copy throw. The config copy
        // replaces existing files.
        fs::copy(DV_INSTALL_DIR "/lobby/ui", m_kDir / "lobby/ui", fs::copy_options::recursive);
        fs::copy(DV_INSTALL_DIR "/lobby/config", m_kDir / "lobby/config",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        // A window description of WIDTH by HEIGHT, not full screen, written and loaded into the
        // core before the UI is resized to the same size.
        const std::string sWindow = m_kDir / "window.cs";
        std::ofstream(sWindow, std::ios::binary)
            << "//NxA\n\nRoot\n{\n\tWindow\n\t{\n\t\tTitle = \"Bag\"\n\t\tSize = " << WIDTH << " " << HEIGHT
            << "\n\t\tFull Screen = false\n\t}\n}\n";
        ASSERT_TRUE(Core().LoadFile(sWindow.c_str()));
        // Both values fit int16_t (800 and 600), so the casts keep them exact.
        const Nx::Vector2i size{int16_t(WIDTH), int16_t(HEIGHT)};
        UI().OnResize(&size);

        ASSERT_TRUE(platformserver::ParseScenario(kBagRoadScenario, "bagroad.cfg", m_kScenario, sError))
            << sError;
        // The server must report ready before the client logs in at its master login port.
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        LoginAt(m_pServer->GetMasterLoginPort());
    }
    // The base fixture is torn down before the windows close. The gl table is then set to the
    // inert one, so later GL calls do not reach the closed context.
    void TearDown() override
    {
        BagRoadBase::TearDown();
        m_pWindows.reset();
        Nx::gl = Nx::GlInertTable();
        Nx::ResetCapabilitiesForTests();
    }
    // The fixture's peer hooks drive only the client in this test.
    void DropPeers() override { DropClient(); }
    void StepPeers(float fDt) override { StepClient(fDt); }

    // The text table is looked up on each call, so it stays null until gClient and its table
    // centre exist. The three panel sets are installed on the UI before it is returned.
    static std::unique_ptr<Nx::ClientUI> MakeUI(void*, Nx::GLClientEngine& rEngine)
    {
        std::unique_ptr<Nx::CtUISystem> pUI(new Nx::CtUISystem(
            rEngine.GetGraphics(), rEngine.GetAudio(),
            []() -> const Nx::CtTextTable* {
                return gClient && gClient->GetTableCenter() ? gClient->GetTableCenter()->GetTextTable()
                                                            : nullptr;
            }));
        // As the program has them: the room needs the chat panel's frame.
        Nx::InstallFriendPanels(*pUI);
        Nx::InstallRoomItemPanels(*pUI);
        Nx::InstallChatPanels(*pUI);
        return pUI;
    }

    Nx::Core& Core() { return *m_pClient->GetEngine()->GetCore(); }
    Nx::CtUISystem& UI() { return *static_cast<Nx::CtUISystem*>(m_pClient->GetUISystem()); }
    // Pushed SDL events carry this id, so they reach the client's own window.
    uint32_t WindowID()
    {
        return SDL_GetWindowID(static_cast<SDL_Window*>(
            static_cast<Nx::GLWindow*>(m_pClient->GetEngine()->GetWindow())->GetHandle()));
    }
    // The pointer moves to a point, then the left button goes down or up
    // there (either left out with 0).
    void PushMouse(const Nx::Vector2i& at, uint32_t uButtonEvent)
    {
        // Motion always goes first, so the pointer is at the point before the button changes. A
        // button type of 0 leaves only the motion.
        for (uint32_t uType : {uint32_t(SDL_MOUSEMOTION), uButtonEvent})
        {
            if (uType == 0)
                continue;
            SDL_Event k = {};
            k.type = uType;
            if (uType == SDL_MOUSEMOTION)
            {
                k.motion.windowID = WindowID();
                k.motion.x = at.x;
                k.motion.y = at.y;
            }
            else
            {
                k.button.windowID = WindowID();
                k.button.button = SDL_BUTTON_LEFT;
                k.button.x = at.x;
                k.button.y = at.y;
            }
            SDL_PushEvent(&k);
        }
    }
    // Down then up at one point, each one preceded by a motion there.
    void PushClick(const Nx::Vector2i& at)
    {
        PushMouse(at, SDL_MOUSEBUTTONDOWN);
        PushMouse(at, SDL_MOUSEBUTTONUP);
    }
    // The midpoint of the area's region. For example, left 100 and right 140 give x = 120.
    static Nx::Vector2i Centre(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return Nx::Vector2i(int16_t((r.GetLeft() + r.GetRight()) / 2),
                            int16_t((r.GetTop() + r.GetBottom()) / 2));
    }
    // Read once, when the fixture is built, through the member initialiser below. It falls back to
    // "." when PWD is unset.
    static std::string StartFolder()
    {
        const char* pc = std::getenv("PWD");
        return pc ? pc : ".";
    }

    // Null until the room exists, or when the room's ITEM_BAG panel is not a CtUIItemBag. Bank
    // works the same way.
    Nx::CtUIItemBag* Bag()
    {
        Nx::CtUIRoom* pRoom = UI().GetUIRoom();
        return pRoom ? dynamic_cast<Nx::CtUIItemBag*>(pRoom->GetPanel(Nx::CtUIRoom::ITEM_BAG)) : nullptr;
    }
    Nx::CtUIBank* Bank()
    {
        Nx::CtUIRoom* pRoom = UI().GetUIRoom();
        return pRoom ? dynamic_cast<Nx::CtUIBank*>(pRoom->GetPanel(Nx::CtUIRoom::BANK)) : nullptr;
    }
    // The server's package for account 1001 in region 0. It must hold exactly the scenario's two
    // bags, and the second bag (index 1) is checked for the slot.
    bool ServerHas(uint16_t wSlot)
    {
        const platformserver::ServerPackage* pPackage = m_pServer->GetRegion(0).GetItems()->GetPackage(1001);
        return pPackage && pPackage->size() == 2u && (*pPackage)[1].kSlots.count(wSlot) != 0;
    }
    // The mean colour of the slot's middle 16 x 16 pixels.
    static std::array<int, 3> MeanColour(Nx::UIArea* pSlot)
    {
        const Nx::Vector2i c = Centre(pSlot);
        std::array<int, 3> kSum = {0, 0, 0};
        for (int y = c.y - 8; y < c.y + 8; ++y)
            for (int x = c.x - 8; x < c.x + 8; ++x)
            {
                uint8_t au[4] = {};
                Nx::gl.glReadPixels(x, HEIGHT - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, au);
                for (int i = 0; i < 3; ++i)
                    kSum[size_t(i)] += au[i];
            }
        for (int& i : kSum)
            i /= 256;
        return kSum;
    }
    // A sum of the channel differences. For example, (200,40,40) against (120,120,120) gives 80 +
    // 80 + 80 = 240.
    static int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b)
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }

    std::string m_sStartFolder = StartFolder();
    std::unique_ptr<plat::WindowSystem> m_pWindows;
};
} // namespace

TEST_F(ItemBagRoadXvfb, TheMouseMovesAnItemAndTheBankTakesADeposit)
{
    auto* pLogin = dynamic_cast<Nx::CtLoginStage*>(m_pClient->GetStage());
    ASSERT_NE(nullptr, pLogin);
    pLogin->StartLogin("alice", "x");
    // The login is done when the lobby holds player 5, the scenario's player for account 1001. The
    // wait is at most 600 rounds.
    ASSERT_TRUE(RoundsUntil([this] { return Lobby() && Lobby()->GetPlayerID() == 5; }, 600)) << Dump();
    // The login answered at once names no account: the one the exchange
    // would have given, for the room's check of the entry.
    m_pClient->SetAccountID(1001);
    // Region 8 is the scenario's Plaza, and ENTERRESULTS answers 8 with 0.
    m_pClient->EnterRegion(8);
    // The client must show the horns in slot 3 of a bag with the scenario's 24 open slots before
    // any mouse event is sent.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Bag() && Bag()->GetBag() && Bag()->GetBag()->GetItems().count(3) != 0 &&
                   Bag()->GetOpenSlotCount() == 24;
        },
        600))
        << "region " << (Region() != nullptr) << ", bag panel " << (Bag() != nullptr) << "\n"
        << Dump();
    ASSERT_TRUE(ServerHas(3));
    Nx::CtUIItemBag* pBag = Bag();
    // The bag window is shown, and ten rounds let it lay out its slots before their centres are
    // taken.
    pBag->GetWindow()->Show(0);
    for (int i = 0; i < 10; ++i)
        Round();

    // Press on slot 3, move over slot 5, release there.
    PushMouse(Centre(pBag->GetSlot(3)), SDL_MOUSEBUTTONDOWN);
    // The rounds let the press be handled, so the drag has started before the pointer moves.
    for (int i = 0; i < 5; ++i)
        Round();
    ASSERT_TRUE(pBag->IsDragging());
    // A motion over slot 4 with no button, so the drag passes through an empty slot before the
    // release.
    PushMouse(Centre(pBag->GetSlot(4)), 0);
    for (int i = 0; i < 3; ++i)
        Round();
    PushMouse(Centre(pBag->GetSlot(5)), SDL_MOUSEBUTTONUP);
    // The server's move is checked first; the client's bag view follows it.
    ASSERT_TRUE(RoundsUntil([&] { return ServerHas(5) && !ServerHas(3); }, 300)) << Dump();
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetBag()->GetItems().count(5) != 0; }, 300));
    EXPECT_EQ(0u, pBag->GetBag()->GetItems().count(3));

    // The bank: 100 of the 500 carried go in.
    Nx::CtUIBank* pBank = Bank();
    ASSERT_NE(nullptr, pBank);
    // The bank is opened on its deposit page. Thirty rounds pass before the ok button is checked;
    // the message shows the window's alpha and the button's state.
    pBank->SwapBankShow();
    pBank->SelectPage(Nx::CtUIBank::PAGE_DEPOSIT);
    for (int i = 0; i < 30; ++i)
        Round();
    Nx::UIButton* pOk = pBank->GetOkButton(Nx::CtUIBank::PAGE_DEPOSIT);
    ASSERT_NE(nullptr, pOk) << Dump();
    EXPECT_TRUE(pOk->GetState() & Nx::UIButton::STATE_ENABLED)
        << "window alpha " << pBank->GetWindow()->GetAlpha() << ", ok state " << pOk->GetState();
    // The amounts are set straight into the inputs. Only the ok button is reached through real
    // mouse events.
    pBank->m_pDepositMoney->SetText(Nx::String("100"));
    pBank->m_pDepositGameMoney->SetText(Nx::String("0"));
    PushClick(Centre(pBank->GetOkButton(Nx::CtUIBank::PAGE_DEPOSIT)));
    // The bank held 300, so a deposit of 100 leaves 400 on the account.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            const platformserver::BankService::Account* p =
                m_pServer->GetRegion(0).GetBank().FindAccount(1001);
            return p && p->iMoney == 400;
        },
        300))
        << Dump();
    // The bank is closed again, so that only the bag window is open when the frame is drawn.
    pBank->SwapBankShow();
    for (int i = 0; i < 15; ++i)
        Round();

    // The frame: the horn's icon in slot 5, slot 3 empty.
    Nx::Core& kCore = Core();
    // One whole frame is made by hand: update, begin, camera, clear, scene, UI. It is saved and
    // sampled before EndFrame.
    ASSERT_TRUE(kCore.Update());
    kCore.BeginFrame();
    Nx::Camera kCamera;
    kCore.SetCamera(&kCamera);
    kCore.Clear(nullptr);
    kCore.Render(nullptr, false);
    kCore.RenderUI();
    EXPECT_TRUE(ClientXvfbTest::SaveFrame(m_sStartFolder + "/itembag_room.png", WIDTH, HEIGHT));
    // Slot 5 should show the icon, slot 3 is now empty, and slot 4 was empty all along, as a
    // reference.
    const std::array<int, 3> kMoved = MeanColour(pBag->GetSlot(5));
    const std::array<int, 3> kLeft = MeanColour(pBag->GetSlot(3));
    const std::array<int, 3> kEmpty = MeanColour(pBag->GetSlot(4));
    kCore.EndFrame();
    // The horn's icon is red; the empty slots are grey.
    EXPECT_GT(kMoved[0], kMoved[1] + 80) << "the icon is drawn in slot 5";
    // The moved icon must differ from both empty slots by more than 100 in summed channels, and
    // the left slot must stay grey (red and green within 30).
    EXPECT_GT(Distance(kMoved, kEmpty), 100);
    EXPECT_GT(Distance(kMoved, kLeft), 100) << "slot 3 no longer shows the icon";
    EXPECT_LT(std::abs(kLeft[0] - kLeft[1]), 30) << "slot 3 is grey";
}
