// The client's item feature (system 1, "ItemSystem"): it owns the player's
// package and keeps it in step with the region server's item messages,
// sends the player's use, award, drop and move requests, asks the room
// script before a use, and answers other features' questions about how many
// items of a type the player holds.
//
// The checks before a use or an award (kind, apps of the match, gender, job,
// level) spare the player a pointless request; the region server decides.
// The room script's hooks are downloaded script: an error in one reaches the
// state's message sink and ends that use with false.
#pragma once

#include "base/SubSystem.h"
#include "features/CtPackage.h"
#include "features/ItemMsg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class CLuaFunction;
class CLuaState;
class ClientUI;
class CtTextTable;
class Player;
class TableCenter;

namespace item
{
class ItemSystem : public SubSystem
{
public:
    TUtString GetName() const override { return "ItemSystem"; }
    int GetSystemID() const override { return ITEM_SYSTEM_ID; }
};

class CtItemSystem : public ItemSystem, public IItemRequests
{
public:
    enum
    {
        // Upper fading messages of a refused use or award.
        TEXT_APP_NOT_ALLOWED = 10405,
        TEXT_WRONG_GENDER = 10406,
        TEXT_WRONG_JOB = 10407,
        TEXT_LEVEL_TOO_LOW = 10408,
        // The bags the server's size list adds.
        BAG_COLUMNS = 8,
        BAG_ROWS = 8,
    };

    // The host's UI and table centre (match rows and texts) and the table
    // folder (Pathes.table), read when the system initialises.
    CtItemSystem();
    // Fading messages through pUI, match rows from pTables, texts from
    // pTexts (any may be null: nothing is shown, no match is found, texts
    // are empty); the item information loads from sTableFolder into kInfo.
    CtItemSystem(ClientUI* pUI, TableCenter* pTables, const CtTextTable* pTexts,
                 const std::string& sTableFolder, ItemInfoManager& kInfo = ItemInfoManager::Instance());
    ~CtItemSystem() override;
    CtItemSystem(const CtItemSystem&) = delete;
    CtItemSystem& operator=(const CtItemSystem&) = delete;

    // Loads the item information (false, logged, when it does not load),
    // makes bag 0 current, then the factory entries of every item message
    // the client receives.
    bool RegisterFactoryEntries() override;

    // Requests. Each answers whether the message was handed to the region
    // stub, unless said otherwise.
    void RequestItemContent();
    // Refusals of the apps, gender, job or level show their text, send
    // nothing and answer true.
    bool UseItem(uint32_t uBag, uint32_t uSlot) override;
    bool UseItemByType(uint32_t uTID);
    bool AwardRequest(uint32_t uBag, uint32_t uSlot, const std::string& sText);
    bool AwardRequestByType(uint32_t uTID, const std::string& sText);
    bool DropItem(uint32_t uBag, uint32_t uSlot) override;
    // The four values as given: the bag checks its own moves.
    bool MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot) override;

    bool HasItemOfType(uint32_t uTID) const { return m_pPackage->FindItemByType(uTID) != nullptr; }
    const ItemData* FindItemOfType(uint32_t uTID) const { return m_pPackage->FindItemByType(uTID); }
    // The counts of the type in its own bag; 0 without item information.
    int GetItemCount(uint32_t uTID) const { return int(m_pPackage->CountItems(uTID)); }
    bool HasItemCount(uint32_t uTID, int iCount) const { return GetItemCount(uTID) >= iCount; }

    // The bag window attaches itself when it initialises (null detaches).
    void SetItemBagWindow(IItemBagWindow* pWindow) { m_pUIItemBag = pWindow; }
    IItemBagWindow* GetItemBagWindow() const override { return m_pUIItemBag; }
    // Drops both hooks, then binds the state's global functions
    // "OnUseItem_PreSendMsg" and "OnUseItem_RecvResult" (a missing one stays
    // unbound). Null only drops them: call it before the state goes.
    void BindScriptHooks(CLuaState* pScript);
    bool HasPreSendHook() const { return m_pPreSend != nullptr; }
    bool HasRecvResultHook() const { return m_pRecvResult != nullptr; }

    CtPackage& GetPackage() { return *m_pPackage; }
    bool IsPackageReady() const { return m_bPackageReady; }
    const ItemInfoManager& GetItemInfo() const { return m_kInfo; }

protected:
    void RegisterMsgFunctions() override;

    void OnRecvPackageSize(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvItemList(TDsMsg* pMsg, TDsStub* pStub);
    void OnSorttedList(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvUseItemResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvDropItemResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvPackSlotUpdate(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvPackSlotRemove(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvItemNotice(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvMoveItemResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvShowItemEffect(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvAwardResult(TDsMsg* pMsg, TDsStub* pStub);

private:
    // The host's main player, or null (logged under the title): before the
    // own entity arrives, after it is gone, and without a host.
    Player* MainPlayer(const char* pcTitle) const;
    // The match row's app of the player's match; false (logged) without one.
    bool MatchApp(Player* pPlayer, const char* pcTitle, int& iApp) const;
    // An element equal to the app, or an element 0, lets the item be used.
    static bool AppAllowed(const ItemDetailInfo& kInfo, int iApp);
    // The pre-send hook's verdict: unbound or no result goes on; a true
    // boolean goes on; anything else (an error's text too) stops.
    bool PreSendAllows(uint32_t uTID);
    // The first slot of the type in its own bag; false without one.
    bool FindSlotOfType(uint32_t uTID, uint32_t& uBag, uint32_t& uSlot) const;
    void ShowText(int iTextID);
    void ShowFade(const std::string& sText);

    ClientUI* m_pUI = nullptr;
    TableCenter* m_pTables = nullptr;
    const CtTextTable* m_pTexts = nullptr;
    std::string m_sTableFolder;
    bool m_bOwnSettings = false;
    ItemInfoManager& m_kInfo;
    std::unique_ptr<CtPackage> m_pPackage;
    bool m_bPackageReady = false;
    IItemBagWindow* m_pUIItemBag = nullptr;
    std::unique_ptr<CLuaFunction> m_pPreSend;
    std::unique_ptr<CLuaFunction> m_pRecvResult;
};
} // namespace item
} // namespace Nx
