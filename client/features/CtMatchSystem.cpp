/*
 * Builds the room's match instances from the "matchlist" table, owns them, and routes the server's
 * match messages. PrepareMainMatch finds the region's row with parent 0 and makes it the main
 * match, and LoadChildrenOf then builds that match's subtree breadth first. Every instance lives
 * in m_kInstances, while m_pMainMatch only points into it. Game, match and enter-result messages
 * go to the room; action, rule and rank messages go to the main match. A message of the wrong
 * type, or one with no target, is dropped.
 */
#include "features/CtMatchSystem.h"

#include "base/FeatureHost.h"
#include "base/MatchHost.h"
#include "features/CtMatchInstance.h"
#include "features/MatchMsg.h"
#include "tables/MatchTable.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"

#include <deque>

namespace Nx
{
namespace
{
const char* const kMatchTableName = "matchlist";

template <class Msg> Msg* MatchMsgOf(TDsMsg* pMsg)
{
    // dynamic_cast yields null for a message of another type, and every handler checks for that
    // before use.
    return dynamic_cast<Msg*>(pMsg);
}
} // namespace

CtMatchSystem::CtMatchSystem(MatchHost* pRoom) : m_pRoom(pRoom) {}

CtMatchSystem::~CtMatchSystem()
{
    // m_pMainMatch points into m_kInstances, so it is cleared first and never names an instance
    // that is already destroyed.
    m_pMainMatch = nullptr;
    m_kInstances.clear();
}

bool CtMatchSystem::RegisterFactoryEntries()
{
    // The && stops at the first insertion that fails: the result is then false, and the later
    // types are not inserted.
    return InsertFeatureEntry<SMCMSG_GAME_COMMON>() && InsertFeatureEntry<SMCMSG_ENTER_RESULT>() &&
           InsertFeatureEntry<SMCMSG_MATCH_COMMON>() && InsertFeatureEntry<SMCMSG_MATCH_ACTION>() &&
           InsertFeatureEntry<SMCMSG_MATCH_RULEINFO>() && InsertFeatureEntry<SMCMSG_MATCH_RANK>() &&
           InsertFeatureEntry<SMCMSG_MATCH_RANKLIST>() && InsertFeatureEntry<SMCMSG_MATCH_RANKLIST_SIMPLE>();
}

void CtMatchSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_SMCMSG_GAME_COMMON, OnCommonMessage);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_COMMON, OnMatchMessage);
    NX_MSG_FUN(ID_OF_SMCMSG_ENTER_RESULT, OnEnterMatchResult);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_ACTION, OnActionEvent);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_RULEINFO, OnMatchRuleInfo);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_RANK, OnRankInfo);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_RANKLIST, OnRankList);
    NX_MSG_FUN(ID_OF_SMCMSG_MATCH_RANKLIST_SIMPLE, OnRankList_Simple);
}

MatchTable* CtMatchSystem::GetMatchTable() const
{
    FeatureHost* pHost = GetFeatureHost();
    CtTableCenter* pTables = pHost ? pHost->GetTables() : nullptr;
    return pTables ? pTables->GetMatchList() : nullptr;
}

MainMatch* CtMatchSystem::BuildMainMatch(int iRegionID, const RegionEntry* pEntry)
{
    // A missing world row only logs a warning, and the main match is still looked up by the region
    // id alone.
    if (pEntry == nullptr)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchSystem::PrepareMainMatch() warning",
                  "pRegionEntry: region %d has no world row; its matches are looked up by its id", iRegionID);
    return PrepareMainMatch(iRegionID);
}

MainMatch* CtMatchSystem::GetMainMatch() const
{
    return m_pMainMatch;
}

void* CtMatchSystem::GetScriptMainMatch() const
{
    return m_pMainMatch;
}

CtMatchInstance* CtMatchSystem::PrepareMainMatch(int iRegionID)
{
    MatchTable* pTable = GetMatchTable();
    if (pTable == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtMatchSystem::PrepareMainMatch() Error !",
                  "pMatchTable: no \"%s\" table; region %d has no main match", kMatchTableName, iRegionID);
        return nullptr;
    }
    MatchEntry* pMainRow = nullptr;
    int iHandle = -1;
    // The first row with this region and parent 0 wins, and any later such rows are ignored.
    for (TUtTableEntry* pRow = pTable->GetFirstEntry(iHandle); pRow; pRow = pTable->GetNextEntry(iHandle))
    {
        auto* pMatch = static_cast<MatchEntry*>(pRow);
        if (pMatch->RegionID() == iRegionID && pMatch->ParentID() == 0)
        {
            pMainRow = pMatch;
            break;
        }
    }
    // The walk handle is closed after the break too, so it is released on both exits of the loop.
    pTable->CloseGetEntry(iHandle);
    if (pMainRow == nullptr)
    {
        // The table is data: the room goes on without matches.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtMatchSystem::PrepareMainMatch() Error !",
                  "m_pMainMatch: no match row of region %d has parent 0; nobody may enter", iRegionID);
        return nullptr;
    }
    // GetOrCreateInstance returns the held instance for a known row id, so a second call for the
    // same region makes no second main match. A new instance also gets its subtree loaded.
    m_pMainMatch = GetOrCreateInstance(pMainRow);
    return m_pMainMatch;
}

bool CtMatchSystem::CanEnter(Player* pPlayer) const
{
    if (m_pMainMatch == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchSystem::CanEnter() warning",
                  "pMatch: the room has no main match");
        return false;
    }
    return m_pMainMatch->CheckEnter(pPlayer) == MATCH_ENTER_OK;
}

void CtMatchSystem::SyncMainScores()
{
    if (m_pMainMatch)
        m_pMainMatch->RequestScoreListSync();
}

CtMatchInstance* CtMatchSystem::FindInstance(int iMatchID) const
{
    // Id 0 stands for the main match, so FindInstance(0) can return null when the room has none.
    if (iMatchID == 0)
        return m_pMainMatch;
    for (const std::unique_ptr<CtMatchInstance>& p : m_kInstances)
        if (p->GetID() == iMatchID)
            return p.get();
    return nullptr;
}

CtMatchInstance* CtMatchSystem::GetOrCreateInstance(MatchEntry* pEntry)
{
    if (pEntry == nullptr)
        return nullptr;
    // A row whose id is 0 is never looked up, because FindInstance(0) would return the main match;
    // such a row always gets a new instance.
    CtMatchInstance* pHeld = pEntry->EntryID != 0 ? FindInstance(pEntry->EntryID) : nullptr;
    if (pHeld)
        return pHeld;
    // The instance is owned by the list before its children load, so FindInstance inside
    // LoadChildrenOf already sees it.
    m_kInstances.emplace_back(new CtMatchInstance(this, pEntry));
    CtMatchInstance* pNew = m_kInstances.back().get();
    LoadChildrenOf(pNew);
    return pNew;
}

void CtMatchSystem::LoadChildrenOf(CtMatchInstance* pRoot)
{
    MatchTable* pTable = GetMatchTable();
    if (pRoot == nullptr || pTable == nullptr)
        return;
    // Breadth first with a queue of its own: a deep table never deepens the
    // stack, and a row already in the tree is never made twice.
    std::deque<CtMatchInstance*> kPending{pRoot};
    while (!kPending.empty())
    {
        CtMatchInstance* pParent = kPending.front();
        kPending.pop_front();
        const int iParentID = pParent->GetID();
        int iHandle = -1;
        for (TUtTableEntry* pRow = pTable->GetFirstEntry(iHandle); pRow; pRow = pTable->GetNextEntry(iHandle))
        {
            auto* pMatch = static_cast<MatchEntry*>(pRow);
            // Parent id 0 marks root rows, so an instance whose id is 0 gets no children;
            // otherwise every root row of the table would hang under it.
            if (pMatch->ParentID() != iParentID || iParentID == 0)
                continue;
            CtMatchInstance* pHeld = FindInstance(pMatch->EntryID);
            // A held row is skipped when it is the parent itself, already has a parent, is the
            // main match, or is this walk's root. For example, row 7 listed under 5 while already
            // hanging under 3 stays under 3.
            if (pHeld && (pHeld == pParent || pHeld->GetParent() != nullptr || pHeld == m_pMainMatch ||
                          pHeld == pRoot))
            {
                // No warning is logged when the row is already this parent's child, as with a
                // duplicated row.
                if (pHeld->GetParent() != pParent)
                    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                              "CtMatchSystem::LoadChildrenOf() warning",
                              "match row %d under %d is its own ancestor or in the tree already; skipped",
                              pMatch->EntryID, iParentID);
                continue;
            }
            if (pHeld == nullptr)
            {
                m_kInstances.emplace_back(new CtMatchInstance(this, pMatch));
                pHeld = m_kInstances.back().get();
            }
            // AddChild refuses a link that would close a loop. Only accepted children are queued,
            // and an accepted child has a parent from then on, so the skip above keeps it from
            // being queued twice.
            if (pParent->AddChild(pHeld))
                kPending.push_back(pHeld);
        }
        pTable->CloseGetEntry(iHandle);
    }
}

void CtMatchSystem::ReleaseScoreMaps()
{
    // Every instance drops its score map, whether or not it is the main match.
    for (const std::unique_ptr<CtMatchInstance>& p : m_kInstances)
        p->ReleaseScoreMap();
}

// ---------------------------------------------------------------- messages

void CtMatchSystem::OnCommonMessage(TDsMsg* pMsg, TDsStub*)
{
    auto* pGame = MatchMsgOf<SMCMSG_GAME_COMMON>(pMsg);
    int iKind = 0;
    std::string sText;
    // A message of another type and one whose kind and text cannot be read are dropped with the
    // same warning.
    if (pGame == nullptr || !pGame->ReadDown(iKind, sText))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtMatchSystem::OnCommonMessage() warning",
                  "a game message too short for its kind and text; dropped");
        return;
    }
    if (m_pRoom)
        m_pRoom->CallOnMessage(sText.c_str(), iKind);
}

void CtMatchSystem::OnMatchMessage(TDsMsg* pMsg, TDsStub*)
{
    auto* pMatch = MatchMsgOf<SMCMSG_MATCH_COMMON>(pMsg);
    // The match id, desk id, code, text and kind reach the room script unchanged; without a room
    // the message is dropped.
    if (pMatch && m_pRoom)
        m_pRoom->CallOnMatchMessage(pMatch->m_iMatchID, pMatch->m_iDeskID, pMatch->m_iCode,
                                    pMatch->m_sText.c_str(), pMatch->m_iKind);
}

void CtMatchSystem::OnEnterMatchResult(TDsMsg* pMsg, TDsStub*)
{
    auto* pResult = MatchMsgOf<SMCMSG_ENTER_RESULT>(pMsg);
    if (pResult && m_pRoom)
        m_pRoom->ShowEnterResult(pResult->m_iResult);
}

void CtMatchSystem::OnActionEvent(TDsMsg* pMsg, TDsStub*)
{
    auto* pAction = MatchMsgOf<SMCMSG_MATCH_ACTION>(pMsg);
    // Action, rule and rank messages only reach the main match, so in a room without one they are
    // dropped silently.
    if (pAction && m_pMainMatch)
        m_pMainMatch->OnActionEvent(*pAction);
}

void CtMatchSystem::OnMatchRuleInfo(TDsMsg* pMsg, TDsStub*)
{
    auto* pInfo = MatchMsgOf<SMCMSG_MATCH_RULEINFO>(pMsg);
    if (pInfo && m_pMainMatch)
        m_pMainMatch->OnRuleInfo(*pInfo);
}

void CtMatchSystem::OnRankInfo(TDsMsg* pMsg, TDsStub*)
{
    auto* pRank = MatchMsgOf<SMCMSG_MATCH_RANK>(pMsg);
    if (pRank && m_pMainMatch)
        m_pMainMatch->OnRankInfo(*pRank);
}

void CtMatchSystem::OnRankList(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = MatchMsgOf<SMCMSG_MATCH_RANKLIST>(pMsg);
    if (pList && m_pMainMatch)
        m_pMainMatch->OnRankList(*pList);
}

void CtMatchSystem::OnRankList_Simple(TDsMsg* pMsg, TDsStub*)
{
    auto* pList = MatchMsgOf<SMCMSG_MATCH_RANKLIST_SIMPLE>(pMsg);
    if (pList && m_pMainMatch)
        m_pMainMatch->OnRankListSimple(*pList);
}
} // namespace Nx
