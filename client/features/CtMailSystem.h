// The room's mail: the player's mailbox kept on the community server, which
// the player opens, reads, deletes and takes attachments (game money and
// items) from, and the form that sends a mail with an optional attachment.
//
// The mailbox is closed until the first successful open result: while closed
// the unread count is the server's, raised by new-mail notices; once open the
// box holds the mails and the count is that of its unread records. Only the
// region stage's start (DropMails) closes it again.
//
// The send checks (row 1 of the "mail" table) spare the player a round trip;
// the server judges every amount, the sender and the receiver. Records keep
// what the server sent; the panel gets copies whose player-written texts are
// neutralised for the UI's markup.
#pragma once

#include "base/RoomSystems.h"
#include "base/SubSystem.h"
#include "features/MailMsg.h"
#include "features/MailPanels.h"
#include "features/RoomPanels.h"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Nx
{
namespace item
{
class ItemInfoManager;
}
class MailTable;
class Player;

namespace mail
{
class CtMailSystem : public MailSystem, public RoomPanelsUser
{
public:
    // Text ids of the client's text table.
    enum
    {
        TEXT_NO_RECEIVER = 10801,
        TEXT_NO_SUBJECT = 10802,
        TEXT_SUBJECT_TOO_LONG = 10803,
        TEXT_EMPTY_MAIL = 10804,
        TEXT_TEXT_TOO_LONG = 10805,
        TEXT_SEND_RIGHT_GM = 10806,
        TEXT_ITEM_RIGHT_GM = 10807,
        TEXT_MONEY_RIGHT_GM = 10808,
        TEXT_POSTAGE = 10809,
        TEXT_UNKNOWN_RECEIVER = 10811,
        TEXT_SERVER_REFUSED = 10812,
        TEXT_SENT = 10816,
        TEXT_SEND_FAILED = 10819,
        TEXT_READ_FAILED = 10823,
        TEXT_TAKE_FAILED = 10828,
        TEXT_DELETE_FAILED = 10829,
        TEXT_TO_ONESELF = 10830,
        TEXT_TAKEN = 10831,
        TEXT_SEND_RIGHT_LEVEL = 10835,
        TEXT_SEND_RIGHT_VIP = 10836,
        TEXT_ITEM_RIGHT_LEVEL = 10837,
        TEXT_ITEM_RIGHT_VIP = 10838,
        TEXT_MONEY_RIGHT_LEVEL = 10839,
        TEXT_MONEY_RIGHT_VIP = 10840,
        TEXT_MONEY_RANGE = 10842,
        TEXT_NOT_GIVEABLE = 10844,
        TEXT_SEND_BUSY = 20090,
    };
    // Columns of the mail table's row 1.
    enum
    {
        MAIL_ROW = 1,
        COL_POSTAGE_PLAIN = 1,
        COL_POSTAGE_ATTACHMENT = 2,
        COL_SEND_RIGHT = 3,
        COL_ITEM_RIGHT = 6,
        COL_MONEY_RIGHT = 9,
        COL_MONEY_MIN = 13,
        COL_MONEY_MAX = 14,
        COL_DAYS_UNREAD = 15,
        COL_DAYS_READ = 16,
        COL_SUBJECT_BYTES = 17,
        COL_TEXT_BYTES = 18,
    };
    typedef std::map<int32_t, std::unique_ptr<CMailDetails>> MailBox;

    // The item information the attachment check asks; null takes the
    // client's one manager.
    explicit CtMailSystem(const item::ItemInfoManager* pItemInfo = nullptr);
    ~CtMailSystem() override;

    // The seven received kinds, 17 to 23.
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override { return OnMessage(pMsg, pStub); }
    bool OnMessage(TDsMsg* pMsg, TDsStub* pStub);

    // The region stage's start and the user's entry.
    void DropMails() override { ClearMailBox(); }
    bool RequestUnreadMailNum() override;

    // Deletes every record and closes the mailbox.
    bool ClearMailBox();
    // Requests, true when handed to the community stub (or, for an open box
    // and a read mail already here, when nothing needed sending).
    bool OpenMailBox();
    bool ReadMail(int32_t iMailID);
    bool DeleteMail(int32_t iMailID);
    bool GainAttachedPackage(int32_t iMailID);
    // Checks the form in order, showing the first refusal; true when the
    // mail was handed to the community stub.
    bool SendMail(const std::string& sReceiver, const std::string& sSubject, const std::string& sText,
                  int32_t iMoney, int32_t iItemID, int32_t iItemCount);

    // Open: the records not yet read (stored as the count); closed: the
    // server's count.
    int GetUnreadMailNum();
    CMailDetails* FindMail(int32_t iMailID) const;
    int GetRemainDays(const CMailDetails& kMail) const;
    int GetPostage(const CMailDetails& kMail) const;
    // 0 passes; 1 (GM right, or no main player), 2 (level) or 3 (VIP) names
    // the first rule that fails.
    int CheckSendRight() const { return CheckRight(COL_SEND_RIGHT); }
    int CheckItemAttachRight() const { return CheckRight(COL_ITEM_RIGHT); }
    int CheckMoneyAttachRight() const { return CheckRight(COL_MONEY_RIGHT); }

    bool IsOpened() const { return m_bOpened; }
    const MailBox& GetMailBox() const { return m_kMailBox; }
    const MsgFunctionTable& GetMsgFunctions() const { return m_kMsgFunctions; }
    // Seconds since 1970 for the days left; the system clock by default.
    void SetClock(std::function<time_t()> fnNow) { m_fnNow = std::move(fnNow); }

protected:
    void RegisterMsgFunctions() override;

    void OnRecvRequestUnreadMailNumResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvOpenMailBoxResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvSendMailResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvReadMailResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvDeleteMailResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvGainAttachedPackageResult(TDsMsg* pMsg, TDsStub* pStub);
    void OnRecvNewMail(TDsMsg* pMsg, TDsStub* pStub);

    bool _SendMsgToCommunityServer(TDsMsg& msg);
    // A read, delete or take request for the mail.
    template <class Request> bool SendAboutMail(int32_t iMailID);

    MsgFunctionTable m_kMsgFunctions;

private:
    Player* MainPlayer() const;
    int32_t PlayerID() const;
    int32_t Column(int iColumn) const;
    int CheckRight(int iFirstColumn) const;
    bool MayBeGiven(int32_t iItemID) const;
    std::string Text(int iID) const;
    // The money range refusal: text 10842 with both limits.
    std::string MoneyRangeText(int32_t iLowest, int32_t iHighest) const;
    // Shows the notice box with the text; false, for the refusals.
    bool Refuse(int iTextID) const;
    void ShowBox(const std::string& sText) const;
    void ShowFade(int iTextID) const;
    IMailPanel* Panel() const;
    // The panel's list, the received list and the unread count.
    void RefreshPanelList();
    void UpdatePanelUnread();
    // Copies every mail shown gets.
    static CMailDetails Shown(const CMailDetails& kMail);
    // Inserts a copy, or replaces the record of its id, and computes its
    // days left; true when it replaced one.
    bool Keep(const CMailDetails& kMail);

    const item::ItemInfoManager* m_pItemInfo;
    MailBox m_kMailBox;
    int m_iUnreadMailNum = 0;
    bool m_bOpened = false;
    std::function<time_t()> m_fnNow;
};

// Fills text's boost-style placeholders ("%1%", "%2%" or, in order, "%d" and
// "%s"; "%%" is a percent sign) with the two numbers. False when the text
// does not name exactly the two of them.
bool FormatTwoNumbers(const std::string& sText, int32_t iFirst, int32_t iSecond, std::string& sOut);
} // namespace mail
} // namespace Nx
