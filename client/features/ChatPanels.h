// The panels the chat system reports to: the chat panel, the private chat
// dialog with one page per session, and the tooltip's list of pending
// private chats. The program's UI has them once the lobby's panels exist
// (each may be missing: the chat system then shows nothing); tests record
// the calls.
#pragma once

#include <string>

namespace Nx
{
namespace chat
{
class SCtPrivateChat;
class SCtPrivateChatSession;
} // namespace chat

class IChatPanel
{
public:
    virtual ~IChatPanel() = default;
    // One line of a channel (0 general, 1 speaker, 2 desk, 5 region).
    virtual void AddChatMsg(int iChannel, int iSenderID, const std::string& sName,
                            const std::string& sText) = 0;
    // The channel the player types in.
    virtual int GetChatChannel() const = 0;
};

// One session's page.
class IPrivateChatPage
{
public:
    virtual ~IPrivateChatPage() = default;
    // Shows the session's lines whose to-show flag is set, oldest first,
    // and clears their flags.
    virtual void ShowUnshownLines() = 0;
};

class IPrivateChatDialog
{
public:
    virtual ~IPrivateChatDialog() = default;
    // The private chat the pages call back (closing a page).
    virtual void SetOwner(chat::SCtPrivateChat* pOwner) = 0;
    // Binds a page to the session (setting the session's page), shows and
    // raises it.
    virtual void ShowSession(chat::SCtPrivateChatSession* pSession) = 0;
    // The page bound to the session, or null.
    virtual IPrivateChatPage* FindPage(chat::SCtPrivateChatSession* pSession) = 0;
    // Hides and frees the session's page and sets the session's page to null.
    virtual void CloseChatDialog(chat::SCtPrivateChatSession* pSession) = 0;
};

// The tooltip window's pending private chats.
class IMessageNoticePanel
{
public:
    virtual ~IMessageNoticePanel() = default;
    virtual void AddMessageNotice(int iSenderID, const std::string& sSenderName, int iRecvID,
                                  const std::string& sRecvName) = 0;
    // The private chat dialog opened the pair's page: its notice goes.
    virtual void RemoveMessageNotice(int iSenderID, const std::string& sSenderName, int iRecvID,
                                     const std::string& sRecvName)
    {
    }
};
} // namespace Nx
