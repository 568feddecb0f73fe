// The client's presentation tables: texts ("text"), icon, model and show
// files ("icon", "model", "show"), web addresses ("url_" and the sp number),
// flag images ("flag"), and the lobby's lists of games ("game_show") and
// world entries ("worldshow").
//
// Panels and scripts look rows up with ids from other data: an id without a
// row logs one error for that table and id and answers an empty text.
#pragma once

#include "tables/GameTable.h"
#include "tables/TableRows.h"

#include <cstdint>

namespace Nx
{
// A row of one text (cell 1).
class CtStringTableEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 2,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    const TUtString& GetString() const { return m_sText; }

private:
    TUtString m_sText;
};

class CtStringTable : public GameTableLoader
{
public:
    CtStringTable() : GameTableLoader(CtStringTableEntry::COLUMNS) {}

protected:
    // The row's text; empty (logged under the title) without the row.
    TUtString String(int iID, const char* pcTitle) const;

private:
    MissingRows m_Missing;
};

class CtTextTableEntry : public CtStringTableEntry
{
public:
    TUtString GetText() const { return GetString(); }
};

class CtTextTable : public CtStringTable
{
public:
    TUtTableEntry* CreateEntry() override { return new CtTextTableEntry; }
    TUtString GetText(int iID) const { return String(iID, "CtTextTable::GetText Error !"); }
};

class CtIconTableEntry : public CtStringTableEntry
{
public:
    TUtString GetIcon() const { return GetString(); }
};

class CtIconTable : public CtStringTable
{
public:
    TUtTableEntry* CreateEntry() override { return new CtIconTableEntry; }
    TUtString GetIcon(int iID) const { return String(iID, "CtIconTable::GetIcon Error !"); }
};

class CtModelTableEntry : public CtStringTableEntry
{
public:
    TUtString GetModel() const { return GetString(); }
};

class CtModelTable : public CtStringTable
{
public:
    TUtTableEntry* CreateEntry() override { return new CtModelTableEntry; }
    TUtString GetModel(int iID) const { return String(iID, "CtModelTable::GetModel Error !"); }
};

class CtUrlTableEntry : public CtStringTableEntry
{
public:
    TUtString GetUrl() const { return GetString(); }
};

class CtUrlTable : public CtStringTable
{
public:
    TUtTableEntry* CreateEntry() override { return new CtUrlTableEntry; }
    TUtString GetUrl(int iID) const { return String(iID, "CtUrlTable::GetUrl Error !"); }
};

class CtShowTableEntry : public CtStringTableEntry
{
public:
    TUtString GetFile() const { return GetString(); }
    // No column fills it.
    int32_t GetValue() const { return 1; }
};

class CtShowTable : public CtStringTable
{
public:
    TUtTableEntry* CreateEntry() override { return new CtShowTableEntry; }
    TUtString GetFile(int iID) const { return String(iID, "CtShowTable::GetFile Error !"); }
};

class CtFlagTableEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 4,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    int32_t GetFirstKey() const { return m_iFirst; }
    int32_t GetSecondKey() const { return m_iSecond; }
    TUtString GetFile() const { return m_sFile; }

private:
    int32_t m_iFirst = 0;
    int32_t m_iSecond = 0;
    TUtString m_sFile;
};

class CtFlagTable : public GameTableLoader
{
public:
    CtFlagTable() : GameTableLoader(CtFlagTableEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new CtFlagTableEntry; }

    // The file of the first row in key order with both keys; empty (logged
    // once per key pair) when none has them.
    TUtString GetFile(int32_t iFirst, int32_t iSecond);
    // The key of that row, 0 when none (not logged).
    int GetKey(int32_t iFirst, int32_t iSecond);

private:
    CtFlagTableEntry* Find(int32_t iFirst, int32_t iSecond);
    std::set<std::pair<int32_t, int32_t>> m_Reported;
};

class CtGameShowTableEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 6,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    int32_t GetSpNumber() const { return m_iSpNumber; }
    int32_t GetRootID() const { return m_iRootID; }
    int32_t Index() const { return m_iIndex; }
    TUtString Name() const { return m_sName; }
    TUtString Icon() const { return m_sIcon; }

private:
    int32_t m_iRootID = 0;
    int32_t m_iSpNumber = 0;
    int32_t m_iIndex = 0;
    TUtString m_sName;
    TUtString m_sIcon;
};

class CtGameShowTable : public GameTableLoader
{
public:
    CtGameShowTable() : GameTableLoader(CtGameShowTableEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new CtGameShowTableEntry; }

    CtGameShowTableEntry* GetEntry(int iID) const
    {
        return static_cast<CtGameShowTableEntry*>(FindEntry(iID));
    }
    using GameTableLoader::GetEntryCount;
    // The number of rows of that sp number.
    int GetEntryCount(int32_t iSpNumber);
    // The sp number of the row with the smallest key; 0 for an empty table.
    int32_t GetFirstSpNumber();
};

class CtWroldShowTableEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 8,
    };

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    int32_t GetIndex() const { return m_iIndex; }
    int32_t GetRootID() const { return m_iRootID; }
    int32_t GetRegionID() const { return m_iRegionID; }
    TUtString GetName() const { return m_sName; }
    TUtString GetLogoName() const { return m_sLogoName; }
    int32_t GetSpNumber() const { return m_iSpNumber; }
    TUtString GetText() const { return m_sText; }

private:
    int32_t m_iIndex = 0;
    int32_t m_iRootID = 0;
    int32_t m_iRegionID = 0;
    int32_t m_iSpNumber = 0;
    TUtString m_sName;
    TUtString m_sLogoName;
    TUtString m_sText;
};

class CtWroldShowTable : public GameTableLoader
{
public:
    CtWroldShowTable() : GameTableLoader(CtWroldShowTableEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new CtWroldShowTableEntry; }

    CtWroldShowTableEntry* GetEntry(int iID) const
    {
        return static_cast<CtWroldShowTableEntry*>(FindEntry(iID));
    }
    using GameTableLoader::GetEntryCount;
    int GetEntryCount(int32_t iSpNumber);
    int32_t GetFirstSpNumber();
    // The row's logo name; empty (logged) without the row.
    TUtString GetLogoName(int iID) const;

private:
    MissingRows m_Missing;
};
} // namespace Nx
