// A second player beside the window client, in the same process: a client
// stage of its own without the program's UI that logs in through the login
// exchange (account and password), asks for a room, and carries the friend
// and chat systems. Its friend system accepts every request at once, as the
// client's does; what it hears, and the system prompts it lists, are kept
// for the test. It can go back to the lobby and into the room again as the
// client's stages do. The test steps it with Step in every round while it
// lives.
#pragma once

#include "ChatTestSupport.h"
#include "RoomRoadPeer.h"

#include "features/CtChatSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtLoginSystem.h"
#include "features/FriendPanels.h"
#include "player/PlayerMsgs.h"
#include "tables/TableCenter.h"

#include "Distributed/TDsStub.h"

#include <string>
#include <vector>

namespace ClientXvfbTest
{
// The peer's room UI: the chat's recorders and a system prompt panel that
// keeps the subjects it lists.
class PromptedUI : public ChatTest::ChatUI, public Nx::ISystemPromptPanel
{
public:
    using ChatUI::ChatUI;
    Nx::ISystemPromptPanel* GetUISystemPrompt() override { return this; }
    void AddPrompt(const std::string& sSubject, const std::string&) override { kPrompts.push_back(sSubject); }

    std::vector<std::string> kPrompts;
};

class RoomFriendPeer : public RoomPeer, public Nx::Login::LoginStageHost
{
public:
    // The player the account plays, by id and name, and the folder its
    // private chat history goes under.
    RoomFriendPeer(int iPort, Nx::CtTableCenter* pTables, const std::string& sStoreRoot,
                   const char* pcAccount, int iPlayerID, const char* pcName)
        : RoomPeer(iPort, pTables), kUI(calls), kPlayer(iPlayerID, pcName),
          kFriends(&kUI, pTables ? pTables->GetTextTable() : nullptr), kChat(Access(sStoreRoot, pcAccount))
    {
        m_kLogin.SetLoginHost(this);
        kFriends.SetRoomPanels(&kUI);
        Take(m_kLogin);
        Take(kFriends);
        Take(kChat);
    }
    ~RoomFriendPeer() override
    {
        UnregisterSystem(&kChat);
        UnregisterSystem(&kFriends);
        UnregisterSystem(&m_kLogin);
    }
    Nx::ClientUI* GetUI() override { return &kUI; }
    Nx::Player* GetMainPlayer() override { return &kPlayer; }

    // Starts the login; the stage must be initialised.
    void LogIn(const char* pcAccount, const char* pcPassword) { m_kLogin.SetAccount(pcAccount, pcPassword); }
    bool LoggedIn() const { return m_bLoggedIn; }
    // A room request once the gamebase link runs (one sent while it still
    // connects goes ahead of the identity and is dropped): false before.
    bool AskForRoom(int iRoom, int iAccountID)
    {
        TDsStub* pStub = GetGamebaseStub();
        if (!m_bLoggedIn || !pStub || pStub->StubState() != TDsBase::TDS_SERVICE_RUNNING)
            return false;
        Nx::SPRMSG_ENTER_REGION kEnter;
        kEnter.m_iPlayerID = kPlayer.GetPlayerID();
        kEnter.m_iRegionID = iRoom;
        kEnter.m_iAccountID = iAccountID;
        return VSvCtClient::SendToGamebase(&kEnter);
    }
    // Back to the lobby as the lobby stage goes: the room's friend system
    // goes with the room (the lobby has none), the leave is sent and the
    // room's link closed; the community link stays.
    bool LeaveForLobby()
    {
        TDsStub* pRegion = GetRegionStub();
        if (pRegion == nullptr)
            return false;
        UnregisterSystem(&kFriends);
        Nx::SPRMSG_LEAVE_REGION kLeave;
        kLeave.m_iPlayerID = kPlayer.GetPlayerID();
        kLeave.m_iDestination = Nx::SPRMSG_LEAVE_REGION::TO_LOBBY;
        const bool bSent = VSvCtClient::SendToRegion(&kLeave);
        pRegion->Disconnect(0, 0.0f, true);
        return bSent;
    }
    // Into the room again (AskForRoom): the friend system is the room's
    // once more, with its messages.
    bool BackIntoRoom(int iRoom, int iAccountID)
    {
        if (kFriends.GetParentApp() == nullptr)
        {
            Take(kFriends);
            if (!kFriends.RegisterFactoryEntries())
                return false;
        }
        return AskForRoom(iRoom, iAccountID);
    }

    // ---- the login stage's part
    VSvMasterLoginFromClientConnection* GetLoginConnection() const override
    {
        return GetMasterLoginConnection();
    }
    TDsStub* GetLoginStub() const override { return GetMasterLoginStub(); }
    const TUtString* GetLoginConfigValue(const char* pcKey) override { return GetConfig().GetValue(pcKey); }
    int GetGamebaseValue() const override { return 0; }
    void SetIdentityKey(int iKey) override { SetAccountID(iKey); }
    void CallOnLoginSuccess() override {}
    void SetClientAccountID(int) override {}
    void OnLoginSuccess(const TUtString&, const TUtString&) override { m_bLoggedIn = true; }
    void SetFailureCode(int iCode) override { iLoginFailure = iCode; }
    void OnLoginFailed(int iCode) override { iLoginFailure = iCode; }

    ClientTest::Calls calls;
    PromptedUI kUI;
    ChatTest::ChatPlayer kPlayer;
    Nx::relation::SCtFriendSystem kFriends;
    Nx::chat::SCtChatSystem kChat;
    int iLoginFailure = 0;

private:
    static Nx::chat::ChatRoomAccess Access(const std::string& sRoot, const char* pcAccount)
    {
        Nx::chat::ChatRoomAccess k;
        k.sStoreRoot = sRoot;
        k.sAccount = pcAccount;
        return k;
    }

    Nx::Login::CtLoginSystem m_kLogin;
    bool m_bLoggedIn = false;
};
} // namespace ClientXvfbTest
