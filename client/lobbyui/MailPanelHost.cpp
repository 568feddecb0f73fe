#include "lobbyui/MailPanelHost.h"

#include "features/CtItemSystem.h"
#include "features/CtMailSystem.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUISystem.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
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
    bool OpenMailBox() override
    {
        mail::CtMailSystem* pMail = Mail();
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
        CtTableCenter* pTables = gClient ? gClient->GetTableCenter() : nullptr;
        MailTable* pTable = pTables ? pTables->GetMailTable() : nullptr;
        if (!pTable || !pTable->GetEntry(mail::CtMailSystem::MAIL_ROW))
            return 0;
        return pTable->GetRowInt(mail::CtMailSystem::MAIL_ROW, mail::CtMailSystem::COL_POSTAGE_ATTACHMENT);
    }
    const item::ItemInfoManager& GetItemInfo() override
    {
        CtRegionStage* pStage = Stage();
        item::CtItemSystem* pItems = pStage ? pStage->GetItemSystem() : nullptr;
        return pItems ? pItems->GetItemInfo() : item::ItemInfoManager::Instance();
    }

private:
    static CtRegionStage* Stage()
    {
        if (!gClient || gClient->GetCurrentStageType() != STAGE_REGION)
            return nullptr;
        return dynamic_cast<CtRegionStage*>(gClient->GetStage());
    }
    static mail::CtMailSystem* Mail()
    {
        CtRegionStage* pStage = Stage();
        return pStage ? dynamic_cast<mail::CtMailSystem*>(pStage->GetMailSystem()) : nullptr;
    }
};
} // namespace

std::unique_ptr<MailPanelHost> MakeClientMailPanelHost()
{
    return std::unique_ptr<MailPanelHost>(new ClientMailPanelHost());
}

void InstallMailPanels(CtUISystem& kUI)
{
    kUI.SetRoomPanelMaker(CtUIRoom::MAIL,
                          [](CtUISystem* pOwner) -> CtUIRoomPanel*
                          { return new CtUIMail(pOwner, MakeClientMailPanelHost()); });
}
} // namespace Nx
