/*
 * Parses the feature tables' rows and answers their lookups by id. The bank, mail and reward
 * getters go through MissingRows, which logs a missing id and yields null, and then fall back to
 * defaults. The exp and chat getters only check for null. Exp rows stay registered with
 * ScriptPointers for as long as they exist.
 */
#include "tables/FeatureTables.h"
#include "script/ScriptPointers.h"

namespace Nx
{
void BankEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    col = 1;
    TableRowReader row(ppCells, col);
    // The six integers fill m_aiInts in order from cell 1; the rate and the two texts follow.
    for (int32_t& i : m_aiInts)
        i = row.Int();
    m_fRate = row.Float();
    m_sText1 = row.Text();
    m_sText2 = row.Text();
}

const BankEntry& BankTable::Row(int iID, const char* pcTitle) const
{
    // One default row is built once and shared by every miss, so the returned reference stays
    // valid. Its fields give levels 99999, amounts 0 and rate 1.0.
    static const BankEntry s_Defaults;
    const TUtTableEntry* p = m_Missing.Find(*this, iID, pcTitle);
    return p ? *static_cast<const BankEntry*>(p) : s_Defaults;
}

ExpEntry::ExpEntry()
{
    // Scripts hold rows by their base: that address is the one entered.
    ScriptPointers::Enter(static_cast<TUtTableEntry*>(this), SCRIPT_CLASS_EXP_ENTRY);
}

ExpEntry::~ExpEntry()
{
    ScriptPointers::Leave(static_cast<TUtTableEntry*>(this), SCRIPT_CLASS_EXP_ENTRY);
}

void ExpEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iNextExp = row.Int();
}

int32_t ExpTable::NextExp(int32_t iLevel) const
{
    const ExpEntry* p = GetEntry(iLevel);
    // A level without a row has no next level, so it answers NO_NEXT_LEVEL rather than 0.
    return p ? p->NextExp() : NO_NEXT_LEVEL;
}

void ChatEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    m_iItemType = row.Int();
    m_iGameMoney = row.Int();
}

int32_t ChatTable::GetRowInt1(int iID) const
{
    const ChatEntry* p = GetEntry(iID);
    // A missing id answers 0 without logging, not the entry's own defaults.
    return p ? p->GetRowInt1() : 0;
}

int32_t ChatTable::GetRowInt2(int iID) const
{
    const ChatEntry* p = GetEntry(iID);
    return p ? p->GetRowInt2() : 0;
}

void ActionEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    TableRowReader row(ppCells, col);
    row.Pair(m_iItemType, m_iItemCount);
    m_iGoldSwitch = row.Int();
    m_iGoldAmount = row.Int();
    row.Bool(m_bItemRequired);
}

void MailEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    col = 1;
    TableRowReader row(ppCells, col);
    for (int32_t& i : m_aiInts)
        i = row.Int();
}

int32_t MailTable::GetRowInt(int iID, int n) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, iID, "MailTable::GetRowInt Error !");
    return p ? static_cast<const MailEntry*>(p)->GetRowInt(n) : 0;
}

void RewardEntry::ParseRow(const TUtString** ppCells, int iCol, int& col)
{
    (void)iCol;
    col = 1;
    TableRowReader row(ppCells, col);
    // Texts 1 to 11 fill slots 0 to 10, the four integers are columns 12 to 15, and texts 16 to 19
    // fill slots 11 to 14. For example, column 17 lands in slot 12.
    for (int n = 1; n <= 11; ++n)
        m_asTexts[n - 1] = row.Text();
    for (int32_t& i : m_aiInts)
        i = row.Int();
    for (int n = 16; n <= 19; ++n)
        m_asTexts[n - 5] = row.Text();
}

TUtString RewardEntry::Text(int n) const
{
    if (n >= 1 && n <= 11)
        return m_asTexts[n - 1];
    if (n >= 16 && n <= 19)
        return m_asTexts[n - 5];
    // An integer column answers its number as text: Text(13) converts m_aiInts[1].
    if (n >= 12 && n <= 15)
        return TUtString(m_aiInts[n - 12]);
    return TUtString();
}

TUtString RewardTable::Text(int iID, int n) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, iID, "RewardTable::GetColumn Error !");
    return p ? static_cast<const RewardEntry*>(p)->Text(n) : TUtString();
}

int32_t RewardTable::Int(int iID, int n) const
{
    const TUtTableEntry* p = m_Missing.Find(*this, iID, "RewardTable::GetColumn Error !");
    return p ? static_cast<const RewardEntry*>(p)->Int(n) : 0;
}
} // namespace Nx
