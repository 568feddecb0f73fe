/*
 * Writes the local stores' log lines through TUtReport and rolls back an open transaction after a
 * failure.
 */
#include "features/CtStoreLog.h"

#include "features/CppSQLite3.h"

#include "Utility/TUtReport.h"

namespace CtStoreLog
{
void Error(const char* pcTitle, const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
}

void Error(const char* pcTitle, const char* pcText, const CppSQLite3Exception& e)
{
    Error(pcTitle, pcText);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", e.Message());
}

void Warning(const char* pcTitle, const char* pcText)
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "%s", pcText);
}

void RollBack(CppSQLite3DB& kDB)
{
    if (!kDB.IsOpen() || kDB.IsAutoCommit())
        return;
    try
    {
        // Its own errors are swallowed, so it can be called from inside a catch block without
        // throwing again.
        kDB.ExecuteUpdateChecked("rollback transaction;");
    }
    catch (const CppSQLite3Exception&)
    {
    }
}
} // namespace CtStoreLog
