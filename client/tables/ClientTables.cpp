/*
 * Parses the presentation tables' rows and answers their lookups. Lookups by id go through
 * MissingRows, which yields null for an absent row and logs it under the caller's title. The flag
 * table scans for a key pair and keeps its own set of pairs already reported. The show tables
 * count and pick rows by sp number through CountRows and FirstRow.
 */
#include "tables/ClientTables.h"

#include "Utility/TUtReport.h"

namespace Nx
{
void CtStringTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    // Reading starts at cell 1, whatever column the caller passed, and only one text is read.
    col = 1;
    m_sText = TableRowReader(ppCells, col).Text();
}

TUtString CtStringTable::String(int iID, const char* pcTitle) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, iID, pcTitle);
    // An absent row answers an empty TUtString rather than null.
    return p ? static_cast<const CtStringTableEntry*>(p)->GetString() : TUtString();
}

void CtFlagTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iFirst = row.Int();
    m_iSecond = row.Int();
    m_sFile = row.Text();
}

CtFlagTableEntry* CtFlagTable::Find(int32_t iFirst, int32_t iSecond)
{
    return FirstRow<CtFlagTableEntry>(*this,
                                      [&](const CtFlagTableEntry& row) {
                                          return row.GetFirstKey() == iFirst && row.GetSecondKey() == iSecond;
                                      });
}

TUtString CtFlagTable::GetFile(int32_t iFirst, int32_t iSecond)
{
    if (const CtFlagTableEntry* p = Find(iFirst, iSecond))
        return p->GetFile();
    // insert reports true only for a pair not yet in the set, so each missing pair is logged once.
    // Later misses return the empty default silently.
    if (m_Reported.insert({iFirst, iSecond}).second)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtFlagTable::GetFile Error !",
                  "table %s has no row of keys %d and %d; the default is used",
                  GetFileName().IsEmpty() ? "(unnamed)" : GetFileName().GetBuffer(), iFirst, iSecond);
    return TUtString();
}

int CtFlagTable::GetKey(int32_t iFirst, int32_t iSecond)
{
    const CtFlagTableEntry* p = Find(iFirst, iSecond);
    // The key answered is the found row's EntryID. Unlike GetFile, a miss here is not logged.
    return p ? p->EntryID : 0;
}

void CtGameShowTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iSpNumber = row.Int();
    m_iRootID = row.Int();
    m_iIndex = row.Int();
    m_sName = row.Text();
    m_sIcon = row.Text();
}

int CtGameShowTable::GetEntryCount(int32_t iSpNumber)
{
    // Counts every row whose sp number matches; 0 when none do.
    return CountRows<CtGameShowTableEntry>(*this, [&](const CtGameShowTableEntry& row)
                                           { return row.GetSpNumber() == iSpNumber; });
}

int32_t CtGameShowTable::GetFirstSpNumber()
{
    const CtGameShowTableEntry* p =
        FirstRow<CtGameShowTableEntry>(*this, [](const CtGameShowTableEntry&) { return true; });
    return p ? p->GetSpNumber() : 0;
}

void CtWroldShowTableEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iIndex = row.Int();
    m_iRootID = row.Int();
    m_iRegionID = row.Int();
    m_sName = row.Text();
    m_sLogoName = row.Text();
    m_iSpNumber = row.Int();
    m_sText = row.Text();
}

int CtWroldShowTable::GetEntryCount(int32_t iSpNumber)
{
    return CountRows<CtWroldShowTableEntry>(*this, [&](const CtWroldShowTableEntry& row)
                                            { return row.GetSpNumber() == iSpNumber; });
}

int32_t CtWroldShowTable::GetFirstSpNumber()
{
    const CtWroldShowTableEntry* p =
        FirstRow<CtWroldShowTableEntry>(*this, [](const CtWroldShowTableEntry&) { return true; });
    return p ? p->GetSpNumber() : 0;
}

TUtString CtWroldShowTable::GetLogoName(int iID) const
{
    // Misses are logged under this method's own title.
    const TUtTableEntry* p = m_Missing.Find(*this, iID, "CtWroldShowTable::GetLogoName Error !");
    return p ? static_cast<const CtWroldShowTableEntry*>(p)->GetLogoName() : TUtString();
}
} // namespace Nx
