/*
 * Gives the mail panel a host that forwards each mail request to the room's mail system and
 * answers postage and item info from the room's tables and item system. It holds a weak pointer to
 * the RoomHost, taken at creation and locked on each call, so a missing or expired room turns
 * requests into false. InstallMailPanels registers the MAIL slot's maker.
 */
#include "lobbyui/MailPanelHost.h"

#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "features/RoomHost.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUISystem.h"
#include "tables/FeatureTables.h"
#include "tables/ItemInfo.h"
#include "tables/TableCenter.h"

namespace Nx
{
namespace
{
class ClientMailPanelHost : public MailPanelHost
{
public:
    explicit ClientMailPanelHost(std::weak_ptr<RoomHost> pRoom) : m_pRoom(std::move(pRoom)) {}

    bool OpenMailBox() override
    {
        mail::CtMailSystem* pMail = Mail();
        // False without a room or mail system; otherwise the mail system's own result. The other
        // mail requests follow the same rule.
        return pMail && pMail->OpenMailBox();
    }
    bool ReadMail(int32_t iMailID) override
    {
        mail::CtMailSystem* pMail = Mail();
        return pMail && pMail->ReadMail(iMailID);
    }
    bool DeleteMail(int32_t iMailID) override
    {
        mail::CtMailSystem* pMail = Mail();
        return pMail && pMail->DeleteMail(iMailID);
    }
    bool GainAttachedPackage(int32_t iMailID) override
    {
        mail::CtMailSystem* pMail = Mail();
        return pMail && pMail->GainAttachedPackage(iMailID);
    }
    bool SendMail(const std::string& sReceiver, const std::string& sSubject, const std::string& sText,
                  int32_t iMoney, int32_t iItemID, int32_t iItemCount) override
    {
        mail::CtMailSystem* pMail = Mail();
        return pMail && pMail->SendMail(sReceiver, sSubject, sText, iMoney, iItemID, iItemCount);
    }
    int32_t GetAttachmentPostage() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        CtTableCenter* pTables = pRoom ? pRoom->GetTableCenter() : nullptr;
        MailTable* pTable = pTables ? pTables->GetMailTable() : nullptr;
        // The row is checked before it is read, so a missing table or mail row gives a postage of
        // 0.
        if (!pTable || !pTable->GetEntry(mail::CtMailSystem::MAIL_ROW))
            return 0;
        return pTable->GetRowInt(mail::CtMailSystem::MAIL_ROW, mail::CtMailSystem::COL_POSTAGE_ATTACHMENT);
    }
    const item::ItemInfoManager& GetItemInfo() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        item::CtItemSystem* pItems = pRoom ? pRoom->GetItemSystem() : nullptr;
        // Falls back to the ItemInfoManager instance so that a reference is always returned, even
        // with no room.
        return pItems ? pItems->GetItemInfo() : item::ItemInfoManager::Instance();
    }

private:
    mail::CtMailSystem* Mail() const
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        return pRoom ? pRoom->GetMailSystem() : nullptr;
    }

    std::weak_ptr<RoomHost> m_pRoom;
};
} // namespace

std::unique_ptr<MailPanelHost> MakeClientMailPanelHost(CtUISystem* pOwner)
{
    // The room pointer is copied at creation, so a later room is not seen by this host.
    return std::make_unique<ClientMailPanelHost>(pOwner ? pOwner->GetRoomHost() : std::weak_ptr<RoomHost>());
}

void InstallMailPanels(CtUISystem& kUI)
{
    // Each mail panel the maker builds gets a new host of its own.
    kUI.SetRoomPanelMaker(CtUIRoom::MAIL, [](CtUISystem* pOwner)
                          { return std::make_unique<CtUIMail>(pOwner, MakeClientMailPanelHost(pOwner)); });
}
} // namespace Nx
