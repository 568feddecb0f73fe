// A sync stub's passes walk only the views on its send list. Two rigs, alike
// in every object and view, take the same steps; one runs the stub's own
// passes, the other the same messages walking every view of the stub. Every
// message each peer is sent, bit for bit, must be the same.
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"

#include "testkit/DebugOutCapture.h"
#include "SyncTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Keeps every message whole: its key and, for a stream message, every bit
// of its payload (the fields of the others).
class SendListPeer : public FakePeerStub
{
public:
    using FakePeerStub::FakePeerStub;
    bool SendMsg(TDsMsg* pMsg, bool bGuaranteed) override
    {
        TUtMemoryStream fields(4096);
        TUtMemoryStream* p = pMsg->GetSendStream();
        if (p == nullptr)
        {
            pMsg->SerializeTo(fields);
            p = &fields;
        }
        std::string sBits;
        for (uint32_t i = 0; i < p->GetBitSize(); ++i)
            sBits += (p->GetBuffer()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
        m_sent.push_back({pMsg->GetKey(), sBits, bGuaranteed});
        return !m_bFailSends;
    }
};

class SendListSystem : public TScSyncSystem
{
public:
    SendListSystem() : TScSyncSystem(0.2f) {}
    TDsStub* FindStub(const TUtIntTypeIntID& pair) const override
    {
        for (SendListPeer* p : m_stubs)
            if (p->Pair() == pair)
                return p;
        return nullptr;
    }
    std::vector<SendListPeer*> m_stubs;
};

// An owner object of n full-width integers.
class SendListObj : public TScSyncObj
{
public:
    SendListObj(TScSyncSystemIf* pSystem, int iID, int iElements) : TScSyncObj(pSystem)
    {
        for (int i = 0; i < iElements; ++i)
        {
            m_elements.push_back(std::make_unique<TScInteger>(0));
            m_elements.back()->SetSyncLevel(5);
            AddSyncElement(m_elements.back().get());
        }
        SetSyncTypeID(1, iID);
    }
    ~SendListObj() override { ClearSyncTypeID(); }
    // Every element a new value.
    void Change(int iValue)
    {
        for (auto& e : m_elements)
            *e = iValue++;
    }
    bool IsSyncTo(TDsStub*) override { return m_bSyncTo; }
    std::vector<std::unique_ptr<TScInteger>> m_elements;
    bool m_bSyncTo = true;
};

// Objects 1..n (element counts given) seen by two peers, every view enabled
// for update-changed and first sent in full.
struct SendListRig
{
    SendListRig(const std::vector<int>& elements, bool bFullWalk) : m_bFullWalk(bFullWalk)
    {
        system.m_stubs = {&peers[0], &peers[1]};
        for (size_t i = 0; i < elements.size(); ++i)
        {
            objs.push_back(std::make_unique<SendListObj>(&system, int(i) + 1, elements[i]));
            for (SendListPeer& peer : peers)
                static_cast<TScConnectedSyncObj*>(system.AddConnectedSyncBase(objs.back().get(), peer.Pair()))
                    ->RequestStream(TScSyncStub::STREAM_FIRST_UPDATE);
        }
        for (int i = 0; i < 2; ++i)
        {
            m_walks[i][0].reset(system.CreateStreamingMsg(TScSyncStub::STREAM_FIRST_UPDATE));
            m_walks[i][1].reset(system.CreateStreamingMsg(TScSyncStub::STREAM_UPDATE_CHANGED));
        }
        Pass();
    }
    TScConnectedSyncObj* View(size_t iObj, int iPeer)
    {
        return static_cast<TScConnectedSyncObj*>(
            system.FindSyncStub(peers[iPeer].Pair())->FindConnectedView(objs[iObj].get()));
    }
    // One update step of each peer's stub: its own, or the same messages
    // walking every view.
    void Pass()
    {
        for (int i = 0; i < 2; ++i)
        {
            TScSyncStub* pSyncStub = system.FindSyncStub(peers[i].Pair());
            if (!m_bFullWalk)
            {
                pSyncStub->Update();
                continue;
            }
            for (auto& pMsg : m_walks[i])
                if (!WalkEveryView(*pSyncStub, *pMsg, peers[i]))
                    break;
        }
    }
    static bool WalkEveryView(TScSyncStub& syncStub, TScStreamingMsgIf& msg, TDsStub& peer)
    {
        msg.BindViews(&syncStub.GetObjectViews());
        msg.ClearWrittenFlags(&syncStub);
        msg.SetAllDone(false);
        bool bSent = true;
        while (!msg.IsAllDone() && msg.Serialize(&syncStub))
        {
            bSent = peer.SendMsg(msg.GetMsg(), true);
            msg.ResetSendStream();
            if (!bSent)
            {
                msg.UndoSerializeTo(&syncStub);
                break;
            }
        }
        msg.UnbindViews();
        return bSent;
    }

    SendListSystem system;
    SendListPeer peers[2] = {{7, 3}, {7, 4}};
    std::vector<std::unique_ptr<SendListObj>> objs;
    std::unique_ptr<TScStreamingMsgIf> m_walks[2][2];
    bool m_bFullWalk;
};

struct SendListCase
{
    const char* pcName;
    std::vector<int> elements;
    // The steps, each followed by a pass of both peers.
    std::vector<std::function<void(SendListRig&)>> steps;
};

std::vector<int> Elements(int iObjects, int iEach)
{
    return std::vector<int>(size_t(iObjects), iEach);
}
} // namespace

TEST(SyncSendList, ThePassesWriteWhatAWalkOverEveryViewWrites)
{
    DebugOutCapture log; // the warnings of undone sends and of messages run full
    // Objects of 66 integers between objects of 60, the larger never
    // changed: after 48 records of the smaller a message has room for one
    // more of them but not for the largest object, and a walk over every view
    // stops at an unchanged large one.
    std::vector<int> mixed, manyMixed;
    for (int i = 0; i < 120; ++i)
        mixed.push_back(i % 2 == 0 ? 66 : 60);
    for (int i = 0; i < 400; ++i)
        manyMixed.push_back(i % 2 == 0 ? 66 : 60);
    const SendListCase cases[] = {
        {"none", Elements(20, 2), {[](SendListRig&) {}, [](SendListRig&) {}}},
        {"one", Elements(20, 2), {[](SendListRig& r) { r.objs[6]->Change(7); }, [](SendListRig&) {}}},
        {"all",
         Elements(150, 3),
         {[](SendListRig& r)
          {
              for (auto& p : r.objs)
                  p->Change(1);
          },
          [](SendListRig& r)
          {
              for (auto& p : r.objs)
                  p->Change(2);
          }}},
        {"a removed object",
         Elements(20, 2),
         {[](SendListRig& r)
          {
              r.objs[4]->Change(3);
              r.objs[5]->Change(3);
              r.objs[4].reset();
          },
          [](SendListRig& r)
          {
              // Gone from the registry while its views stay, then another
              // object under its key.
              r.objs[5]->Change(4);
              r.system.UnregisterSyncBase(r.objs[5].get());
          },
          [](SendListRig& r) { r.objs[5]->Change(5); },
          [](SendListRig& r)
          {
              r.objs.push_back(std::make_unique<SendListObj>(&r.system, 6, 2));
              r.objs.back()->Change(9);
          }}},
        {"a stream request",
         Elements(20, 2),
         {[](SendListRig& r)
          {
              r.View(2, 0)->RequestStream(TScSyncStub::STREAM_FIRST_UPDATE);
              r.objs[3]->Change(6);
          },
          [](SendListRig& r) { r.View(9, 1)->RequestStream(TScSyncStub::STREAM_FIRST_UPDATE); }}},
        {"a failed send",
         Elements(20, 2),
         {[](SendListRig& r)
          {
              r.objs[1]->Change(8);
              r.peers[0].m_bFailSends = true;
          },
          [](SendListRig& r)
          {
              r.peers[0].m_bFailSends = false;
              r.objs[2]->Change(8);
          }}},
        {"a peer left out and taken back",
         Elements(20, 2),
         {[](SendListRig& r)
          {
              r.objs[8]->m_bSyncTo = false;
              r.objs[8]->SyncToChanged();
          },
          [](SendListRig& r) { r.objs[8]->Change(1); },
          [](SendListRig& r)
          {
              r.objs[8]->m_bSyncTo = true;
              r.objs[8]->SyncToChanged();
          }}},
        {"messages run full",
         mixed,
         {[](SendListRig& r)
          {
              for (size_t i = 1; i < r.objs.size(); i += 2)
                  r.objs[i]->Change(int(i) << 20);
          },
          [](SendListRig& r)
          {
              for (size_t i = 1; i < r.objs.size(); i += 4)
                  r.objs[i]->Change(int(i) << 21);
          }}},
        // With a quarter of the views or more listed a pass walks every view;
        // below, only the listed ones (here too where messages run full).
        {"a quarter, then less",
         Elements(20, 2),
         {[](SendListRig& r)
          {
              for (size_t i = 0; i < 5; ++i)
                  r.objs[i * 3]->Change(11);
          },
          [](SendListRig& r)
          {
              for (size_t i = 0; i < 4; ++i)
                  r.objs[i * 4 + 1]->Change(12);
          }}},
        {"messages run full with few listed",
         manyMixed,
         {[](SendListRig& r)
          {
              for (size_t i = 1; i < r.objs.size(); i += 8)
                  r.objs[i]->Change(int(i) << 20);
          },
          [](SendListRig& r)
          {
              for (size_t i = 1; i < r.objs.size(); i += 6)
                  r.objs[i]->Change(int(i) << 21);
          }}},
    };
    for (const SendListCase& c : cases)
    {
        SCOPED_TRACE(c.pcName);
        SendListRig listed(c.elements, false), walked(c.elements, true);
        for (size_t s = 0; s < c.steps.size(); ++s)
        {
            c.steps[s](listed);
            c.steps[s](walked);
            listed.Pass();
            walked.Pass();
            for (int p = 0; p < 2; ++p)
            {
                const std::vector<SentMsg>& a = listed.peers[p].m_sent;
                const std::vector<SentMsg>& b = walked.peers[p].m_sent;
                ASSERT_EQ(a.size(), b.size()) << "step " << s << ", peer " << p;
                for (size_t m = 0; m < a.size(); ++m)
                {
                    EXPECT_EQ(a[m].iKey, b[m].iKey) << "step " << s << ", peer " << p << ", message " << m;
                    EXPECT_EQ(a[m].sBody, b[m].sBody) << "step " << s << ", peer " << p << ", message " << m;
                }
            }
        }
        // Nothing is left to send: the lists hold no view.
        for (SendListPeer& peer : listed.peers)
            EXPECT_EQ(0, listed.system.FindSyncStub(peer.Pair())->GetSendList().Count());
    }
}

// The list holds only views with something to send: a pass over 1000 views
// after one change looks at one, and the views a removed object leaves go
// from the list with it.
TEST(SyncSendList, AViewJoinsWhenItsObjectChangesAndLeavesOnceSent)
{
    SendListRig rig(Elements(1000, 2), false);
    TScSyncStub* pSyncStub = rig.system.FindSyncStub(rig.peers[0].Pair());
    EXPECT_EQ(0, pSyncStub->GetSendList().Count());
    rig.objs[500]->Change(1);
    rig.objs[500]->Change(2);
    EXPECT_EQ(1, pSyncStub->GetSendList().Count());
    EXPECT_TRUE(rig.View(500, 0)->IsQueuedToSend());
    rig.Pass();
    EXPECT_EQ(0, pSyncStub->GetSendList().Count());
    EXPECT_FALSE(rig.View(500, 0)->IsQueuedToSend());

    rig.objs[10]->Change(3);
    rig.objs[11]->Change(3);
    ASSERT_EQ(2, pSyncStub->GetSendList().Count());
    rig.objs[10].reset();
    EXPECT_EQ(1, pSyncStub->GetSendList().Count());
}
