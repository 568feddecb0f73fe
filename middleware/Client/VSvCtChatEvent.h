// The chat notifications a client application may hear. Nothing raises them
// yet: the stages carry the interface with every notification empty.
#pragma once

class VSvCtChatEvent
{
public:
    virtual ~VSvCtChatEvent() = default;
    // A line said in a channel.
    virtual void OnChatMessage(int iChannel, int iSenderID, const char* pcSender, const char* pcText) {}
    // A line said to one player.
    virtual void OnPrivateMessage(int iSenderID, const char* pcSender, int iTargetID, const char* pcText) {}
    virtual void OnChatChannelClosed(int iChannel) {}
    virtual void OnChatMemberJoined(int iChannel, int iPlayerID, const char* pcName) {}
    virtual void OnChatMemberLeft(int iChannel, int iPlayerID, const char* pcName) {}
    // A line the server did not pass on, with why.
    virtual void OnChatRefused(int iChannel, int iReason, const char* pcText) {}
    virtual void OnChatNotice(int iKind, const char* pcText) {}
};
