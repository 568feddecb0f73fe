// The bases of virtual stubs and their managers as far as the standard
// layer needs them: a virtual stub rides on a standard stub (its carrier,
// under a registration id 1..1000), a virtual stub manager is hosted by a
// standard stub manager (under a registration id 1..255, the virtual channel
// type of its stubs' addresses). The connect exchange, the accept step and the
// route reactions belong to the virtual stubs themselves.
#pragma once

#include "Distributed/TDsStub.h"
#include "Distributed/TDsStubManager.h"

class TDsStdStub;
class TDsStdStubManager;

class TDsVirStub : public TDsStub
{
public:
    TDsVirStub() {}
    // Leaves its carrier.
    ~TDsVirStub() override;

    int ClsType() const override { return TDS_STUB_CLS_TYPE_VIR; }

    // Kept by the carrier's AddVirStub and RemoveVirStub.
    void SetCarrier(TDsStdStub* pCarrier, int iRegID)
    {
        m_pCarrier = pCarrier;
        m_iCarrierRegID = iRegID;
    }
    TDsStdStub* GetCarrier() const { return m_pCarrier; }
    int GetCarrierRegID() const { return m_iCarrierRegID; }

private:
    TDsStdStub* m_pCarrier = nullptr;
    int m_iCarrierRegID = 0;
};

class TDsVirStubManager : public TDsStubManager
{
public:
    // No factory of its own (the application's, once registered), no link protocol.
    TDsVirStubManager(TDsMsgHandler* pMsgReceiver, int iStubManagerType);
    // Leaves its host.
    ~TDsVirStubManager() override;

    // Kept by the host's RegisterVirStubManager and UnregisterVirStubManager.
    void SetStdStubManager(int iRegID, TDsStdStubManager* pHost)
    {
        m_iRegID = iRegID;
        m_pHost = pHost;
    }
    TDsStdStubManager* GetStdStubManager() const { return m_pHost; }
    int GetRegID() const { return m_iRegID; }

private:
    TDsStdStubManager* m_pHost = nullptr;
    int m_iRegID = 0;
};
