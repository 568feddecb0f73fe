// A VIP's registration for the sample world's evening match (match 2001 of
// room 1001, app 3: a fee of 100 money, 50 for a VIP), drawn for real (Mesa
// under Xvfb) in a whole client on the sample install against the local
// platform server over 127.0.0.1. alice, a VIP with 60 money (short of the
// fee, not of a VIP's), enters room 1001 through the lobby's button and
// opens her bag from the tool bar: it shows 60. The room's match
// registers her as the room's script would; the server takes the VIP fee
// the client checked, and the bag shows the 10 left, the game money
// untouched. The frames before and after are saved as fee_vip_before.png
// and fee_vip_after.png in the folder the test program started in.
#include "CardRoomXvfb.h"

#include "Matches.h"
#include "Players.h"

#include "features/CtMatchInstance.h"
#include "features/CtMatchSystem.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIRoom.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "tables/MatchTable.h"
#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include "Score/VSvEnScoreInfo.h"

#include "testkit/SampleInstall.h"

#include <string>

namespace
{
const char* const kFeePassword = "Pw-fee-7";
// The sample's evening match and its app.
const int kEveningMatch = 2001, kEveningApp = 3;

class MatchFeeXvfb : public ClientXvfbTest::CardRoomXvfb
{
protected:
    // Room 1001's own script; game 1001 up to date.
    MatchFeeXvfb() { m_bRoomScript = m_bGameUpToDate = true; }
    // alice is a VIP (kind 1) with 60 money and 70 game money.
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"Pw-fee-7\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 60, 70, 1001;\n"
               "VIPS = 1001, 3600;\n"
               "ITEMBAGS = 1001, 0, 24;\n"
               "ENTERRESULTS = 1001, 0;\n";
    }
    const char* ScenarioName() const override { return "matchfee.cfg"; }

    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }
    // The bag's two figures as "money/game money".
    std::string BagShows()
    {
        Nx::UIWindow* pWindow = Bag() ? Bag()->GetWindow() : nullptr;
        std::string s;
        for (const char* pcLabel : {"Money_Gold", "Money_Silver"})
        {
            Nx::UILabel* pLabel = pWindow ? UI().FindLabel(pWindow, pcLabel) : nullptr;
            s += (s.empty() ? "" : "/") + (pLabel ? std::string(pLabel->GetText().c_str()) : "(none)");
        }
        return s;
    }
    Nx::Player* Me() { return Region() ? Region()->GetMainPlayer() : nullptr; }
    platformserver::MatchRecorder& Matches() { return m_pServer->GetRegion(0).GetMatches(); }
    // The match of the room's match system, made from its row as the room
    // makes the rows below its main match.
    Nx::CtMatchInstance* EveningMatch()
    {
        auto* pSystem = dynamic_cast<Nx::CtMatchSystem*>(Region()->GetMatchSystem());
        Nx::MatchTable* pTable = pSystem ? pSystem->GetMatchTable() : nullptr;
        return pTable ? pSystem->GetOrCreateInstance(pTable->GetEntry(kEveningMatch)) : nullptr;
    }
    void SaveShot(const char* pcName)
    {
        Rounds(15);
        OpenFrame(SceneCamera());
        EXPECT_TRUE(SaveFrameAs(pcName));
        CloseFrame();
    }
};
} // namespace

TEST_F(MatchFeeXvfb, AVipShortOfTheFeeRegistersForTheVipFee)
{
    ASSERT_NO_FATAL_FAILURE(ReachLobbyThroughPanel("alice", kFeePassword, 5, 1001));
    PushClick(Centre(UI().FindButton(nullptr, "Room 1001")));
    ASSERT_TRUE(RoundsUntil([this] { return CountLines("room OnPlayerEnter") == 1; }, 1200))
        << Output() << Dump();
    ASSERT_TRUE(
        RoundsUntil([this] { return Me() && Me()->IsVIP(1) && Me()->GetMoney() == 60 && Bag(); }, 600))
        << Dump();
    Rounds(10);

    // The bag from the tool bar shows the purse.
    Nx::UIButton* pBagButton = UI().FindButton(UI().FindFrame(nullptr, "Tool Frame"), "Bag Button");
    ASSERT_NE(nullptr, pBagButton);
    PushClick(Centre(pBagButton));
    ASSERT_TRUE(
        RoundsUntil([this] { return Bag()->GetWindow() && Bag()->GetWindow()->GetAlpha() > 0.5f; }, 200));
    ASSERT_TRUE(RoundsUntil([this] { return BagShows() == "60/70"; }, 200)) << BagShows();
    SaveShot("fee_vip_before.png");

    // The fee is money: 100, a VIP's 50. The client lets her 60 pass.
    Nx::CtMatchInstance* pMatch = EveningMatch();
    ASSERT_NE(nullptr, pMatch);
    ASSERT_NE(nullptr, pMatch->GetAppEntry());
    EXPECT_EQ(kEveningApp, pMatch->GetAppEntry()->EntryID);
    EXPECT_EQ(1, pMatch->GetAppEntry()->FeeType());
    EXPECT_EQ(100, pMatch->GetAppEntry()->FeeValue());
    EXPECT_EQ(50, pMatch->GetAppEntry()->VipFeeValue());
    pMatch->RequestRegister(0, 0);
    EXPECT_TRUE(ShownBoxes().empty()) << ShownBoxes().front();
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            VSvEnScoreInfo* pScore = Matches().FindScore(1001, kEveningApp);
            return !Matches().GetRefusals().empty() || (pScore && pScore->GetStatus() == 1);
        },
        600));
    ASSERT_TRUE(Matches().GetRefusals().empty())
        << "refused for reason " << Matches().GetRefusals().front().second << "\n"
        << Output();
    EXPECT_EQ(10, m_pServer->GetRegion(0).FindPlayer(5)->GetInt(Nx::PLAYER_INDEX_MONEY));
    ASSERT_TRUE(RoundsUntil([this] { return Me()->GetMoney() == 10 && BagShows() == "10/70"; }, 600))
        << BagShows();
    SaveShot("fee_vip_after.png");
    EXPECT_EQ(70, Me()->GetGameMoney());
}
