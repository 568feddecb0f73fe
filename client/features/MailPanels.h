// The mail panel the mail system reports to. The room UI has it (it may be
// missing); tests record the calls. Every record and list it is handed is a
// copy whose player-written texts (names, subject, text) are neutralised for
// the UI's markup; the panel keeps none of the mailbox's own records.
#pragma once

#include <map>

namespace Nx
{
namespace mail
{
class CMailDetails;
}

class IMailPanel
{
public:
    typedef std::map<int, mail::CMailDetails> MailList;

    virtual ~IMailPanel() = default;
    // The received mails by mail id, for the list to show.
    virtual void SetMailList(const MailList& kMails) = 0;
    // Redraws the list of received mails from the last list set.
    virtual void UpdateRecvedMailList() = 0;
    virtual void UpdateUnreadMailNum(int iUnread) = 0;
    // One row of the list changed (read, attachment taken).
    virtual void UpdateMailListItem(const mail::CMailDetails& kMail) = 0;
    // The read window shows the mail.
    virtual void InitReadMailWindowContent(const mail::CMailDetails& kMail) = 0;
    // A refused send: the send button is usable again.
    virtual void EnableSendButton() = 0;
};
} // namespace Nx
