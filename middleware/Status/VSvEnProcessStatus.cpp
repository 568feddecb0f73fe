/*
 * Sets up a process status record's value ranges and the order of its synchronised elements. It
 * renders the record as a report, or as a table together with every process record of its sync
 * system.
 */
#include "Status/VSvEnProcessStatus.h"

#include "Status/VSvStatusText.h"

VSvEnProcessStatus::VSvEnProcessStatus()
{
    // The two floats and the connection count also clamp automatically; the manager id only gets a
    // range.
    m_iServerManagerID.SetRange(0, 100, false);
    m_fProcessTimePerSec.SetRange(0.0f, 10.0f, false);
    m_fProcessTimePerSec.SetError(0.0001f);
    m_fProcessTimePerSec.SetAutoClamp(true);
    m_fRPS.SetRange(0.0f, 100.0f, false);
    m_fRPS.SetError(0.01f);
    m_fRPS.SetAutoClamp(true);
    m_iConnections.SetRange(0, 10000, false);
    m_iConnections.SetAutoClamp(true);
    // Peers expect these seven, in this order.
    AddSyncElement(&m_sName);
    AddSyncElement(&m_sInnerAddr);
    AddSyncElement(&m_iProcessTypeID);
    AddSyncElement(&m_iServerManagerID);
    AddSyncElement(&m_fRPS);
    AddSyncElement(&m_iObjects);
    AddSyncElement(&m_iConnections);
}

TUtString VSvEnProcessStatus::Report() const
{
    TUtString sText("ProcessStatus Report:");
    sText += "\nInnerAddr: ";
    sText += m_sInnerAddr.GetValue();
    // The report leaves out the name and the object count, which only the status table shows.
    sText.AppendFormat("\nProcessTypeID: %d", m_iProcessTypeID.GetValue());
    sText.AppendFormat("\nBelong Server Manager ID: %d", m_iServerManagerID.GetValue());
    sText.AppendFormat("\nTime Of Process Used Per Second: %.4f", double(m_fProcessTimePerSec.GetValue()));
    sText.AppendFormat(", Process RPS: %.2f", double(m_fRPS.GetValue()));
    sText.AppendFormat("\nTotal connections: %d", m_iConnections.GetValue());
    return sText;
}

TUtString VSvEnProcessStatus::StatusTable() const
{
    TUtString sText;
    // The heading widths of 20, 10, 15 and 10 match the row formats below, so the columns line up.
    sText.Format("%20s%10s%15s%10s", "Name", "Objects", "Connections", "RPS");
    // Each callback gets another record, so the lambda reads k rather than this; this record gets
    // a row only if it is among the sync system's records.
    VSvForEachRecord<VSvEnProcessStatus>(GetSyncSystem(), VSV_PROCESS_STATUS_ENTITY,
                                         [&](const VSvEnProcessStatus& k)
                                         {
                                             // Names come from peers and may be long: never through the
                                             // formatter.
                                             sText += "\n";
                                             VSvAppendRightAligned(sText, k.m_sName.GetValue(), 20);
                                             sText.AppendFormat("%10d%15d%10.2f", k.m_iObjects.GetValue(),
                                                                k.m_iConnections.GetValue(),
                                                                double(k.m_fRPS.GetValue()));
                                         });
    return sText;
}
