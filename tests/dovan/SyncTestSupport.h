// Shared by the synchronised value tests: an element owner whose role,
// upload level and connection the test sets, and that counts the change
// notices it receives.
#pragma once

#include "Sync/TScElement.h"

#include <vector>

// Owner double whose role, upload level and connection a test sets directly. It records each
// change notice it receives and checks that the element advanced the owner's count before
// announcing the change.
class FakeElementOwner : public TScElementOwner
{
public:
    int32_t GetSyncRole() const override { return m_iRole; }
    int32_t GetUploadLevel() const override { return m_iUploadLevel; }
    bool IsConnectedThroughConnectStub() const override { return m_bConnected; }
    // Steps the owner's count with TScNextChangeCount and counts the advance, so OnElementChanged
    // can compare advances against notices.
    void AdvanceChangeCount() override
    {
        m_uChangeCount = TScNextChangeCount(m_uChangeCount);
        m_iAdvanced++;
    }
    // Keeps m_bCountBeforeHook true only while every notice arrives after its own advance. For the
    // first notice m_iAdvanced must be 1 with nothing yet recorded, and for the second it must be
    // 2. Once false, the flag stays false.
    void OnElementChanged(TScElement* pElement) override
    {
        // The count has advanced by the time the hook runs.
        m_bCountBeforeHook = m_bCountBeforeHook && m_iAdvanced == int(m_changed.size()) + 1;
        // Records the element itself, so tests count notices by the vector's size.
        m_changed.push_back(pElement);
    }

    int32_t m_iRole = SYNC_ROLE_OWNER;
    int32_t m_iUploadLevel = 0;
    bool m_bConnected = false;
    // Starts at TSC_NO_CHANGE, the same value an unchanged element reports for its own count.
    uint16_t m_uChangeCount = TSC_NO_CHANGE;
    int m_iAdvanced = 0;
    bool m_bCountBeforeHook = true;
    std::vector<TScElement*> m_changed;
};

// ---- sync objects: a peer stub that records what it is sent, and a sync
// system that keeps its registries and views in plain maps.

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncStub.h"
#include "Sync/TScSyncSystemIf.h"
#include "Utility/TUtMemoryStream.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

// What a stub was asked to send: the key and the body's bits ('0'/'1').
struct SentMsg
{
    // The key as returned by GetKey; SentIDs keeps only its low nine bits as the message id.
    int iKey;
    // One character per bit, taking the least significant bit of each byte first.
    std::string sBody;
    bool bGuaranteed;
};

// Peer stub double that serializes and records every message it is asked to send, and reports the
// send as failed while m_bFailSends is set. Its link always reads as connected, and its run,
// receive and link hooks do nothing.
class FakePeerStub : public TDsStub
{
public:
    // The inner id is fixed at (1, 1); the stub type and id together form the pair under which the
    // sync system looks the stub up.
    FakePeerStub(int iStubType, int iStubID) : m_iStubType(iStubType)
    {
        SetStubInnerID(TUtIntTypeIntID(1, 1));
        SetStubID(iStubID);
    }
    // Encodes into a 4096-byte stream, then takes bit i from byte i / 8 shifted right by i % 8, so
    // a 10-bit message yields ten characters.
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        TUtMemoryStream s(4096);
        pMsg->SerializeTo(s);
        std::string sBits;
        for (uint32_t i = 0; i < s.GetBitSize(); ++i)
            sBits += (s.GetBuffer()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
        m_sent.push_back({pMsg->GetKey(), sBits, bGuaranteed});
        // The failure is returned only after recording, so a failed send still shows in m_sent.
        return !m_bFailSends;
    }
    const char* GetStubName() const override { return "FakePeerStub"; }
    int GetStubType() const override { return m_iStubType; }
    void _RunRunning(int, float) override {}
    TUtIntTypeIntID _MakeInnerID(int iLocalID) override { return TUtIntTypeIntID(0, iLocalID); }
    void _RecvMsg() override {}
    bool _ConnectLink(bool, float) override { return false; }
    void _OnLinkConnected() override {}
    void _CloseLink(bool) override {}
    bool IsLinkConnected() override { return true; }

    // The key under which FakeSyncSystem::AddStub files this stub.
    TUtIntTypeIntID Pair() const { return TUtIntTypeIntID(m_iStubType, StubID()); }
    // Message ids sent, in order.
    std::vector<int> SentIDs() const
    {
        std::vector<int> ids;
        for (const SentMsg& m : m_sent)
            ids.push_back(m.iKey & 511);
        return ids;
    }

    std::vector<SentMsg> m_sent;
    bool m_bFailSends = false;

private:
    int m_iStubType;
};

// Sync system double that keeps its registry, its connecting and switching sets and its per-peer
// views in standard containers. m_iCalls counts calls to the methods that add or remove entries,
// so a test can see whether a path reached the system at all.
class FakeSyncSystem : public TScSyncSystemIf
{
public:
    bool RegisterSyncBase(TScSyncBase* p) override
    {
        // Registering a second base under a type id overwrites the first and still reports
        // success.
        m_bases[p->SyncTypeID()] = p;
        ++m_iCalls;
        return true;
    }
    bool UnregisterSyncBase(TScSyncBase* p) override
    {
        ++m_iCalls;
        return m_bases.erase(p->SyncTypeID()) > 0;
    }
    bool AddConnectingSyncBase(TScSyncBase* p) override
    {
        ++m_iCalls;
        // Returns false for a base that is already connecting, because the set insert fails on a
        // duplicate.
        return m_connecting.insert(p).second;
    }
    bool RemoveConnectingSyncBase(TScSyncBase* p) override
    {
        ++m_iCalls;
        return m_connecting.erase(p) > 0;
    }
    bool AddSwitchingSyncObj(TScSyncObj* p) override
    {
        ++m_iCalls;
        return m_switching.insert(p->SyncTypeID()).second;
    }
    bool RemoveSwitchingSyncObj(TScSyncObj* p) override { return RemoveSwitchingSyncObj(p->SyncTypeID()); }
    bool RemoveSwitchingSyncObj(int iSyncTypeID) override
    {
        ++m_iCalls;
        return m_switching.erase(iSyncTypeID) > 0;
    }
    TScSyncBase* FindSyncBase(int iSyncTypeID, int iKind) override
    {
        auto it = m_bases.find(iSyncTypeID);
        // A base registered under the id but of another kind counts as not found.
        return it != m_bases.end() && it->second->GetSyncKind() == iKind ? it->second : nullptr;
    }
    TDsStub* FindStub(const TUtIntTypeIntID& pair) const override
    {
        auto it = m_stubs.find(pair);
        return it == m_stubs.end() ? nullptr : it->second;
    }
    // Always null, so a sync stub looked up through this system is never found.
    TScSyncStub* FindSyncStub(const TUtIntTypeIntID&) override { return nullptr; }
    TScConnectedSyncBase* AddConnectedSyncBase(TScSyncBase* p, const TUtIntTypeIntID& pair) override
    {
        ++m_iCalls;
        // With m_bRefuseViews set, view creation fails before any view is made or reset.
        if (m_bRefuseViews)
            return nullptr;
        // The inner map creates an empty slot on first use. An existing view is reset to the base
        // rather than replaced, so pointers that tests hold to it stay valid.
        auto& slot = m_views[pair][p->SyncTypeID()];
        if (slot)
            slot->Reset(p, true);
        else if (p->GetSyncKind() == TScSyncBase::SYNC_KIND_OBJ)
            slot.reset(new TScConnectedSyncObj(static_cast<TScSyncObj*>(p)));
        else
            slot.reset(new TScConnectedSyncMap(p));
        return slot.get();
    }
    void RemoveConnectedSyncBase(TScSyncBase* p, TDsStub* pStub, bool bAll) override
    {
        ++m_iCalls;
        for (auto& peer : m_views)
            if (bAll || (pStub != nullptr && peer.first == TScSyncBase::StubPairOf(pStub)))
                peer.second.erase(p->SyncTypeID());
    }
    TScConnectedSyncBase* FindConnectedSyncBase(const TUtIntTypeIntID& pair, TScSyncBase* p) override
    {
        auto peer = m_views.find(pair);
        if (peer == m_views.end())
            return nullptr;
        auto it = peer->second.find(p->SyncTypeID());
        return it == peer->second.end() ? nullptr : it->second.get();
    }
    bool IsConnectedThrough(TScSyncBase* p, const TUtIntTypeIntID& pair) override
    {
        return FindConnectedSyncBase(pair, p) != nullptr;
    }
    // Lists, in pair order, every peer that holds a view of the base.
    std::vector<TUtIntTypeIntID> PeersOf(TScSyncBase* p) override
    {
        std::vector<TUtIntTypeIntID> peers;
        for (auto& peer : m_views)
            if (peer.second.count(p->SyncTypeID()))
                peers.push_back(peer.first);
        return peers;
    }
    void SendSyncLevelChanged(TScSyncObj*) override { ++m_iLevelChanges; }
    float GetUpdatePeriod() const override { return 0.2f; }
    TScStreamingMsgIf* CreateStreamingMsg(int iKind) override
    {
        return m_pfnMakeStreaming ? m_pfnMakeStreaming(iKind) : nullptr;
    }
    // Records each map message id. For id 104 with m_iInsertsPerMsg above 0, it drops up to that
    // many ids from the front of the view's inserted ids, so a test can watch inserts drain over
    // several steps. Returns false only when no stub is given.
    bool SendMapMsg(int iMsgID, TDsStub* pStub, TScConnectedSyncMap* pView, TScSyncBase*) override
    {
        m_mapMsgs.push_back(iMsgID);
        // As the map messages do: the ids they carry leave the view.
        if (iMsgID == 104 && m_iInsertsPerMsg > 0)
            for (int i = 0; i < m_iInsertsPerMsg && !pView->Inserted().empty(); ++i)
                pView->Inserted().erase(pView->Inserted().begin());
        return pStub != nullptr;
    }

    // Files the stub under its Pair(), so FindStub can return it.
    void AddStub(FakePeerStub& stub) { m_stubs[stub.Pair()] = &stub; }
    TScConnectedSyncObj* ViewOf(const FakePeerStub& stub, TScSyncBase& base)
    {
        return static_cast<TScConnectedSyncObj*>(FindConnectedSyncBase(stub.Pair(), &base));
    }

    std::map<int, TScSyncBase*> m_bases;
    std::set<TScSyncBase*> m_connecting;
    std::set<int> m_switching;
    std::map<TUtIntTypeIntID, TDsStub*> m_stubs;
    // For each peer pair, views keyed by sync type id. Each unique_ptr owns its view and frees it
    // when the entry is erased.
    std::map<TUtIntTypeIntID, std::map<int, std::unique_ptr<TScConnectedSyncBase>>> m_views;
    int m_iCalls = 0;
    int m_iLevelChanges = 0;
    std::function<TScStreamingMsgIf*(int)> m_pfnMakeStreaming;
    std::vector<int> m_mapMsgs;
    int m_iInsertsPerMsg = 0;
    bool m_bRefuseViews = false;
};
