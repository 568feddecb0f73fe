// The app table ("app"): the competitions and game modes that matches belong
// to, with their money and score rules, registration conditions and fees,
// and two schedules (registration and play). The app-level table
// ("applevel") names the level a player reaches in an app by score bands.
#pragma once

#include "tables/GameTable.h"
#include "tables/Schedule.h"
#include "tables/TableCell.h"

#include <cstdint>
#include <map>
#include <string>

namespace Nx
{
class AppEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 38,
    };

    // A row whose repeat, cycle and windows no schedule can hold is logged
    // and marked refused (its windows are not added); the table drops it.
    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;
    bool IsRefused() const { return m_bRefused; }

    TUtString Text() const { return m_sText; }
    int32_t GameID() const { return m_iGameID; }
    bool CanSave() const { return m_bCanSave; }
    int32_t AppMoneyTypeID() const { return m_iAppMoneyTypeID; }
    float AppMoneyRate() const { return m_fAppMoneyRate; }
    bool ScoreVisable() const { return m_bScoreVisable; }
    TUtString ScoreName() const { return m_sScoreName; }
    int32_t DefaultScore() const { return m_iDefaultScore; }
    bool NeedRegister() const { return m_bNeedRegister; }
    int32_t RegMinGameTime() const { return m_iRegMinGameTime; }
    int32_t RegMinExpLevel() const { return m_iRegMinExpLevel; }
    int32_t RegMinGameMoney() const { return m_iRegMinGameMoney; }
    int32_t FeeType() const { return m_iFeeType; }
    int32_t FeeValue() const { return m_iFeeValue; }
    int32_t VipFeeValue() const { return m_iVipFeeValue; }
    int32_t AwardTableID() const { return m_iAwardTableID; }
    int32_t MaxTurn() const { return m_iMaxTurn; }
    TUtString RegCondDesc() const { return m_sRegCondDesc; }
    TUtString RegFeeDesc() const { return m_sRegFeeDesc; }
    TUtString MatchLogo() const { return m_sMatchLogo; }
    TUtString MatchDesc() const { return m_sMatchDesc; }
    TUtString BussDesc() const { return m_sBussDesc; }

    bool InRegTime() { return m_RegTime.InSchedule(); }
    bool InRunTime() { return m_RunTime.InSchedule(); }
    int64_t GetBeginRegTime() { return m_RegTime.GetBegin(); }
    int64_t GetEndRegTime() { return m_RegTime.GetEnd(); }
    int64_t GetBeginRunTime() { return m_RunTime.GetBegin(); }
    int64_t GetEndRunTime() { return m_RunTime.GetEnd(); }
    int64_t GetNextBeginRegTime() { return m_RegTime.GetNextBegin(); }
    int64_t GetNextEndRegTime() { return m_RegTime.GetNextEnd(); }
    int64_t GetNextBeginRunTime() { return m_RunTime.GetNextBegin(); }
    int64_t GetNextEndRunTime() { return m_RunTime.GetNextEnd(); }

    Schedule& RegTime() { return m_RegTime; }
    Schedule& RunTime() { return m_RunTime; }
    int32_t Repeat() const { return m_iRepeat; }
    int32_t Cycle() const { return m_iCycle; }

    // How often each value occurs in the lists of columns 25 and 26.
    const std::map<int32_t, int32_t>& FirstListCounts() const { return m_FirstCounts; }
    const std::map<int32_t, int32_t>& SecondListCounts() const { return m_SecondCounts; }

private:
    TUtString m_sText;
    int32_t m_iGameID = 0;
    bool m_bCanSave = true;
    bool m_bFlag4 = false;
    int32_t m_iAppMoneyTypeID = 0;
    float m_fAppMoneyRate = 0;
    bool m_bScoreVisable = false;
    TUtString m_sScoreName;
    int32_t m_iDefaultScore = 0;
    int32_t m_iValue10 = 0;
    int32_t m_iValue11 = 0;
    bool m_bFlag12 = false;
    bool m_bNeedRegister = false;
    int32_t m_iRepeat = 0;
    int32_t m_iCycle = 0;
    int32_t m_iValue18 = 0;
    int32_t m_iRegMinGameTime = 0;
    int32_t m_iRegMinExpLevel = 0;
    int32_t m_iRegMinGameMoney = 0;
    int32_t m_iFeeType = 0;
    int32_t m_iFeeValue = 0;
    int32_t m_iVipFeeValue = 0;
    std::map<int32_t, int32_t> m_FirstCounts;
    std::map<int32_t, int32_t> m_SecondCounts;
    int32_t m_iValue27 = 0;
    TUtString m_sValue28;
    int32_t m_iValue29 = 0;
    int32_t m_iValue30 = 0;
    int32_t m_iAwardTableID = 0;
    int32_t m_iValue32 = 0;
    int32_t m_iMaxTurn = 0;
    TUtString m_sRegCondDesc;
    TUtString m_sRegFeeDesc;
    TUtString m_sMatchLogo;
    TUtString m_sMatchDesc;
    TUtString m_sBussDesc;
    Schedule m_RegTime;
    Schedule m_RunTime;
    bool m_bRefused = false;
};

class AppTable : public GameTableLoader
{
public:
    AppTable() : GameTableLoader(AppEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new AppEntry; }

    // The row of that app id, or null.
    AppEntry* GetEntry(int iID) const { return static_cast<AppEntry*>(FindEntry(iID)); }

protected:
    bool KeepRow(TUtTableEntry* pRow) const override { return !static_cast<AppEntry*>(pRow)->IsRefused(); }
};

class AppLevelEntry : public TUtTableEntry
{
public:
    enum
    {
        COLUMNS = 7,
    };

    // Live for scripts under its own class while it exists, so that the
    // checked tolua.cast turns a row of the table into one, and nothing else.
    AppLevelEntry();
    ~AppLevelEntry() override;
    AppLevelEntry(const AppLevelEntry&) = delete;
    AppLevelEntry& operator=(const AppLevelEntry&) = delete;

    void ParseRow(const TUtString** ppCells, int iCol, int& col) override;

    int32_t GetAppID() const { return m_iAppID; }
    int32_t GetLevel() const { return m_iLevel; }
    int32_t GetMinValue() const { return m_iMinValue; }
    // 0 for a band without an upper bound.
    int32_t GetMaxValue() const { return m_iMaxValue; }
    int32_t GetIconID() const { return m_iIconID; }
    TUtString GetLevelName() const { return m_sLevelName; }

private:
    int32_t m_iAppID = 0;
    int32_t m_iLevel = 0;
    int32_t m_iMinValue = 0;
    int32_t m_iMaxValue = 0;
    int32_t m_iIconID = 0;
    TUtString m_sLevelName = "0";
};

class AppLevelTable : public GameTableLoader
{
public:
    AppLevelTable() : GameTableLoader(AppLevelEntry::COLUMNS) {}
    TUtTableEntry* CreateEntry() override { return new AppLevelEntry; }

    // The name and icon of the first band (in row-id order) of the app that
    // holds the value; "" and 0 when none does.
    void LevelName(int32_t iAppID, int32_t iValue, int& iIconID, std::string& sName);
};
} // namespace Nx
