// The room's chat window: four stacked text areas (general, region, desk and
// speaker lines), a channel list, an input line, a slider with two scroll
// buttons, and an open and a close button that slide the frame in and out.
// It shows what the chat system hands it and sends the player's lines on the
// current channel. Its widgets come with the room's layout ("Chat Frame").
//
// Player names and texts arrive already neutralised for the areas' markup
// (features/ChatMarkup.h) and are shown as they come; server and table
// texts keep their markup. The no-speak and flood checks here only spare
// the player a round trip: the servers refuse the same lines.
#pragma once

#include "features/ChatPanels.h"
#include "lobbyui/CtUIRoom.h"

#include "Utility/TUtTimer.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Nx
{
class CtUISystem;
class IFont;
class Player;
class UIArea;
class UIButton;
class UIFrame;
class UIInput;
class UIList;
class UISlider;
class UITextArea;

namespace chat
{
class SCtChatSystem;
}

// What the chat windows reach of the room: the region stage's chat system,
// its players, the match rows and the room script. Every answer is null (or
// nothing happens) outside a room.
class ChatPanelRoom
{
public:
    virtual ~ChatPanelRoom() = default;
    virtual chat::SCtChatSystem* GetChatSystem() = 0;
    virtual Player* GetMainPlayer() = 0;
    virtual Player* GetPlayer(int iPlayerID) = 0;
    // The match's row exists and lets its players chat.
    virtual bool MatchAllowsChat(int iMatchID) = 0;
    // The room script's "OnPlayerTalkInDesk" (sender id, bare text).
    virtual void CallOnPlayerTalkInDesk(int iPlayerID, const char* pcText) = 0;
};

// Over the room the UI system was handed with its room UI; the panels
// outlive it (the chat panel stays until the next room), and answer as
// outside a room once it has gone.
std::unique_ptr<ChatPanelRoom> MakeClientChatPanelRoom(CtUISystem* pOwner);

class CtUIChat : public CtUIRoomPanel, public IChatPanel
{
public:
    enum
    {
        CHANNEL_GENERAL = 0,
        CHANNEL_SPEAKER = 1,
        CHANNEL_DESK = 2,
        CHANNEL_REGION = 5,
    };
    enum
    {
        TEXT_GENERAL = 2010,
        TEXT_REGION = 2011,
        TEXT_DESK = 2012,
        TEXT_SPEAKER = 2013,
        TEXT_TOO_FAST = 11006,
        TEXT_NO_SPEAK = 20089,
    };
    enum
    {
        // Pieces of one line; the rest of a longer one is dropped.
        MAX_PIECES = 40,
    };
    // Seconds between two channel lines.
    static constexpr float FLOOD_SECONDS = 1.0f;

    CtUIChat(CtUISystem* pOwner, std::unique_ptr<ChatPanelRoom> pRoom);
    ~CtUIChat() override;
    CtUIChat(const CtUIChat&) = delete;
    CtUIChat& operator=(const CtUIChat&) = delete;

    // False, logging nothing, when a widget of the frame is missing.
    bool Initialize() override;

    // IChatPanel: a received line ("name: text", the text alone without a
    // name) in its channel's areas.
    void AddChatMsg(int iChannel, int iSenderID, const std::string& sName, const std::string& sText) override;
    int GetChatChannel() const override { return m_iChannel; }

    // The script operations. The four adds split the text at "[CRLF]" into
    // at most 40 paragraphs, skipping empty pieces; the font is not used
    // (each area keeps its own).
    void SetChatChannel(const char* pcName);
    void AddGeneralParagraph(const char* pcText, IFont* pFont, uint32_t uColour);
    void AddRegionParagraph(const char* pcText, IFont* pFont, uint32_t uColour);
    void AddDeskParagraph(const char* pcText, IFont* pFont, uint32_t uColour);
    void AddSpeakerParagraph(const char* pcText, IFont* pFont, uint32_t uColour);
    // Sends the player's line on the current channel; false when nothing
    // left (outside the room, no-speak, a match without chat).
    bool SendChatMsg(const char* pcText);

    // Moves the slider by delta over the current channel's paragraphs and
    // scrolls its area with it.
    void Step(int iDelta);
    // Lines the general area shows at once.
    int VisibleLines() const;

    UIFrame* GetFrame() const { return m_pFrame; }
    UITextArea* GetArea(int iChannel) const;
    int GetParagraphCount(int iChannel) const;
    UIInput* GetInput() const { return m_pInput; }
    UIList* GetChannelList() const { return m_pChannelList; }
    UISlider* GetSlider() const { return m_pSlider; }
    UIButton* GetScrollUpButton() const { return m_pScrollUp; }
    UIButton* GetScrollDownButton() const { return m_pScrollDown; }
    UIButton* GetOpenButton() const { return m_pOpen; }
    UIButton* GetCloseButton() const { return m_pClose; }
    // Null when the layout has none.
    UIButton* GetSendButton() const { return m_pSend; }
    ChatPanelRoom* GetRoom() const { return m_pRoom.get(); }

    // A packed colour (red in the lowest byte) as the areas take it.
    static Vector3f ColourOf(uint32_t uColour);

private:
    enum Area
    {
        AREA_GENERAL,
        AREA_REGION,
        AREA_DESK,
        AREA_SPEAKER,
        AREA_COUNT,
    };
    static int AreaOf(int iChannel);
    void AddParagraphs(Area eArea, const std::string& sText, uint32_t uColour);
    void AddLine(Area eArea, const std::string& sLine);
    std::string Text(int iTextID) const;

    bool OnChannelPicked(UIArea* pArea);
    bool OnInputKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnSendButton(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    // Sends the input's line, then empties it for the next one.
    void SendInput(UIInput* pInput);
    bool OnChannelListKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnScrollUp(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnScrollDown(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnSliderMoved(UIArea* pArea);
    bool OnWheel(UIArea* pArea, const Vector2i* pPosition, float fSteps);
    bool OnOpen(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnClose(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);

    CtUISystem* m_pOwner;
    std::unique_ptr<ChatPanelRoom> m_pRoom;
    UIFrame* m_pFrame = nullptr;
    UISlider* m_pSlider = nullptr;
    UITextArea* m_apAreas[AREA_COUNT] = {};
    UIList* m_pChannelList = nullptr;
    UIInput* m_pInput = nullptr;
    UIButton* m_pScrollUp = nullptr;
    UIButton* m_pScrollDown = nullptr;
    UIButton* m_pOpen = nullptr;
    UIButton* m_pClose = nullptr;
    UIButton* m_pSend = nullptr;
    int m_aiParagraphs[AREA_COUNT] = {};
    int m_iChannel = CHANNEL_GENERAL;
    TUtTimer m_kFloodTimer;
    bool m_bSent = false;
};

// The maker the UI system is given: a chat panel over its room.
std::unique_ptr<CtUIRoomPanel> MakeChatPanel(CtUISystem* pOwner);
} // namespace Nx
