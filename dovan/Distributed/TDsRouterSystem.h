// System 119: routes to stubs of other applications through chains of
// standard stubs. It keeps the two route tables (by stub id, by inner id),
// learns routes from its peers' route messages and asks for missing ones
// with route quests; the standard stubs ask it where a message for another
// stub leaves, the virtual stubs which standard stub carries them.
//
// Outside relay mode (every client stage) it forwards nothing, answers no
// query or quest, and applies route links and quest answers only from the
// standard stubs of the managers its quests went through.
#pragma once

#include "Distributed/TDsRouter.h"
#include "Distributed/TDsRouterInterface.h"
#include "Distributed/TDsSystem.h"
#include "Utility/TUtContainer.h"

#include <set>

class TDsSerializableFactory;
class TDsStubManager;

class TDsRouterSystem : public TDsSystem, public TDsRouterInterface
{
    TDS_DECLARE_MSG_MAP(TDsRouterSystem, TDsSystem)
public:
    enum
    {
        ROUTE_CHANGE_ADDED = 0,
        ROUTE_CHANGE_REMOVED = 2,
    };

    TDsRouterSystem();
    ~TDsRouterSystem() override;

    TUtString GetName() const override { return "RouterSystem"; }
    int GetSystemID() const override { return TDS_ROUTER_SYSTEM_ID; }
    void OnStubConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    // The five route messages.
    bool RegisterFactoryEntries() override;

    // The interface of the address's node, counting the message.
    TDsStub* GetRouteStub(const TDsVirAddress& kAddress) override;
    void OnStubIDSet(TDsStub* pStub) override;
    bool IsRelayMode() const override { return m_bRelay; }
    void OnStubDestroyed(TDsStub* pStub) override;
    void SetRelayMode(bool bRelay) { m_bRelay = bRelay; }

    // The interface of the identity's node, not counted.
    TDsStub* FindRouteInterface(const TDsRouteIdentifyInfo& kIdentity);
    // See TDsRouter::AddRoute; the managers quests go through are remembered.
    void AddRoute(const TDsRouteIdentifyInfo& kIdentity, TDsStubManager* pManager, TDsStub* pInterface);
    TUtString Dump(bool bInnerIdTable, bool bHeader) const;
    TDsRouter& GetTable(bool bUseInner) { return bUseInner ? m_kByInner : m_kByStubID; }

    void SendQuest(TDsStub* pStub, const TDsRouteIdentifyInfo& kIdentity);
    // To every connected stub of the manager, ascending local id.
    void SendQuests(TDsStubManager* pManager, const TDsRouteIdentifyInfo& kIdentity);
    // To every stub manager of the application, ascending stub type.
    void SendQuestsToAll(const TDsRouteIdentifyInfo& kIdentity);
    // Through the application to the virtual stub managers.
    void NotifyRoutableStubChanged(const TDsRouteIdentifyInfo& kIdentity, int iChangeKind);

    void AddRoutePeer(TDsStub* pStub);
    bool IsRoutePeer(TDsStub* pStub) const { return m_kRoutePeers.Find(pStub) != nullptr; }
    void RemoveRoutePeer(TDsStub* pStub);
    TUtSafePtrMap<TDsStub*, TDsStub>& GetRoutePeers() { return m_kRoutePeers; }

    // The message a route message (497) carries, built through the factory;
    // any other message as it is.
    static TDsMsg* UnPackMsg(TDsMsg* pMsg, TDsSerializableFactory& kFactory, bool bKeep);
    // Relay mode: the connected stubs of every manager of the application.
    std::vector<TDsStub*> GetRoutableStubs();

protected:
    void RegisterMsgFunctions() override;
    virtual void OnMsgRouteQuery(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnMsgRouteResponse(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnMsgRouteQuest(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnMsgRouteQuestEntity(TDsMsg* pMsg, TDsStub* pStub);
    virtual void OnMsgRouteLink(TDsMsg* pMsg, TDsStub* pStub);

private:
    // Relay mode, or a standard stub of a manager quests went through.
    bool _AcceptsRoutesFrom(TDsMsg* pMsg, TDsStub* pStub);
    static bool _IsConnected(TDsStub* pStub);

    bool m_bRelay = false;
    bool m_bRoutableStubsChanged = false;
    std::vector<TDsStub*> m_kRoutableStubs;
    TDsRouter m_kByStubID{this, false};
    TDsRouter m_kByInner{this, true};
    TUtSafePtrMap<TDsStub*, TDsStub> m_kRoutePeers{false};
    // Compared, never followed.
    std::set<const TDsStubManager*> m_kQuestManagers;
};
