// The room's mail panel: three windows of the "mail_layout" document. The
// list window pages the mailbox in row frames cloned from a template
// (unread mails first, newer ids first); the read window shows one mail and
// takes its attachment or answers it; the write window is the form that
// sends a mail with up to seven text lines and one bag item, whose count a
// small count window chooses.
//
// The panel keeps the mail system's copies of the mailbox (their player-
// written texts already neutralised for the UI's markup) and nothing else:
// a row knows its mail only by the id its label shows, the attachment only
// by its labels. Every request goes to the mail system, which shows its own
// refusals; the windows change when its answers come back.
//
// While an item is attached its bag slot stays locked in the bag panel;
// every way the attachment goes (removal, the count window's close, a new
// form, hiding the window) releases it.
#pragma once

#include "features/MailMsg.h"
#include "features/MailPanels.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/RoomPanelHost.h"

#include "basic/NxVector.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CtUIItemBag;
class CtUISystem;
class ITexture;
class MailPanelHost;
class UIArea;
class UIButton;
class UIFrame;
class UIInput;
class UILabel;
class UISlider;
class UITextArea;
class UIWindow;

class CtUIMail : public CtUIRoomPanel, public IMailPanel, public BagMailTarget
{
public:
    enum
    {
        LINES = 7,
        // Bytes the seven lines hold together, and the subject.
        TEXT_LIMIT = 280,
        SUBJECT_LIMIT = 30,
        // Pixels a line keeps free at its right end before the text wraps.
        LINE_MARGIN = 15,
        // Texts of the text table.
        TEXT_SYSTEM_SENDER = 10820,
        TEXT_POSTAGE = 10832,
        TEXT_TEXT_LIMIT = 10833,
        TEXT_EXPIRY = 10843,
        TEXT_SEND = 20034,
        TEXT_RECEIVE = 20037,
        TEXT_SENDING = 20038,
        TEXT_RECEIVING = 20039,
    };
    static const char* const FACE_EVEN;
    static const char* const FACE_HOVER;
    static const char* const FACE_ATTACHED;
    static const char* const FACE_READ;
    static const char* const FACE_UNREAD;

    CtUIMail(CtUISystem* pOwner, std::unique_ptr<MailPanelHost> pHost);
    ~CtUIMail() override;
    CtUIMail(const CtUIMail&) = delete;
    CtUIMail& operator=(const CtUIMail&) = delete;

    // Loads "mail_layout" and finds the three windows; false (logged, but
    // for a layout that cannot be read) at the first required widget missing.
    bool Initialize() override;
    bool InitMailListFace();

    // The list window shows (opening the mailbox) when hidden, hides when shown.
    void SwapMailShow();
    // The write and list windows go; the read window stays as it is.
    void HideMailWindow();

    // IMailPanel
    void SetMailList(const MailList& kMails) override;
    void UpdateRecvedMailList() override { UpdateRecvedMailListScroll(0); }
    void UpdateUnreadMailNum(int iUnread) override;
    void UpdateMailListItem(const mail::CMailDetails& kMail) override;
    void InitReadMailWindowContent(const mail::CMailDetails& kMail) override;
    void EnableSendButton() override;

    // The page of the list that starts at that mail.
    void UpdateRecvedMailListScroll(uint32_t uFirst);
    // False (nothing done) without the row or the mail.
    bool FillMailItem(UIFrame* pRow, const mail::CMailDetails* pMail);

    void ClearReadMailWindow();
    void EnableReceiveAttachButton();
    // The read window's text with that line at its top (kept within the
    // text, its end shown whole); its slider follows, shown only for a text
    // longer than the view.
    void ScrollReadText(int64_t iLine);

    // A fresh form addressed to the name, or the window hidden and the
    // attachment's bag slot released.
    void ShowWriteMailWindow(bool bShow, const std::string& sReceiver);
    void ResetWriteMailWindow();
    void ShowSetItemNumWindow(bool bShow, int32_t iCount);
    void ApplyItemNum();
    void OnSendKey();
    bool SetAttachment(int iSlot, const item::ItemData* pItem);
    bool ClearAttachment(int iSlot);
    int GetAttachmentSlotAt(float x, float y);

    // BagMailTarget
    int GetAttachmentSlotAt(int x, int y) override { return GetAttachmentSlotAt(float(x), float(y)); }
    bool SetAttachment(int iSlot, const item::ItemData& kItem) override
    {
        return SetAttachment(iSlot, &kItem);
    }
    void ShowWriteMailWindow() override { ShowWriteMailWindow(true, std::string()); }

    // The mails in display order.
    const std::vector<const mail::CMailDetails*>& GetMailList() const { return m_kMailList; }
    const std::vector<UIFrame*>& GetRows() const { return m_kRows; }
    UIWindow* GetListWindow() const { return m_pListWindow; }
    UIWindow* GetReadWindow() const { return m_pReadWindow; }
    UIWindow* GetWriteWindow() const { return m_pWriteWindow; }
    UIFrame* GetReceiveFrame() const { return m_pReceiveFrame; }
    UISlider* GetListSlider() const { return m_pListSlider; }
    UIButton* GetSendButton() const { return m_pSendButton; }
    UIButton* GetReceiveButton() const { return m_pReceiveButton; }
    UIButton* GetAttachmentSlot() const { return m_pAttachmentSlot; }
    UIButton* GetReadSlot() const { return m_pReadSlot; }
    UITextArea* GetReadText() const { return m_pReadText; }
    UISlider* GetReadSlider() const { return m_pReadSlider; }
    UIInput* GetLine(int iIndex) const { return iIndex >= 0 && iIndex < LINES ? m_apLines[iIndex] : nullptr; }
    UIInput* GetReceiverInput() const { return m_pReceiverInput; }
    UIInput* GetSubjectInput() const { return m_pSubjectInput; }
    UIInput* GetMoneyInput() const { return m_pMoneyInput; }
    UIInput* GetCountInput() const { return m_pCountInput; }
    UIFrame* GetCountFrame() const { return m_pCountFrame; }
    int GetCurrentLine() const { return m_iCurrentLine; }
    int32_t GetItemCountLimit() const { return m_iItemCountLimit; }
    int32_t GetChosenItemCount() const { return m_iChosenItemCount; }

    // A decimal number at the start of the text (blanks and a sign before
    // it); false for none or one beyond 32 bits.
    static bool ReadNumber(const char* pcText, int32_t& iOut);

private:
    std::string Text(int iTextID) const;
    ITexture* IconTexture(const std::string& sIcon) const;
    CtUIItemBag* Bag() const;
    // The row's mail id label read as a number.
    static bool RowMailID(UIArea* pRow, int32_t& iID);
    static std::string Format(int32_t iValue);
    void SetLabel(UIArea* pIn, const char* pcName, const std::string& sText);
    void SetLineFocus(int iIndex, bool bAtEnd);
    int32_t LabelNumber(UIArea* pIn, const char* pcName, int32_t iOtherwise);
    void EmptyAttachmentSlot();

    bool OnListClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnWriteButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSelectAll(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReceiveAll(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnDelete(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnWheel(UIArea* pArea, const Vector2i* pPoint, float fStep);
    bool OnSlider(UIArea* pArea);
    bool OnRowClick(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnRowHover(UIArea* pArea, bool bEntering);

    bool OnReadClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReceive(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReply(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReadSlotTooltip(UIArea* pArea, bool bShow);
    bool OnReadWheel(UIArea* pArea, const Vector2i* pPoint, float fStep);
    bool OnReadKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReadSlider(UIArea* pArea);

    bool OnWriteClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSendButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnReceiverKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSubjectKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnSubjectChar(UIArea* pArea, uint16_t uChar);
    bool OnLineChar(UIArea* pArea, uint16_t uChar);
    bool OnLineFocus(UIArea* pArea, bool bGained);
    bool OnSlotClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCountClose(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCountOk(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCountMinus(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCountPlus(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);
    bool OnCountChar(UIArea* pArea, uint16_t uChar);
    void StepCount(int iStep);

    CtUISystem* m_pOwner;
    std::unique_ptr<MailPanelHost> m_pHost;
    // The mail system's copies, and pointers to them in display order.
    MailList m_kMails;
    std::vector<const mail::CMailDetails*> m_kMailList;

    UIWindow* m_pListWindow = nullptr;
    UIButton* m_pListClose = nullptr;
    UIFrame* m_pButtonFrame = nullptr;
    UIButton* m_pWriteButton = nullptr;
    UIButton* m_pSelectAllButton = nullptr;
    UIButton* m_pReceiveAllButton = nullptr;
    UIButton* m_pDeleteButton = nullptr;
    UIFrame* m_pReceiveFrame = nullptr;
    UISlider* m_pListSlider = nullptr;
    std::vector<UIFrame*> m_kRows;

    UIWindow* m_pWriteWindow = nullptr;
    UIButton* m_pWriteClose = nullptr;
    UIButton* m_pWriteCancel = nullptr;
    UIButton* m_pSendButton = nullptr;
    UIInput* m_pReceiverInput = nullptr;
    UIInput* m_pSubjectInput = nullptr;
    UIInput* m_pMoneyInput = nullptr;
    UIFrame* m_pMessageFrame = nullptr;
    int m_iCurrentLine = 0;
    UIInput* m_apLines[LINES] = {};
    UIButton* m_pAttachmentSlot = nullptr;
    UILabel* m_pPostageNotice = nullptr;
    UILabel* m_pTextNotice = nullptr;
    UIFrame* m_pCountFrame = nullptr;
    UIWindow* m_pCountWindow = nullptr;
    UIInput* m_pCountInput = nullptr;
    int32_t m_iItemCountLimit = 0;
    int32_t m_iChosenItemCount = 0;

    UIWindow* m_pReadWindow = nullptr;
    UIButton* m_pReadClose = nullptr;
    UIButton* m_pReadCancel = nullptr;
    UIButton* m_pReceiveButton = nullptr;
    UIButton* m_pReplyButton = nullptr;
    UITextArea* m_pExpiryNotice = nullptr;
    UIButton* m_pReadSlot = nullptr;
    UIFrame* m_pReadMessage = nullptr;
    UITextArea* m_pReadText = nullptr;
    UISlider* m_pReadSlider = nullptr;
};
} // namespace Nx
