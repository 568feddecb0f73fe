/*
 * Keeps a stream's last error code, can log it as a warning, and hands it back to callers, who may
 * clear it.
 */
#include "Utility/TUtStream.h"

#include "Utility/TUtReport.h"

void TUtStream::SetLastError(int iCode, bool bLog)
{
    m_iLastError = iCode;
    if (bLog)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "TUtSream::SetLastError", " %d", iCode);
}

int TUtStream::GetErrorState(bool bClear)
{
    int iError = m_iLastError;
    if (bClear)
        m_iLastError = ERROR_NONE;
    return iError;
}
