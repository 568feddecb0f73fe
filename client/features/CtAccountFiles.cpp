#include "features/CtAccountFiles.h"

#include "features/CppSQLite3.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* const kFilesTitle = "CtAccountFiles";

// Takes away every permission bit beyond allowed, with a log line.
void Tighten(const std::string& sPath, mode_t allowed)
{
    struct stat st;
    if (::lstat(sPath.c_str(), &st) != 0 || S_ISLNK(st.st_mode))
        return;
    const mode_t mode = st.st_mode & 07777;
    if ((mode & ~allowed) == 0)
        return;
    if (::chmod(sPath.c_str(), mode & allowed) == 0)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kFilesTitle, "%s had mode %03o; now %03o",
                  sPath.c_str(), static_cast<unsigned>(mode), static_cast<unsigned>(mode & allowed));
}

// Creates the file with mode 0600 when it is missing.
bool PrepareFile(const std::string& sPath)
{
    const int fd = plat::OpenFile(sPath.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kFilesTitle, "cannot create %s: %s",
                  sPath.c_str(), plat::ErrorText(errno).c_str());
        return false;
    }
    ::close(fd);
    Tighten(sPath, 0600);
    return true;
}

void OpenPrepared(CppSQLite3DB& kDB, const std::string& sPath)
{
    if (!PrepareFile(sPath))
        throw CppSQLite3Exception(SQLITE_CANTOPEN, "the database file cannot be created");
    kDB.Open(sPath.c_str());
    // Opening reads nothing yet: the first look at the schema finds a damaged file.
    kDB.ExecuteScalar("select count(*) from sqlite_master;");
}

// A free name beside the damaged file for it to move to.
std::string DamagedName(const std::string& sPath)
{
    std::string sName = sPath + ".damaged";
    struct stat st;
    for (int i = 1; ::lstat(sName.c_str(), &st) == 0; ++i)
        sName = sPath + ".damaged" + std::to_string(i);
    return sName;
}
} // namespace

namespace CtAccountFiles
{
bool PrepareFolder(const std::string& sRoot, std::string& sFolder)
{
    sFolder = (sRoot.empty() ? std::string(".") : sRoot) + "/accounts";
    struct stat st;
    if (::stat(sFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    {
        Tighten(sFolder, 0700);
        return true;
    }
    if (plat::MakeDir(sFolder.c_str(), 0700) != 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kFilesTitle, "cannot create %s: %s",
                  sFolder.c_str(), plat::ErrorText(errno).c_str());
        return false;
    }
    // The umask may have taken bits away; it cannot have added any.
    return true;
}

void OpenStore(CppSQLite3DB& kDB, const std::string& sPath)
{
    try
    {
        OpenPrepared(kDB, sPath);
        return;
    }
    catch (const CppSQLite3Exception& e)
    {
        kDB.Close();
        if (e.Code() != SQLITE_NOTADB && e.Code() != SQLITE_CORRUPT)
            throw;
    }
    const std::string sAside = DamagedName(sPath);
    if (plat::RenamePath(sPath.c_str(), sAside.c_str()) != 0)
        throw CppSQLite3Exception(SQLITE_CANTOPEN, "a damaged database cannot be moved aside");
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kFilesTitle,
              "%s is not a database: kept as %s, made anew", sPath.c_str(), sAside.c_str());
    OpenPrepared(kDB, sPath);
}
} // namespace CtAccountFiles
