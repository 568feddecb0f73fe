/*
 * Gathers process-level helpers over the platform layer: sleeping, random numbers drawn from
 * TUtRand15, and starting and waiting for child processes. It also covers registry reads, byte
 * shifting by a digit key, time-stamped backups, file appending, console keys, text alignment, and
 * clipboard and debugger calls. TUtLaunch tokenizes a command line and hands it to
 * TUtCreateProcess, which converts the arguments for plat::StartProcess; the handle returned is
 * what TUtWaitProcess takes. The two backup helpers share TUtBackupStamp for their names.
 */
#include "Utility/TUtProcess.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtRand.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTokenizer.h"
#include "platform/Clipboard.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Registry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

void TUtSleep(unsigned int uMilliseconds)
{
    timespec t{static_cast<time_t>(uMilliseconds / 1000), static_cast<long>(uMilliseconds % 1000) * 1000000L};
    // An interrupted sleep writes the remaining time back into t, so the loop resumes with only
    // what is left.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR)
    {
    }
}

void TUtSleepSeconds(float fSeconds)
{
    if (fSeconds > 0.0f)
        TUtSleep(static_cast<unsigned int>(fSeconds * 1000.0f));
}

int TUtRandomInt(int iLow, int iHigh)
{
    // The draw over 32768 is scaled to the range and 0.5 is added to round: for 0 and 10, a draw
    // of 16384 gives 5.
    return iLow + static_cast<int>(TUtRand15() / 32768.0 * (iHigh - iLow) + 0.5);
}

float TUtRandomFloat(float fLow, float fHigh)
{
    const float r = static_cast<float>(TUtRand15() / 32768.0);
    return fLow + (fHigh - fLow) * r;
}

bool TUtRandomChance(float fP)
{
    return fP > static_cast<float>(TUtRand15() / 32768.0);
}

int TUtBitLength(int iVal)
{
    TUT_ASSERT(iVal > 0);
    // Counts halvings until the value reaches 0: 5 goes 5, 2, 1, giving 3.
    int iBits = 0;
    for (; iVal > 0; iVal /= 2)
        ++iBits;
    return iBits;
}

TUtProcessHandle TUtCreateProcess(const char* pcProgram, char** ppcArgs, bool, const char* pcWorkDir)
{
    std::vector<std::string> args;
    // A null argument list gives no arguments; the list ends at the first null pointer.
    for (char** pp = ppcArgs; pp && *pp; ++pp)
        args.push_back(*pp);
    return plat::StartProcess(pcProgram ? pcProgram : "", args, pcWorkDir);
}

TUtProcessHandle TUtLaunch(const char* pcCommandLine, bool bNewConsole)
{
    const int kMaxArgs = 127;
    const int kMaxArgLength = 254;
    TUtTokenizer tok{TUtString(pcCommandLine)};
    TUtString sProgram, sParam;
    tok.NextToken(sProgram);
    std::vector<TUtString> params;
    while (tok.NextToken(sParam))
    {
        // The command line may come from outside: refuse rather than assert.
        if (params.size() >= size_t(kMaxArgs) || sParam.GetLength() > kMaxArgLength)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TUtLaunch() error !",
                      "command line refused: more than %d arguments or one longer than %d bytes", kMaxArgs,
                      kMaxArgLength);
            return 0;
        }
        params.push_back(sParam);
    }
    // The pointers aim into the strings held by params, which live until TUtCreateProcess has
    // returned; the list ends with a null for TUtCreateProcess's loop.
    std::vector<char*> argv;
    for (TUtString& s : params)
        argv.push_back(const_cast<char*>(s.GetBuffer()));
    argv.push_back(nullptr);
    return TUtCreateProcess(sProgram.GetBuffer(), argv.data(), bNewConsole, nullptr);
}

bool TUtWaitProcess(TUtProcessHandle hProcess, bool bWait, int* piExitCode)
{
    return plat::WaitProcess(hProcess, bWait, piExitCode);
}

bool TUtRegReadString(const char* pcSubKey, const char* pcValueName, TUtString& sOut)
{
    // The value once came through a 256-byte buffer, terminator included.
    const size_t kBufferSize = 256;
    std::string sValue;
    // A value of 256 bytes or more is refused rather than cut, and sOut is left unchanged on any
    // failure.
    if (!plat::ReadRegistryString(pcSubKey, pcValueName, sValue) || sValue.size() >= kBufferSize)
        return false;
    sOut = sValue.c_str();
    return true;
}

namespace
{
bool ShiftBytes(unsigned char* pDst, const unsigned char* pSrc, int iCount, const char* pcDigitKey, int iSign)
{
    if (!pDst || !pSrc || !pcDigitKey || iCount <= 0 || !*pcDigitKey)
        return false;
    const size_t iKeyLength = std::strlen(pcDigitKey);
    for (int i = 0; i < iCount; ++i)
    {
        // The key repeats over the bytes, and each key character adds its digit value, a non-digit
        // adding 0: with key "12", the byte values 10, 10, 10 become 11, 12, 11. Sums wrap modulo
        // 256, and the unshift form subtracts the same digits.
        const char c = pcDigitKey[size_t(i) % iKeyLength];
        const int iDigit = c >= '0' && c <= '9' ? c - '0' : 0;
        pDst[i] = static_cast<unsigned char>(pSrc[i] + iSign * iDigit);
    }
    return true;
}
} // namespace

bool TUtShiftBytes(unsigned char* pDst, const unsigned char* pSrc, int iCount, const char* pcDigitKey)
{
    return ShiftBytes(pDst, pSrc, iCount, pcDigitKey, 1);
}

bool TUtUnshiftBytes(unsigned char* pDst, const unsigned char* pSrc, int iCount, const char* pcDigitKey)
{
    return ShiftBytes(pDst, pSrc, iCount, pcDigitKey, -1);
}

TUtString TUtBackupStamp()
{
    const time_t now = std::time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    TUtString s;
    // The stamp has the form _MM_DD__hh_mm_ss in local time, with no year.
    s.Format("_%02d_%02d__%02d_%02d_%02d", t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return s;
}

void TUtBackupTar(TUtString sWorkDir, TUtString sWhat, TUtString sArchiveBase, TUtString sBackDir)
{
    const TUtString sStamp = TUtBackupStamp();
    debug_out << "time :" << sStamp << "\r\n";
    // The archive name and the listed items are taken relative to the work folder, so the folder
    // is changed before tar runs. Afterwards the process stays in sBackDir, not in the folder it
    // started in.
    plat::ChangeDirectory(sWorkDir.GetBuffer());

    std::vector<std::string> args = {"czf",
                                     std::string(sArchiveBase.GetBuffer()) + sStamp.GetBuffer() + ".tgz"};
    TUtTokenizer tok(sWhat);
    for (TUtString s; tok.NextToken(s);)
        args.push_back(s.GetBuffer());
    std::string sCommand = "tar";
    for (const std::string& s : args)
        sCommand += " " + s;
    debug_out << "tarCmd :" << sCommand.c_str() << "\n";
    plat::WaitProcess(plat::StartProcess("tar", args, nullptr), true, nullptr);

    plat::ChangeDirectory(sBackDir.GetBuffer());
}

void TUtBackupCopy(TUtString sSource, TUtString sDirBase)
{
    const TUtString sStamp = TUtBackupStamp();
    debug_out << "time :" << sStamp << "\n";
    const std::string sDir = std::string(sDirBase.GetBuffer()) + sStamp.GetBuffer();
    plat::MakeDir(sDir.c_str());
    const std::string sFrom = plat::ToSlashes(sSource.GetBuffer());
    const size_t iSlash = sFrom.rfind('/');
    // Only the last component of the source is kept: "a/b/f.dat" is copied into the stamped folder
    // as "f.dat".
    const std::string sTarget = sDir + "/" + (iSlash == std::string::npos ? sFrom : sFrom.substr(iSlash + 1));
    plat::CopyFile(sFrom.c_str(), sTarget.c_str());
}

bool TUtAppendFile(TUtString sDest, TUtString sSrc)
{
    const std::string sDestPath = plat::ToSlashes(sDest.GetBuffer());
    const std::string sSrcPath = plat::ToSlashes(sSrc.GetBuffer());
    if (!plat::IsRegularFile(sDestPath.c_str()) || !plat::IsRegularFile(sSrcPath.c_str()))
        return false;
    FILE* pIn = plat::OpenStream(sSrcPath.c_str(), "rb");
    if (!pIn)
        return false;
    FILE* pOut = plat::OpenStream(sDestPath.c_str(), "ab");
    if (!pOut)
    {
        std::fclose(pIn);
        return false;
    }
    bool bOK = true;
    char acBuf[16384];
    size_t n;
    while (bOK && (n = std::fread(acBuf, 1, sizeof(acBuf), pIn)) > 0)
        bOK = std::fwrite(acBuf, 1, n, pOut) == n;
    bOK = bOK && !std::ferror(pIn);
    std::fclose(pIn);
    // The result is true only when every chunk was written, the read ended without error and the
    // destination closed without error.
    return std::fclose(pOut) == 0 && bOK;
}

int TUtKbHit()
{
    return plat::ConsoleKeyWaiting();
}

int TUtGetCh()
{
    return plat::ConsoleReadKey();
}

int TUtGetKey()
{
    return plat::ConsoleKeyWaiting() ? plat::ConsoleReadKey() : 0;
}

int TUtClearScreen()
{
    plat::ConsoleClear();
    return 0;
}

TUtString TUtReadLine()
{
    char acLine[128];
    // At most 127 bytes are read per call, and the newline is kept when it fits; end of input or
    // an error gives an empty string.
    if (!std::fgets(acLine, sizeof(acLine), stdin))
        return TUtString();
    return TUtString(acLine);
}

int TUtPadAmount(int iWidth, int iLength, int iMode)
{
    const int d = iWidth - iLength;
    if (d < 1)
        return 0;
    // Returns the left padding: half the spare width in mode 1, all of it in mode 2, none
    // otherwise; width 10 and length 3 in mode 1 give 3.
    return iMode == 1 ? d / 2 : iMode == 2 ? d : 0;
}

TUtString TUtRepeatChar(const char* pcChar, int iCount)
{
    TUtString s;
    for (int i = 0; pcChar && i < iCount; ++i)
        s += *pcChar;
    return s;
}

TUtString& TUtAlignText(TUtString& sOut, int iWidth, TUtString sText, int iMode, bool bCut)
{
    const int iLength = sText.GetLength();
    const int iLeft = TUtPadAmount(iWidth, iLength, iMode);
    if (iLength > iWidth && bCut)
        sText = sText.Mid(0, iWidth);
    // Right padding fills the rest, so width 10 and "abc" in mode 1 give 3 spaces, the text and 4
    // spaces. A longer text gets no padding and is cut to the width only when bCut is set.
    int iRight = iWidth - iLength - iLeft;
    if (iRight < 0)
        iRight = 0;
    sOut = TUtRepeatChar(" ", iLeft) + sText + TUtRepeatChar(" ", iRight);
    return sOut;
}

bool TUtMessageBox(const char* pcText, const char* pcCaption)
{
    plat::ShowMessageBox(pcCaption, pcText);
    return true;
}

void TUtOutputDebugString(const char* pcText)
{
    TUtOut::ToDebugger(pcText);
}

bool TUtRedirectStderr(const char* pcPath)
{
    return pcPath && std::freopen(pcPath, "w", stderr) != nullptr;
}

bool TUtSetClipboardText(const char* pcText)
{
    return plat::SetClipboardText(pcText);
}

bool TUtGetClipboardText(std::string& sOut)
{
    return plat::GetClipboardText(sOut);
}

void TUtPrintTypeSizes()
{
    debug_out.DisplayMsg(0, "type", "in bytes");
    const struct
    {
        const char* pcName;
        int iSize;
    } sizes[] = {
        {"float", sizeof(float)},    {"int", sizeof(int)},       {"bool", sizeof(bool)},
        {"void *", sizeof(void*)},   {"WORD", sizeof(uint16_t)}, {"LONG", sizeof(int32_t)},
        {"double", sizeof(double)},  {"char", sizeof(char)},     {"wchar_t", sizeof(wchar_t)},
        {"DWORD", sizeof(uint32_t)}, {"BYTE", sizeof(uint8_t)},
    };
    for (const auto& s : sizes)
        debug_out.DisplayMsg(0, s.pcName, "\t%d", s.iSize);
}
