/*
 * Serves item packages to clients and to the rest of the server. ItemTables loads the item
 * information and match list, and CheckScenarioItems holds each scenario item to the bag its
 * type's table row names. ItemService handles content, use, award, drop and move requests for the
 * account behind a running client stub; packages live in the directory's purses, each handler
 * answers with a result it also records per message id, and slot changes reach the client as slot
 * updates or removals. Grant, Take and Exchange work on a copy of the package and commit it only
 * when every step succeeds, then send the slots that differ.
 */
#include "Items.h"

#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsStubManager.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtReport.h"
#include "player/PlayerElements.h"
#include "tables/TablePath.h"
#include "features/ItemMsg.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <limits>

namespace platformserver
{
using namespace Nx::item;

namespace
{
// Item kinds Judge accepts: a use takes either kind, an award only kAwardable.
const uint8_t kUsable = 1;
const uint8_t kAwardable = 3;

// Cell 17 of "items": the gold a use pays into the game money (an award
// item's exchange, a gift bag's content); the bag's award box names it
// "金币", the name the kick's gold price gives game money too.
uint32_t GoldOf(const ItemDetailInfo& kInfo)
{
    return kInfo.Attr17;
}

// An award claim says what it is for: spaces alone (full-width ones too)
// say nothing.
bool Blank(const std::string& sText)
{
    // Empty text is blank; a lone 0xA1, or 0xA1 before any other byte, counts as text, so " \t" is
    // blank and " a" is not.
    for (size_t i = 0; i < sText.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(sText[i]);
        if (c == 0xA1 && i + 1 < sText.size() && static_cast<unsigned char>(sText[i + 1]) == 0xA1)
            ++i;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------- tables

bool ItemTables::Load(const std::string& sFolder, std::string& sError)
{
    // Both tables must load; the first failure sets sError and stops.
    if (!m_kInfo.LoadItemContext(sFolder.c_str()))
    {
        sError = "the item tables of " + sFolder + " do not load";
        return false;
    }
    const std::string sMatches = Nx::TableFilePath(sFolder.c_str(), "matchlist");
    if (!m_kMatches.LoadTable(sMatches.c_str(), 0))
    {
        sError = "the match table " + sMatches + " does not load";
        return false;
    }
    return true;
}

int ItemTables::AppOfMatch(int iMatchID) const
{
    const Nx::MatchEntry* pEntry = m_kMatches.GetEntry(iMatchID);
    // -1 when the match id has no entry, which Judge turns into ITEM_RESULT_NOT_NOW.
    return pEntry ? pEntry->AppID() : -1;
}

bool CheckScenarioItems(const Scenario& kScenario, const ItemTables& kTables, std::string& sError)
{
    // Stops at the first bad item, with an error led by the scenario file and the item's line, as
    // in "x.txt:12: item type 5 lies in bag 2, not in bag 1".
    for (const ScenarioItem& kItem : kScenario.kItems)
    {
        const ItemDetailInfo* pInfo = kTables.Info().GetItemInfo(uint32_t(kItem.iTID));
        std::string sWhat;
        if (pInfo == nullptr)
            sWhat = "item type " + std::to_string(kItem.iTID) + " has no item information";
        else if (int(pInfo->BagIndex) != kItem.iBag)
            sWhat = "item type " + std::to_string(kItem.iTID) + " lies in bag " +
                    std::to_string(pInfo->BagIndex) + ", not in bag " + std::to_string(kItem.iBag);
        if (!sWhat.empty())
        {
            sError = kScenario.sFile + ":" + std::to_string(kItem.iLine) + ": " + sWhat;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- service

ItemService::ItemService(const Scenario& kScenario, const ItemTables& kTables, Directory& kDirectory,
                         std::function<ServerPlayerObject*(int)> fnPlayer)
    : m_kScenario(kScenario), m_kTables(kTables), m_kDirectory(kDirectory), m_fnPlayer(std::move(fnPlayer))
{
}

ItemService::~ItemService() = default;

int ItemService::GetSystemID() const
{
    return ITEM_SYSTEM_ID;
}

bool ItemService::RegisterFactoryEntries()
{
    // The && chain stops at the first failed entry and reports false without registering the rest.
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_REQUEST_ITEMCONTENT>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_USEITEM>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_AWARDREQUEST>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_DROPITEM>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<SITEMMSG_MOVEITEM>);
}

bool ItemService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    // Only a running client's requests, on its own account's package.
    if (pStub == nullptr || pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return false;
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    if (pClient == nullptr)
        return false;
    const int iAccountID = pClient->iAccountID;
    switch (pMsg->GetID())
    {
    case ID_OF_SITEMMSG_REQUEST_ITEMCONTENT:
        OnContent(pStub, iAccountID);
        break;
    case ID_OF_SITEMMSG_USEITEM:
        OnUse(pMsg, pStub, iAccountID);
        break;
    case ID_OF_SITEMMSG_AWARDREQUEST:
        OnAward(pMsg, pStub, iAccountID);
        break;
    case ID_OF_SITEMMSG_DROPITEM:
        OnDrop(pMsg, pStub, iAccountID);
        break;
    case ID_OF_SITEMMSG_MOVEITEM:
        OnMove(pMsg, pStub, iAccountID);
        break;
    default:
        return false;
    }
    // Tallied only for the five handled ids, after the handler has run.
    ++m_kRequests[pMsg->GetID()];
    return true;
}

const ServerPackage* ItemService::GetPackage(int iAccountID) const
{
    // An account without a purse has no package; callers answer as for an empty slot or fail.
    const Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    return pPurse ? pPurse->GetPackage() : nullptr;
}

ServerPackage* ItemService::PackageOf(int iAccountID)
{
    Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    return pPurse ? pPurse->GetPackage() : nullptr;
}

int ItemService::GetRequestCount(int iMsgID) const
{
    auto it = m_kRequests.find(iMsgID);
    return it == m_kRequests.end() ? 0 : it->second;
}

int ItemService::GetRequestCount() const
{
    int iCount = 0;
    for (const auto& kItem : m_kRequests)
        iCount += kItem.second;
    return iCount;
}

int ItemService::GetLastResult(int iMsgID) const
{
    auto it = m_kResults.find(iMsgID);
    // -1 before any request of that id has been answered.
    return it == m_kResults.end() ? -1 : it->second;
}

std::string ItemService::GetAwardText(int iAccountID) const
{
    auto it = m_kAwardTexts.find(iAccountID);
    return it == m_kAwardTexts.end() ? std::string() : it->second;
}

void ItemService::Send(TDsMsg& msg, TDsStub* pStub)
{
    if (pStub != nullptr)
        pStub->SendMsg(&msg, true);
}

// The first running client stub of the account, or null; Send then sends nothing, while package
// changes still stand.
TDsStub* ItemService::StubOf(int iAccountID)
{
    TDsApp* pApp = GetParentApp();
    TDsStubManager* pManager = pApp ? pApp->FindStubManager(VSV_VIR_CLIENT_STUB) : nullptr;
    if (pManager == nullptr)
        return nullptr;
    for (TDsStub* pStub : pManager->GetStubsByLocalID())
    {
        const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
        if (parts::Running(pStub) && pClient != nullptr && pClient->iAccountID == iAccountID)
            return pStub;
    }
    return nullptr;
}

void ItemService::OnContent(TDsStub* pStub, int iAccountID)
{
    // An account without a package is answered as if it were empty: no sizes, then one empty
    // chunk.
    static const ServerPackage kNone;
    const ServerPackage* pPackage = GetPackage(iAccountID);
    const ServerPackage& kPackage = pPackage ? *pPackage : kNone;
    SITEMMSG_PACKAGESIZELIST kSizes;
    for (const ServerBag& kBag : kPackage)
        kSizes.m_kSizes.PushBack(uint16_t(kBag.iOpenSlots));
    Send(kSizes, pStub);

    // Records go out in chunks of at most iItemChunk, numbered from 0 in order; with a chunk size
    // of 2 a bag of 5 records gives chunks 0, 1 and 2 holding 2, 2 and 1. A size of 0 acts like 1,
    // since a chunk holding one record already reaches it.
    const size_t uChunk = size_t(m_kScenario.iItemChunk);
    uint16_t wChunk = 0;
    std::unique_ptr<SITEMMSG_ITEMLIST> pList;
    auto Flush = [&]()
    {
        if (pList)
            Send(*pList, pStub);
        pList.reset();
    };
    for (size_t uBag = 0; uBag < kPackage.size(); ++uBag)
        for (const auto& kSlot : kPackage[uBag].kSlots)
        {
            if (pList && size_t(pList->m_kItems.Count()) >= uChunk)
                Flush();
            if (!pList)
            {
                pList = std::make_unique<SITEMMSG_ITEMLIST>();
                pList->m_btBagIndex = uint8_t(uBag);
                pList->m_wChunkIndex = wChunk++;
            }
            pList->m_kItems.PushBack(new ItemData(kSlot.second));
        }
    // Without records one empty chunk still makes the package ready.
    if (wChunk == 0)
        pList = std::make_unique<SITEMMSG_ITEMLIST>();
    Flush();
    // The content callback runs after the last chunk is sent, for an empty package too.
    if (m_fnContent)
        m_fnContent(iAccountID);
}

// Checks in order: a type without information or of the wrong kind fails the requirement, a
// missing player or a match without an app is not now, and a type whose app list does not admit
// the player's app fails on the app. An award is decided there; a use also checks gender, job and
// level.
int ItemService::Judge(int iAccountID, const ItemData& kRecord, bool bAward) const
{
    const ItemDetailInfo* pInfo = m_kTables.Info().GetItemInfo(kRecord.TID);
    if (pInfo == nullptr)
        return ITEM_RESULT_REQUIREMENT;
    if (bAward ? pInfo->Kind != kAwardable : (pInfo->Kind != kUsable && pInfo->Kind != kAwardable))
        return ITEM_RESULT_REQUIREMENT;
    ServerPlayerObject* pPlayer = m_fnPlayer ? m_fnPlayer(iAccountID) : nullptr;
    if (pPlayer == nullptr)
        return ITEM_RESULT_NOT_NOW;
    const int iApp = m_kTables.AppOfMatch(pPlayer->GetInt(Nx::PLAYER_INDEX_MATCH_ID));
    if (iApp < 0)
        return ITEM_RESULT_NOT_NOW;
    bool bApp = false;
    for (uint32_t uApp : pInfo->Apps)
        bApp = bApp || uApp == 0 || int64_t(uApp) == int64_t(iApp);
    if (!bApp)
        return ITEM_RESULT_APP;
    if (bAward)
        return ITEM_RESULT_OK;
    const int iGender = pPlayer->GetInt(Nx::PLAYER_INDEX_GENDER);
    // GenderRule 1 needs gender 1 and rule 2 gender 0; the job must match exactly and the player's
    // level must reach MinLevel.
    if ((pInfo->GenderRule == 1 && iGender != 1) || (pInfo->GenderRule == 2 && iGender != 0) ||
        int(pInfo->Job) != pPlayer->GetInt(Nx::PLAYER_INDEX_JOB) ||
        int(pInfo->MinLevel) > pPlayer->GetInt(Nx::PLAYER_INDEX_LEVEL))
        return ITEM_RESULT_REQUIREMENT;
    return ITEM_RESULT_OK;
}

bool ItemService::HasType(int iAccountID, uint32_t uTID) const
{
    const ServerPackage* pPackage = GetPackage(iAccountID);
    if (pPackage == nullptr)
        return false;
    for (const ServerBag& kBag : *pPackage)
        for (const auto& kSlot : kBag.kSlots)
            if (kSlot.second.TID == uTID)
                return true;
    return false;
}

// Takes one unit from the first slot holding the type, bags in order and slots in ascending order.
bool ItemService::TakeOne(int iAccountID, uint32_t uTID)
{
    ServerPackage* pPackage = PackageOf(iAccountID);
    if (pPackage == nullptr)
        return false;
    for (size_t uBag = 0; uBag < pPackage->size(); ++uBag)
        for (const auto& kSlot : (*pPackage)[uBag].kSlots)
            if (kSlot.second.TID == uTID)
            {
                // Returns at once because Consume may erase the slot the loop stands on.
                Consume(StubOf(iAccountID), (*pPackage)[uBag], uint8_t(uBag), kSlot.first);
                return true;
            }
    return false;
}

// The slot must exist: kSlots[wSlot] would add an empty record for a missing one. A count above 1
// drops by one and is resent; a count of 1 removes the slot.
void ItemService::Consume(TDsStub* pStub, ServerBag& kBag, uint8_t btBag, uint16_t wSlot)
{
    ItemData& kRecord = kBag.kSlots[wSlot];
    if (kRecord.Count > 1)
    {
        --kRecord.Count;
        SITEMMSG_PACKSLOTUPDATE kUpdate;
        kUpdate.m_ItemData = kRecord;
        Send(kUpdate, pStub);
        return;
    }
    kBag.kSlots.erase(wSlot);
    SITEMMSG_PACKSLOTREMOVE kRemove;
    kRemove.m_btBagIndex = btBag;
    kRemove.m_wSlotIndex = wSlot;
    Send(kRemove, pStub);
}

void ItemService::OnUse(TDsMsg* pMsg, TDsStub* pStub, int iAccountID)
{
    auto* pUse = static_cast<SITEMMSG_USEITEM*>(pMsg);
    SITEMMSG_USEITEMRESULT kResult;
    kResult.m_btBagIndex = pUse->m_btBagIndex;
    kResult.m_wSlotIndex = pUse->m_wSlotIndex;
    ServerPackage* pPackage = PackageOf(iAccountID);
    ServerBag* pBag =
        pPackage && pUse->m_btBagIndex < pPackage->size() ? &(*pPackage)[pUse->m_btBagIndex] : nullptr;
    // The default iterator is never compared: a null bag ends the test below first.
    auto itSlot = pBag ? pBag->kSlots.find(pUse->m_wSlotIndex) : std::map<uint16_t, ItemData>::iterator();
    if (pBag == nullptr || itSlot == pBag->kSlots.end())
        kResult.m_cResult = ITEM_RESULT_EMPTY_SLOT;
    else
    {
        kResult.m_dwItemTID = itSlot->second.TID;
        kResult.m_cResult = int8_t(Judge(iAccountID, itSlot->second, false));
        Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
        const ItemDetailInfo* pInfo = m_kTables.Info().GetItemInfo(kResult.m_dwItemTID);
        const uint32_t uGold = pInfo ? GoldOf(*pInfo) : 0;
        // The sum is taken in 64 bits so the range check cannot itself overflow; money
        // 2,147,483,000 plus 1,000 gold gives 2,147,484,000, above INT32_MAX, and the use is
        // refused.
        const int64_t llMoney = pPurse ? int64_t(pPurse->Get(Nx::PLAYER_INDEX_GAME_MONEY)) + uGold : 0;
        // Gold past the game money's range would be lost: the item stays.
        if (kResult.m_cResult == ITEM_RESULT_OK && uGold != 0 && (pPurse == nullptr || llMoney > INT32_MAX))
            kResult.m_cResult = ITEM_RESULT_REQUIREMENT;
        if (kResult.m_cResult == ITEM_RESULT_OK)
        {
            // The slot update or removal reaches the client before the use result.
            Consume(pStub, *pBag, pUse->m_btBagIndex, pUse->m_wSlotIndex);
            if (uGold != 0)
            {
                // pPurse is not null here: a non-zero gold with a null purse was refused above.
                pPurse->Set(Nx::PLAYER_INDEX_GAME_MONEY, int(llMoney));
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "ItemService",
                          "account %d used item type %u for %u gold", iAccountID, kResult.m_dwItemTID, uGold);
            }
        }
    }
    // Recorded for every outcome, an empty slot included, so GetLastResult shows the latest
    // answer.
    m_kResults[ID_OF_SITEMMSG_USEITEM] = kResult.m_cResult;
    Send(kResult, pStub);
}

void ItemService::OnAward(TDsMsg* pMsg, TDsStub* pStub, int iAccountID)
{
    auto* pAward = static_cast<SITEMMSG_AWARDREQUEST*>(pMsg);
    SITEMMSG_AWARDRESULT kResult;
    kResult.m_btBagIndex = pAward->m_btBagIndex;
    kResult.m_wSlotIndex = pAward->m_wSlotIndex;
    ServerPackage* pPackage = PackageOf(iAccountID);
    ServerBag* pBag =
        pPackage && pAward->m_btBagIndex < pPackage->size() ? &(*pPackage)[pAward->m_btBagIndex] : nullptr;
    auto itSlot = pBag ? pBag->kSlots.find(pAward->m_wSlotIndex) : std::map<uint16_t, ItemData>::iterator();
    if (pBag == nullptr || itSlot == pBag->kSlots.end())
        kResult.m_cResult = ITEM_RESULT_EMPTY_SLOT;
    else
    {
        kResult.m_dwItemTID = itSlot->second.TID;
        kResult.m_cResult = int8_t(Judge(iAccountID, itSlot->second, true));
        const std::string sText = pAward->m_strText.GetBuffer();
        // The leave-word is the claim itself: without one there is nothing to record.
        if (kResult.m_cResult == ITEM_RESULT_OK && Blank(sText))
            kResult.m_cResult = ITEM_RESULT_REQUIREMENT;
        if (kResult.m_cResult == ITEM_RESULT_OK)
        {
            // Only the latest claim per account is kept, and it is recorded before the item is
            // consumed.
            m_kAwardTexts[iAccountID] = sText;
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "ItemService",
                      "account %d claims the award of item type %u: %s", iAccountID, kResult.m_dwItemTID,
                      sText.c_str());
            Consume(pStub, *pBag, pAward->m_btBagIndex, pAward->m_wSlotIndex);
        }
    }
    m_kResults[ID_OF_SITEMMSG_AWARDREQUEST] = kResult.m_cResult;
    Send(kResult, pStub);
}

void ItemService::OnDrop(TDsMsg* pMsg, TDsStub* pStub, int iAccountID)
{
    auto* pDrop = static_cast<SITEMMSG_DROPITEM*>(pMsg);
    SITEMMSG_DROPITEMRESULT kResult;
    kResult.m_btBagIndex = pDrop->m_btBagIndex;
    kResult.m_wSlotIndex = pDrop->m_wSlotIndex;
    ServerPackage* pPackage = PackageOf(iAccountID);
    ServerBag* pBag =
        pPackage && pDrop->m_btBagIndex < pPackage->size() ? &(*pPackage)[pDrop->m_btBagIndex] : nullptr;
    auto itSlot = pBag ? pBag->kSlots.find(pDrop->m_wSlotIndex) : std::map<uint16_t, ItemData>::iterator();
    if (pBag == nullptr || itSlot == pBag->kSlots.end())
        kResult.m_cResult = ITEM_RESULT_EMPTY_SLOT;
    else
    {
        kResult.m_cResult = ITEM_RESULT_OK;
        kResult.m_dwItemTID = itSlot->second.TID;
        // Drop takes the whole slot, any count, without Judge.
        pBag->kSlots.erase(itSlot);
        SITEMMSG_PACKSLOTREMOVE kRemove;
        kRemove.m_btBagIndex = pDrop->m_btBagIndex;
        kRemove.m_wSlotIndex = pDrop->m_wSlotIndex;
        Send(kRemove, pStub);
    }
    m_kResults[ID_OF_SITEMMSG_DROPITEM] = kResult.m_cResult;
    Send(kResult, pStub);
}

void ItemService::OnMove(TDsMsg* pMsg, TDsStub* pStub, int iAccountID)
{
    auto* pMove = static_cast<SITEMMSG_MOVEITEM*>(pMsg);
    SITEMMSG_MOVEITEMRESULT kResult;
    kResult.m_btSrcBag = pMove->m_btSrcBag;
    kResult.m_wSrcSlot = pMove->m_wSrcSlot;
    kResult.m_btDstBag = pMove->m_btDstBag;
    kResult.m_wDstSlot = pMove->m_wDstSlot;
    ServerPackage* pPackage = PackageOf(iAccountID);
    ServerBag* pBag =
        pPackage && pMove->m_btSrcBag < pPackage->size() ? &(*pPackage)[pMove->m_btSrcBag] : nullptr;
    // A move stays within one bag, to a different slot below the bag's open-slot count; anything
    // else fails the requirement before the source slot is looked at.
    if (pBag == nullptr || pMove->m_btDstBag != pMove->m_btSrcBag || pMove->m_wSrcSlot == pMove->m_wDstSlot ||
        int(pMove->m_wDstSlot) >= pBag->iOpenSlots)
        kResult.m_cResult = ITEM_RESULT_REQUIREMENT;
    else if (pBag->kSlots.count(pMove->m_wSrcSlot) == 0)
        kResult.m_cResult = ITEM_RESULT_EMPTY_SLOT;
    else
    {
        kResult.m_cResult = ITEM_RESULT_OK;
        std::map<uint16_t, ItemData>& kSlots = pBag->kSlots;
        // The source is copied out and erased before the target is read, so an occupied target
        // swaps places: moving slot 2 onto slot 5 that holds X puts X in slot 2 and the source in
        // 5. No slot messages go out, only the result.
        ItemData kSource = kSlots[pMove->m_wSrcSlot];
        kSlots.erase(pMove->m_wSrcSlot);
        auto itDst = kSlots.find(pMove->m_wDstSlot);
        if (itDst != kSlots.end())
        {
            ItemData kTarget = itDst->second;
            kSlots.erase(itDst);
            kTarget.Slot = pMove->m_wSrcSlot;
            kSlots[pMove->m_wSrcSlot] = kTarget;
        }
        kSource.Slot = pMove->m_wDstSlot;
        kSlots[pMove->m_wDstSlot] = kSource;
    }
    m_kResults[ID_OF_SITEMMSG_MOVEITEM] = kResult.m_cResult;
    Send(kResult, pStub);
}

bool ItemService::Grant(int iAccountID, uint32_t uTID, uint32_t uCount)
{
    // Goes through Exchange, so the grant is all or nothing and the client hears of it.
    if (!Exchange(iAccountID, {}, {{uTID, uCount}}))
        return false;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "ItemService",
              "account %d granted %u of item type %u", iAccountID, uCount, uTID);
    return true;
}

bool ItemService::AddTo(ServerPackage& kPackage, uint32_t uTID, uint32_t uCount) const
{
    const ItemDetailInfo* pInfo = m_kTables.Info().GetItemInfo(uTID);
    // Fails on an unknown type, a zero count, or a bag index past the package; the type always
    // goes to the bag its table row names.
    if (pInfo == nullptr || uCount == 0 || pInfo->BagIndex >= kPackage.size())
        return false;
    ServerBag& kBag = kPackage[pInfo->BagIndex];
    for (auto& kSlot : kBag.kSlots)
        if (kSlot.second.TID == uTID)
        {
            // A stack has no limit but the count's range: 4,294,967,290 plus 10 is refused rather
            // than wrapped.
            if (kSlot.second.Count > std::numeric_limits<uint32_t>::max() - uCount)
                return false;
            kSlot.second.Count += uCount;
            return true;
        }
    int iFree = 0;
    // Otherwise the lowest free slot below the open-slot count takes it; a full bag fails.
    while (iFree < kBag.iOpenSlots && kBag.kSlots.count(uint16_t(iFree)) != 0)
        ++iFree;
    if (iFree >= kBag.iOpenSlots)
        return false;
    ItemData kRecord;
    kRecord.TID = uTID;
    kRecord.Count = uCount;
    kRecord.Slot = uint16_t(iFree);
    kBag.kSlots[kRecord.Slot] = kRecord;
    return true;
}
} // namespace platformserver

namespace platformserver
{
uint32_t ItemService::CountOf(int iAccountID, uint32_t uTID) const
{
    const ServerPackage* pPackage = GetPackage(iAccountID);
    // Summed over all bags in 64 bits and capped at UINT32_MAX.
    uint64_t ulCount = 0;
    if (pPackage != nullptr)
        for (const ServerBag& kBag : *pPackage)
            for (const auto& kSlot : kBag.kSlots)
                if (kSlot.second.TID == uTID)
                    ulCount += kSlot.second.Count;
    return ulCount > UINT32_MAX ? UINT32_MAX : uint32_t(ulCount);
}

bool ItemService::Take(int iAccountID, uint32_t uTID, uint32_t uCount)
{
    return Exchange(iAccountID, {{uTID, uCount}}, {});
}

bool ItemService::TakeFrom(ServerPackage& kPackage, uint32_t uTID, uint32_t uCount)
{
    uint64_t ulHeld = 0;
    for (const ServerBag& kBag : kPackage)
        for (const auto& kSlot : kBag.kSlots)
            if (kSlot.second.TID == uTID)
                ulHeld += kSlot.second.Count;
    // The total is checked first, so a short package loses nothing.
    if (ulHeld < uCount)
        return false;
    // Takes from bags in order and slots in ascending order, erasing slots that reach 0; slots 1
    // holding 3 and 4 holding 5 give up 6 as slot 1 erased and slot 4 left with 2.
    for (ServerBag& kBag : kPackage)
        for (auto it = kBag.kSlots.begin(); it != kBag.kSlots.end() && uCount > 0;)
        {
            ItemData& kRecord = it->second;
            if (kRecord.TID != uTID)
            {
                ++it;
                continue;
            }
            const uint32_t uTaken = std::min(uCount, kRecord.Count);
            uCount -= uTaken;
            kRecord.Count -= uTaken;
            it = kRecord.Count == 0 ? kBag.kSlots.erase(it) : std::next(it);
        }
    return true;
}

bool ItemService::Exchange(int iAccountID, const ItemCounts& kTake, const ItemCounts& kGive)
{
    ServerPackage* pPackage = PackageOf(iAccountID);
    // Without a package only an exchange with nothing to take or give succeeds.
    if (pPackage == nullptr)
        return kTake.empty() && kGive.empty();
    // All takes run before any gives on the copy, so a give may use a slot a take freed; any
    // failure returns false with the package untouched and nothing sent.
    ServerPackage kAfter = *pPackage;
    for (const auto& kPair : kTake)
        if (!TakeFrom(kAfter, kPair.first, kPair.second))
            return false;
    for (const auto& kPair : kGive)
        if (!AddTo(kAfter, kPair.first, kPair.second))
            return false;
    // A missing stub only silences the messages; the change is still committed.
    TDsStub* pStub = StubOf(iAccountID);
    // The client hears of each slot that changed: removed, then updated.
    for (size_t uBag = 0; uBag < kAfter.size(); ++uBag)
    {
        const std::map<uint16_t, ItemData>& kOld = (*pPackage)[uBag].kSlots;
        const std::map<uint16_t, ItemData>& kNew = kAfter[uBag].kSlots;
        for (const auto& kSlot : kOld)
            if (kNew.count(kSlot.first) == 0)
            {
                SITEMMSG_PACKSLOTREMOVE kRemove;
                kRemove.m_btBagIndex = uint8_t(uBag);
                kRemove.m_wSlotIndex = kSlot.first;
                Send(kRemove, pStub);
            }
        for (const auto& kSlot : kNew)
        {
            auto itOld = kOld.find(kSlot.first);
            // Slots that are new, or whose type or count changed, are resent; a slot whose record
            // is equal in both is skipped.
            if (itOld != kOld.end() && itOld->second.TID == kSlot.second.TID &&
                itOld->second.Count == kSlot.second.Count)
                continue;
            SITEMMSG_PACKSLOTUPDATE kUpdate;
            kUpdate.m_ItemData = kSlot.second;
            Send(kUpdate, pStub);
        }
    }
    *pPackage = std::move(kAfter);
    // One notice per given pair, sent after the commit with the count asked for.
    for (const auto& kPair : kGive)
    {
        SITEMMSG_ITEM_NOTICE kNotice;
        kNotice.m_btNotice = 0;
        kNotice.m_dwItemTID = kPair.first;
        kNotice.m_dwCount = kPair.second;
        Send(kNotice, pStub);
    }
    return true;
}
} // namespace platformserver
