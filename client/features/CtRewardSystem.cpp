/*
 * Handles reward messages and reward lookups. An incoming reward goes to the reward panel.
 * GetRewardInfo reads the reward's row from the table and fills one reused RewardInfo, and
 * ParseItems splits the item text into an id-to-count map. A panel or table set by the caller is
 * used first; otherwise each call asks the room panels or the host's tables afresh.
 */
#include "features/CtRewardSystem.h"

#include "base/ClientUI.h"
#include "features/MarketPanels.h"
#include "tables/FeatureTables.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace Nx
{
namespace reward
{
namespace
{
// Columns of the reward row: after the id, eleven texts, four numbers and
// four texts.
enum
{
    COLUMN_VALUE_B = 14, // the third number
    COLUMN_VALUE_A = 15, // the fourth number
    COLUMN_ITEMS = 16,   // the twelfth text
    COLUMN_PRESENTED_HINT = 17,
    COLUMN_SCENE_HINT = 19,
};

// A leading decimal number in int32's range, as "%d" reads one: blanks and
// a sign before the digits; false (and 0) when there are no digits or the
// number does not fit.
bool ReadLeadingInt(const std::string& s, size_t& uPos, int32_t& iOut)
{
    iOut = 0;
    const char* pcStart = s.c_str() + uPos;
    char* pcEnd = nullptr;
    errno = 0;
    // uPos moves past the digits even when the value is out of range and false is returned, so the
    // caller's check for the pair character comes after the whole number.
    const long long llValue = std::strtoll(pcStart, &pcEnd, 10);
    if (pcEnd == pcStart)
        return false;
    uPos += size_t(pcEnd - pcStart);
    if (errno == ERANGE || llValue < INT_MIN || llValue > INT_MAX)
        return false;
    iOut = int32_t(llValue);
    return true;
}

void ParseOne(const std::string& sRecord, char cPair, std::map<int32_t, int32_t>& out)
{
    int32_t iFirst = 0;
    int32_t iSecond = 0;
    size_t uPos = 0;
    // "12:3" gives 12 to 3; "12" and "12:" give 12 to 0. "x:3" gives 0 to 0, because the second
    // number is read only after a good first number and the pair character. emplace leaves an id
    // already in the map unchanged.
    if (ReadLeadingInt(sRecord, uPos, iFirst) && uPos < sRecord.size() && sRecord[uPos] == cPair)
    {
        ++uPos;
        ReadLeadingInt(sRecord, uPos, iSecond);
    }
    out.emplace(iFirst, iSecond);
}
} // namespace

CtRewardSystem::~CtRewardSystem() = default;

void CtRewardSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_REWARDMSG_REWARD, OnRecvRewarded);
}

IRewardPanel* CtRewardSystem::Panel() const
{
    if (m_pPanel)
        return m_pPanel;
    RoomPanels* pPanels = GetRoomPanels();
    return pPanels ? pPanels->GetUIReward() : nullptr;
}

const RewardTable* CtRewardSystem::Table() const
{
    if (m_pTable)
        return m_pTable;
    FeatureHost* pHost = GetFeatureHost();
    CtTableCenter* pTables = pHost ? pHost->GetTables() : nullptr;
    return pTables ? pTables->GetRewardTable() : nullptr;
}

void CtRewardSystem::OnRecvRewarded(TDsMsg* pMsg, TDsStub* pStub)
{
    (void)pStub;
    // This handler is reached only through the entry registered for ID_OF_REWARDMSG_REWARD.
    const REWARDMSG_REWARD& msg = static_cast<const REWARDMSG_REWARD&>(*pMsg);
    if (IRewardPanel* pPanel = Panel())
        pPanel->OnRewarded(msg.m_uRewardID, msg.m_uValue);
}

const RewardInfo* CtRewardSystem::GetRewardInfo(int iRewardID)
{
    const RewardTable* pTable = Table();
    const RewardEntry* pRow = pTable ? pTable->GetEntry(iRewardID) : nullptr;
    if (!pRow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtRewardSystem::GetRewardInfo() Error!",
                  "load reward<%d> info failed!", iRewardID);
        return nullptr;
    }
    // The record is made once and then overwritten, so a pointer from an earlier call now shows
    // this reward.
    if (!m_pInfo)
        m_pInfo.reset(new RewardInfo);
    m_pInfo->ValueA = uint32_t(pRow->Int(COLUMN_VALUE_A));
    m_pInfo->ValueB = uint32_t(pRow->Int(COLUMN_VALUE_B));
    ParseItems(pRow->Text(COLUMN_ITEMS), ';', ':', m_pInfo->Items);
    m_pInfo->PresentedHint = pRow->Text(COLUMN_PRESENTED_HINT);
    m_pInfo->SceneHint = pRow->Text(COLUMN_SCENE_HINT);
    return m_pInfo.get();
}

void CtRewardSystem::ParseItems(const TUtString& sText, char cRecord, char cPair,
                                std::map<int32_t, int32_t>& out)
{
    out.clear();
    // A null buffer reads as empty text, which gives an empty map.
    const std::string sAll = sText.GetBuffer() ? sText.GetBuffer() : "";
    size_t uStart = 0;
    for (;;)
    {
        const size_t uSep = sAll.find(cRecord, uStart);
        if (uSep == std::string::npos)
            break;
        ParseOne(sAll.substr(uStart, uSep - uStart), cPair, out);
        uStart = uSep + 1;
    }
    // Text after the last separator is one more record. "5:2;7:1;" gives 5 to 2 and 7 to 1 and
    // nothing for the empty tail, while an empty record between two separators adds 0 to 0.
    if (uStart < sAll.size())
        ParseOne(sAll.substr(uStart), cPair, out);
}
} // namespace reward
} // namespace Nx
