// The room panels the friend system reports to. The program's room UI has
// them (either may be missing); tests record the calls.
#pragma once

#include <string>

namespace Nx
{
class CtFriend;

// The friend panel shows one row per friend, keyed by player id, and keeps
// the record it was given until that row is removed: the friend system
// removes the row before it replaces or deletes the record.
class IFriendPanel
{
public:
    virtual ~IFriendPanel() = default;
    virtual void AddFriendItem(CtFriend* pFriend) = 0;
    virtual void RemoveFriendItem(int iPlayerID) = 0;
    // Redraws every row from the records it holds.
    virtual void RefreshFriendItems() = 0;
};

// The system prompts of the player's own database.
class ISystemPromptPanel
{
public:
    virtual ~ISystemPromptPanel() = default;
    virtual void AddPrompt(const std::string& sSubject, const std::string& sContent) = 0;
};
} // namespace Nx
