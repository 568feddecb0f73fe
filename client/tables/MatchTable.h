// Match tables ("matchlist" and the further match files): the game halls the
// lobby offers, with their rules, limits, prices, rewards and opening times.
// Each row reads 63 columns; cells that do not read keep the row's defaults
// (0, false, empty).
#pragma once

#include "tables/GameTable.h"
#include "tables/Schedule.h"
#include "tables/TableCell.h"

#include <cstdint>

namespace Nx
{
// One match row. ParseRow fills the fields and the accessors hand them back as read, with two
// exceptions: ViewGroup rewrites a stored 1, and the schedule moves its windows on when queried.
// Neither of those is const.
class MatchEntry : public TUtTableEntry
{
public:
    enum
    {
        // MatchTable hands this width to its loader when it is built.
        COLUMNS = 63,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int32_t RegionID() const { return m_iRegionID; }
    // The flag read right after the region id.
    bool Invlid() const { return m_bInvalid; }
    TUtString Name() const { return m_sName; }
    // Same field as Name: both getters return the match name.
    TUtString Text() const { return m_sName; }
    int32_t Type() const { return m_iType; }
    int32_t AppID() const { return m_iAppID; }
    int32_t GroupID() const { return m_iGroupID; }
    int32_t ParentID() const { return m_iParentID; }
    int32_t AppMoneyTimes() const { return m_iAppMoneyTimes; }
    // Same field as AppMoneyTimes, under a second name.
    int32_t BaseScore() const { return m_iAppMoneyTimes; }
    int32_t MinMoneyPerTurn() const { return m_iMinMoneyPerTurn; }
    int32_t MaxMoneyPerTurn() const { return m_iMaxMoneyPerTurn; }
    int32_t AppScoreTimes() const { return m_iAppScoreTimes; }
    int32_t TurnScore() const { return m_iTurnScore; }
    int32_t EnterTax() const { return m_iEnterTax; }
    // The only fractional field, read with Float.
    float WinTax() const { return m_fWinTax; }
    int32_t DeskTax() const { return m_iDeskTax; }
    int32_t VisableMinExpLevel() const { return m_iVisableMinExpLevel; }
    int32_t VisableMinGameMoney() const { return m_iVisableMinGameMoney; }
    // A stored view group of 1 stands for the row's own id.
    int32_t ViewGroup();
    // Goes through ViewGroup, so it also rewrites a stored 1; a row whose stored group is 1 or its
    // own id is a root, any other group is not.
    bool isViewGroupRoot() { return ViewGroup() == EntryID; }
    bool SceneVisable() const { return m_bSceneVisable; }
    bool DeskVisable() const { return m_bDeskVisable; }
    bool OtherPlayerVisable() const { return m_bOtherPlayerVisable; }
    int32_t BeginDeskID() const { return m_iBeginDeskID; }
    int32_t DeskCount() const { return m_iDeskCount; }
    int32_t DeskSeatNum() const { return m_iDeskSeatNum; }
    int32_t MaxOnline() const { return m_iMaxOnline; }
    int32_t MinGameTime() const { return m_iMinGameTime; }
    int32_t MaxGameTime() const { return m_iMaxGameTime; }
    int32_t MinExpLevel() const { return m_iMinExpLevel; }
    int32_t MaxExpLevel() const { return m_iMaxExpLevel; }
    int32_t MinGameMoney() const { return m_iMinGameMoney; }
    int32_t MaxGameMoney() const { return m_iMaxGameMoney; }
    bool CanChat() const { return m_bCanChat; }
    bool CanLookOn() const { return m_bCanLookOn; }
    // Each call updates the windows against the current time, which is why it is not const; a row
    // with no opening windows counts as always open.
    bool InOpenTime() { return m_OpenTime.InSchedule(); }
    // Whether entering needs a registration (the match system's entry check).
    bool NeedRegister() const { return m_bNeedRegister; }
    int32_t VipLevel() const { return m_iVipLevel; }
    int32_t JobLimit() const { return m_iJobLimit; }
    int32_t ExpAwardPerMinute() const { return m_iExpAwardPerMinute; }
    int32_t ExpAwardPerTurn() const { return m_iExpAwardPerTurn; }
    int32_t ExpAwardPerWinTurn() const { return m_iExpAwardPerWinTurn; }
    int32_t ExpAwardPerLoseTurn() const { return m_iExpAwardPerLoseTurn; }
    int32_t RuleID() const { return m_iRuleID; }
    // The game parameter at the index; false, leaving iValue, outside them.
    bool GameParam(int iIndex, int& iValue) const;
    bool GetParam(int iIndex, int& iValue) const { return GameParam(iIndex, iValue); }
    // Valid indices for GameParam run from 0 to one less than this count.
    int GetParamCount() const { return int(m_GameParams.size()); }
    TUtString BgSceneFile() const { return m_sBgSceneFile; }
    TUtString SceneAIFile() const { return m_sSceneAIFile; }
    TUtString SceneUIModel() const { return m_sSceneUIModel; }
    TUtString PlayerPanelUIFile() const { return m_sPlayerPanelUIFile; }
    int32_t FireTimeout() const { return m_iFireTimeout; }
    int32_t WaitRunTimeout() const { return m_iWaitRunTimeout; }
    int32_t TaskAward() const { return m_iTaskAward; }

    // Answers kept for scripts: the invisible times, the address ranges and
    // the clubs are read but not enforced here.
    bool InVisableTime() const { return true; }
    bool VisableOnlyRegister() const { return false; }
    bool NeedPwd() const { return false; }
    bool IsValidIP(uint32_t uAddress) const;
    bool IsForbiddenIP(uint32_t uAddress) const;
    bool IsValidClub(int32_t iClub) const;
    int32_t GetItemCount(int32_t iItem) const;
    void VisableMinGameLevel(int32_t& iMin, int32_t& iMax) const;

    // A mutable reference, so callers can ask for the next opening or change the schedule ParseRow
    // built.
    Schedule& OpenTime() { return m_OpenTime; }

private:
    int32_t m_iRegionID = 0;
    bool m_bInvalid = false;
    TUtString m_sName;
    int32_t m_iType = 0;
    int32_t m_iAppID = 0;
    int32_t m_iGroupID = 0;
    int32_t m_iParentID = 0;
    bool m_bFlag8 = false;
    int32_t m_aiPair9[2] = {0, 0};
    int32_t m_iAppMoneyTimes = 0;
    int32_t m_iMinMoneyPerTurn = 0;
    int32_t m_iMaxMoneyPerTurn = 0;
    int32_t m_iAppScoreTimes = 0;
    int32_t m_iTurnScore = 0;
    int32_t m_iEnterTax = 0;
    float m_fWinTax = 0;
    int32_t m_iDeskTax = 0;
    TableTimeWindows m_InvisibleTimes;
    int32_t m_iVisableMinExpLevel = 0;
    int32_t m_iVisableMinGameMoney = 0;
    int32_t m_aiVisableGameLevel[2] = {0, 0};
    bool m_bVisableOnlyRegister = false;
    // Defaults to 0, so a row whose cell does not read belongs to group 0 and is a root only if
    // its own id is 0.
    int32_t m_iViewGroup = 0;
    bool m_bSceneVisable = false;
    bool m_bDeskVisable = false;
    bool m_bOtherPlayerVisable = false;
    int32_t m_iBeginDeskID = 0;
    int32_t m_iDeskCount = 0;
    int32_t m_iDeskSeatNum = 0;
    int32_t m_iMaxOnline = 0;
    int32_t m_aiPair29[2] = {0, 0};
    int32_t m_iMinGameTime = 0;
    int32_t m_iMaxGameTime = 0;
    int32_t m_iMinExpLevel = 0;
    int32_t m_iMaxExpLevel = 0;
    int32_t m_iMinGameMoney = 0;
    int32_t m_iMaxGameMoney = 0;
    bool m_bCanChat = false;
    bool m_bFlag34 = false;
    bool m_bFlag35 = false;
    bool m_bCanLookOn = false;
    TableIntList m_List38;
    bool m_bNeedRegister = false;
    bool m_bFlag40 = false;
    TableAddressRanges m_AllowedAddresses;
    TableAddressRanges m_ForbiddenAddresses;
    TableIntList m_Clubs;
    int32_t m_iVipLevel = 0;
    int32_t m_iJobLimit = 0;
    int32_t m_iExpAwardPerMinute = 0;
    int32_t m_iExpAwardPerTurn = 0;
    int32_t m_iExpAwardPerWinTurn = 0;
    int32_t m_iExpAwardPerLoseTurn = 0;
    int32_t m_iRuleID = 0;
    // Kept in cell order; GameParam indexes it from 0.
    TableIntList m_GameParams;
    int32_t m_iValue52 = 0;
    int32_t m_iValue53 = 0;
    TUtString m_sText54;
    TUtString m_sText55;
    TUtString m_sBgSceneFile;
    TUtString m_sSceneAIFile;
    TUtString m_sSceneUIModel;
    TUtString m_sPlayerPanelUIFile;
    int32_t m_iFireTimeout = 0;
    int32_t m_iWaitRunTimeout = 0;
    int32_t m_iTaskAward = 0;
    // Built by ParseRow with the schedule's default repeat 1 and cycle 0, so each window opens
    // once; InOpenTime and OpenTime reach it.
    Schedule m_OpenTime;
};

// Loader of the match files: each row it creates is a MatchEntry.
class MatchTable : public GameTableLoader
{
public:
    MatchTable() : GameTableLoader(MatchEntry::COLUMNS) {}
    // Because every row comes from here, GetEntry may cast FindEntry's result to MatchEntry
    // without a check.
    TUtTableEntry* CreateEntry() override { return new MatchEntry; }

    // The row of that match id, or null.
    MatchEntry* GetEntry(int iID) const { return static_cast<MatchEntry*>(FindEntry(iID)); }
};
} // namespace Nx
