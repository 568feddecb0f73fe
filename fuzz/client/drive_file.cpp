// The client driver's drive file as DV_CLIENT_DRIVE names it: any bytes are
// read through ReadDriveFile and through the environment's switch. A refused
// file leaves the caller's values as they were and gives a reason that names
// at most a line and its key, never a value; what is logged or told on
// standard error is that reason and the path, so no password leaks. An
// accepted file written again in the file's own syntax reads back the same.
#include "program/ClientDriver.h"

#include "testkit/ScratchFolder.h"

#include "Utility/TUtReport.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
const size_t kDriveLimit = 64 * 1024;

void Check(bool b)
{
    if (!b)
        std::abort();
}

std::string s_sLogged;

void KeepReport(int, int, const char* pcTitle, const char* pcText)
{
    s_sLogged += std::string(pcTitle ? pcTitle : "") + "|" + (pcText ? pcText : "") + "\n";
}

const bool s_bHooked = (TUtSetReportHook(&KeepReport), true);

// The file's lines as the reader splits them: at '\n', one '\r' dropped.
std::vector<std::string> DriveLines(const std::string& sText)
{
    std::vector<std::string> v;
    size_t uFrom = 0;
    while (uFrom < sText.size())
    {
        size_t uEnd = sText.find('\n', uFrom);
        if (uEnd == std::string::npos)
            uEnd = sText.size();
        std::string sLine = sText.substr(uFrom, uEnd - uFrom);
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        v.push_back(sLine);
        uFrom = uEnd + 1;
    }
    return v;
}

// The reason names nothing but a line and that line's own key.
bool IsValueFreeReason(const std::string& sError, const std::string& sText)
{
    if (sError == "is larger than 64 KiB")
        return sText.size() > kDriveLimit;
    if (sText.size() > kDriveLimit)
        return false;
    if (sError == "no account")
        return true;
    unsigned uLine = 0;
    int iUsed = 0;
    if (std::sscanf(sError.c_str(), "line %u: %n", &uLine, &iUsed) != 1 || iUsed == 0)
        return false;
    const std::vector<std::string> vLines = DriveLines(sText);
    if (uLine < 1 || uLine > vLines.size())
        return false;
    const std::string& sLine = vLines[uLine - 1];
    if (sLine.empty() || sLine[0] == '#')
        return false;
    const std::string sRest = sError.substr(size_t(iUsed));
    const size_t uEquals = sLine.find('=');
    if (uEquals == std::string::npos)
        return sRest == "no \"=\"";
    const std::string sKey = sLine.substr(0, uEquals);
    return sRest == "\"" + sKey + "\" again" || (sKey == "room" && sRest == "the room is not a region id") ||
           sRest == "unknown key \"" + sKey.substr(0, 32) + "\"";
}

// The values written as a drive file; an empty value is left out but for
// the required account. Line ends are "\r\n", so a value ending in '\r'
// keeps it.
std::string WriteDrive(const Nx::DriveFile& k)
{
    std::string s = "account=" + k.sAccount + "\r\n";
    if (!k.sPassword.empty())
        s += "password=" + k.sPassword + "\r\n";
    if (k.iRoom)
        s += "room=" + std::to_string(k.iRoom) + "\r\n";
    if (!k.sShots.empty())
        s += "shots=" + k.sShots + "\r\n";
    return s;
}

bool SameDrive(const Nx::DriveFile& a, const Nx::DriveFile& b)
{
    return a.sAccount == b.sAccount && a.sPassword == b.sPassword && a.iRoom == b.iRoom &&
           a.sShots == b.sShots;
}

// Standard error into a file while the switch runs; what it told.
class StderrCapture
{
public:
    explicit StderrCapture(const std::string& sPath) : m_sPath(sPath)
    {
        std::fflush(stderr);
        m_iSaved = ::dup(2);
        std::FILE* pf = std::fopen(sPath.c_str(), "wb");
        Check(m_iSaved >= 0 && pf);
        Check(::dup2(::fileno(pf), 2) == 2);
        std::fclose(pf);
    }
    std::string Finish()
    {
        std::fflush(stderr);
        Check(::dup2(m_iSaved, 2) == 2);
        ::close(m_iSaved);
        return dvtest::GetFile(m_sPath);
    }

private:
    std::string m_sPath;
    int m_iSaved = -1;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static dvtest::ScratchFolder s_folder("dv_fuzz_drive");
    Check(s_bHooked && !s_folder.Path().empty());
    const std::string sPath = s_folder / "drive.cfg";
    const std::string sText(reinterpret_cast<const char*>(pData), uSize);
    Check(dvtest::PutFile(sPath, sText));

    const Nx::DriveFile kEarlier{"earlier", "earlier secret", 7, "/earlier"};
    Nx::DriveFile kRead = kEarlier;
    std::string sError;
    const bool bRead = Nx::ReadDriveFile(sPath, kRead, sError);
    if (!bRead)
    {
        Check(SameDrive(kRead, kEarlier));
        Check(IsValueFreeReason(sError, sText));
    }
    else
    {
        Check(!kRead.sAccount.empty() && kRead.iRoom >= 0);
        const std::string sAgain = WriteDrive(kRead);
        Check(dvtest::PutFile(sPath, sAgain));
        Nx::DriveFile kBack;
        std::string sBackError;
        if (sAgain.size() <= kDriveLimit)
            Check(Nx::ReadDriveFile(sPath, kBack, sBackError) && SameDrive(kBack, kRead));
        else
            Check(!Nx::ReadDriveFile(sPath, kBack, sBackError) && sBackError == "is larger than 64 KiB");
        Check(dvtest::PutFile(sPath, sText));
    }

    // The switch logs and tells the reason and the path, nothing of the file.
    ::setenv(Nx::CLIENT_DRIVE_VARIABLE, sPath.c_str(), 1);
    s_sLogged.clear();
    StderrCapture kCapture(s_folder / "stderr.txt");
    std::unique_ptr<Nx::ClientDriver> pDriver = Nx::MakeClientDriverFromEnvironment();
    const std::string sTold = kCapture.Finish();
    ::unsetenv(Nx::CLIENT_DRIVE_VARIABLE);
    Check(bool(pDriver) == bRead);
    if (bRead)
    {
        Check(pDriver->GetStep() == Nx::ClientDriver::Step::WaitLogin);
        Check(sTold.empty());
        Check(s_sLogged == "ClientDriver|driving the client from " + sPath + "\n");
    }
    else
    {
        // Printed through "%s": a key holding a zero byte ends the line there.
        const std::string sLine = std::string(("drive file " + sPath + ": " + sError).c_str());
        Check(sTold == sLine + "\n");
        Check(s_sLogged == "ClientDriver|" + sLine + "\n");
    }
    return 0;
}
