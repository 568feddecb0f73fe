// The status of one server machine, as an object entity (type 246):
// processor clocks and loads, memory, disk, connections, an overall ranking
// and an overall loading with 30-second averages. The owner measures the
// machine through the core library's system monitor; the record renders
// itself as a report and lists every server record its sync system knows.
#pragma once

#include "Status/VSvEnProcessStatus.h"
#include "Status/VSvMovingAverage.h"

class VSvEnServerStatus : public VSvEnObjEntity
{
public:
    // Processor slots of the record; a machine with more processors records
    // its first ones.
    static constexpr int CPU_SLOTS = 8;
    static constexpr float AVERAGE_WINDOW = 30.0f;

    VSvEnServerStatus();

    int GetEntityType() const override { return VSV_SERVER_STATUS_ENTITY; }

    // Makes the system monitor anew and takes the fixed figures: clocks,
    // disk, memory and the ranking.
    void InitStaticInfo();
    // The processor count when the cell capacity is still 0.
    void UpdateCellCapacity();
    // Free disk space, then the loads.
    void Update(float fElapsed);
    void UpdateLoad(float fElapsed);

    TUtString Report() const;
    TUtString StatusTable() const;

    TScInteger m_iServerID;
    TScString m_sInnerAddr{"", VSV_STATUS_STRING_LENGTH};
    TScString m_sOuterAddr{"", VSV_STATUS_STRING_LENGTH};
    TScInteger m_iOuterPort;
    TScInteger m_iSpareValue;
    TScInteger m_aiCpuPower[CPU_SLOTS]; // MHz
    TScInteger m_iTotalDiskMB;
    TScInteger m_iMemoryMB;
    TScInteger m_iMaxConnections;
    TScInteger m_iCellCapacity;
    TScInteger m_iOverallRanking;
    TScFloat m_afCpuUsage[CPU_SLOTS]; // percent
    TScFloat m_fAllCpuUsage;
    TScInteger m_iMemoryUsage; // percent
    TScInteger m_iFreeDiskMB;
    TScFloat m_fProcessesRanPerSec;
    TScInteger m_iOverallLoading; // percent
    TScInteger m_iTableConnections;
    TScInteger m_iConnectionsNow;
    TScFloat m_fLoadingAvg30;
    TScFloat m_fCpuUsageAvg30;
    TScInteger m_iSpareFlag;
    VSvMovingAverage m_LoadingAverage{AVERAGE_WINDOW};
    VSvMovingAverage m_CpuAverage{AVERAGE_WINDOW};
};
