// The status of one process, as an object entity (type 247) whose owner keeps
// its proxies in step: name, address, type, run rate, connections and
// objects. The owning application sets the values; the record renders itself
// as a report and lists every process record its sync system knows.
#pragma once

#include "Entities/VSvEnEntity.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScString.h"
#include "Utility/TUtString.h"

enum
{
    VSV_SERVER_STATUS_ENTITY = 246,
    VSV_PROCESS_STATUS_ENTITY = 247,
    VSV_STATUS_STRING_LENGTH = 1024,
};

class VSvEnProcessStatus : public VSvEnObjEntity
{
public:
    VSvEnProcessStatus();

    int GetEntityType() const override { return VSV_PROCESS_STATUS_ENTITY; }

    TUtString Report() const;
    // A row per process record of the sync system, in entity-id order; the
    // heading alone without a sync system or records.
    TUtString StatusTable() const;

    TScString m_sName{"", VSV_STATUS_STRING_LENGTH};
    TScString m_sInnerAddr{"", VSV_STATUS_STRING_LENGTH};
    TScInteger m_iProcessTypeID;
    TScInteger m_iServerManagerID;
    // Local only: shown by the report, never sent.
    TScFloat m_fProcessTimePerSec;
    TScFloat m_fRPS;
    TScInteger m_iObjects;
    TScInteger m_iConnections;
};
