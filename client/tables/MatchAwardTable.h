// The match award table ("matchaward": the prize of each band of final ranks
// of an award list) and the match rule table ("matchrule": the stages of a
// match rule, with the island sub-stages of a stage). Both are read when the
// table centre is first asked for them.
#pragma once

#include "tables/GameTable.h"
#include "tables/TableCell.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Nx
{
class MatchAwardEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 12,
    };

    // Column 8 holds "type,count" pieces separated by ';' (a repeated type
    // keeps its last count; empty pieces are skipped).
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int32_t AwardID() const { return m_iAwardID; }
    int32_t GetRankBegin() const { return m_iRankBegin; }
    // 0: the band has no upper bound.
    int32_t GetRankEnd() const { return m_iRankEnd; }
    bool InRank(int32_t iRank) const
    {
        return iRank >= m_iRankBegin && (m_iRankEnd == 0 || iRank <= m_iRankEnd);
    }
    TUtString RankExplain() const { return m_sRankExplain; }
    float GetAwardRegFeeRate() const { return m_fAwardRegFeeRate; }
    int32_t GetAwardMoney() const { return m_iAwardMoney; }
    int32_t GetAwardGameMoney() const { return m_iAwardGameMoney; }
    int32_t GetAwardExp() const { return m_iAwardExp; }
    int GetAwardItemCount() const { return int(m_Items.size()); }
    // Item type to count.
    const std::map<int32_t, int32_t>& AwardItems() const { return m_Items; }
    TUtString Notice() const { return m_sNotice; }
    TUtString Description() const { return m_sDescription; }
    TUtString ItemList() const { return m_sItemList; }

private:
    int32_t m_iAwardID = 0;
    int32_t m_iRankBegin = 0;
    int32_t m_iRankEnd = 0;
    TUtString m_sRankExplain = " ";
    float m_fAwardRegFeeRate = 0;
    int32_t m_iAwardMoney = 0;
    int32_t m_iAwardGameMoney = 0;
    int32_t m_iAwardExp = 0;
    std::map<int32_t, int32_t> m_Items;
    TUtString m_sNotice = " ";
    TUtString m_sDescription = " ";
    TUtString m_sItemList = " ";
};

class MatchAwardTable : public GameTableLoader
{
public:
    MatchAwardTable() : GameTableLoader(MatchAwardEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new MatchAwardEntry; }

    MatchAwardEntry* GetEntry(int iID) const { return static_cast<MatchAwardEntry*>(FindEntry(iID)); }
    // The first row in key order of the list whose band holds the rank; null when none.
    MatchAwardEntry* FindRankEntry(int32_t iAwardID, int32_t iRank);
    // The highest rank any row of the list names (an open band counts by its
    // first rank); 0 for a list without rows. The rows need not be contiguous.
    int32_t GetRankCount(int32_t iAwardID);
};

// One island sub-stage: turns first to last (0: no end), played times.
struct IsLandStage
{
    int32_t iBegin = 0;
    int32_t iEnd = 0;
    int32_t iTimes = 0;
};

class MatchStageEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 20,
    };

    // Column 19: "first-last:times" pieces separated by ';'. A piece that is
    // not exactly two parts on ':' marks the row refused (logged); the table
    // drops it.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    bool IsRefused() const { return m_bRefused; }

    int32_t RuleID() const { return m_iRuleID; }
    int32_t StageIndex() const { return m_iStageIndex; }
    TUtString Name() const { return m_sName; }
    TUtString StageText() const { return m_sStageText; }
    int32_t StageRule() const { return m_iStageRule; }
    int32_t DispatchRule() const { return m_iDispatchRule; }
    int32_t Round() const { return m_iRound; }
    int32_t TurnPerRound() const { return m_iTurnPerRound; }
    int32_t NeedMinPlayingCount() const { return m_iNeedMinPlayingCount; }
    int32_t NeedMaxPlayingCount() const { return m_iNeedMaxPlayingCount; }
    int32_t UpPercent() const { return m_iUpPercent; }
    int32_t UpBringScoreRule() const { return m_iUpBringScoreRule; }
    int32_t StageScore() const { return m_iStageScore; }
    int32_t AppScoreTimes() const { return m_iAppScoreTimes; }
    int32_t OutLine() const { return m_iOutLine; }
    int32_t UpCountPerDesk() const { return m_iUpCountPerDesk; }
    int32_t DownCountPerDesk() const { return m_iDownCountPerDesk; }
    // No column fills these.
    int32_t SortRule() const { return 0; }
    int32_t FreeTimeLen() const { return 0; }
    int32_t NeedTurnCount() const { return 0; }

    // The stage parameter at the index; false, leaving iValue, outside them.
    bool GetParam(int iIndex, int& iValue) const;
    int GetParamCount() const { return int(m_Params.size()); }

    int GetIsLandStageCount() const { return int(m_IsLand.size()); }
    // 1-based position of the first record holding the turn (1 for turn 0,
    // also without records), the record count when none does.
    int GetIsLandStageIndex(int32_t iTurn) const;
    // The record at the 1-based index, clamped to the records; 0 without records.
    int32_t GetIsLandStageInfoBegin(int iIndex) const;
    int32_t GetIsLandStageInfoEnd(int iIndex) const;
    int32_t GetIsLandStageInfoTimes(int iIndex) const;
    // The record of the turn; the outputs are left without records.
    void GetIsLandStageInfo(int32_t iTurn, int32_t& iBegin, int32_t& iEnd, int32_t& iTimes) const;

private:
    const IsLandStage* Record(int iIndex) const;
    void ReadIsLand(const TUtString& sCell);

    int32_t m_iRuleID = 0;
    int32_t m_iStageIndex = 0;
    TUtString m_sName;
    TUtString m_sStageText;
    int32_t m_iStageRule = 0;
    int32_t m_iDispatchRule = 0;
    int32_t m_iRound = 0;
    int32_t m_iTurnPerRound = 0;
    int32_t m_iNeedMinPlayingCount = 0;
    int32_t m_iNeedMaxPlayingCount = 0;
    int32_t m_iUpPercent = 0;
    int32_t m_iUpBringScoreRule = 0;
    TableIntList m_Params;
    int32_t m_iStageScore = 0;
    int32_t m_iAppScoreTimes = 0;
    int32_t m_iOutLine = 0;
    int32_t m_aiPair16[2] = {0, 0};
    int32_t m_iUpCountPerDesk = 0;
    int32_t m_iDownCountPerDesk = 0;
    std::vector<IsLandStage> m_IsLand;
    bool m_bRefused = false;
};

class MatchRuleTable : public GameTableLoader
{
public:
    MatchRuleTable() : GameTableLoader(MatchStageEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new MatchStageEntry; }

    MatchStageEntry* GetEntry(int iID) const { return static_cast<MatchStageEntry*>(FindEntry(iID)); }
    // The number of stage rows of the rule.
    int GetStageCount(int32_t iRuleID);
    // The first row in key order of the rule with that stage index; null when none.
    MatchStageEntry* GetStageEntry(int32_t iRuleID, int32_t iStageIndex);

protected:
    bool KeepRow(TUtTableEntry* pRow) const override
    {
        return !static_cast<MatchStageEntry*>(pRow)->IsRefused();
    }
};
} // namespace Nx
