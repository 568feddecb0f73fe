/*
 * Fills one match row from its cells and answers the row's few computed queries. ParseRow reads
 * every field through one TableRowReader in column order and routes the opening windows into the
 * row's schedule. ViewGroup resolves a stored 1 to the row's id, and GameParam reads the parameter
 * list with a bounds check.
 */
#include "tables/MatchTable.h"

namespace Nx
{
void MatchEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // The reader walks the cells in call order, so each call below takes the next column; moving,
    // adding or removing one shifts every field after it.
    TableRowReader row(ppCells, col);
    m_iRegionID = row.Int();
    row.Bool(m_bInvalid);
    m_sName = row.Text();
    m_iType = row.Int();
    m_iAppID = row.Int();
    m_iGroupID = row.Int();
    m_iParentID = row.Int();
    row.Bool(m_bFlag8);
    row.Pair(m_aiPair9[0], m_aiPair9[1]);
    m_iAppMoneyTimes = row.Int();
    row.Pair(m_iMinMoneyPerTurn, m_iMaxMoneyPerTurn);
    m_iAppScoreTimes = row.Int();
    m_iTurnScore = row.Int();
    m_iEnterTax = row.Int();
    m_fWinTax = row.Float();
    m_iDeskTax = row.Int();
    row.Windows(m_InvisibleTimes);
    m_iVisableMinExpLevel = row.Int();
    m_iVisableMinGameMoney = row.Int();
    row.Pair(m_aiVisableGameLevel[0], m_aiVisableGameLevel[1]);
    row.Bool(m_bVisableOnlyRegister);
    m_iViewGroup = row.Int();
    row.Bool(m_bSceneVisable);
    row.Bool(m_bDeskVisable);
    row.Bool(m_bOtherPlayerVisable);
    row.Pair(m_iBeginDeskID, m_iDeskCount);
    m_iDeskSeatNum = row.Int();
    m_iMaxOnline = row.Int();
    row.Pair(m_aiPair29[0], m_aiPair29[1]);
    row.Pair(m_iMinGameTime, m_iMaxGameTime);
    row.Pair(m_iMinExpLevel, m_iMaxExpLevel);
    row.Pair(m_iMinGameMoney, m_iMaxGameMoney);
    row.Bool(m_bCanChat);
    row.Bool(m_bFlag34);
    row.Bool(m_bFlag35);
    row.Bool(m_bCanLookOn);
    // Opening windows are one-shot: the schedule keeps repeat 1, cycle 0.
    TableTimeWindows openTimes;
    // Windows go through a local list because the schedule takes them one by one; several are
    // allowed only while its repeat is 1, since AddWindow asserts on a second window otherwise.
    row.Windows(openTimes);
    for (const auto& window : openTimes)
        m_OpenTime.AddWindow(window.first, window.second);
    row.List(m_List38);
    row.Bool(m_bNeedRegister);
    row.Bool(m_bFlag40);
    row.Ranges(m_AllowedAddresses);
    row.Ranges(m_ForbiddenAddresses);
    row.List(m_Clubs);
    m_iVipLevel = row.Int();
    m_iJobLimit = row.Int();
    m_iExpAwardPerMinute = row.Int();
    m_iExpAwardPerTurn = row.Int();
    m_iExpAwardPerWinTurn = row.Int();
    m_iExpAwardPerLoseTurn = row.Int();
    m_iRuleID = row.Int();
    row.List(m_GameParams);
    m_iValue52 = row.Int();
    m_iValue53 = row.Int();
    m_sText54 = row.Text();
    m_sText55 = row.Text();
    m_sBgSceneFile = row.Text();
    m_sSceneAIFile = row.Text();
    m_sSceneUIModel = row.Text();
    m_sPlayerPanelUIFile = row.Text();
    m_iFireTimeout = row.Int();
    m_iWaitRunTimeout = row.Int();
    m_iTaskAward = row.Int();
}

int32_t MatchEntry::ViewGroup()
{
    // The field itself is overwritten, so after the first call both this and isViewGroupRoot see
    // the id: row 42 stored with 1 answers 42 from then on.
    if (m_iViewGroup == 1)
        m_iViewGroup = EntryID;
    return m_iViewGroup;
}

bool MatchEntry::GameParam(int iIndex, int& iValue) const
{
    // Comparing against the size as int keeps a negative index from turning into a huge unsigned
    // one; with three parameters, indices 0 to 2 read and 3 fails.
    if (iIndex < 0 || iIndex >= int(m_GameParams.size()))
        return false;
    iValue = m_GameParams[size_t(iIndex)];
    return true;
}

bool MatchEntry::IsValidIP(uint32_t uAddress) const
{
    (void)uAddress;
    return true;
}

bool MatchEntry::IsForbiddenIP(uint32_t uAddress) const
{
    (void)uAddress;
    return false;
}

bool MatchEntry::IsValidClub(int32_t iClub) const
{
    (void)iClub;
    return true;
}

int32_t MatchEntry::GetItemCount(int32_t iItem) const
{
    (void)iItem;
    return 0;
}

void MatchEntry::VisableMinGameLevel(int32_t& iMin, int32_t& iMax) const
{
    (void)iMin;
    (void)iMax;
}
} // namespace Nx
