/*
 * Parses rows of the app and app-level tables and answers the level lookup. An app row is read
 * cell by cell through one TableRowReader. Its repeat and cycle go to both schedules, and its run
 * and registration windows are added only when Schedule accepts them. Otherwise the row is marked
 * refused, and AppTable drops it. App-level rows stay registered with ScriptPointers for as long
 * as they exist.
 */
#include "tables/AppTable.h"
#include "tables/TableRows.h"
#include "script/ScriptPointers.h"

#include "Utility/TUtReport.h"

namespace Nx
{
namespace
{
// Tallies how often each value occurs: the list {3, 5, 3} adds 2 to the count of 3 and 1 to that
// of 5.
void Count(const TableIntList& values, std::map<int32_t, int32_t>& counts)
{
    for (int32_t i : values)
        ++counts[i];
}
} // namespace

void AppEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_sText = row.Text();
    m_iGameID = row.Int();
    row.Bool(m_bCanSave);
    row.Bool(m_bFlag4);
    m_iAppMoneyTypeID = row.Int();
    m_fAppMoneyRate = row.Float();
    row.Bool(m_bScoreVisable);
    m_sScoreName = row.Text();
    m_iDefaultScore = row.Int();
    m_iValue10 = row.Int();
    m_iValue11 = row.Int();
    row.Bool(m_bFlag12);
    row.Bool(m_bNeedRegister);

    TableTimeWindows regWindows, runWindows;
    row.Windows(regWindows);
    row.Windows(runWindows);
    m_iRepeat = row.Int();
    m_iCycle = row.Int();
    m_RunTime.SetRepeat(m_iRepeat, m_iCycle);
    m_RegTime.SetRepeat(m_iRepeat, m_iCycle);
    // The schedules stop the program on windows they cannot hold; a table
    // row is downloaded data, so it is refused here instead.
    const char* pcWhy = Schedule::RefuseRepeat(int(runWindows.size()), m_iRepeat, m_iCycle);
    // Registration windows are checked only when the run windows pass, so the warning gives the
    // first reason found.
    if (!pcWhy)
        pcWhy = Schedule::RefuseRepeat(int(regWindows.size()), m_iRepeat, m_iCycle);
    if (pcWhy)
    {
        m_bRefused = true;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "AppEntry::ParseRow Warning !",
                  "%s: app %d left out: repeat %d and cycle %d cannot hold %d run and %d registration "
                  "windows (%s)",
                  TableCellSource::File(), EntryID, m_iRepeat, m_iCycle, int(runWindows.size()),
                  int(regWindows.size()), pcWhy);
    }
    else
    {
        for (const auto& window : runWindows)
            m_RunTime.AddWindow(window.first, window.second);
        for (const auto& window : regWindows)
            m_RegTime.AddWindow(window.first, window.second);
    }

    // Reading goes on after a refusal, so the remaining fields are still filled in column order.
    m_iValue18 = row.Int();
    m_iRegMinGameTime = row.Int();
    m_iRegMinExpLevel = row.Int();
    m_iRegMinGameMoney = row.Int();
    m_iFeeType = row.Int();
    m_iFeeValue = row.Int();
    m_iVipFeeValue = row.Int();
    TableIntList values;
    row.List(values);
    Count(values, m_FirstCounts);
    // Emptied so the second tally sees only the second list's values.
    values.clear();
    row.List(values);
    Count(values, m_SecondCounts);
    m_iValue27 = row.Int();
    m_sValue28 = TUtString(row.Int());
    m_iValue29 = row.Int();
    m_iValue30 = row.Int();
    m_iAwardTableID = row.Int();
    m_iValue32 = m_iMaxTurn = 0;
    row.Pair(m_iValue32, m_iMaxTurn);
    m_sRegCondDesc = row.Text();
    m_sRegFeeDesc = row.Text();
    m_sMatchLogo = row.Text();
    m_sMatchDesc = row.Text();
    m_sBussDesc = row.Text();
}

AppLevelEntry::AppLevelEntry()
{
    // Scripts hold rows by their base: that address is the one entered.
    ScriptPointers::Enter(static_cast<TUtTableEntry*>(this), SCRIPT_CLASS_APP_LEVEL_ENTRY);
}

// Leaves with the same base address and class it entered with, so scripts lose the row when it is
// destroyed.
AppLevelEntry::~AppLevelEntry()
{
    ScriptPointers::Leave(static_cast<TUtTableEntry*>(this), SCRIPT_CLASS_APP_LEVEL_ENTRY);
}

void AppLevelEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // Reading starts at cell 1, whatever column the caller passed.
    col = 1;
    TableRowReader row(ppCells, col);
    m_iAppID = row.Int();
    m_iLevel = row.Int();
    m_iMinValue = row.Int();
    m_iMaxValue = row.Int();
    m_iIconID = row.Int();
    m_sLevelName = row.Text();
}

void AppLevelTable::LevelName(int32_t iAppID, int32_t iValue, int& iIconID, std::string& sName)
{
    // Outputs are reset first, so a value in no band answers an empty name and icon 0.
    sName.clear();
    iIconID = 0;
    const AppLevelEntry* pLevel =
        FirstRow<AppLevelEntry>(*this,
                                [&](const AppLevelEntry& row)
                                {
                                    // Both bounds are inclusive, and a maximum of 0 means no upper
                                    // bound. With bands 0 to 99 and 100 to 0 for one app, a value
                                    // of 99 falls in the first band, and 100 or 5000 in the
                                    // second.
                                    return row.GetAppID() == iAppID && row.GetMinValue() <= iValue &&
                                           (row.GetMaxValue() == 0 || row.GetMaxValue() >= iValue);
                                });
    if (pLevel)
    {
        sName = pLevel->GetLevelName().GetBuffer();
        iIconID = pLevel->GetIconID();
    }
}
} // namespace Nx
