// Small tables of the feature systems: the bank's limits per operation
// ("bank"), experience per level ("exp"), the cost of a chat broadcast
// ("chat"), the cost of a match action ("action"), the mail limits ("mail")
// and the reward descriptions ("reward").
//
// The getters by id are asked with ids from other data (panels, scripts), so
// an id without a row logs one error for that table and id and answers the
// field's default: bank levels and GM rights 99999 (nobody qualifies),
// amounts 0, fee rate 1.0, mail 0, texts empty.
#pragma once

#include "tables/GameTable.h"
#include "tables/TableRows.h"

#include <cstdint>

namespace Nx
{
class BankEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 10,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int32_t GetRowInt1() const { return m_aiInts[0]; }
    int32_t GetRowInt2() const { return m_aiInts[1]; }
    int32_t GetRowInt3() const { return m_aiInts[2]; }
    int32_t GetRowInt4() const { return m_aiInts[3]; }
    int32_t GetRowInt5() const { return m_aiInts[4]; }
    int32_t GetRowInt6() const { return m_aiInts[5]; }
    // The field n (1 to 6); 0 outside them.
    int32_t GetRowInt(int n) const { return n >= 1 && n <= 6 ? m_aiInts[n - 1] : 0; }
    float GetRowFloat() const { return m_fRate; }
    TUtString GetRowString1() const { return m_sText1; }
    TUtString GetRowString2() const { return m_sText2; }

private:
    int32_t m_aiInts[6] = {99999, 99999, 0, 0, 0, 0};
    float m_fRate = 1.0f;
    TUtString m_sText1;
    TUtString m_sText2;
};

class BankTable : public GameTableLoader
{
public:
    // Rows of the bank system's operations.
    enum
    {
        BANK_TRANSFER = 1,
        BANK_SAVE = 2,
        BANK_WITHDRAW = 3,
    };

    BankTable() : GameTableLoader(BankEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new BankEntry; }

    BankEntry* GetEntry(int iID) const { return static_cast<BankEntry*>(FindEntry(iID)); }
    int32_t GetRowInt1(int iID) const { return Row(iID, "BankTable::GetRowInt1 Error !").GetRowInt1(); }
    int32_t GetRowInt2(int iID) const { return Row(iID, "BankTable::GetRowInt2 Error !").GetRowInt2(); }
    int32_t GetRowInt3(int iID) const { return Row(iID, "BankTable::GetRowInt3 Error !").GetRowInt3(); }
    int32_t GetRowInt4(int iID) const { return Row(iID, "BankTable::GetRowInt4 Error !").GetRowInt4(); }
    int32_t GetRowInt5(int iID) const { return Row(iID, "BankTable::GetRowInt5 Error !").GetRowInt5(); }
    int32_t GetRowInt6(int iID) const { return Row(iID, "BankTable::GetRowInt6 Error !").GetRowInt6(); }
    float GetRowFloat(int iID) const { return Row(iID, "BankTable::GetRowFloat Error !").GetRowFloat(); }
    TUtString GetRowString1(int iID) const
    {
        return Row(iID, "BankTable::GetRowString1 Error !").GetRowString1();
    }
    TUtString GetRowString2(int iID) const
    {
        return Row(iID, "BankTable::GetRowString2 Error !").GetRowString2();
    }

private:
    const BankEntry& Row(int iID, const char* pcTitle) const;
    MissingRows m_Missing;
};

class ExpEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 2,
    };

    // Live for scripts under its own class while it exists (as AppLevelEntry).
    ExpEntry();
    ~ExpEntry() override;
    ExpEntry(const ExpEntry&) = delete;
    ExpEntry& operator=(const ExpEntry&) = delete;

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    int32_t NextExp() const { return m_iNextExp; }

private:
    int32_t m_iNextExp = 0;
};

class ExpTable : public GameTableLoader
{
public:
    enum : int32_t
    {
        NO_NEXT_LEVEL = 2147483647,
    };

    ExpTable() : GameTableLoader(ExpEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new ExpEntry; }

    ExpEntry* GetEntry(int iID) const { return static_cast<ExpEntry*>(FindEntry(iID)); }
    // The experience the level needs for the next; NO_NEXT_LEVEL past the table.
    int32_t NextExp(int32_t iLevel) const;
};

class ChatEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 3,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // The item type a broadcast costs.
    int32_t GetRowInt1() const { return m_iItemType; }
    // The game money it costs.
    int32_t GetRowInt2() const { return m_iGameMoney; }

private:
    int32_t m_iItemType = 99999999;
    int32_t m_iGameMoney = 9999999;
};

class ChatTable : public GameTableLoader
{
public:
    ChatTable() : GameTableLoader(ChatEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new ChatEntry; }

    ChatEntry* GetEntry(int iID) const { return static_cast<ChatEntry*>(FindEntry(iID)); }
    // 0 for an id without row.
    int32_t GetRowInt1(int iID) const;
    int32_t GetRowInt2(int iID) const;
};

class ActionEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 5,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // The item the action needs, and how many.
    int32_t ItemType() const { return m_iItemType; }
    int32_t ItemCount() const { return m_iItemCount; }
    // Above 0: the action may be paid in gold instead of the item.
    int32_t GoldSwitch() const { return m_iGoldSwitch; }
    int32_t GoldAmount() const { return m_iGoldAmount; }
    // The item is needed in any case (the gold check still applies).
    bool ItemRequired() const { return m_bItemRequired; }

private:
    int32_t m_iItemType = 99999999;
    int32_t m_iItemCount = 0;
    int32_t m_iGoldSwitch = 9999999;
    int32_t m_iGoldAmount = 0;
    bool m_bItemRequired = false;
};

class ActionTable : public GameTableLoader
{
public:
    enum
    {
        ACTION_KICK = 1,
    };

    ActionTable() : GameTableLoader(ActionEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new ActionEntry; }

    ActionEntry* GetEntry(int iID) const { return static_cast<ActionEntry*>(FindEntry(iID)); }
};

class MailEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 19,
        INTS = 18,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // The field n (1 to 18); 0 outside them.
    int32_t GetRowInt(int n) const { return n >= 1 && n <= INTS ? m_aiInts[n - 1] : 0; }

private:
    int32_t m_aiInts[INTS] = {};
};

class MailTable : public GameTableLoader
{
public:
    MailTable() : GameTableLoader(MailEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new MailEntry; }

    MailEntry* GetEntry(int iID) const { return static_cast<MailEntry*>(FindEntry(iID)); }
    // The field n (1 to 18) of the row; 0 (logged) without the row.
    int32_t GetRowInt(int iID, int n) const;
    int32_t GetRowInt1(int iID) const { return GetRowInt(iID, 1); }
    int32_t GetRowInt2(int iID) const { return GetRowInt(iID, 2); }
    int32_t GetRowInt3(int iID) const { return GetRowInt(iID, 3); }
    int32_t GetRowInt4(int iID) const { return GetRowInt(iID, 4); }
    int32_t GetRowInt5(int iID) const { return GetRowInt(iID, 5); }
    int32_t GetRowInt6(int iID) const { return GetRowInt(iID, 6); }
    int32_t GetRowInt7(int iID) const { return GetRowInt(iID, 7); }
    int32_t GetRowInt8(int iID) const { return GetRowInt(iID, 8); }
    int32_t GetRowInt9(int iID) const { return GetRowInt(iID, 9); }
    int32_t GetRowInt10(int iID) const { return GetRowInt(iID, 10); }
    int32_t GetRowInt11(int iID) const { return GetRowInt(iID, 11); }
    int32_t GetRowInt12(int iID) const { return GetRowInt(iID, 12); }
    int32_t GetRowInt13(int iID) const { return GetRowInt(iID, 13); }
    int32_t GetRowInt14(int iID) const { return GetRowInt(iID, 14); }
    int32_t GetRowInt15(int iID) const { return GetRowInt(iID, 15); }
    int32_t GetRowInt16(int iID) const { return GetRowInt(iID, 16); }
    int32_t GetRowInt17(int iID) const { return GetRowInt(iID, 17); }
    int32_t GetRowInt18(int iID) const { return GetRowInt(iID, 18); }

private:
    MissingRows m_Missing;
};

class RewardEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 20,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    // Columns 1 to 11 and 16 to 19 are texts, 12 to 15 integers: Text(n) of
    // an integer column is its number as text, Int(n) of a text column 0.
    TUtString Text(int n) const;
    int32_t Int(int n) const { return n >= 12 && n <= 15 ? m_aiInts[n - 12] : 0; }

    TUtString GetColumn1() const { return Text(1); }
    TUtString GetColumn2() const { return Text(2); }
    TUtString GetColumn3() const { return Text(3); }
    TUtString GetColumn4() const { return Text(4); }
    TUtString GetColumn5() const { return Text(5); }
    TUtString GetColumn6() const { return Text(6); }
    TUtString GetColumn7() const { return Text(7); }
    TUtString GetColumn8() const { return Text(8); }
    TUtString GetColumn9() const { return Text(9); }
    TUtString GetColumn10() const { return Text(10); }
    TUtString GetColumn11() const { return Text(11); }
    int32_t GetColumn12() const { return Int(12); }
    int32_t GetColumn13() const { return Int(13); }
    int32_t GetColumn14() const { return Int(14); }
    int32_t GetColumn15() const { return Int(15); }
    TUtString GetColumn16() const { return Text(16); }
    TUtString GetColumn17() const { return Text(17); }
    TUtString GetColumn18() const { return Text(18); }
    TUtString GetColumn19() const { return Text(19); }

private:
    TUtString m_asTexts[15];
    int32_t m_aiInts[4] = {0, 0, 0, 0};
};

class RewardTable : public GameTableLoader
{
public:
    RewardTable() : GameTableLoader(RewardEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new RewardEntry; }

    RewardEntry* GetEntry(int iID) const { return static_cast<RewardEntry*>(FindEntry(iID)); }
    TUtString GetColumn1(int iID) const { return Text(iID, 1); }
    TUtString GetColumn2(int iID) const { return Text(iID, 2); }
    TUtString GetColumn3(int iID) const { return Text(iID, 3); }
    TUtString GetColumn4(int iID) const { return Text(iID, 4); }
    TUtString GetColumn5(int iID) const { return Text(iID, 5); }
    TUtString GetColumn6(int iID) const { return Text(iID, 6); }
    TUtString GetColumn7(int iID) const { return Text(iID, 7); }
    TUtString GetColumn8(int iID) const { return Text(iID, 8); }
    TUtString GetColumn9(int iID) const { return Text(iID, 9); }
    TUtString GetColumn10(int iID) const { return Text(iID, 10); }
    TUtString GetColumn11(int iID) const { return Text(iID, 11); }
    int32_t GetColumn12(int iID) const { return Int(iID, 12); }
    int32_t GetColumn13(int iID) const { return Int(iID, 13); }
    int32_t GetColumn14(int iID) const { return Int(iID, 14); }
    int32_t GetColumn15(int iID) const { return Int(iID, 15); }
    TUtString GetColumn16(int iID) const { return Text(iID, 16); }
    TUtString GetColumn17(int iID) const { return Text(iID, 17); }
    TUtString GetColumn18(int iID) const { return Text(iID, 18); }
    TUtString GetColumn19(int iID) const { return Text(iID, 19); }

private:
    // Empty or 0 (logged) without the row.
    TUtString Text(int iID, int n) const;
    int32_t Int(int iID, int n) const;
    MissingRows m_Missing;
};
} // namespace Nx
