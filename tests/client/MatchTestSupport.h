// Shared by the match tests: a table folder whose "matchlist" and "app"
// tables hold the tests' own rows (cells by column, the rest as the sample's
// first row), a player whose every value a test sets, and recording hosts
// for the match system.
#pragma once

#include "ClientRecorders.h"
#include "RegionTestSupport.h"

#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/MatchMsg.h"
#include "player/PlayerKinds.h"
#include "tables/TableCenter.h"

#include "testkit/ScratchFolder.h"

#include <map>
#include <string>
#include <vector>

namespace ClientTest
{
// Match row columns.
enum
{
    // Column indexes into a table row, used as the keys of MatchFixtureRow::kCells; column 0 holds
    // the id.
    MATCH_COL_REGION = 1,
    MATCH_COL_TYPE = 4,
    MATCH_COL_APP = 5,
    MATCH_COL_PARENT = 7,
    MATCH_COL_VIEW_GROUP = 22,
    MATCH_COL_GAME_TIME = 30,
    MATCH_COL_LEVEL = 31,
    MATCH_COL_GAME_MONEY = 32,
    MATCH_COL_OPEN_TIME = 37,
    MATCH_COL_NEED_SCORE = 39,
    MATCH_COL_VIP_LEVEL = 44,
};

// App row columns.
enum
{
    APP_COL_NEED_REGISTER = 13,
    APP_COL_RUN_TIME = 15,
    APP_COL_FEE_TYPE = 22,
    APP_COL_FEE_VALUE = 23,
    APP_COL_VIP_FEE_VALUE = 24,
    APP_COL_VIP_TICKETS = 25,
    APP_COL_TICKETS = 26,
};

// An id and the cells that differ from the model row.
struct MatchFixtureRow
{
    int iID;
    // Column index to text, replacing that cell of the model row.
    std::map<int, std::string> kCells;
};

// The sample tables with these match and app rows in place of the sample's.
inline bool MakeMatchTables(const std::string& sFolder, const std::vector<MatchFixtureRow>& kMatches,
                            const std::vector<MatchFixtureRow>& kApps)
{
    // The folder is built from the source's sample tables first; a failure there returns before
    // any row is written.
    if (!MakeTableFolder(DV_SOURCE_DIR "/data/table", sFolder, {}, {}))
        return false;
    // The sample's first row is the model. Each fixture row is a copy of it, with the id in column
    // 0 and its listed cells replaced; the result replaces every sample row. A table with no rows
    // fails. For example, {12, {{4, "2"}}} gives the model row with "12" first and "2" in column
    // 4.
    auto fnRows = [](const std::string& sPath, const std::vector<MatchFixtureRow>& kRows)
    {
        const auto kSample = ReadRows(sPath);
        if (kSample.empty())
            return false;
        std::vector<std::vector<std::string>> kOut;
        for (const MatchFixtureRow& r : kRows)
        {
            std::vector<std::string> kRow = kSample.front();
            kRow[0] = std::to_string(r.iID);
            for (const auto& kCell : r.kCells)
                kRow[size_t(kCell.first)] = kCell.second;
            kOut.push_back(kRow);
        }
        return WriteRows(sPath, kOut, kSample.front().size());
    };
    // The && stops app.tab from being written when matchlist.tab fails.
    return fnRows(sFolder + "/matchlist.tab", kMatches) && fnRows(sFolder + "/app.tab", kApps);
}

// A player whose values are all a test's.
class MatchTestPlayer : public Nx::CtLobbyPlayer
{
public:
    explicit MatchTestPlayer(int iID) { SetPlayerID(iID); }
    // For example, iVIP = 2 is VIP for kinds 1 and 2 but not 3; iVIP = 0 is never VIP, even for
    // kind 0.
    bool IsVIP(int iKind) const override { return iVIP >= iKind && iVIP > 0; }
    int GetGameTime() const override { return iGameTime; }
    int GetGameStatusType() const override { return iStatus; }
    int iVIP = 0;
    int iGameTime = 0;
    int iStatus = Nx::GAME_STATUS_FREE;
};

// What the match system sends and calls, as lines.
inline std::string DescribeMatchMsg(TDsMsg& msg)
{
    // The known message types are tried in turn, and the first match gives its fields as one line.
    // The bool flag prints as 0 or 1, and any other message gives its class name.
    if (auto* p = dynamic_cast<Nx::SMCMSG_MATCH_COMMON*>(&msg))
        return "match " + std::to_string(p->m_iKind) + " " + std::to_string(p->m_iCode) + " " +
               std::to_string(p->m_iMatchID) + " " + std::to_string(p->m_iDeskID) + " " +
               std::to_string(p->m_iValue) + " " + p->m_sText;
    if (auto* p = dynamic_cast<Nx::SMCMSG_ENTERGAME_REQUEST*>(&msg))
        return "desk " + std::to_string(p->m_iMatchID) + " " + std::to_string(p->m_iDeskID) + " " +
               std::to_string(p->m_iSeatID) + " " + std::to_string(p->m_bFlag) + " " +
               std::to_string(p->m_iReserved);
    if (auto* p = dynamic_cast<Nx::SMCMSG_MATCH_ACTION*>(&msg))
        return "action " + std::to_string(p->m_iZero) + " " + std::to_string(p->m_iTargetID) + " " +
               std::to_string(p->m_iAction) + " " + std::to_string(p->m_iValue) + " " +
               std::to_string(p->m_iMatchID) + " " + std::to_string(p->m_iDeskID) + " " +
               std::to_string(p->m_iSeatID);
    if (auto* p = dynamic_cast<Nx::SMCMSG_EXITGAME_REQUEST*>(&msg))
        return "exit " + std::to_string(p->m_iMatchID) + " " + std::to_string(p->m_iFlag) + " [" +
               p->m_sText + "]";
    return msg.GetClassName();
}

// The calls since the last look, without the UI's own end.
inline Calls TakeMatchCalls(Calls& rCalls)
{
    // Emptying the record means the next look sees only newer calls.
    Calls k;
    for (const std::string& s : rCalls)
        if (s != "~ui")
            k.push_back(s);
    rCalls.clear();
    return k;
}

// Both host interfaces log into one list, and the recording UI is given the same list, so sends,
// script calls and UI calls appear in the order they happened.
class MatchTestHost : public Nx::FeatureHost, public Nx::MatchHost
{
public:
    explicit MatchTestHost(Calls& rCalls) : m_rCalls(rCalls), m_kUI(rCalls) {}

    Nx::ClientUI* GetUI() override { return &m_kUI; }
    Nx::CtTableCenter* GetTables() override { return pTables; }
    Nx::Player* GetMainPlayer() override { return pMain; }
    // With bStub off, every send fails. Otherwise the message must serialise into a checked
    // 8192-byte stream before it is recorded as sent.
    bool SendToRegion(TDsMsg& msg) override
    {
        if (!bStub)
            return false;
        // What the transport would write: a message it cannot write is not sent.
        TUtMemoryStream s(8192);
        s.SetCheckedMode(true);
        if (!msg.SerializeTo(s))
            return false;
        m_rCalls.push_back("send " + DescribeMatchMsg(msg));
        return true;
    }
    bool SendToCommunity(TDsMsg&) override { return false; }

    void CallOnMessage(const char* pcText, int iKind) override
    {
        m_rCalls.push_back("OnMessage " + std::to_string(iKind) + " " + pcText);
    }
    void CallOnMatchMessage(int iMatchID, int iDeskID, int iCode, const char* pcText, int iKind) override
    {
        m_rCalls.push_back("OnMatchMessage " + std::to_string(iMatchID) + " " + std::to_string(iDeskID) +
                           " " + std::to_string(iCode) + " " + pcText + " " + std::to_string(iKind));
    }
    // A null score item is recorded as -1.
    void CallOnPlayerScoreChanged(int iPlayerID, Nx::AppScoreItem* pItem) override
    {
        m_rCalls.push_back("OnPlayerScoreChanged " + std::to_string(iPlayerID) + " " +
                           std::to_string(pItem ? pItem->iScore : -1));
    }
    void ShowEnterResult(int iResult) override
    {
        m_rCalls.push_back("enter result " + std::to_string(iResult));
    }
    void SendGameText(const char* pcText, int iKind) override
    {
        m_rCalls.push_back("game text " + std::to_string(iKind) + " " + pcText);
    }
    Nx::CtPlayer* FindRoomPlayer(int iPlayerID) override
    {
        auto it = kRoomPlayers.find(iPlayerID);
        return it == kRoomPlayers.end() ? nullptr : it->second;
    }
    // bChecked reports bItems. The answer is false when the check is off, when the type is absent,
    // or when the count is short. With kItems {7: 3}, HoldsItems(7, 3) is true and HoldsItems(7,
    // 4) is false.
    bool HoldsItems(int iType, int iCount, bool& bChecked) override
    {
        bChecked = bItems;
        auto it = kItems.find(iType);
        return bItems && it != kItems.end() && it->second >= iCount;
    }
    // Always false, leaving both arguments as they were.
    bool GetRegionSync(TScSyncSystemIf*&, TUtIntTypeIntID&) override { return false; }

    // These fields are set by each test before the match system runs.
    Nx::CtTableCenter* pTables = nullptr;
    Nx::Player* pMain = nullptr;
    bool bStub = true;
    bool bItems = true;
    std::map<int, Nx::CtPlayer*> kRoomPlayers;
    std::map<int, int> kItems;

private:
    // Declared before m_kUI, and both are built from the same list.
    Calls& m_rCalls;
    RecordingUI m_kUI;
};
} // namespace ClientTest
