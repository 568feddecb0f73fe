// A black list against the platform server over 127.0.0.1: three client
// stages, each with its player, chat, mail and friend systems. Ann holds Bob
// on her black list from the scenario and adds Cy to it in play through her
// friend system. A private line or a mail from either to Ann is refused with
// the text the client shows for it, costs nothing and reaches neither her
// client nor her mailbox, also while she is away; her own lines and mails
// to them, and theirs to each other, go through.
#include "PlayerRoadStage.h"
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "Chat.h"
#include "Mail.h"
#include "Players.h"
#include "Relation.h"
#include "Server.h"

#include "base/FeatureHost.h"
#include "features/ChatPanels.h"
#include "features/CppSQLite3.h"
#include "features/CtChatSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtMailSystem.h"
#include "player/Player.h"
#include "player/PlayerElements.h"
#include "tables/ItemInfo.h"
#include "tables/TableCenter.h"

#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platformserver;

// A namespace of its own: the suite's sources build as one unit.
namespace blacklistroad
{
// Ann (player 5) holds Bob (6) on her black list; Cy (7) is on nobody's.
const char* const kBlackListScenario = "SERVERMANAGERID = 3;\n"
                                       "GAMEBASEID = 9;\n"
                                       "COMMUNITYID = 4;\n"
                                       "ACCOUNTS = alice, 1001, bob, 1002, cid, 1003;\n"
                                       "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                       "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 1000, 9,\n"
                                       "          6, 1002, \"Bob\", 12, 0, 0, 0, 500, 1000, 9,\n"
                                       "          7, 1003, \"Cy\", 12, 0, 0, 0, 500, 1000, 9;\n"
                                       "BLACKLIST = 1001, 1002;\n";
// Each player's game money; the sample mail row's postage of a plain mail.
const int kGameMoney = 1000;
const int kPlainPostage = 10;

// What a player is told: fading lines and boxes.
class ToldUI : public QuietClientUI
{
public:
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        told.push_back("box " + kBox.sContent);
        return 0;
    }
    void ShowUpperFadeMsg(const char* pc) override { told.push_back(std::string("fade ") + pc); }

    std::string At(size_t u) const { return u < told.size() ? told[u] : "(nothing told)"; }

    std::vector<std::string> told;
};

// A player's stage as the room has it: the main player from the region, the
// chat, mail and friend systems on the stage's stubs.
class BlackListStage : public HostRoadStage
{
public:
    BlackListStage(int iPort, int iPlayerID, const std::string& sAccount, const std::string& sStoreRoot,
                   Nx::CtTableCenter& kTables)
        : HostRoadStage(iPort, iPlayerID, kTables), kChat(Access(sAccount, sStoreRoot)), kMail(&m_kInfo),
          kFriends(&kUI, kTables.GetTextTable())
    {
        Host(kChat, &kUI);
        Host(kMail, &kUI);
        Host(kFriends, &kUI);
    }
    ~BlackListStage() override
    {
        UnregisterSystem(&kFriends);
        UnregisterSystem(&kMail);
        UnregisterSystem(&kChat);
    }
    static Nx::chat::ChatRoomAccess Access(const std::string& sAccount, const std::string& sRoot)
    {
        Nx::chat::ChatRoomAccess k;
        k.sStoreRoot = sRoot;
        k.sAccount = sAccount.c_str();
        return k;
    }

    Nx::ClientUI* GetUI() override { return &kUI; }

    // The main player with the game money the server gave it: the mail's
    // own postage check reads it.
    bool Ready(int iGameMoney)
    {
        return m_kPlayers.GetMainPlayer() != nullptr &&
               m_kPlayers.GetMainPlayer()->GetGameMoney() == iGameMoney;
    }
    // Private lines from the one player to the other in this player's history.
    int StoredLines(int iSendID, int iRecvID)
    {
        CppSQLite3DB* pDB = kChat.GetPrivateChat()->GetStore();
        const std::string sCount =
            "SELECT COUNT(*) FROM PrivateChat WHERE SendPlayerID=" + std::to_string(iSendID) +
            " AND RecvPlayerID=" + std::to_string(iRecvID);
        return pDB ? pDB->ExecuteScalar(sCount.c_str()) : -1;
    }

    ToldUI kUI;

private:
    Nx::item::ItemInfoManager m_kInfo;

public:
    Nx::chat::SCtChatSystem kChat;
    Nx::mail::CtMailSystem kMail;
    Nx::relation::SCtFriendSystem kFriends;
};

struct Who
{
    int iAccountID;
    int iPlayerID;
    const char* pcName;
    const char* pcAccount;
};
const Who kAnn = {1001, 5, "Ann", "alice"};
const Who kBob = {1002, 6, "Bob", "bob"};
const Who kCy = {1003, 7, "Cy", "cid"};

class BlackListRoadTest : public TextTablesRoad
{
protected:
    void DropPeers() override { m_kStages.clear(); }
    void StepPeers(float fDt) override
    {
        for (auto& p : m_kStages)
            if (p)
                p->Step(m_iCount, fDt);
    }
    CommunityApp& Community() { return m_pServer->GetCommunity(); }
    int MoneyOnServer(int iPlayerID)
    {
        return m_pServer->GetRegion(0).FindPlayer(iPlayerID)->GetInt(Nx::PLAYER_INDEX_GAME_MONEY);
    }

    BlackListStage& Join(const Who& kWho)
    {
        m_kStages.push_back(std::make_unique<BlackListStage>(m_pServer->GetMasterLoginPort(), kWho.iPlayerID,
                                                             kWho.pcAccount, m_kDir.Path(), m_kTables));
        BlackListStage& c = *m_kStages.back();
        EXPECT_TRUE(c.Initialize());
        EXPECT_TRUE(c.GetMasterLoginConnection()->Go(false, false, true, true));
        EXPECT_TRUE(RoundsUntil(
            [&]
            {
                return c.Ready(kGameMoney) && Community().GetChat().IsOnline(kWho.iAccountID) &&
                       Community().GetMail().IsOnline(kWho.iAccountID) &&
                       Community().GetRelations().IsOnline(kWho.iAccountID);
            }));
        return c;
    }
    void Leave(const BlackListStage& c)
    {
        for (auto& p : m_kStages)
            if (p.get() == &c)
                p.reset();
    }

    void SetUp() override
    {
        TextTablesRoad::SetUp();
        // Texts for the chat's and the mail's ids.
        ASSERT_NO_FATAL_FAILURE(StartWithTexts({{10801, 10844}, {11101, 11116}, {20090, 20090}},
                                               kBlackListScenario, "blacklist.cfg"));
    }

    std::vector<std::unique_ptr<BlackListStage>> m_kStages;
};

// One private line or mail and what comes of it.
struct Case
{
    const char* pcWhat;
    const Who* pFrom;
    const Who* pTo;
    bool bMail;
    // Refused: the sender is told the refusal's text and the receiver gets nothing.
    bool bRefused;
};
} // namespace blacklistroad

using blacklistroad::BlackListRoadTest;

TEST_F(BlackListRoadTest, ALineOrMailFromAPlayerOnTheReceiversBlackListIsRefused)
{
    using namespace blacklistroad;
    BlackListStage& a = Join(kAnn);
    BlackListStage& b = Join(kBob);
    BlackListStage& c = Join(kCy);
    BlackListStage* const pStageOf[] = {nullptr, &a, &b, &c};
    auto StageOf = [&](const Who& k) -> BlackListStage* { return pStageOf[k.iAccountID - 1000]; };

    // Ann puts Cy on her black list in play, as her friend window does.
    ASSERT_FALSE(Community().GetRelations().IsBlack(kAnn.iAccountID, kCy.iAccountID));
    ASSERT_TRUE(a.kFriends.AddBlack(kCy.iPlayerID, kCy.pcName));
    ASSERT_TRUE(RoundsUntil(
        [&] { return a.kFriends.FindBlack(kCy.iPlayerID + Nx::relation::RELATION_KEY_BASE) != nullptr; }));
    ASSERT_TRUE(Community().GetRelations().IsBlack(kAnn.iAccountID, kCy.iAccountID));

    const Case kCases[] = {
        {"Bob's line to Ann, on her list by the scenario", &kBob, &kAnn, false, true},
        {"Bob's mail to Ann, on her list by the scenario", &kBob, &kAnn, true, true},
        {"Cy's line to Ann, put on her list in play", &kCy, &kAnn, false, true},
        {"Cy's mail to Ann, put on her list in play", &kCy, &kAnn, true, true},
        {"Ann's line to Bob: only the receiver's list counts", &kAnn, &kBob, false, false},
        {"Ann's mail to Bob", &kAnn, &kBob, true, false},
        {"Ann's line to Cy", &kAnn, &kCy, false, false},
        {"Ann's mail to Cy", &kAnn, &kCy, true, false},
        {"Bob's line to Cy, on no list of Cy's", &kBob, &kCy, false, false},
        {"Bob's mail to Cy", &kBob, &kCy, true, false},
    };
    for (const Case& k : kCases)
    {
        SCOPED_TRACE(k.pcWhat);
        BlackListStage& s = *StageOf(*k.pFrom);
        BlackListStage& r = *StageOf(*k.pTo);
        const size_t uTold = s.kUI.told.size();
        const size_t uReceiverTold = r.kUI.told.size();
        const int iLines = r.StoredLines(k.pFrom->iPlayerID, k.pTo->iPlayerID);
        const size_t uBox = Community().GetMail().BoxOf(k.pTo->iAccountID).size();
        const int iUnread = r.kMail.GetUnreadMailNum();
        const int iMoney = MoneyOnServer(k.pFrom->iPlayerID);
        const int iDelivered = Community().GetChat().GetDeliveryCount();
        // The sender is told of every mail and of a refused line; a line
        // that goes through shows at the receiver's.
        if (k.bMail)
            ASSERT_TRUE(s.kMail.SendMail(k.pTo->pcName, "hello", "a line", 0, 0, 0));
        else
            ASSERT_TRUE(s.kChat.SendPrivateMsg("a line", k.pTo->iPlayerID, k.pTo->pcName, 0, ""));
        EXPECT_TRUE(RoundsUntil(
            [&]
            {
                return s.kUI.told.size() > uTold ||
                       (!k.bMail && r.StoredLines(k.pFrom->iPlayerID, k.pTo->iPlayerID) > iLines);
            }));
        Settle();
        const char* pcTold = k.bMail ? (k.bRefused ? "box t10812" : "fade t10816") : "fade t11109";
        if (k.bMail || k.bRefused)
        {
            EXPECT_EQ(uTold + 1, s.kUI.told.size());
            EXPECT_EQ(pcTold, s.kUI.At(uTold));
        }
        else
            EXPECT_EQ(uTold, s.kUI.told.size());
        EXPECT_EQ(uReceiverTold, r.kUI.told.size());
        // Nothing reaches the receiver of a refusal, and it costs nothing.
        const int iMore = k.bRefused ? 0 : 1;
        if (k.bMail)
        {
            EXPECT_EQ(k.bRefused ? MAIL_REFUSED_BY_RECEIVER : MAIL_SENT,
                      Community().GetMail().GetLastResult(Nx::mail::ID_OF_CCmMailSysMsg_SendMail));
            EXPECT_EQ(uBox + size_t(iMore), Community().GetMail().BoxOf(k.pTo->iAccountID).size());
            EXPECT_EQ(iUnread + iMore, r.kMail.GetUnreadMailNum());
            EXPECT_EQ(iMoney - iMore * kPlainPostage, MoneyOnServer(k.pFrom->iPlayerID));
        }
        else
        {
            EXPECT_EQ(iLines + iMore, r.StoredLines(k.pFrom->iPlayerID, k.pTo->iPlayerID));
            // Relayed to receiver and sender, or to nobody.
            EXPECT_EQ(iDelivered + 2 * iMore, Community().GetChat().GetDeliveryCount());
        }
    }

    // Ann away: a line from her black list is refused for it, not for her
    // absence, and a mail stays out of her box.
    const std::vector<int> kAnnsBox = Community().GetMail().BoxOf(kAnn.iAccountID);
    Leave(a);
    ASSERT_TRUE(RoundsUntil([&] { return !Community().GetMail().IsOnline(kAnn.iAccountID); }));
    for (BlackListStage* p : {&b, &c})
    {
        SCOPED_TRACE(p == &b ? "Bob, on her list by the scenario" : "Cy, put on her list in play");
        const size_t uTold = p->kUI.told.size();
        ASSERT_TRUE(p->kChat.SendPrivateMsg("still there?", kAnn.iPlayerID, kAnn.pcName, 0, ""));
        ASSERT_TRUE(RoundsUntil([&] { return p->kUI.told.size() > uTold; }));
        ASSERT_TRUE(p->kMail.SendMail(kAnn.pcName, "hello", "for later", 0, 0, 0));
        ASSERT_TRUE(RoundsUntil([&] { return p->kUI.told.size() > uTold + 1; }));
        EXPECT_EQ("fade t11109", p->kUI.told[uTold]);
        EXPECT_EQ("box t10812", p->kUI.told[uTold + 1]);
    }
    EXPECT_EQ(kAnnsBox, Community().GetMail().BoxOf(kAnn.iAccountID));
}
