// Friends in the sample room 1001, drawn for real (Mesa under Xvfb): the
// window client plays one of the README recipe's players (alice, player 5
// on account 1001; or bob, player 6 on account 1002 beside her) with the
// install's login, room script, scene and layouts; the others are client
// stages in the same process (RoomFriendPeer) that log in through the
// exchange, enter the room and answer friend requests and private lines.
// Frames are saved in the folder the test program started in.
#pragma once

#include "CardRoomXvfb.h"
#include "RoomFriendPeer.h"

#include "Chat.h"
#include "Relation.h"

#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIUpperFadeMsg.h"
#include "player/PlayerSystem.h"
#include "stages/CtRegionStage.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include "testkit/ScratchFolder.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ClientXvfbTest
{
// A player of the recipe with bob: the login, the player and its account.
struct RecipePlayer
{
    const char* pcAccount;
    const char* pcPassword;
    int iPlayerID;
    int iAccountID;
    const char* pcName;
};
const RecipePlayer kRecipeAlice{"alice", "secret", 5, 1001, "Alice"};
const RecipePlayer kRecipeBob{"bob", "pw-bob", 6, 1002, "Bob"};
const int kRecipeRoom = 1001;

// The recipe's scenario (tools/platformserver/recipe.cfg) as it is, on a
// free port, with bob beside alice, and the lines given.
inline std::string RecipeWithBob(const std::string& sMore)
{
    std::string s = dvtest::GetFile(DV_SOURCE_DIR "/tools/platformserver/recipe.cfg");
    // The text after the entry's "=" up to its ";", replaced or added to.
    auto Entry = [&s](const std::string& sKey, const std::string& sValue, bool bAdd)
    {
        const size_t uKey = s.find("\n" + sKey + " = ");
        const size_t uEnd = uKey == std::string::npos ? uKey : s.find(';', uKey);
        if (uEnd == std::string::npos)
            return false;
        const size_t uValue = uKey + sKey.size() + 4;
        s.replace(bAdd ? uEnd : uValue, bAdd ? 0 : uEnd - uValue, sValue);
        return true;
    };
    if (!Entry("MASTERLOGINPORT", "0", false) || !Entry("ACCOUNTS", ", bob, 1002, \"pw-bob\", 1", true) ||
        !Entry("PLAYERS", ",\n          6, 1002, \"Bob\", 12, 1, 0, 0, 100, 0, 1001", true))
        return "the recipe lacks an entry this test adds to";
    return s + sMore;
}

// The player menu over a figure in the room's scene.
struct FigureMenu
{
    Nx::Vector2i kAt;
    Nx::UIFrame* pMenu = nullptr;
    Nx::UIButton* pAdd = nullptr;
};

class RoomFriendsXvfb : public CardRoomXvfb
{
protected:
    // The recipe with bob and the test's own lines.
    explicit RoomFriendsXvfb(const std::string& sMore) : m_sScenario(RecipeWithBob(sMore))
    {
        m_bRealChat = m_bRoomScript = true;
    }
    const char* Scenario() const override { return m_sScenario.c_str(); }
    const char* ScenarioName() const override { return "recipe.cfg"; }
    void TearDown() override
    {
        m_pPeer.reset();
        m_pOther.reset();
        CardRoomXvfb::TearDown();
    }
    void DropPeers() override
    {
        m_pPeer.reset();
        m_pOther.reset();
        DropClient();
    }
    void StepPeers(float fDt) override
    {
        for (RoomFriendPeer* p : {m_pPeer.get(), m_pOther.get()})
            if (p)
                p->Step(m_iCount, fDt);
        StepClient(fDt);
    }

    Nx::CtUIFriend* Friends() { return RoomPanel<Nx::CtUIFriend>(Nx::CtUIRoom::FRIEND); }
    Nx::relation::SCtFriendSystem* OwnFriends() { return Region() ? Region()->GetFriendSystem() : nullptr; }
    platformserver::RelationService& Relations() { return m_pServer->GetCommunity().GetRelations(); }
    // The frame with the room's scene, saved; pixels read while it is open.
    void Shot(const std::string& sName)
    {
        OpenFrame(SceneCamera());
        EXPECT_TRUE(SaveFrameAs(sName + ".png"));
    }
    // Pixels of the area far from the colour at its right end: what is
    // written or drawn in it, in the open frame.
    static int InkIn(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        const int y0 = int((r.GetTop() + r.GetBottom()) / 2);
        const std::array<int, 3> kGround = PixelAt(int(r.GetRight()) - 3, y0);
        int n = 0;
        for (int y = int(r.GetTop()) + 2; y < int(r.GetBottom()) - 2; ++y)
            for (int x = int(r.GetLeft()) + 2; x < int(r.GetRight()) - 2; ++x)
            {
                const std::array<int, 3> c = PixelAt(x, y);
                n += std::abs(c[0] - kGround[0]) + std::abs(c[1] - kGround[1]) + std::abs(c[2] - kGround[2]) >
                     150;
            }
        return n;
    }
    // The room's fading line of the text; null while none shows it.
    Nx::UILabel* FadeLine(const std::string& sText)
    {
        Nx::CtUIUpperFadeMsg* pFade = RoomPanel<Nx::CtUIUpperFadeMsg>(Nx::CtUIRoom::UPPER_FADE_MSG);
        for (int i = 1; pFade && i <= Nx::CtUIUpperFadeMsg::LINES; ++i)
            if (pFade->GetLine(i) && pFade->GetLine(i)->GetText().c_str() == sText)
                return pFade->GetLine(i);
        return nullptr;
    }
    // The install's text of the id.
    std::string Text(int iID)
    {
        return m_pClient->GetTableCenter()->GetTextTable()->GetText(iID).GetBuffer();
    }

    // The window client logs in through the login panel as the player and
    // enters the room.
    void WindowInTheRoom(const RecipePlayer& k)
    {
        bool bInRecipe = false;
        for (const platformserver::ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
            bInRecipe |= kPlayer.iPlayerID == k.iPlayerID && kPlayer.iAccountID == k.iAccountID &&
                         kPlayer.sName == k.pcName;
        ASSERT_TRUE(bInRecipe) << "the recipe no longer plays " << k.pcName << " as player " << k.iPlayerID;
        ASSERT_NO_FATAL_FAILURE(LogInThroughPanel(k.pcAccount, k.pcPassword, k.iPlayerID));
        m_pClient->SetAccountID(k.iAccountID);
        m_pClient->EnterRegion(kRecipeRoom);
        ASSERT_TRUE(RoundsUntil(
            [this] { return Region() && Friends() && Dialog() && FindLine("room Update") >= 0; }, 1200))
            << Output() << Dump();
    }
    // A peer of the player in the slot (m_pPeer or m_pOther), logged in, in
    // the lobby.
    void PeerLogsIn(std::unique_ptr<RoomFriendPeer>& pSlot, const RecipePlayer& k)
    {
        pSlot.reset(new RoomFriendPeer(m_pServer->GetMasterLoginPort(), m_pClient->GetTableCenter(),
                                       m_kDir.Path(), k.pcAccount, k.iPlayerID, k.pcName));
        ASSERT_TRUE(pSlot->Initialize());
        pSlot->LogIn(k.pcAccount, k.pcPassword);
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                TDsStub* pStub = pSlot->GetGamebaseStub();
                return pSlot->LoggedIn() && pStub && pStub->StubState() == TDsBase::TDS_SERVICE_RUNNING;
            },
            600))
            << "the login of " << k.pcAccount << " failed with " << pSlot->iLoginFailure;
    }
    // The peer enters the room: the server has it there, the window's room
    // (if it is in one) shows its figure.
    void PeerEntersRoom(RoomFriendPeer& kPeer, const RecipePlayer& k)
    {
        ASSERT_TRUE(RoundsUntil([&] { return kPeer.AskForRoom(kRecipeRoom, k.iAccountID); }, 600));
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                return (!Region() || Region()->GetPlayerSystem()->GetPlayer(k.iPlayerID) != nullptr) &&
                       m_pServer->RegionOfClient(k.iAccountID) != nullptr &&
                       Relations().IsOnline(k.iAccountID) &&
                       m_pServer->GetCommunity().GetChat().IsOnline(k.iAccountID);
            },
            600))
            << Dump();
    }
    // The peer logs out: every link closed, and the server knows.
    void PeerLogsOut(std::unique_ptr<RoomFriendPeer>& pSlot, const RecipePlayer& k)
    {
        pSlot.reset();
        ASSERT_TRUE(RoundsUntil(
            [&]
            { return !m_pServer->GetDirectory().InUse(k.iAccountID) && !Relations().IsOnline(k.iAccountID); },
            600));
    }
    // The screen point the room script gave for the player's figure.
    bool FigurePoint(int iPlayer, Nx::Vector2i& at)
    {
        const std::string sStart = "room figure " + std::to_string(iPlayer) + " ";
        std::vector<int> k;
        const std::vector<std::string> kLines = Lines();
        for (const std::string& s : kLines)
            if (s.compare(0, sStart.size(), sStart) == 0)
            {
                std::istringstream in(s.substr(sStart.size()));
                k.clear();
                for (int n; in >> n;)
                    k.push_back(n);
            }
        if (k.size() != 2u)
            return false;
        at = Nx::Vector2i(int16_t(k[0]), int16_t(k[1]));
        return true;
    }

    // A right-click on the player's figure opens the player menu, its
    // "AddFriend Button" among its entries.
    void OpenFigureMenu(int iPlayerID, FigureMenu& k)
    {
        ASSERT_TRUE(RoundsUntil([&] { return FigurePoint(iPlayerID, k.kAt); }, 300)) << Output();
        Rounds(10);
        PushClick(k.kAt, SDL_BUTTON_RIGHT);
        ASSERT_TRUE(RoundsUntil(
            [&]
            {
                k.pMenu = UI().FindFrame(nullptr, "PlayerMenu Frame");
                return Visible(k.pMenu);
            },
            100))
            << "no menu over the figure of " << iPlayerID << " at " << k.kAt.x << "," << k.kAt.y << "\n"
            << Output();
        k.pAdd = UI().FindButton(k.pMenu, "AddFriend Button");
        ASSERT_NE(nullptr, k.pAdd);
    }

    const std::string m_sScenario;
    std::unique_ptr<RoomFriendPeer> m_pPeer;
    std::unique_ptr<RoomFriendPeer> m_pOther;
};
} // namespace ClientXvfbTest
