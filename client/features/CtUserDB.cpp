/*
 * Maps an account name to its database file under the accounts folder and opens that file, closing
 * any earlier connection first. FileOf refuses a name the platform check rejects and returns an
 * empty path. Initialize turns an empty path, from that refusal or from a folder that could not be
 * prepared, into the exception the open itself raises, so one catch logs and closes.
 */
#include "features/CtUserDB.h"

#include "features/CtAccountFiles.h"
#include "features/CtStoreLog.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <string_view>

namespace
{
// Longest account name that becomes a file name (the users table's column).
constexpr std::size_t kMaxAccountName = 100;
} // namespace

std::string CtUserDB::FileOf(const std::string& sAccountsFolder, const TUtString& sAccount)
{
    // The view spans GetLength characters, so the check sees the whole stored name.
    const std::string_view name(sAccount.GetBuffer(), static_cast<size_t>(sAccount.GetLength()));
    const plat::PathFault fault = plat::CheckFileName(name, kMaxAccountName);
    if (fault != plat::PathFault::None)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "CtUserDB",
                  "account name refused as a file name: %s", plat::PathFaultText(fault));
        return std::string();
    }
    return sAccountsFolder + "/" + std::string(name) + ".db";
}

bool CtUserDB::Initialize(const TUtString& sAccount)
{
    // Closing first means a failed switch leaves no connection, never the previous account's.
    m_kDB.Close();
    std::string sFolder;
    std::string sFile;
    if (CtAccountFiles::PrepareFolder(m_sRoot, sFolder))
        sFile = FileOf(sFolder, sAccount);
    try
    {
        // Throwing here lets both failure paths share the catch's logging and close.
        if (sFile.empty())
            throw CppSQLite3Exception(CPPSQLITE_ERROR, "no file for this account");
        CtAccountFiles::OpenStore(m_kDB, sFile);
        return true;
    }
    catch (const CppSQLite3Exception& e)
    {
        TUtString sText;
        sText.Format("open %s.db failed", sAccount.GetBuffer());
        CtStoreLog::Error("CtUserDB::Initialize() Error!", sText.GetBuffer(), e);
        m_kDB.Close();
        return false;
    }
}
