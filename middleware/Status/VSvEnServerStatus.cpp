/*
 * Keeps one machine's status as a sync record. The constructor gives each element its range and
 * adds the elements in a fixed order. InitStaticInfo creates the system monitor and reads the
 * fixed machine figures once. Update and UpdateLoad refresh free disk, the loads and the two
 * moving averages on each call. The averages live in two VSvMovingAverage members that are not
 * sync elements, and their results are copied into the two synced average fields. Report and
 * StatusTable only read the elements and render text.
 */
#include "Status/VSvEnServerStatus.h"

#include "Status/VSvStatusText.h"
#include "Utility/TUtSystemMonitor.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives the element a range and turns on auto clamp, so the assignments later can store raw
// machine figures.
void Clamped(TScInteger& kValue, int32_t iMin, int32_t iMax)
{
    kValue.SetRange(iMin, iMax, false);
    kValue.SetAutoClamp(true);
}

void Clamped(TScFloat& kValue, float fMin, float fMax)
{
    kValue.SetRange(fMin, fMax, false);
    kValue.SetAutoClamp(true);
}

// Machine figures are unsigned; the elements clamp what is left.
int32_t ToElement(unsigned uValue)
{
    // Caps the figure at the largest int32_t before the cast, so 3000000000 becomes 2147483647
    // rather than a negative number.
    return int32_t(std::min<unsigned>(uValue, 0x7FFFFFFFu));
}
} // namespace

VSvEnServerStatus::VSvEnServerStatus()
{
    // The server id gets a range but no auto clamp, unlike the machine figures.
    m_iServerID.SetRange(0, 255, false);
    m_sInnerAddr.SetSyncLevel(-1);
    m_iOuterPort.SetRange(1, 65535, true);
    m_iOuterPort.SetAutoClamp(true);
    // Each processor slot takes 0..100000 MHz.
    for (TScInteger& kPower : m_aiCpuPower)
        Clamped(kPower, 0, 100000);
    Clamped(m_iTotalDiskMB, 0, 10000000);
    Clamped(m_iMemoryMB, 0, 100000);
    Clamped(m_iMaxConnections, 0, 60000);
    Clamped(m_iCellCapacity, 0, 100);
    Clamped(m_iOverallRanking, 0, 100);
    for (TScFloat& kUsage : m_afCpuUsage)
        Clamped(kUsage, 0.0f, 100.0f);
    Clamped(m_fAllCpuUsage, 0.0f, 100.0f);
    Clamped(m_iMemoryUsage, 0, 100);
    Clamped(m_iFreeDiskMB, 0, 10000000);
    Clamped(m_fProcessesRanPerSec, 0.0f, 100.0f);
    m_fProcessesRanPerSec.SetError(0.0001f);
    m_fProcessesRanPerSec.SetSyncLevel(-1);
    Clamped(m_iOverallLoading, 0, 100);
    Clamped(m_iTableConnections, 0, 10000);
    m_iTableConnections.SetSyncLevel(-1);
    Clamped(m_iConnectionsNow, 0, 60000);
    Clamped(m_fLoadingAvg30, 0.0f, 100.0f);
    Clamped(m_fCpuUsageAvg30, 0.0f, 100.0f);
    Clamped(m_iSpareFlag, 0, 1);

    // The wire order peers expect: the CPU average before the loading one.
    AddSyncElement(&m_iServerID);
    AddSyncElement(&m_sInnerAddr);
    AddSyncElement(&m_sOuterAddr);
    AddSyncElement(&m_iOuterPort);
    AddSyncElement(&m_iSpareValue);
    // Each slot becomes a sync element in slot order, so the eight powers sit between the spare
    // value and the total disk.
    for (TScInteger& kPower : m_aiCpuPower)
        AddSyncElement(&kPower);
    AddSyncElement(&m_iTotalDiskMB);
    AddSyncElement(&m_iMemoryMB);
    AddSyncElement(&m_iMaxConnections);
    AddSyncElement(&m_iCellCapacity);
    AddSyncElement(&m_iOverallRanking);
    // All eight per-slot usages come before the overall usage.
    for (TScFloat& kUsage : m_afCpuUsage)
        AddSyncElement(&kUsage);
    AddSyncElement(&m_fAllCpuUsage);
    AddSyncElement(&m_iMemoryUsage);
    AddSyncElement(&m_iFreeDiskMB);
    AddSyncElement(&m_fProcessesRanPerSec);
    AddSyncElement(&m_iOverallLoading);
    AddSyncElement(&m_iTableConnections);
    AddSyncElement(&m_iConnectionsNow);
    AddSyncElement(&m_fCpuUsageAvg30);
    AddSyncElement(&m_fLoadingAvg30);
    AddSyncElement(&m_iSpareFlag);
}

void VSvEnServerStatus::InitStaticInfo()
{
    TUtSystemMonitor::Create();
    const int iCount = TUtGetCpuCount();
    float fClocks = 0.0f;
    // Every processor's clock goes into the sum, but only the first CPU_SLOTS are stored. A
    // 12-processor machine fills slots 0..7 and still adds all 12 clocks.
    for (int i = 0; i < iCount; ++i)
    {
        const int iClock = TUtGetCpuClock(i);
        if (i < CPU_SLOTS)
            m_aiCpuPower[i] = iClock;
        fClocks += float(iClock);
    }
    m_iTotalDiskMB = ToElement(TUtGetDiskTotalMB());
    m_iFreeDiskMB = ToElement(TUtGetDiskFreeMB());
    // Turns kilobytes into whole megabytes, e.g. 8388608 KB gives 8192 MB.
    m_iMemoryMB = ToElement(TUtGetTotalMemoryKB() / 1024);
    const float fSpeed = fClocks / 16384.0f;
    // Reads the memory back from the element, so the ranking uses the clamped megabytes.
    const float fMemory = float(m_iMemoryMB.GetValue()) / 2048.0f;
    // Example: four processors at 2048 MHz give 8192 / 16384 = 0.5, times 80 = 40. 4096 MB gives
    // 2, times 20 = 40. The ranking is 80, and a larger result is left to the element's 0..100
    // clamp.
    m_iOverallRanking = int32_t(std::trunc(fSpeed * 80.0f + fMemory * 20.0f));
}

void VSvEnServerStatus::UpdateCellCapacity()
{
    // Only a zero capacity is replaced, so a capacity set earlier survives later calls. The
    // processor count still passes the 0..100 clamp.
    if (m_iCellCapacity.GetValue() == 0)
        m_iCellCapacity = TUtGetCpuCount();
}

void VSvEnServerStatus::Update(float fElapsed)
{
    // Free disk is read on every update, total disk only in InitStaticInfo.
    m_iFreeDiskMB = ToElement(TUtGetDiskFreeMB());
    UpdateLoad(fElapsed);
}

void VSvEnServerStatus::UpdateLoad(float fElapsed)
{
    const int iCount = TUtGetCpuCount();
    // Refreshes the monitor's loads before the TUtGetCpuLoad reads in the loop.
    TUtUpdateCpuLoad();
    // The mean is that of every processor, the slots hold the first ones.
    float fSum = 0.0f;
    for (int i = 0; i < iCount; ++i)
    {
        const float fLoad = float(TUtGetCpuLoad(i));
        if (i < CPU_SLOTS)
            m_afCpuUsage[i] = fLoad;
        fSum += fLoad;
    }
    // With no processors reported, the mean is 0 instead of a division by zero.
    const float fAll = iCount > 0 ? fSum / float(iCount) : 0.0f;
    m_fAllCpuUsage = fAll;
    // A figure that could not be read counts as no usage.
    const unsigned uTotalKB = TUtGetTotalMemoryKB();
    m_iMemoryUsage =
        uTotalKB > 0 ? 100 - int32_t(std::trunc(double(TUtGetFreeMemoryKB()) / double(uTotalKB) * 100.0)) : 0;
    const int32_t iMax = m_iMaxConnections.GetValue();
    // The ratio is a fraction, 0..1 while connections stay within the maximum. It is 0 when the
    // maximum is 0.
    const float fRatio = iMax > 0 ? float(m_iConnectionsNow.GetValue()) / float(iMax) : 0.0f;
    // CPU weighs eight tenths, memory one tenth and connections one tenth. Because the ratio is
    // not a percent, connections add at most about 0.1. Example: CPU 50, memory 40 and ratio 0.5
    // give (400 + 40 + 0.5) / 10 = 44.05.
    const float fLoading = (fAll * 8.0f + float(m_iMemoryUsage.GetValue()) * 1.0f + fRatio * 1.0f) / 10.0f;
    // The element keeps the truncated 44, while the averages below receive the unrounded 44.05.
    m_iOverallLoading = int32_t(std::trunc(fLoading));
    // fElapsed is the sample's duration inside the 30-second window.
    m_LoadingAverage.Add(fLoading, fElapsed);
    m_CpuAverage.Add(fAll, fElapsed);
    m_fLoadingAvg30 = m_LoadingAverage.GetAverage();
    m_fCpuUsageAvg30 = m_CpuAverage.GetAverage();
}

TUtString VSvEnServerStatus::Report() const
{
    TUtString sText;
    sText.Format("ServerStatus Report:\nServerID: %d", m_iServerID.GetValue());
    // Addresses come from peers and may be long: never through the formatter.
    sText += "\nAddress Inner ";
    sText += m_sInnerAddr.GetValue();
    sText += " , Outer ";
    sText += m_sOuterAddr.GetValue();
    sText.AppendFormat(":%d", m_iOuterPort.GetValue());
    // Shows no more rows than processors or slots: two rows on a two-processor machine.
    const int iShown = std::min(TUtGetCpuCount(), CPU_SLOTS);
    for (int i = 0; i < iShown; ++i)
        sText.AppendFormat("\nCPUPower #%d : %d MHz Usage %0.2f %%", i, m_aiCpuPower[i].GetValue(),
                           double(m_afCpuUsage[i].GetValue()));
    // The averages come from the local moving averages, not from the synced average fields.
    sText.AppendFormat("\nAll CPU Usage %.2f %% Avg 30s %.2f %%", double(m_fAllCpuUsage.GetValue()),
                       double(m_CpuAverage.GetAverage()));
    sText.AppendFormat("\nMemory Capacity: %d MB Usage %d %%", m_iMemoryMB.GetValue(),
                       m_iMemoryUsage.GetValue());
    sText.AppendFormat("\nTotal Disk Space: %d MB", m_iTotalDiskMB.GetValue());
    sText.AppendFormat("\nCell Capacity: %d", m_iCellCapacity.GetValue());
    sText.AppendFormat("\nFree Disk Space: %d MB", m_iFreeDiskMB.GetValue());
    sText.AppendFormat("\nTime Of Processes Ran Per Sec: %.4f", double(m_fProcessesRanPerSec.GetValue()));
    sText.AppendFormat("\nOverallRanking: %d ", m_iOverallRanking.GetValue());
    sText.AppendFormat("\nOverallLoading: %d %% Avg 30s %.2f %%", m_iOverallLoading.GetValue(),
                       double(m_LoadingAverage.GetAverage()));
    sText.AppendFormat("\nNumber of connection Now/Max: %d/%d", m_iConnectionsNow.GetValue(),
                       m_iMaxConnections.GetValue());
    return sText;
}

TUtString VSvEnServerStatus::StatusTable() const
{
    TUtString sText;
    // The header widths 20, 10 and 15 match the row format below, so the columns line up.
    sText.Format("%20s%10s%15s", "ID", "Loading", "Connections");
    // With no sync system or no map for the type, only the header comes back.
    VSvForEachRecord<VSvEnServerStatus>(GetSyncSystem(), VSV_SERVER_STATUS_ENTITY,
                                        [&](const VSvEnServerStatus& k)
                                        {
                                            // Each row shows the synced 30-second loading average,
                                            // not the whole-number overall loading, beside the
                                            // table connection count.
                                            sText.AppendFormat("\n%20d%10.2f%15d", k.m_iServerID.GetValue(),
                                                               double(k.m_fLoadingAvg30.GetValue()),
                                                               k.m_iTableConnections.GetValue());
                                        });
    return sText;
}
