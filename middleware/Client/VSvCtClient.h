// The client's application: every stage of the client (login, lobby, region)
// is one. It owns the five server connections and the client entity system,
// walks the connect road (master login, then the server manager whose
// address the login or gamebase side sends, then the gamebase through the
// server manager, then the region and community servers whose addresses the
// gamebase sends), answers each connection's identity exchange and keeps the
// ids the servers hand out. A new stage takes all of it over from the old one
// through Enter, so the network state survives a stage switch.
#pragma once

#include "App/VSvApp.h"
#include "Utility/TUtCountdown.h"
#include "Utility/TUtString.h"

#include <memory>
#include <vector>

class TDsMsg;
class TDsStub;
class TDsVirAddress;
class VSvBufferedMessage;
class VSvCommunityFromClientVirConnection;
class VSvCtEntitySystem;
class VSvGamebaseFromClientVirConnection;
class VSvMasterLoginFromClientConnection;
class VSvRegionFromClientVirConnection;
class VSvServerManagerFromClientConnection;
class VSvTimeManager;

class VSvCtClient : public VSvApp
{
    TDS_DECLARE_MSG_MAP(VSvCtClient, VSvApp)
public:
    enum
    {
        ECHO_PERIOD_SECONDS = 300,
        DELAY_LOAD_PER_STEP = 5,
    };

    // The stages run their systems 60 times a second.
    explicit VSvCtClient(float fSystemRate = 60.0f);
    ~VSvCtClient() override;

    TUtString GetAppName() override { return "Client"; }
    // Copies the main object's configuration into the application's and
    // reads the master-login address from it; the login starts connecting.
    bool Initialize() override;
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    // The echo to the gamebase every 300 s, the world clock, five delayed
    // entities, then the middleware's step.
    void RunSystems(int iCount, float fElapsed) override;
    // A gamebase echo gives the world clock its transit time.
    void OnEchoReply(TDsStub* pStub, int iEchoMs) override;
    void OnConsoleCommand(const TUtString* pWords, int iCount) override;

    virtual void OnRecvIdentityInfo(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnRecvServerManagerAddr(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnRecvStageReady(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnRecvVirDest(TDsMsg* pMsg, TDsStub* pStub) {}
    virtual void OnRecvGameWorldTime(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnRecvRegionState(TDsMsg* pMsg, TDsStub* pStub) {}
    // Non-zero when the stage takes the region: the stage-ready goes out.
    virtual int OnRegionIdentified(int iRegionID) { return 0; }
    // Takes over the previous stage's connections, entity system, factory
    // entries, routes to its servers and ids; run after this stage's
    // Initialize and before the previous stage is deleted.
    virtual void Enter(VSvCtClient* pPrevious);

    // The first stub of each connection's connector, or null.
    TDsStub* GetServerManagerStub() const;
    TDsStub* GetMasterLoginStub() const;
    TDsStub* GetGamebaseStub() const;
    TDsStub* GetRegionStub() const;
    TDsStub* GetCommunityStub() const;
    // Reliably to that server; false without its stub.
    bool SendToRegion(TDsMsg* pMsg);
    bool SendToGamebase(TDsMsg* pMsg);
    bool SendToCommunity(TDsMsg* pMsg);
    // A stage-ready with the region instance id to the region; true.
    bool SendStageReady();

    // Starts the gamebase connection through the server manager.
    void ConnectGamebase(TDsStub* pServerManagerStub);
    // 0: every region stub; otherwise every one but the stub of that id.
    void DisconnectRegionStubs(int iKeepID);
    // Deletes the connections and the entity system this stage still owns,
    // in the order the links need (master login first, community last).
    void ReleaseConnections();
    // Empties the virtual and server-manager addresses when asked,
    // disconnects the server-manager, community and region stubs and clears
    // the entity system.
    void ResetConnections(bool bClearAddresses);

    // Logged and returned; the login code is masked, as it is a credential.
    TUtString GetClientStatus();
    // Region stub id, player and NPC counts; "(null)" without a region stub.
    TUtString DumpRegionStatus();

    // Keeps a copy of the message until its stub runs.
    void AddBufferedMessage(int iStubType, int iStubID, const TDsMsg& msg);
    // Sends and drops the copies whose stub now runs.
    void SendBufferedMessages();
    int GetBufferedMessageCount() const { return int(m_kBuffered.size()); }

    VSvServerManagerFromClientConnection* GetServerManagerConnection() const
    {
        return m_pServerManager.get();
    }
    VSvMasterLoginFromClientConnection* GetMasterLoginConnection() const { return m_pMasterLogin.get(); }
    VSvGamebaseFromClientVirConnection* GetGamebaseConnection() const { return m_pGamebase.get(); }
    VSvRegionFromClientVirConnection* GetRegionConnection() const { return m_pRegion.get(); }
    VSvCommunityFromClientVirConnection* GetCommunityConnection() const { return m_pCommunity.get(); }
    VSvCtEntitySystem* GetEntitySystem() const { return m_pEntitySystem.get(); }

    int GetLoginCode() const { return m_iLoginCode; }
    int GetAccountID() const { return m_iAccountID; }
    // The key the identity messages carry (the login's result sets it).
    void SetAccountID(int iAccountID) { m_iAccountID = iAccountID; }
    int GetClientID() const { return m_iClientID; }
    int GetRegionID() const { return m_iRegionID; }
    int GetRegionInstanceID() const { return m_iRegionInstanceID; }
    int GetGamebaseID() const { return m_iGamebaseID; }
    // The user's own player: set from the lobby's player data, compared by
    // the region's player system; 0 until then.
    int GetPlayerID() const { return m_iPlayerID; }
    void SetPlayerID(int iPlayerID) { m_iPlayerID = iPlayerID; }
    int IsRegionTranslating() const { return m_iRegionTranslating; }
    void SetRegionTranslating(int iTranslating) { m_iRegionTranslating = iTranslating; }

    // Not owned; shared by the stages and set before Initialize.
    void SetTimeManager(VSvTimeManager* pTimeManager) { m_pTimeManager = pTimeManager; }
    VSvTimeManager* GetTimeManager() const { return m_pTimeManager; }

    // 1..65535 from the kernel's generator: the servers check the code.
    static int DrawLoginCode();

protected:
    void RegisterMsgFunctions() override;

private:
    // Logs why and disconnects the stub with reason 0.
    void _Refuse(TDsStub* pStub, const char* pcWhy, int iValue);
    void _OnServerManagerIdentity(TDsMsg* pMsg, TDsStub* pStub);
    void _OnRegionIdentity(TDsMsg* pMsg, TDsStub* pStub);
    // Moves one connection of the previous stage and its connector here.
    // Takes over the previous stage's connection (it owns it from here).
    template <class Connection>
    void _TakeConnection(std::unique_ptr<Connection>& pMine, std::unique_ptr<Connection>& pTheirs);
    void _AddRouteTo(TDsStub* pStub);

    std::unique_ptr<VSvServerManagerFromClientConnection> m_pServerManager;
    std::unique_ptr<VSvMasterLoginFromClientConnection> m_pMasterLogin;
    std::unique_ptr<VSvGamebaseFromClientVirConnection> m_pGamebase;
    std::unique_ptr<VSvRegionFromClientVirConnection> m_pRegion;
    std::unique_ptr<VSvCommunityFromClientVirConnection> m_pCommunity;
    int m_iRegionInstanceID = 0;
    int m_iClientID = 0;
    int m_iLoginCode = 0;
    int m_iAccountID = 0;
    int m_iRegionID = 0;
    int m_iGamebaseID = 0;
    int m_iPlayerID = 0;
    int m_iRegionTranslating = 0;
    std::unique_ptr<VSvCtEntitySystem> m_pEntitySystem;
    TUtCountdown m_kEchoCountdown{float(ECHO_PERIOD_SECONDS)};
    VSvTimeManager* m_pTimeManager = nullptr;
    std::vector<std::unique_ptr<VSvBufferedMessage>> m_kBuffered;
};
