// Arbitrary payloads from the owner's stub to the five stream readers of the
// sync system (first full update, update-changed, role-switch content, map
// inserts and erases). The first byte picks the reader; the rest is the
// message's stream. Known objects wait as a connecting proxy (type-id 1.1),
// a connected proxy (1.2) and a connecting proxy map (2.1).
//
// Properties: every value applied stays inside its range; the map holds no
// more containers than the payload could name; the stream is never read
// past what arrived; the bases stay registered.
#include "Distributed/TDsStub.h"
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScInteger.h"
#include "Sync/TScStreamMsg.h"
#include "Sync/TScSyncMap.h"
#include "Sync/TScSyncObj.h"
#include "Sync/TScSyncSystem.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"
#include "testkit/StandInStub.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace
{
#define Check(b) ((b) ? (void)0 : (fprintf(stderr, "check failed line %d\n", __LINE__), __builtin_trap()))

class OwnerStub : public dvtest::StandInStub
{
public:
    OwnerStub() : StandInStub(7, 3) {}
};

class System : public TScSyncSystem
{
public:
    System() : TScSyncSystem(0.2f) {}
    TDsStub* FindStub(const TUtIntTypeIntID& pair) const override
    {
        return pair == TUtIntTypeIntID(7, 3) ? m_pStub : nullptr;
    }
    void Feed(TDsMsg& msg)
    {
        msg.SetReceived(true);
        HandleMsg(&msg, m_pStub);
    }
    TDsStub* m_pStub = nullptr;
};

class Obj : public TScSyncObj
{
public:
    Obj(System& sync, int iID) : TScSyncObj(&sync)
    {
        a.SetRange(-50, 50, false);
        a.SetSyncLevel(5);
        b.SetRange(0, 1000, false);
        b.SetSyncLevel(-10);
        AddSyncElement(&a);
        AddSyncElement(&b);
        SetSyncTypeID(1, iID);
    }
    ~Obj() override { ClearSyncTypeID(); }
    bool Sound() const
    {
        return a.GetValue() >= -50 && a.GetValue() <= 50 && b.GetValue() >= 0 && b.GetValue() <= 1000;
    }
    TScInteger a{1};
    TScInteger b{2};
};

class Box : public TScContainer
{
public:
    bool SerializeTo(TUtMemoryStream& s) override { return s.WriteInt(m_v, 16); }
    bool SerializeFrom(TUtMemoryStream& s) override { return s.ReadInt(m_v, 16); }
    int m_v = 0;
};

class Map : public TScSyncMap
{
public:
    explicit Map(System& sync) : TScSyncMap(true, &sync) { SetSyncTypeID(2, 1); }
    ~Map() override { ClearSyncTypeID(); }
    TScContainer* CreateContainer() override { return new Box(); }
};

template <class Msg> bool Read(System& sync, const uint8_t* data, size_t size)
{
    Msg msg;
    TUtMemoryStream* pIn = msg.GetRecvStream();
    pIn->SetCheckedMode(false);
    if (!pIn->WriteStream(data, int(size * 8), false))
        return true;
    pIn->SetBitPos(0);
    sync.Feed(msg);
    const int32_t iPos = pIn->GetPos();
    return iPos >= 0 && uint32_t(iPos) <= pIn->GetBitSize();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    TUtSetReportHook(&dvtest::QuietReport);
    OwnerStub stub;
    System sync;
    sync.m_pStub = &stub;
    const TUtIntTypeIntID pair(7, 3);
    Obj connecting(sync, 1), connected(sync, 2);
    Map map(sync);
    connecting.Connect(pair, 0);
    connected.Connect(pair, 0);
    map.Connect(pair, 0);
    sync.SyncProcess(1, 0.1f);
    connected.SetConnectionState(CON_STATE_CONNECTED);
    static_cast<TScConnectedSyncObj*>(sync.FindConnectedSyncBase(pair, &connected))
        ->SetUpdateChangedEnabled(true);

    bool bOk = true;
    switch (data[0] % 5)
    {
    case 0:
        bOk = Read<TScMsgFirstTimeUpdateAll>(sync, data + 1, size - 1);
        break;
    case 1:
        bOk = Read<TScMsgUpdateChanged>(sync, data + 1, size - 1);
        break;
    case 2:
        connected.SwitchSyncRoleToOwner(TUtIntTypeIntID(), 100, 0);
        sync.SyncProcess(2, 0.0f);
        bOk = Read<TScMsgUpdateOneSyncObj>(sync, data + 1, size - 1);
        break;
    case 3:
        bOk = Read<TScMapMsgInsertContainers>(sync, data + 1, size - 1);
        break;
    default:
        bOk = Read<TScMapMsgEraseContainers>(sync, data + 1, size - 1);
        break;
    }
    Check(bOk);
    Check(connecting.Sound() && connected.Sound());
    Check(map.GetContainerCount() <= int((size * 8) / 32));
    Check(sync.FindSyncBase(connecting.SyncTypeID(), TScSyncBase::SYNC_KIND_OBJ) == &connecting);
    Check(sync.FindSyncBase(map.SyncTypeID(), TScSyncBase::SYNC_KIND_MAP) == &map);
    TUtSetReportHook(nullptr);
    return 0;
}
