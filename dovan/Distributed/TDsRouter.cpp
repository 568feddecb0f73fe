/*
 * Keeps a graph of route identities. Each node holds links to other nodes in both directions, an
 * interface stub to send through and a step count. Link messages, quest answers and lost stubs
 * change the graph. Each change is forwarded to the route peers and to every stub that asked about
 * either end; OnLink also tells the router system. In relay mode every change recomputes each
 * node's interface by a breadth-first search from every routable stub. Otherwise a node with no
 * interface takes the stub the change came from.
 */
#include "Distributed/TDsRouter.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsRouteMsg.h"
#include "Distributed/TDsRouterSystem.h"
#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"
#include "Utility/TUtStopWatch.h"

#include <algorithm>
#include <deque>

TDsRouter::TDsRouter(TDsRouterSystem* pSystem, bool bUseInner) : m_pSystem(pSystem), m_bUseInner(bUseInner) {}

TDsRouter::~TDsRouter()
{
    m_kQuestEntities.clear();
    m_kNodes.RemoveAll();
}

TDsRouteNode* TDsRouter::FindNode(const TDsRouteIdentifyInfo& kIdentity, TDsStub* pInterface, bool bCreate)
{
    // An existing node is returned as it is, even when pInterface differs; only a new node takes
    // pInterface.
    if (TDsRouteNode* pNode = m_kNodes.Find(kIdentity))
        return pNode;
    if (!bCreate)
        return nullptr;
    TDsRouteNode* pNode = new TDsRouteNode(kIdentity, pInterface);
    m_kNodes.Insert(kIdentity, pNode);
    return pNode;
}

void TDsRouter::AddRoute(const TDsRouteIdentifyInfo& kIdentity, TDsStubManager* pManager, TDsStub* pInterface)
{
    // A known identity is left as it is, so calling again sends no more quests.
    if (m_kNodes.Find(kIdentity))
        return;
    TDsRouteNode* pNode = FindNode(kIdentity, pInterface, true);
    TDsApp* pApp = m_pSystem->GetParentApp();
    // When this app has a manager for the identity's stub type, the node points at the local stub
    // with step 0. If that manager lacks the stub, the interface becomes null and quests follow.
    if (TDsStubManager* pOwn = pApp ? pApp->FindStubManager(kIdentity.GetStubType()) : nullptr)
    {
        pNode->m_pInterface = m_bUseInner ? pOwn->FindStubByInnerID(kIdentity.GetInnerID())
                                          : pOwn->FindStub(kIdentity.GetStubID());
        pNode->m_iStep = 0;
    }
    if (pNode->m_pInterface)
        return;
    // Quests go out only while the node has no interface: to the given manager's stubs, to all
    // stubs, or to the given stub.
    if (pManager)
        m_pSystem->SendQuests(pManager, kIdentity);
    else if (pInterface == nullptr)
        m_pSystem->SendQuestsToAll(kIdentity);
    else
        m_pSystem->SendQuest(pInterface, kIdentity);
}

void TDsRouter::_Notify(const TDsRouteIdentifyInfo& kIdentity, int iKind)
{
    m_pSystem->NotifyRoutableStubChanged(kIdentity, iKind);
}

void TDsRouter::OnLink(TDsMsgRouteLink& kLink, TDsStub* pStub)
{
    // An empty B stands for the sender. The (local, empty) link that AddLocalLink sends arrives
    // here as (local, identity of the sending stub).
    if (kLink.m_B.IsEmpty())
        kLink.m_B = TDsRouteIdentifyInfo(pStub, kLink.m_bUseInner);
    const TDsRouteIdentifyInfo kA = kLink.m_A;
    const TDsRouteIdentifyInfo kB = kLink.m_B;
    bool bChanged = false;
    if (kLink.m_iLinkOp == TDS_ROUTE_LINK_ADD)
    {
        // Both ends get a node, a new one with the sender as its interface. bChanged is set only
        // when one side lacked the link, so a link that comes back from a peer stops here and is
        // not forwarded again.
        TDsRouteNode* pA = FindNode(kA, pStub, true);
        TDsRouteNode* pB = FindNode(kB, pStub, true);
        if (!pA->m_kLinks.Find(kB))
        {
            pA->m_kLinks.Insert(kB, pB);
            bChanged = true;
        }
        if (!pB->m_kLinks.Find(kA))
        {
            pB->m_kLinks.Insert(kA, pA);
            bChanged = true;
        }
    }
    else if (kLink.m_iLinkOp == TDS_ROUTE_LINK_REMOVE)
    {
        // The node loses the other identity, and goes when it has no link left.
        auto unlink = [&](const TDsRouteIdentifyInfo& kSelf, const TDsRouteIdentifyInfo& kOther)
        {
            TDsRouteNode* pNode = FindNode(kSelf, nullptr, false);
            if (pNode == nullptr)
                return;
            if (pNode->m_kLinks.Take(kOther))
                bChanged = true;
            if (pNode->m_kLinks.IsEmpty())
            {
                // RemoveIdentity also takes kSelf out of every other node's links.
                RemoveIdentity(kSelf);
                bChanged = true;
            }
        };
        unlink(kA, kB);
        // A self link: its node is gone already.
        if (kA != kB)
            unlink(kB, kA);
    }
    if (!bChanged)
        return;
    // A change is applied locally first, then forwarded, then reported.
    if (m_pSystem->IsRelayMode())
        CalcPath();
    else
        AssignOpenInterfaces(pStub);
    SendLinkToPeers(kLink);
    // Both ends are reported with the same kind, even when only one side changed.
    const int iKind = kLink.m_iLinkOp == TDS_ROUTE_LINK_REMOVE ? TDsRouterSystem::ROUTE_CHANGE_REMOVED
                                                               : TDsRouterSystem::ROUTE_CHANGE_ADDED;
    _Notify(kA, iKind);
    _Notify(kB, iKind);
}

void TDsRouter::OnQuestEntity(const TDsMsgRouteQuestEntity& kEntity, TDsStub* pStub)
{
    // Turns the answer into a link from the answered identity to the stub that answered, which
    // makes that stub a route toward it.
    TDsMsgRouteLink kLink =
        TDsMsgRouteLink::Make(kEntity.m_Identity, IdentityOf(pStub), kEntity.m_iLinkOp, m_bUseInner);
    OnLink(kLink, pStub);
}

void TDsRouter::OnStubLost(TDsStub* pStub)
{
    // Nodes can leave m_kNodes during this walk, through RemoveIdentity and through sends that
    // disconnect.
    const TDsRouteIdentifyInfo kLost = IdentityOf(pStub);
    TUtSafePtrMapIterator<TDsRouteIdentifyInfo, TDsRouteNode> kWalk(&m_kNodes);
    for (TDsRouteNode* pNode = kWalk.First(); pNode; pNode = kWalk.Next())
    {
        // The identity is copied because the sends below may remove the node.
        const TDsRouteIdentifyInfo kNode = *pNode;
        if (pNode->m_kLinks.Find(kLost))
        {
            TDsMsgRouteLink kLink = TDsMsgRouteLink::Make(kNode, kLost, TDS_ROUTE_LINK_REMOVE, m_bUseInner);
            SendLinkToPeers(kLink);
            // Reported once for each node that was linked to the lost stub.
            _Notify(kLost, TDsRouterSystem::ROUTE_CHANGE_REMOVED);
            // The node may have gone meanwhile (a send that failed disconnects).
            if ((pNode = m_kNodes.Find(kNode)) != nullptr)
            {
                pNode->m_kLinks.Take(kLost);
                if (pNode->m_kLinks.IsEmpty())
                    RemoveIdentity(kNode);
            }
        }
        else if (kNode == kLost)
        {
            // The lost stub's own node goes out as a remove with an empty B; each receiver
            // replaces B with the identity of the stub it came from.
            TDsMsgRouteLink kLink = TDsMsgRouteLink::Make(kLost, TDsRouteIdentifyInfo::Empty(m_bUseInner),
                                                          TDS_ROUTE_LINK_REMOVE, m_bUseInner);
            SendLinkToPeers(kLink);
            RemoveIdentity(kLost);
        }
        else if (!m_pSystem->IsRelayMode() && pNode->m_pInterface == pStub)
        {
            RemoveIdentity(kNode);
        }
    }
    // The lost stub's questions are dropped, so later link changes are no longer sent to it.
    m_kQuestEntities.erase(std::remove_if(m_kQuestEntities.begin(), m_kQuestEntities.end(),
                                          [pStub](const QuestEntity& e) { return e.pStub == pStub; }),
                           m_kQuestEntities.end());
    // In relay mode the paths are recomputed only when the lost stub was a route peer.
    if (m_pSystem->IsRelayMode() && m_pSystem->IsRoutePeer(pStub))
        CalcPath();
}

void TDsRouter::ForgetStub(TDsStub* pStub)
{
    // Sends no messages and keeps the nodes. Outside relay mode, a node left without an interface
    // takes the next changing stub through AssignOpenInterfaces.
    for (const auto& kEntry : m_kNodes.GetStorage())
        if (kEntry.second->m_pInterface == pStub)
            kEntry.second->m_pInterface = nullptr;
    m_kQuestEntities.erase(std::remove_if(m_kQuestEntities.begin(), m_kQuestEntities.end(),
                                          [pStub](const QuestEntity& e) { return e.pStub == pStub; }),
                           m_kQuestEntities.end());
}

void TDsRouter::RemoveIdentity(const TDsRouteIdentifyInfo& kIdentity)
{
    // Links to the identity are taken out of every node first, so no node keeps a pointer to the
    // removed one.
    for (const auto& kEntry : m_kNodes.GetStorage())
        kEntry.second->m_kLinks.Take(kIdentity);
    m_kNodes.Remove(kIdentity);
}

void TDsRouter::SendLinkToPeers(TDsMsgRouteLink& kLink)
{
    // Sends may disconnect stubs, which leave the peers and the quests.
    TUtSafePtrMapIterator<TDsStub*, TDsStub> kWalk(&m_pSystem->GetRoutePeers());
    for (TDsStub* pPeer = kWalk.First(); pPeer; pPeer = kWalk.Next())
        pPeer->SendMsg(&kLink, true);
    // The askers are collected first because a send may disconnect a stub and erase entries here.
    // A stub with questions for both ends, or the same question twice, gets the link once per
    // matching entry.
    std::vector<TDsStub*> kAsking;
    for (const QuestEntity& e : m_kQuestEntities)
        if (e.kIdentity == kLink.m_A || e.kIdentity == kLink.m_B)
            kAsking.push_back(e.pStub);
    for (TDsStub* pStub : kAsking)
        pStub->SendMsg(&kLink, true);
}

void TDsRouter::AssignOpenInterfaces(TDsStub* pStub)
{
    // Gives only nodes that have no interface the given stub; nodes that have one keep it.
    for (const auto& kEntry : m_kNodes.GetStorage())
        if (kEntry.second->m_pInterface == nullptr)
            kEntry.second->m_pInterface = pStub;
}

TUtString TDsRouter::Dump(bool bHeader) const
{
    TUtString s;
    // One line per node: identity, interface and step, linked identities, sent count.
    if (bHeader)
        s += "StubType:StubID \t (Interface:Step) \t Nodes\t Sent \r\n";
    for (const auto& kEntry : m_kNodes.GetStorage())
    {
        const TDsRouteNode& kNode = *kEntry.second;
        s += kNode.ToString();
        s += "\t(";
        if (kNode.m_pInterface == nullptr)
            s += "null";
        else
        {
            s.AppendFormat("%d;", kNode.m_pInterface->GetStubType());
            if (m_bUseInner)
                s.AppendFormat("(%d:%d):", int(kNode.m_pInterface->StubInnerID().m_iType),
                               int(kNode.m_pInterface->StubInnerID().m_iID));
            else
                s.AppendFormat("%d):", kNode.m_pInterface->StubID());
            s.AppendFormat("%d", int(kNode.m_iStep));
        }
        s += ")\t";
        for (const auto& kLinked : kNode.m_kLinks.GetStorage())
        {
            s += kLinked.first.ToString();
            s += "\t";
        }
        s.AppendFormat("%d\t\r\n", int(kNode.m_iSent));
    }
    return s;
}

// ---------------------------------------------------------------- relay mode

void TDsRouter::AddLocalLink(TDsStub* pStub)
{
    // The local stub becomes its own node with step 0 and is announced as a link with an empty B.
    const TDsRouteIdentifyInfo kLocal = IdentityOf(pStub);
    TDsRouteNode* pNode = FindNode(kLocal, pStub, true);
    pNode->m_pInterface = pStub;
    pNode->m_iStep = 0;
    TDsMsgRouteLink kLink = TDsMsgRouteLink::Make(kLocal, TDsRouteIdentifyInfo::Empty(m_bUseInner),
                                                  TDS_ROUTE_LINK_ADD, m_bUseInner);
    SendLinkToPeers(kLink);
}

void TDsRouter::OnQuest(const TDsMsgRouteQuest& kQuest, TDsStub* pStub)
{
    // Every question is kept, repeats too, so that a later link change for that identity reaches
    // the asker. An unknown identity gets no answer now.
    m_kQuestEntities.push_back({pStub, kQuest.m_Identity});
    if (TDsRouteNode* pNode = FindNode(kQuest.m_Identity, nullptr, false))
    {
        TDsMsgRouteQuestEntity kEntity;
        kEntity.m_bUseInner = m_bUseInner;
        kEntity.m_iLinkOp = TDS_ROUTE_LINK_ADD;
        kEntity.m_Identity = *pNode;
        pStub->SendMsg(&kEntity, true);
    }
}

// Sends one link per stored direction, so each link goes out twice, and a node with no links goes
// as (node, empty). Linked X and Y plus a lone Z give 3 messages.
int TDsRouter::SendTable(TDsStub* pStub)
{
    int iSent = 0;
    // A snapshot: a failed send may change the table.
    std::vector<std::pair<TDsRouteIdentifyInfo, TDsRouteIdentifyInfo>> kLinks;
    for (const auto& kEntry : m_kNodes.GetStorage())
    {
        if (kEntry.second->m_kLinks.IsEmpty())
            kLinks.emplace_back(kEntry.first, TDsRouteIdentifyInfo::Empty(m_bUseInner));
        for (const auto& kLinked : kEntry.second->m_kLinks.GetStorage())
            kLinks.emplace_back(kEntry.first, kLinked.first);
    }
    for (const auto& kPair : kLinks)
    {
        TDsMsgRouteLink kLink =
            TDsMsgRouteLink::Make(kPair.first, kPair.second, TDS_ROUTE_LINK_ADD, m_bUseInner);
        pStub->SendMsg(&kLink, true);
        ++iSent;
    }
    return iSent;
}

void TDsRouter::_Distances(TDsRouteNode* pFrom, std::map<TDsRouteNode*, int>& kDistances)
{
    // Each node once: the first time it is reached is by a shortest path.
    kDistances.clear();
    // Breadth-first: a node is first reached by a shortest path, and emplace refuses it after
    // that. Nodes that cannot be reached get no entry.
    std::deque<TDsRouteNode*> kQueue{pFrom};
    kDistances[pFrom] = 0;
    while (!kQueue.empty())
    {
        TDsRouteNode* pNode = kQueue.front();
        kQueue.pop_front();
        // On the chain X–Y–Z from X, this gives X 0, Y 1, Z 2.
        const int iNext = kDistances[pNode] + 1;
        for (const auto& kLinked : pNode->m_kLinks.GetStorage())
            if (kDistances.emplace(kLinked.second, iNext).second)
                kQueue.push_back(kLinked.second);
    }
}

// TDS_ROUTE_NO_PATH when either identity is unknown or no path joins them; 0 when both are the
// same identity.
int TDsRouter::PathLength(const TDsRouteIdentifyInfo& kFrom, const TDsRouteIdentifyInfo& kTo)
{
    TDsRouteNode* pFrom = FindNode(kFrom, nullptr, false);
    TDsRouteNode* pTo = FindNode(kTo, nullptr, false);
    if (pFrom == nullptr || pTo == nullptr)
        return TDS_ROUTE_NO_PATH;
    std::map<TDsRouteNode*, int> kDistances;
    _Distances(pFrom, kDistances);
    std::map<TDsRouteNode*, int>::const_iterator it = kDistances.find(pTo);
    return it == kDistances.end() ? TDS_ROUTE_NO_PATH : it->second;
}

// Every interface and step is reset first, so a node that no routable stub can reach keeps a null
// interface and TDS_ROUTE_NO_PATH.
void TDsRouter::CalcPath()
{
    // The static root gathers the time of every call; the scoped watch times this one.
    static TUtStopWatch s_kProfileRoot("RouterCalcPath", false);
    TUtStopWatch kProfileScope("RouterCalcPath", &s_kProfileRoot, true);
    for (const auto& kEntry : m_kNodes.GetStorage())
    {
        kEntry.second->m_pInterface = nullptr;
        kEntry.second->m_iStep = TDS_ROUTE_NO_PATH;
    }
    std::map<TDsRouteNode*, int> kDistances;
    for (TDsStub* pStub : m_pSystem->GetRoutableStubs())
    {
        // A routable stub with no node of its own adds no routes.
        TDsRouteNode* pFrom = FindNode(IdentityOf(pStub), nullptr, false);
        if (pFrom == nullptr)
            continue;
        _Distances(pFrom, kDistances);
        // Equal lengths keep the earlier stub.
        for (const auto& kReached : kDistances)
            if (kReached.second < kReached.first->m_iStep)
            {
                kReached.first->m_iStep = kReached.second;
                kReached.first->m_pInterface = pStub;
            }
    }
}
