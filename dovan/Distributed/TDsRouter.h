// A route table: which stubs of other applications can be reached, and
// through which standard stub of this application (the node's interface).
// Nodes are keyed by route identity and linked both ways; links come from
// peers' route messages and go when peers report it or a stub is lost. The
// router system keeps two tables, one by stub id and one by inner id.
//
// In relay mode a table also answers quests, announces local stubs, sends
// whole tables and recomputes every node's interface and step as the
// shortest path from one of the application's connected stubs.
#pragma once

#include "Distributed/TDsRouteIdentifyInfo.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtString.h"

#include <map>
#include <vector>

class TDsMsgRouteLink;
class TDsMsgRouteQuest;
class TDsMsgRouteQuestEntity;
class TDsRouterSystem;
class TDsStub;
class TDsStubManager;

#define TDS_ROUTE_NO_PATH 512

class TDsRouteNode : public TDsRouteIdentifyInfo
{
public:
    TDsRouteNode(const TDsRouteIdentifyInfo& kIdentity, TDsStub* pInterface)
        : TDsRouteIdentifyInfo(kIdentity), m_pInterface(pInterface)
    {
    }

    // The linked nodes, both ways.
    TUtSafePtrMap<TDsRouteIdentifyInfo, TDsRouteNode> m_kLinks{false};
    // Messages forwarded through the node, 0..65535 in a circle.
    int32_t m_iSent = 0;
    // 0 for a stub of this application; in relay mode the path length.
    int32_t m_iStep = 1;
    TDsStub* m_pInterface;
};

class TDsRouter
{
public:
    TDsRouter(TDsRouterSystem* pSystem, bool bUseInner);
    virtual ~TDsRouter();
    TDsRouter(const TDsRouter&) = delete;
    TDsRouter& operator=(const TDsRouter&) = delete;

    bool UseInner() const { return m_bUseInner; }
    // The stub's identity in this table's kind.
    TDsRouteIdentifyInfo IdentityOf(const TDsStub* pStub) const
    {
        return TDsRouteIdentifyInfo(pStub, m_bUseInner);
    }

    TDsRouteNode* FindNode(const TDsRouteIdentifyInfo& kIdentity, TDsStub* pInterface, bool bCreate);
    int GetNodeCount() const { return m_kNodes.Count(); }
    // Without a node, makes one; an identity of a stub of this application
    // gets that stub at step 0, any other sends route quests.
    void AddRoute(const TDsRouteIdentifyInfo& kIdentity, TDsStubManager* pManager, TDsStub* pInterface);
    // Applies a route link received from the stub (an empty B is the stub).
    void OnLink(TDsMsgRouteLink& kLink, TDsStub* pStub);
    // The answer to a route quest: a link of the identity to the stub.
    void OnQuestEntity(const TDsMsgRouteQuestEntity& kEntity, TDsStub* pStub);
    // Removes what depended on a disconnected stub.
    void OnStubLost(TDsStub* pStub);
    // The stub is being destroyed: no node and no quest keeps it.
    void ForgetStub(TDsStub* pStub);
    // Out of every node's links, then the node itself.
    void RemoveIdentity(const TDsRouteIdentifyInfo& kIdentity);
    void SendLinkToPeers(TDsMsgRouteLink& kLink);
    void AssignOpenInterfaces(TDsStub* pStub);
    // One line a node: identity, (interface:step), linked identities, sent.
    TUtString Dump(bool bHeader) const;

    // Relay mode.
    void AddLocalLink(TDsStub* pStub);
    void OnQuest(const TDsMsgRouteQuest& kQuest, TDsStub* pStub);
    int SendTable(TDsStub* pStub);
    void CalcPath();
    // Links from one node to another by a breadth-first search; 0 to itself,
    // TDS_ROUTE_NO_PATH when there is none.
    int PathLength(const TDsRouteIdentifyInfo& kFrom, const TDsRouteIdentifyInfo& kTo);

private:
    struct QuestEntity
    {
        TDsStub* pStub;
        TDsRouteIdentifyInfo kIdentity;
    };
    // Path lengths of every node from the node, one search.
    void _Distances(TDsRouteNode* pFrom, std::map<TDsRouteNode*, int>& kDistances);
    void _Notify(const TDsRouteIdentifyInfo& kIdentity, int iKind);

    TUtSafePtrMap<TDsRouteIdentifyInfo, TDsRouteNode> m_kNodes{true};
    std::vector<QuestEntity> m_kQuestEntities;
    TDsRouterSystem* m_pSystem;
    bool m_bUseInner;
};
