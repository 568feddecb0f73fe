/*
 * Keeps the player's package in step with the region server and sends the player's item requests.
 * The package is built in each constructor over the item information the system loads. It is
 * filled by the size list (bags), the chunked item list and per-slot updates. UseItem,
 * AwardRequest and DropItem answer false until an item list has imported without failure. Before a
 * use, checks against the item information, the player and the match's app run in a fixed order,
 * with the room script's pre-send hook among them. Result handlers pass results on to the bag
 * window and the script's result hook, both optional.
 */
#include "features/CtItemSystem.h"

#include "tables/ClientTables.h"
#include "base/ClientUI.h"
#include "player/Player.h"
#include "base/Settings.h"
#include "tables/TableCenter.h"
#include "script/CLuaState.h"

#include "Utility/TUtReport.h"

namespace Nx
{
namespace item
{
namespace
{
// Report titles passed down to MainPlayer and MatchApp, so their logs carry the calling request's
// name.
const char* const kUseTitle = "CtItemSystem::UseItem Error !";
const char* const kUseMatchTitle = "CtItemSystem::UseItem() Error";
const char* const kAwardTitle = "CtItemSystem::AwardRequest Error !";
const char* const kAwardMatchTitle = "CtItemSystem::AwardRequest() Error";

// Kinds: 1 usable, 3 usable and awardable.
const uint8_t kUsable = 1;
// UseItem accepts both kinds; AwardRequest accepts only kAwardable.
const uint8_t kAwardable = 3;
} // namespace

// A default instance takes its UI, tables, texts and table folder later, in
// RegisterFactoryEntries, and uses the shared item information.
CtItemSystem::CtItemSystem() : m_bOwnSettings(true), m_kInfo(ItemInfoManager::Instance())
{
    m_pPackage = std::make_unique<CtPackage>(this, m_kInfo);
}

CtItemSystem::CtItemSystem(ClientUI* pUI, TableCenter* pTables, const CtTextTable* pTexts,
                           const std::string& sTableFolder, ItemInfoManager& kInfo)
    : m_pUI(pUI), m_pTables(pTables), m_pTexts(pTexts), m_sTableFolder(sTableFolder), m_kInfo(kInfo)
{
    // The package gets this system and the same item information the system loads into.
    m_pPackage = std::make_unique<CtPackage>(this, m_kInfo);
}

CtItemSystem::~CtItemSystem() = default;

bool CtItemSystem::RegisterFactoryEntries()
{
    if (m_bOwnSettings)
    {
        // Only a default-constructed system overwrites its settings here. Without a host the
        // folder is still set, while UI, tables and texts keep their values.
        m_sTableFolder = Pathes::Instance().table;
        if (FeatureHost* pHost = GetFeatureHost())
        {
            m_pUI = pHost->GetUI();
            CtTableCenter* pTables = pHost->GetTables();
            m_pTables = pTables;
            // Texts come from the same table centre, so no table centre also means no texts.
            m_pTexts = pTables ? pTables->GetTextTable() : nullptr;
        }
    }
    if (!m_kInfo.LoadItemContext(m_sTableFolder.c_str()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtItemSystem::Initialize Error !",
                  "the item information of \"%s\" did not load", m_sTableFolder.c_str());
        return false;
    }
    // Bag 0 is made current here and again after every size list.
    m_pPackage->SetCurrentBag(0);
    return InsertItemFactoryEntries(*this);
}

void CtItemSystem::RegisterMsgFunctions()
{
    NX_MSG_FUN(ID_OF_SITEMMSG_PACKAGESIZELIST, OnRecvPackageSize);
    NX_MSG_FUN(ID_OF_SITEMMSG_ITEMLIST, OnRecvItemList);
    NX_MSG_FUN(ID_OF_SITEMMSG_SORTREDLIST, OnSorttedList);
    NX_MSG_FUN(ID_OF_SITEMMSG_USEITEMRESULT, OnRecvUseItemResult);
    NX_MSG_FUN(ID_OF_SITEMMSG_DROPITEMRESULT, OnRecvDropItemResult);
    NX_MSG_FUN(ID_OF_SITEMMSG_PACKSLOTUPDATE, OnRecvPackSlotUpdate);
    NX_MSG_FUN(ID_OF_SITEMMSG_PACKSLOTREMOVE, OnRecvPackSlotRemove);
    NX_MSG_FUN(ID_OF_SITEMMSG_ITEM_NOTICE, OnRecvItemNotice);
    NX_MSG_FUN(ID_OF_SITEMMSG_MOVEITEMRESULT, OnRecvMoveItemResult);
    NX_MSG_FUN(ID_OF_SITEMMSG_SHOWITEMEFFECT, OnRecvShowItemEffect);
    NX_MSG_FUN(ID_OF_SITEMMSG_AWARDRESULT, OnRecvAwardResult);
}

// ---------------------------------------------------------------- requests

void CtItemSystem::RequestItemContent()
{
    // Without a parent app the request is skipped; otherwise the send's answer is dropped.
    if (GetParentApp() == nullptr)
        return;
    SITEMMSG_REQUEST_ITEMCONTENT kRequest;
    SendToRegion(kRequest);
}

bool CtItemSystem::UseItem(uint32_t uBag, uint32_t uSlot)
{
    // Until an item list has imported without failure, every use answers false with nothing
    // reported.
    if (!m_bPackageReady)
        return false;
    const ItemData* pItem = m_pPackage->GetItem(uBag, uSlot);
    if (pItem == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kUseTitle, "SlotIndex(%d) invalid",
                  int(uSlot));
        return false;
    }
    const uint32_t uTID = pItem->TID;
    Player* pPlayer = MainPlayer(kUseTitle);
    int iApp = 0;
    if (pPlayer == nullptr || !MatchApp(pPlayer, kUseMatchTitle, iApp))
        return false;
    const ItemDetailInfo* pInfo = m_kInfo.GetItemInfo(uTID);
    if (pInfo == nullptr)
    {
        // Imports place records by their item information: not reached
        // unless the information was reloaded without the type.
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kUseTitle, "TID<%u> not found", uTID);
        return false;
    }
    // The script hook runs before the kind and rule checks, so it is also called for items the
    // checks below refuse.
    if (!PreSendAllows(uTID))
        return false;
    // A kind that is not usable shows the item's own text and answers false, while the rule
    // refusals below show a table text and answer true.
    if (pInfo->Kind != kUsable && pInfo->Kind != kAwardable)
    {
        ShowFade(pInfo->UseText);
        return false;
    }
    if (!AppAllowed(*pInfo, iApp))
    {
        ShowText(TEXT_APP_NOT_ALLOWED);
        return true;
    }
    const int iGender = pPlayer->GetGender();
    // GenderRule 1 requires gender 1 and rule 2 requires gender 0; any other rule value admits
    // both.
    if ((pInfo->GenderRule == 1 && iGender != 1) || (pInfo->GenderRule == 2 && iGender != 0))
    {
        ShowText(TEXT_WRONG_GENDER);
        return true;
    }
    // The player's job must equal the item's job exactly.
    if (int(pInfo->Job) != pPlayer->getJob())
    {
        ShowText(TEXT_WRONG_JOB);
        return true;
    }
    // Equal levels pass: MinLevel 10 refuses a level-9 player and admits a level-10 one.
    if (int(pInfo->MinLevel) > pPlayer->GetLevel())
    {
        ShowText(TEXT_LEVEL_TOO_LOW);
        return true;
    }
    SITEMMSG_USEITEM kUse;
    // The message fields are 8 and 16 bits wide, so the casts keep only the low bits of larger
    // values.
    kUse.m_btBagIndex = uint8_t(uBag);
    kUse.m_wSlotIndex = uint16_t(uSlot);
    return SendToRegion(kUse);
}

bool CtItemSystem::FindSlotOfType(uint32_t uTID, uint32_t& uBag, uint32_t& uSlot) const
{
    // Only the bag GetBagIndexOf names for the type is searched; a negative index means no bag,
    // and the first item of the type found there supplies the slot.
    const int iBag = m_pPackage->GetBagIndexOf(uTID);
    CtBag* pBag = iBag >= 0 ? m_pPackage->GetBag(uint32_t(iBag)) : nullptr;
    const ItemData* pItem = pBag ? pBag->FindItemByType(uTID) : nullptr;
    if (pItem == nullptr)
        return false;
    uBag = uint32_t(iBag);
    uSlot = pItem->Slot;
    return true;
}

bool CtItemSystem::UseItemByType(uint32_t uTID)
{
    uint32_t uBag = 0, uSlot = 0;
    // The lookup runs first and && stops when it finds nothing, so an absent type answers false
    // with no report.
    return FindSlotOfType(uTID, uBag, uSlot) && UseItem(uBag, uSlot);
}

bool CtItemSystem::AwardRequest(uint32_t uBag, uint32_t uSlot, const std::string& sText)
{
    // An award checks only the slot, player, match app, kind and apps; there is no script hook and
    // no gender, job or level check.
    if (!m_bPackageReady)
        return false;
    const ItemData* pItem = m_pPackage->GetItem(uBag, uSlot);
    if (pItem == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kAwardTitle, "SlotIndex(%d) invalid",
                  int(uSlot));
        return false;
    }
    Player* pPlayer = MainPlayer(kAwardTitle);
    int iApp = 0;
    if (pPlayer == nullptr || !MatchApp(pPlayer, kAwardMatchTitle, iApp))
        return false;
    const ItemDetailInfo* pInfo = m_kInfo.GetItemInfo(pItem->TID);
    // No information, or a kind that is not awardable, answers false without any message.
    if (pInfo == nullptr || pInfo->Kind != kAwardable)
        return false;
    if (!AppAllowed(*pInfo, iApp))
    {
        ShowText(TEXT_APP_NOT_ALLOWED);
        return true;
    }
    SITEMMSG_AWARDREQUEST kAward;
    kAward.m_btBagIndex = uint8_t(uBag);
    kAward.m_wSlotIndex = uint16_t(uSlot);
    kAward.m_strText = sText.c_str();
    return SendToRegion(kAward);
}

bool CtItemSystem::AwardRequestByType(uint32_t uTID, const std::string& sText)
{
    uint32_t uBag = 0, uSlot = 0;
    return FindSlotOfType(uTID, uBag, uSlot) && AwardRequest(uBag, uSlot, sText);
}

bool CtItemSystem::DropItem(uint32_t uBag, uint32_t uSlot)
{
    if (!m_bPackageReady)
        return false;
    const ItemData* pItem = m_pPackage->GetItem(uBag, uSlot);
    if (pItem == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "CtItemSystem::DropItem Error !",
                  "wSlotIndex(%d) invalid", int(uSlot));
        return false;
    }
    SITEMMSG_DROPITEM kDrop;
    kDrop.m_btBagIndex = uint8_t(uBag);
    // The slot sent is the one the stored record holds, not the argument.
    kDrop.m_wSlotIndex = pItem->Slot;
    return SendToRegion(kDrop);
}

bool CtItemSystem::MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot)
{
    // No ready check and no slot check: the four values go out as given.
    SITEMMSG_MOVEITEM kMove;
    kMove.m_btSrcBag = uint8_t(uSrcBag);
    kMove.m_wSrcSlot = uint16_t(uSrcSlot);
    kMove.m_btDstBag = uint8_t(uDstBag);
    kMove.m_wDstSlot = uint16_t(uDstSlot);
    return SendToRegion(kMove);
}

// ---------------------------------------------------------------- script hooks

void CtItemSystem::BindScriptHooks(CLuaState* pScript)
{
    // Both hooks are dropped first, so rebinding to a state that lacks a function leaves that hook
    // unbound rather than bound into the old state.
    m_pPreSend.reset();
    m_pRecvResult.reset();
    if (pScript == nullptr)
        return;
    m_pPreSend = pScript->GetFunction("OnUseItem_PreSendMsg");
    m_pRecvResult = pScript->GetFunction("OnUseItem_RecvResult");
}

bool CtItemSystem::PreSendAllows(uint32_t uTID)
{
    if (!m_pPreSend)
        return true;
    CLuaValueList kArgs(1);
    kArgs[0] = double(uTID);
    // Call answers the number of results; a call with no results lets the use go on, as an unbound
    // hook does.
    const int iResults = m_pPreSend->Call(kArgs);
    if (iResults <= 0)
        return true;
    bool bGoOn = false;
    // GetBool fails on a non-boolean first result, and that stops the use just as a false result
    // does.
    return m_pPreSend->GetResults()[0].GetBool(bGoOn) && bGoOn;
}

// ---------------------------------------------------------------- helpers

Player* CtItemSystem::MainPlayer(const char* pcTitle) const
{
    FeatureHost* pHost = GetFeatureHost();
    Player* pPlayer = pHost ? pHost->GetMainPlayer() : nullptr;
    if (pPlayer == nullptr)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle,
                  "no main player: the own player entity is not in the region");
    return pPlayer;
}

bool CtItemSystem::MatchApp(Player* pPlayer, const char* pcTitle, int& iApp) const
{
    const int iMatch = pPlayer->GetMatchID();
    const MatchEntry* pEntry = m_pTables ? m_pTables->GetMatchEntry(iMatch) : nullptr;
    if (pEntry == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "can not get match<%d> info", iMatch);
        return false;
    }
    // Written only on success; on failure iApp keeps the caller's 0, and both callers then return
    // false.
    iApp = pEntry->AppID();
    return true;
}

bool CtItemSystem::AppAllowed(const ItemDetailInfo& kInfo, int iApp)
{
    // An element 0 admits any app. The 64-bit compare keeps signs apart: an iApp of -1 does not
    // match an element 4294967295, as a plain unsigned compare would.
    for (uint32_t uApp : kInfo.Apps)
        if (uApp == 0 || int64_t(uApp) == int64_t(iApp))
            return true;
    return false;
}

void CtItemSystem::ShowText(int iTextID)
{
    // Without a text table the fade shows an empty string.
    ShowFade(m_pTexts ? std::string(m_pTexts->GetText(iTextID).GetBuffer()) : std::string());
}

void CtItemSystem::ShowFade(const std::string& sText)
{
    if (m_pUI)
        m_pUI->ShowUpperFadeMsg(sText.c_str());
}

// ---------------------------------------------------------------- handlers

void CtItemSystem::OnRecvPackageSize(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_PACKAGESIZELIST*>(pMsg);
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&pRecv->m_kSizes);
    uint32_t uBag = 0;
    // uBag counts list entries from 0, and bags the package already has keep their sizes. With one
    // bag and three sizes, only bags 1 and 2 are added.
    for (uint16_t* p = walk.First(); p; p = walk.Next(), ++uBag)
        if (m_pPackage->GetBagCount() < int(uBag) + 1)
            m_pPackage->AddBag(uBag, "Item Bag", BAG_COLUMNS, BAG_ROWS, *p);
    m_pPackage->SetCurrentBag(0);
}

void CtItemSystem::OnRecvItemList(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_ITEMLIST*>(pMsg);
    // Chunk 0 starts a new list by clearing the package; later chunks add to it.
    if (pRecv->m_wChunkIndex == 0)
        m_pPackage->ClearAll();
    for (ItemData* pItem = pRecv->m_kItems.GetFirst(); pItem; pItem = pRecv->m_kItems.GetNext())
        if (!m_pPackage->ImportItemData(*pItem))
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "CtItemSystem::OnRecvItemList Error !",
                      "m_pCtPackage->ImportItemData(*pItemData) failed, SlotIndex<%d>", int(pItem->Slot));
            // A failed import ends the chunk before the ready flag is set, and the items imported
            // so far stay in place.
            return;
        }
    m_bPackageReady = true;
}

void CtItemSystem::OnSorttedList(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    // The client keeps its own order: the walk changes nothing.
    auto* pRecv = static_cast<SITEMMSG_SORTREDLIST*>(pMsg);
    if (m_pPackage->GetBag(pRecv->m_btBagIndex) == nullptr)
        return;
    TUtSafePtrListIterator<uint16_t, TUtSafeList<uint16_t>> walk(&pRecv->m_kSlots);
    for (uint16_t* p = walk.First(); p; p = walk.Next())
    {
    }
}

void CtItemSystem::OnRecvUseItemResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_USEITEMRESULT*>(pMsg);
    // The bag window hears the result first, then the result hook gets the type and the result;
    // the hook's own results are never read.
    if (m_pUIItemBag)
        m_pUIItemBag->OnUseItemResult(pRecv->m_cResult, pRecv->m_wSlotIndex, pRecv->m_dwItemTID);
    if (m_pRecvResult)
    {
        CLuaValueList kArgs(2);
        kArgs[0] = double(pRecv->m_dwItemTID);
        kArgs[1] = double(pRecv->m_cResult);
        m_pRecvResult->Call(kArgs);
    }
}

void CtItemSystem::OnRecvAwardResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_AWARDRESULT*>(pMsg);
    if (m_pUIItemBag)
        m_pUIItemBag->OnAwardResult(pRecv->m_cResult, pRecv->m_wSlotIndex, pRecv->m_dwItemTID);
}

void CtItemSystem::OnRecvDropItemResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_DROPITEMRESULT*>(pMsg);
    // Only logging happens here: a failed drop is a warning, and a success is checked only for
    // item information of its type.
    if (pRecv->m_cResult != 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING,
                  "CtItemSystem::OnRecvDropItemResult Warning !",
                  "Drop item in slot index<%d> failed, Result<%d>", int(pRecv->m_wSlotIndex),
                  int(pRecv->m_cResult));
    else if (m_kInfo.GetItemInfo(pRecv->m_dwItemTID) == nullptr)
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "CtItemSystem::OnRecvDropItemResult Error !",
                  "TID<%d> not found", int(pRecv->m_dwItemTID));
}

void CtItemSystem::OnRecvPackSlotUpdate(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_PACKSLOTUPDATE*>(pMsg);
    // A single-slot change; a failed import is logged and nothing more is done.
    if (!m_pPackage->ImportItemData(pRecv->m_ItemData))
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtItemSystem::OnRecvPackSlotUpdate Error !",
                  "m_pCtPackage->ImportItemData(pRecvMsg->m_ItemData) failed, SlotIndex<%d>",
                  int(pRecv->m_ItemData.Slot));
}

void CtItemSystem::OnRecvPackSlotRemove(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_PACKSLOTREMOVE*>(pMsg);
    // The package decides whether the slot can be removed; a failure is only reported.
    if (!m_pPackage->RemoveItem(pRecv->m_btBagIndex, pRecv->m_wSlotIndex))
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "CtItemSystem::OnRecvPackSlotRemove Error !",
                  "m_pCtPackage->RemoveItem(%d) failed", int(pRecv->m_wSlotIndex));
}

void CtItemSystem::OnRecvItemNotice(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_ITEM_NOTICE*>(pMsg);
    const char* const pcTitle = "CtItemSystem::OnRecvItemNotice Error !";
    // An unknown type is reported, and the notice value is not examined.
    if (m_kInfo.GetItemInfo(pRecv->m_dwItemTID) == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "TID<%d> not found",
                  int(pRecv->m_dwItemTID));
        return;
    }
    // Got, lost and the third kind are taken; the bag window tells them.
    if (pRecv->m_btNotice > 2)
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, "pRecvMsg->m_btNotice<%d> invalied",
                  int(pRecv->m_btNotice));
    else if (m_pUIItemBag)
        m_pUIItemBag->OnItemNotice(pRecv->m_btNotice, pRecv->m_dwItemTID, pRecv->m_dwCount);
}

void CtItemSystem::OnRecvMoveItemResult(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_MOVEITEMRESULT*>(pMsg);
    // Only a successful move is applied to the local package; other results leave it untouched.
    if (pRecv->m_cResult == 0)
        m_pPackage->OnRecvMoveItem(pRecv->m_btSrcBag, pRecv->m_wSrcSlot, pRecv->m_btDstBag,
                                   pRecv->m_wDstSlot);
}

void CtItemSystem::OnRecvShowItemEffect(TDsMsg* pMsg, TDsStub* /*pStub*/)
{
    auto* pRecv = static_cast<SITEMMSG_SHOWITEMEFFECT*>(pMsg);
    // The three values pass to the bag window unread.
    if (m_pUIItemBag)
        m_pUIItemBag->ShowItemEffect(pRecv->m_dwValue1, pRecv->m_dwValue2, pRecv->m_dwValue3);
}
} // namespace item
} // namespace Nx
