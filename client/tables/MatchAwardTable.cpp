/*
 * Parses the rows of the match award and match rule tables and answers lookups over them. Award
 * rows give each rank band its prizes and an item map; stage rows give a rule's stage settings and
 * a list of island sub-stages read from their last cell. Lookups walk the rows in key order and
 * take the first match or count the matches, so when rows overlap the one with the lowest key
 * wins. A stage row whose island cell is malformed is marked refused while parsing, and the
 * table's KeepRow drops it.
 */
#include "tables/MatchAwardTable.h"

#include "tables/TableRows.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace Nx
{
void MatchAwardEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // Reads follow the column order; the item cell is taken raw with Next and split here.
    TableRowReader row(ppCells, col);
    m_iAwardID = row.Int();
    row.Pair(m_iRankBegin, m_iRankEnd);
    m_sRankExplain = row.Text();
    m_fAwardRegFeeRate = row.Float();
    m_iAwardMoney = row.Int();
    m_iAwardGameMoney = row.Int();
    m_iAwardExp = row.Int();
    TableStringList pieces;
    // Pieces of types 101, 205 and 101 with counts 2, 1 and 5 give {101: 5, 205: 1}, since the map
    // assignment overwrites.
    Table_Split(row.Next(), &pieces, ';');
    for (const TUtString& sPiece : pieces)
    {
        if (sPiece.IsEmpty())
            continue;
        int32_t iType = 0, iCount = 0;
        Table_ReadIntPair(sPiece, &iType, &iCount);
        m_Items[iType] = iCount;
    }
    m_sNotice = row.Text();
    m_sDescription = row.Text();
    m_sItemList = row.Text();
}

MatchAwardEntry* MatchAwardTable::FindRankEntry(int32_t iAwardID, int32_t iRank)
{
    // For bands 1-1, 2-3 and 4-0 (open), rank 3 finds the second and rank 7 the third; an overlap
    // goes to the row with the lowest key.
    return FirstRow<MatchAwardEntry>(*this, [&](const MatchAwardEntry& row)
                                     { return row.AwardID() == iAwardID && row.InRank(iRank); });
}

int32_t MatchAwardTable::GetRankCount(int32_t iAwardID)
{
    int32_t iHighest = 0;
    // The visitor never answers true, so every row is visited. For bands 1-1, 2-3 and 4-0 the
    // highest bound is 4; the open band's end of 0 never wins.
    FirstRow<MatchAwardEntry>(*this,
                              [&](const MatchAwardEntry& row)
                              {
                                  if (row.AwardID() == iAwardID)
                                      iHighest = std::max({iHighest, row.GetRankBegin(), row.GetRankEnd()});
                                  return false;
                              });
    return iHighest;
}

void MatchStageEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iRuleID = row.Int();
    m_iStageIndex = row.Int();
    m_sName = row.Text();
    m_sStageText = row.Text();
    m_iStageRule = row.Int();
    m_iDispatchRule = row.Int();
    m_iRound = row.Int();
    m_iTurnPerRound = row.Int();
    row.Pair(m_iNeedMinPlayingCount, m_iNeedMaxPlayingCount);
    m_iUpPercent = row.Int();
    m_iUpBringScoreRule = row.Int();
    row.List(m_Params);
    m_iStageScore = row.Int();
    m_iAppScoreTimes = row.Int();
    m_iOutLine = row.Int();
    row.Pair(m_aiPair16[0], m_aiPair16[1]);
    m_iUpCountPerDesk = row.Int();
    m_iDownCountPerDesk = row.Int();
    // The island cell is last and may mark the row refused.
    ReadIsLand(row.Next());
}

void MatchStageEntry::ReadIsLand(const TUtString& sCell)
{
    TableStringList pieces;
    Table_Split(sCell, &pieces, ';');
    for (const TUtString& sPiece : pieces)
    {
        TableStringList parts;
        Table_Split(sPiece, &parts, ':');
        // A piece without exactly one ':' refuses the whole row and clears the records read so
        // far.
        if (parts.size() != 2)
        {
            // Downloaded data: one bad piece leaves the row out, not the program.
            m_bRefused = true;
            m_IsLand.clear();
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MatchStageEntry::ParseRow Warning !",
                      "%s: stage row %d left out: island piece \"%s\" is not first-last:times",
                      TableCellSource::File(), EntryID, sPiece.GetBuffer());
            return;
        }
        IsLandStage stage;
        // The first part gives the first and last turn, the second the played times.
        Table_ReadIntPair(parts[0], &stage.iBegin, &stage.iEnd);
        stage.iTimes = parts[1].ToInt();
        m_IsLand.push_back(stage);
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, " islandstage：",
                  " iBegin=%d, iEnd=%d,iTime=%d\n", stage.iBegin, stage.iEnd, stage.iTimes);
    }
    // Diagnostics: logs which record turns 1, 10, 15 and 100 fall in; skipped without records.
    if (m_IsLand.empty())
        return;
    static const struct
    {
        int32_t iTurn;
        const char* pcFormat;
    } s_Dumps[] = {
        {1, "1: iBegin=%d, iEnd=%d,iTime=%d\n"},
        {10, "10: iBegin=%d, iEnd=%d,iTime=%d\n"},
        {15, "15: iBegin=%d, iEnd=%d,iTime=%d\n"},
        {100, "100: iBegin=%d, iEnd=%d,iTime=%d\n"},
    };
    for (const auto& dump : s_Dumps)
    {
        int32_t iBegin = 0, iEnd = 0, iTimes = 0;
        GetIsLandStageInfo(dump.iTurn, iBegin, iEnd, iTimes);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "dump islandstage：", dump.pcFormat, iBegin,
                  iEnd, iTimes);
#pragma GCC diagnostic pop
    }
}

bool MatchStageEntry::GetParam(int iIndex, int& iValue) const
{
    if (iIndex < 0 || iIndex >= int(m_Params.size()))
        return false;
    iValue = m_Params[size_t(iIndex)];
    return true;
}

int MatchStageEntry::GetIsLandStageIndex(int32_t iTurn) const
{
    // The first turn's index is 1 whatever the records.
    if (iTurn == 0)
        return 1;
    for (size_t i = 0; i < m_IsLand.size(); ++i)
    {
        const IsLandStage& stage = m_IsLand[i];
        // An end of 0 leaves the record open. For records 1-10, 11-20 and 21-0, turn 15 gives 2
        // and turn 500 gives 3.
        if (stage.iBegin <= iTurn && (stage.iEnd == 0 || iTurn <= stage.iEnd))
            return int(i) + 1;
    }
    // No record holds the turn: with 1-10 and 11-20, turn 25 gives 2, the last record; without
    // records this is 0.
    return int(m_IsLand.size());
}

const IsLandStage* MatchStageEntry::Record(int iIndex) const
{
    if (m_IsLand.empty())
        return nullptr;
    const int iLast = int(m_IsLand.size());
    // The index is clamped to 1..size before turning 0-based: with three records, 0 reads the
    // first and 9 the third.
    return &m_IsLand[size_t(std::min(std::max(iIndex, 1), iLast) - 1)];
}

int32_t MatchStageEntry::GetIsLandStageInfoBegin(int iIndex) const
{
    const IsLandStage* p = Record(iIndex);
    return p ? p->iBegin : 0;
}

int32_t MatchStageEntry::GetIsLandStageInfoEnd(int iIndex) const
{
    const IsLandStage* p = Record(iIndex);
    return p ? p->iEnd : 0;
}

int32_t MatchStageEntry::GetIsLandStageInfoTimes(int iIndex) const
{
    const IsLandStage* p = Record(iIndex);
    return p ? p->iTimes : 0;
}

void MatchStageEntry::GetIsLandStageInfo(int32_t iTurn, int32_t& iBegin, int32_t& iEnd, int32_t& iTimes) const
{
    // A turn past every record reaches the last one through the index and the clamp; without
    // records the outputs stay as passed in.
    const IsLandStage* p = Record(GetIsLandStageIndex(iTurn));
    if (!p)
        return;
    iBegin = p->iBegin;
    iEnd = p->iEnd;
    iTimes = p->iTimes;
}

int MatchRuleTable::GetStageCount(int32_t iRuleID)
{
    return CountRows<MatchStageEntry>(*this,
                                      [&](const MatchStageEntry& row) { return row.RuleID() == iRuleID; });
}

MatchStageEntry* MatchRuleTable::GetStageEntry(int32_t iRuleID, int32_t iStageIndex)
{
    // Among several rows with the same rule and stage index, the one with the lowest key is
    // returned.
    return FirstRow<MatchStageEntry>(*this, [&](const MatchStageEntry& row)
                                     { return row.RuleID() == iRuleID && row.StageIndex() == iStageIndex; });
}
} // namespace Nx
