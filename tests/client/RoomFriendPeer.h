// A second player beside the window client, in the same process: a client
// stage of its own without the program's UI that logs in through the login
// exchange (account and password), asks for a room, and carries the friend
// and chat systems. Its friend system accepts every request at once, as the
// client's does; what it hears is kept for the test. The test steps it with
// Step in every round while it lives.
#pragma once

#include "ChatTestSupport.h"
#include "RoomRoadPeer.h"

#include "features/CtChatSystem.h"
#include "features/CtFriendSystem.h"
#include "features/CtLoginSystem.h"
#include "player/PlayerMsgs.h"

#include "Distributed/TDsStub.h"

#include <string>

namespace ClientXvfbTest
{
class RoomFriendPeer : public RoomPeer, public Nx::Login::LoginStageHost
{
public:
    // The player the account plays, by id and name, and the folder its
    // private chat history goes under.
    RoomFriendPeer(int iPort, Nx::CtTableCenter* pTables, const std::string& sStoreRoot,
                   const char* pcAccount, int iPlayerID, const char* pcName)
        : RoomPeer(iPort, pTables), kUI(calls), kPlayer(iPlayerID, pcName), kFriends(&kUI, nullptr),
          kChat(Access(sStoreRoot, pcAccount))
    {
        m_kLogin.SetLoginHost(this);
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
    ChatTest::ChatUI kUI;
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
