#include "Distributed/TDsVirStub.h"

#include "Distributed/TDsStdStub.h"
#include "Distributed/TDsStdStubManager.h"

TDsVirStub::~TDsVirStub()
{
    if (m_pCarrier)
        m_pCarrier->RemoveVirStub(this);
}

TDsVirStubManager::TDsVirStubManager(TDsMsgHandler* pMsgReceiver, int iStubManagerType)
    : TDsStubManager(nullptr, pMsgReceiver, 0, iStubManagerType, TDS_SM_CLS_TYPE_VIR)
{
}

TDsVirStubManager::~TDsVirStubManager()
{
    if (m_pHost)
        m_pHost->UnregisterVirStubManager(this);
}
