/*
 * Shows the room's chat and sends the player's lines. The chat system hands received lines to
 * AddChatMsg, which copies each into one or more of the four text areas by channel; the script
 * adds go straight to one area, split at the separator. Outgoing lines pass from the input through
 * SendChatMsg to the chat system that the ChatPanelRoom adapter reaches. One slider serves
 * whichever area is current: m_iChannel picks that area, and m_aiParagraphs holds the per-area
 * counts that Step scales by. Initialize finds and wires the widgets, and each handler it installs
 * reaches those pointers.
 */
#include "lobbyui/CtUIChat.h"

#include "features/CtChatSystem.h"
#include "features/RoomHost.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/SliderKnob.h"
#include "lobbyui/UIKinds.h"
#include "player/Player.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "tables/MatchTable.h"
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "font/NxIFont.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"

#include <algorithm>
#include <cstring>

namespace Nx
{
namespace
{
// Pieces are split at this marker; AddParagraphs skips its strlen to find the next piece's start.
const char* const kChatSeparator = "[CRLF]";
// Initialize fills m_apAreas[i] from entry i, so this order must stay that of AREA_GENERAL through
// AREA_SPEAKER, as must the colours below.
const char* const kChatAreaNames[] = {"Message General", "Message Region", "Message Desk", "Message Private"};
// Each area's paragraph colour: red in the lowest byte. All are light, as
// every area is drawn on the chat's dark shade.
const uint32_t kChatAreaColours[] = {0x006EF0FF, 0x00FFD080, 0x00FFFFFF, 0x0000FFFF};

// Each call locks the weak room pointer again; once the room is gone every getter answers null,
// MatchAllowsChat answers false and the script call does nothing.
class ClientChatPanelRoom : public ChatPanelRoom
{
public:
    explicit ClientChatPanelRoom(std::weak_ptr<RoomHost> pRoom) : m_pRoom(std::move(pRoom)) {}

    chat::SCtChatSystem* GetChatSystem() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        return pRoom ? pRoom->GetClientChatSystem() : nullptr;
    }
    Player* GetMainPlayer() override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        return pRoom ? pRoom->GetMainPlayer() : nullptr;
    }
    Player* GetPlayer(int iPlayerID) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        CtPlayerSystem* pPlayers = pRoom ? pRoom->GetPlayerSystem() : nullptr;
        return pPlayers ? pPlayers->GetPlayer(iPlayerID) : nullptr;
    }
    bool MatchAllowsChat(int iMatchID) override
    {
        RoomHost* pRoom = m_pRoom.lock().get();
        CtTableCenter* pTables = pRoom ? pRoom->GetTableCenter() : nullptr;
        const MatchEntry* pEntry = pTables ? pTables->GetMatchEntry(iMatchID) : nullptr;
        return pEntry && pEntry->CanChat();
    }
    void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText) override
    {
        if (RoomHost* pRoom = m_pRoom.lock().get())
            pRoom->CallOnPlayerTalkInDesk(iPlayerID, pcText);
    }

private:
    std::weak_ptr<RoomHost> m_pRoom;
};

// Shift 0 gives red, 8 green and 16 blue; for 0x006EF0FF red is 0xFF giving 1.0, green 0xF0 giving
// about 0.94, and blue 0x6E giving about 0.43.
float ChatColourComponent(uint32_t uColour, int iShift)
{
    return std::min(1.0f, std::max(0.0f, float((uColour >> iShift) & 0xFF) / 255.0f));
}

} // namespace

std::unique_ptr<ChatPanelRoom> MakeClientChatPanelRoom(CtUISystem* pOwner)
{
    // With no owner the adapter gets an empty weak pointer and answers as outside a room from the
    // start.
    return std::make_unique<ClientChatPanelRoom>(pOwner ? pOwner->GetRoomHost() : std::weak_ptr<RoomHost>());
}

std::unique_ptr<CtUIRoomPanel> MakeChatPanel(CtUISystem* pOwner)
{
    return std::make_unique<CtUIChat>(pOwner, MakeClientChatPanelRoom(pOwner));
}

CtUIChat::CtUIChat(CtUISystem* pOwner, std::unique_ptr<ChatPanelRoom> pRoom)
    : m_pOwner(pOwner), m_pRoom(std::move(pRoom))
{
}

CtUIChat::~CtUIChat() = default;

Vector3f CtUIChat::ColourOf(uint32_t uColour)
{
    return Vector3f(ChatColourComponent(uColour, 0), ChatColourComponent(uColour, 8),
                    ChatColourComponent(uColour, 16));
}

// Channel ids 0, 1, 2 and 5 map onto area indices 0 to 3; any other id gives -1, so GetArea
// returns null and GetParagraphCount returns 0.
int CtUIChat::AreaOf(int iChannel)
{
    switch (iChannel)
    {
    case CHANNEL_GENERAL:
        return AREA_GENERAL;
    case CHANNEL_REGION:
        return AREA_REGION;
    case CHANNEL_DESK:
        return AREA_DESK;
    case CHANNEL_SPEAKER:
        return AREA_SPEAKER;
    default:
        return -1;
    }
}

UITextArea* CtUIChat::GetArea(int iChannel) const
{
    const int iArea = AreaOf(iChannel);
    return iArea < 0 ? nullptr : m_apAreas[iArea];
}

int CtUIChat::GetParagraphCount(int iChannel) const
{
    const int iArea = AreaOf(iChannel);
    return iArea < 0 ? 0 : m_aiParagraphs[iArea];
}

std::string CtUIChat::Text(int iTextID) const
{
    return m_pOwner ? std::string(m_pOwner->GetText(uint32_t(iTextID)).c_str()) : std::string();
}

// Every required widget is found before any delegate is bound, so a false return leaves no handler
// installed, though the pointers found before the missing one stay set.
bool CtUIChat::Initialize()
{
    if (!m_pOwner)
        return false;
    m_pFrame = FindAreaOfKind<UIFrame>(m_pOwner, "Chat Frame", true);
    if (!m_pFrame)
        return false;
    for (int i = 0; i < AREA_COUNT; ++i)
        if (!(m_apAreas[i] = FindChildOfKind<UITextArea>(m_pFrame, kChatAreaNames[i])))
            return false;
    if (!(m_pChannelList = FindChildOfKind<UIList>(m_pFrame, "Channel List")) ||
        !(m_pInput = FindChildOfKind<UIInput>(m_pFrame, "Message Input")) ||
        !(m_pScrollUp = m_pOwner->FindButton(m_pFrame, "SCrollUp Button")) ||
        !(m_pScrollDown = m_pOwner->FindButton(m_pFrame, "SCrollDown Button")) ||
        !(m_pSlider = m_pOwner->FindSlider(m_pFrame, "Message Slider")) ||
        !(m_pOpen = m_pOwner->FindButton(m_pFrame, "Open Button")) ||
        !(m_pClose = m_pOwner->FindButton(m_pFrame, "Close Button")))
        return false;

    m_pChannelList->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIChat::OnChannelPicked);
    m_pChannelList->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnChannelListKey);
    m_pInput->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnInputKey);
    m_pScrollUp->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnScrollUp);
    m_pScrollDown->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnScrollDown);
    m_pSlider->mOnValueChange = fastdelegate::MakeDelegate(this, &CtUIChat::OnSliderMoved);
    // Nothing to scroll yet: the thumb fills its track.
    SizeKnob(m_pSlider, 0, 0);
    for (UITextArea* pArea : m_apAreas)
        pArea->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIChat::OnWheel);
    m_pFrame->mOnScroll = fastdelegate::MakeDelegate(this, &CtUIChat::OnWheel);
    m_pOpen->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnOpen);
    m_pClose->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnClose);
    // A send button is the mouse's Enter; a layout may leave it out.
    if ((m_pSend = m_pOwner->FindButton(m_pFrame, "Send Button")))
        m_pSend->mOnKey = fastdelegate::MakeDelegate(this, &CtUIChat::OnSendButton);
    // The selector names the current channel from the start.
    m_pChannelList->SetText(String(Text(TEXT_GENERAL).c_str()));

    // Emptying the areas and their counts lets a second Initialize start from nothing; m_bSent
    // false lets the first line pass the flood check.
    for (UITextArea* pArea : m_apAreas)
        pArea->Clear();
    std::fill(std::begin(m_aiParagraphs), std::end(m_aiParagraphs), 0);
    m_kFloodTimer.SetInterval(FLOOD_SECONDS);
    m_bSent = false;
    return true;
}

// ---------------------------------------------------------------- lines

void CtUIChat::AddParagraphs(Area eArea, const std::string& sText, uint32_t uColour)
{
    // A missing area drops the line; for a present one each loop turn takes the text up to the
    // next separator, so "a[CRLF][CRLF]b" yields "a", an empty piece that is skipped, and "b": two
    // paragraphs.
    UITextArea* pArea = m_apAreas[eArea];
    if (!pArea)
        return;
    const Vector3f colour = ColourOf(uColour);
    const size_t uSeparator = std::strlen(kChatSeparator);
    size_t uFrom = 0;
    for (int iPiece = 0; iPiece < MAX_PIECES; ++iPiece)
    {
        const size_t uAt = sText.find(kChatSeparator, uFrom);
        const std::string sPiece =
            sText.substr(uFrom, uAt == std::string::npos ? std::string::npos : uAt - uFrom);
        if (!sPiece.empty())
        {
            // The shade lets the scene show through: a dark edge keeps the
            // light lines legible over bright cards and pieces.
            pArea->AddParagraph(String(sPiece.c_str()), nullptr, colour, true);
            // The count stops at the area's GetMaxParagraphs, so Step never divides by more
            // paragraphs than that.
            if (m_aiParagraphs[eArea] < int(pArea->GetMaxParagraphs()))
                ++m_aiParagraphs[eArea];
        }
        if (uAt == std::string::npos)
            break;
        uFrom = uAt + uSeparator;
    }
    // Only the shown area's knob is resized here; a hidden area's knob is sized when
    // SetChatChannel switches to it or Step runs on it.
    if (pArea == GetArea(m_iChannel))
        SizeKnobToText(m_pSlider, pArea);
}

void CtUIChat::AddGeneralParagraph(const char* pcText, IFont*, uint32_t uColour)
{
    AddParagraphs(AREA_GENERAL, pcText ? pcText : "", uColour);
}

void CtUIChat::AddRegionParagraph(const char* pcText, IFont*, uint32_t uColour)
{
    AddParagraphs(AREA_REGION, pcText ? pcText : "", uColour);
}

void CtUIChat::AddDeskParagraph(const char* pcText, IFont*, uint32_t uColour)
{
    AddParagraphs(AREA_DESK, pcText ? pcText : "", uColour);
}

void CtUIChat::AddSpeakerParagraph(const char* pcText, IFont*, uint32_t uColour)
{
    AddParagraphs(AREA_SPEAKER, pcText ? pcText : "", uColour);
}

void CtUIChat::AddLine(Area eArea, const std::string& sLine)
{
    AddParagraphs(eArea, sLine, kChatAreaColours[eArea]);
}

void CtUIChat::AddChatMsg(int iChannel, int iSenderID, const std::string& sName, const std::string& sText)
{
    // The client's own notes (muted, too fast: no sender, no name) are their
    // text alone; a peer's line always shows who sent it.
    const std::string sLine = sName.empty() && iSenderID == 0 ? sText : sName + ": " + sText;
    // General lines also reach the desk area when sender and main player share match and desk ids;
    // speaker lines go to speaker, general and desk; desk and region lines also go to general;
    // desk lines also reach the room script with the bare text; other channels are dropped.
    switch (iChannel)
    {
    case CHANNEL_GENERAL:
    {
        AddLine(AREA_GENERAL, sLine);
        Player* pSender = m_pRoom ? m_pRoom->GetPlayer(iSenderID) : nullptr;
        Player* pMain = m_pRoom ? m_pRoom->GetMainPlayer() : nullptr;
        if (pSender && pMain && pSender->GetMatchID() == pMain->GetMatchID() &&
            pSender->GetDeskID() == pMain->GetDeskID())
            AddLine(AREA_DESK, sLine);
        return;
    }
    case CHANNEL_SPEAKER:
        AddLine(AREA_SPEAKER, sLine);
        AddLine(AREA_GENERAL, sLine);
        AddLine(AREA_DESK, sLine);
        return;
    case CHANNEL_DESK:
        AddLine(AREA_DESK, sLine);
        AddLine(AREA_GENERAL, sLine);
        if (m_pRoom)
            m_pRoom->CallOnPlayerTalkInDesk(iSenderID, sText.c_str());
        return;
    case CHANNEL_REGION:
        AddLine(AREA_REGION, sLine);
        AddLine(AREA_GENERAL, sLine);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- channels

void CtUIChat::SetChatChannel(const char* pcName)
{
    // The name is matched against the four channel texts; a name matching none selects the general
    // channel, yet the list still shows the given name.
    const std::string sName = pcName ? pcName : "";
    static const int s_aiTexts[] = {TEXT_GENERAL, TEXT_REGION, TEXT_DESK, TEXT_SPEAKER};
    static const int s_aiChannels[] = {CHANNEL_GENERAL, CHANNEL_REGION, CHANNEL_DESK, CHANNEL_SPEAKER};
    int iChannel = CHANNEL_GENERAL;
    for (int i = 0; i < 4; ++i)
        if (sName == Text(s_aiTexts[i]))
        {
            iChannel = s_aiChannels[i];
            break;
        }
    UITextArea* pArea = GetArea(iChannel);
    if (m_pSlider && pArea)
    {
        // Each area keeps its own scroll position, and the slider takes the new area's value
        // before the channel changes, so switching back restores the place.
        m_pSlider->SetValue(pArea->GetScroll());
        SizeKnobToText(m_pSlider, pArea);
    }
    if (m_pChannelList)
        m_pChannelList->SetText(String(sName.c_str()));
    m_iChannel = iChannel;
    // All areas are hidden and only the chosen one is shown, so the areas stacked in one spot
    // never show together.
    for (UITextArea* pEach : m_apAreas)
        if (pEach)
            pEach->SetAlpha(0.0f, 0.0f);
    if (pArea)
        pArea->SetAlpha(1.0f, 0.0f);
}

bool CtUIChat::OnChannelPicked(UIArea*)
{
    if (!m_pChannelList)
        return true;
    SetChatChannel(m_pChannelList->GetText().c_str());
    // The selector stays open from click to pick; once picked it is
    // released, so that the next click opens it again.
    m_pChannelList->SetState(UIButton::STATE_PRESSED, false);
    return true;
}

bool CtUIChat::OnChannelListKey(UIArea*, const Vector2i*, uint16_t uKey, bool)
{
    // True only for mouse keys, false for keyboard keys.
    return IsMouseKey(uKey);
}

// ---------------------------------------------------------------- sending

bool CtUIChat::SendChatMsg(const char* pcText)
{
    // Checks run in order: room and main player present, then the no-speak buffer, then GM
    // commands, then whether the match allows chat, then the flood timer.
    const std::string sText = pcText ? pcText : "";
    chat::SCtChatSystem* pChat = m_pRoom ? m_pRoom->GetChatSystem() : nullptr;
    Player* pMain = m_pRoom ? m_pRoom->GetMainPlayer() : nullptr;
    if (!pChat || !pMain)
        return false;
    // A muted player without the second buffer gets a local note on the current channel and
    // nothing is sent.
    if (pMain->IsBufferShutup(1) && !pMain->IsBufferGodbless(1))
    {
        AddChatMsg(m_iChannel, 0, std::string(), Text(TEXT_NO_SPEAK));
        return false;
    }
    // Commands are handled before the match check, so they still run in a match whose chat is off,
    // and they are logged.
    if (pChat->PreProcessCmd(sText))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "CtUIChat::SendChatMsg()", "execute gm cmd:%s",
                  sText.c_str());
        return true;
    }
    if (!m_pRoom->MatchAllowsChat(pMain->GetMatchID()))
        return false;
    // Speaker lines skip the flood check and neither set m_bSent nor reset the timer.
    if (m_iChannel == CHANNEL_SPEAKER)
    {
        pChat->SendBroadcastMsg(sText, 0);
        return true;
    }
    // The timer is read only after a first sent line; a line sent within FLOOD_SECONDS of the last
    // one gives the too-fast note and is dropped, yet true is returned.
    if (m_bSent && !m_kFloodTimer.IsTimeUp())
    {
        AddChatMsg(m_iChannel, 0, std::string(), Text(TEXT_TOO_FAST));
        return true;
    }
    pChat->SendGroupMsg(sText, m_iChannel, 0);
    m_bSent = true;
    m_kFloodTimer.Reset(false);
    return true;
}

bool CtUIChat::OnInputKey(UIArea* pArea, const Vector2i*, uint16_t uKey, bool bPressed)
{
    // Only a press of Enter coming from an input sends; releases and other keys pass through.
    if (!bPressed || !IsEnterKey(uKey) || !pArea || !pArea->IsOfClass(UIInput::TypeName()))
        return true;
    SendInput(static_cast<UIInput*>(pArea));
    return true;
}

bool CtUIChat::OnSendButton(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    // The send button acts on the left button's release within the button's region, that is, a
    // click finished over it.
    if (!bPressed && uKey == KEY_MOUSE_LEFT && pArea && pPosition && pArea->mRegion.Contains(*pPosition) &&
        m_pInput)
        SendInput(m_pInput);
    return true;
}

void CtUIChat::SendInput(UIInput* pInput)
{
    // The input is emptied and refocused whatever SendChatMsg answered, so a refused line is gone
    // too.
    const String sText = pInput->GetText();
    SendChatMsg(sText.c_str());
    pInput->SetText(String());
    pInput->SetFocus(true);
    if (m_pSlider)
        m_pSlider->SetValue(0.0f);
}

// ---------------------------------------------------------------- scrolling

int CtUIChat::VisibleLines() const
{
    // The general area's height over the font size, minus one, truncated: 150 over 14 is about
    // 10.7, less one is 9.7, giving 9 lines; with no area, no font or a zero size the answer is 0.
    UITextArea* pArea = m_apAreas[AREA_GENERAL];
    IFont* pFont = m_pOwner ? m_pOwner->GetDefaultFont() : nullptr;
    if (!pArea || !pFont || pFont->GetSize() == 0)
        return 0;
    return int(pArea->mRegion.GetHeight() / float(pFont->GetSize()) - 1.0f);
}

void CtUIChat::Step(int iDelta)
{
    const int iArea = AreaOf(m_iChannel);
    if (iArea < 0 || !m_pSlider)
        return;
    const int iCount = m_aiParagraphs[iArea];
    // One step is one paragraph's share of the slider: with 40 paragraphs a delta of 1 moves
    // 0.025; when every paragraph fits the visible lines nothing moves. The sum is clamped to 0 to
    // 1.
    const float fMove = iCount > VisibleLines() && iCount > 0 ? float(iDelta) / float(iCount) : 0.0f;
    const float fValue = std::min(1.0f, std::max(0.0f, m_pSlider->GetValue() + fMove));
    m_pSlider->SetValue(fValue);
    // Setting the value fires nothing: the area follows here.
    if (m_apAreas[iArea])
        m_apAreas[iArea]->SetScroll(m_pSlider->GetValue());
    // The area may have been laid out since its last line came.
    SizeKnobToText(m_pSlider, m_apAreas[iArea]);
}

bool CtUIChat::OnScrollUp(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (bPressed && uKey == KEY_MOUSE_LEFT && pArea && pPosition && pArea->mRegion.Contains(*pPosition))
        Step(1);
    return true;
}

bool CtUIChat::OnScrollDown(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (bPressed && uKey == KEY_MOUSE_LEFT && pArea && pPosition && pArea->mRegion.Contains(*pPosition))
        Step(-1);
    return true;
}

bool CtUIChat::OnSliderMoved(UIArea*)
{
    if (UITextArea* pArea = GetArea(m_iChannel))
        if (m_pSlider)
            pArea->SetScroll(m_pSlider->GetValue());
    return true;
}

bool CtUIChat::OnWheel(UIArea*, const Vector2i*, float fSteps)
{
    // Wheel steps are truncated toward zero, so a half step does not move.
    Step(int(fSteps));
    return true;
}

// ---------------------------------------------------------------- open and close

bool CtUIChat::OnOpen(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (!bPressed || uKey != KEY_MOUSE_LEFT || !pArea || !pPosition || !pArea->mRegion.Contains(*pPosition) ||
        !m_pFrame)
        return true;
    // Top offset -fHeight and bottom offset 0 keep the frame's height: 0 minus -200 is 200 for a
    // 200-tall frame.
    const float fHeight = m_pFrame->mRegion.GetHeight();
    m_pOpen->SetAlpha(0.0f, 0.0f);
    m_pClose->SetAlpha(1.0f, 0.0f);
    m_pFrame->mRegion.SetTop(1.0f, -fHeight);
    m_pFrame->mRegion.SetBottom(1.0f, 0.0f);
    m_pFrame->SetDirty();
    return true;
}

bool CtUIChat::OnClose(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    if (!bPressed || uKey != KEY_MOUSE_LEFT || !pArea || !pPosition || !pArea->mRegion.Contains(*pPosition) ||
        !m_pFrame)
        return true;
    // The frame keeps its height while only a strip the close button's height remains within the
    // edge: with height 200 and strip 24, top is -24 and bottom 176, still 200 apart.
    const float fHeight = m_pFrame->mRegion.GetHeight();
    const float fStrip = m_pClose->mRegion.GetHeight();
    m_pOpen->SetAlpha(1.0f, 0.0f);
    m_pClose->SetAlpha(0.0f, 0.0f);
    m_pFrame->mRegion.SetTop(1.0f, -fStrip);
    m_pFrame->mRegion.SetBottom(1.0f, fHeight - fStrip);
    m_pFrame->SetDirty();
    return true;
}
} // namespace Nx
