// What the room's mail panel reaches of the room: the region stage's mail
// system (its requests answer false outside the region stage or without
// the system), the postage of a mail with an attachment and the item
// information. The client's host answers from the room the region stage
// handed the UI system; tests give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class CtUISystem;

namespace item
{
class ItemInfoManager;
}

class MailPanelHost
{
public:
    virtual ~MailPanelHost() = default;

    // The mail system's requests; false when nothing was sent (or, for an
    // open box or a mail read before, nothing needed sending: true).
    virtual bool OpenMailBox() = 0;
    virtual bool ReadMail(int32_t iMailID) = 0;
    virtual bool DeleteMail(int32_t iMailID) = 0;
    virtual bool GainAttachedPackage(int32_t iMailID) = 0;
    // The mail system checks the form and shows its own refusals.
    virtual bool SendMail(const std::string& sReceiver, const std::string& sSubject, const std::string& sText,
                          int32_t iMoney, int32_t iItemID, int32_t iItemCount) = 0;
    // What a mail with money or items costs to send (the mail table's row 1);
    // 0 without the table.
    virtual int32_t GetAttachmentPostage() = 0;
    virtual const item::ItemInfoManager& GetItemInfo() = 0;
};

// Over the room the UI system was handed with its room UI.
std::unique_ptr<MailPanelHost> MakeClientMailPanelHost(CtUISystem* pOwner);

// Gives the UI system the maker of the room's mail panel over the room it is
// handed.
void InstallMailPanels(CtUISystem& kUI);
} // namespace Nx
