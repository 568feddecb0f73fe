/*
 * Writes and reads crash reports (call-stack files). On a fault, the platform hook calls
 * ExceptionFilter. _SaveInHandler then builds the body in static buffers through MemorySink,
 * deflates it in a static arena and writes it with plain system calls. An assertion goes through
 * Save, which writes through TUtFile. Both paths then call _Report, which shows the text and ends
 * the process. Settings live in fixed static arrays that the setters fill and the handler only
 * reads, and Install must run first so that the OS name, CPUID record and time zone are ready.
 * Load parses a file in the same item order that PutBody writes, and MakeFileReport turns it into
 * viewer text.
 */
#include "Utility/TUtCrashReport.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtCpuIdInfo.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtProcess.h"
#include "Utility/TUtSystemInfo.h"
#include "Utility/TUtTime.h"
#include "Utility/TUtTimer.h"

#include "platform/CrashHook.h"
#include "platform/SafeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// Owned by m_pException: allocated by Load and freed by _Clear.
struct _TUtBugReport::ExceptionCopy
{
    uint8_t acRecord[RECORD_SIZE];
    uint8_t acContext[CONTEXT_SIZE];
};

namespace
{
// The compile date. It is written into every file and compared on Load, where a differing date is
// only logged.
const char* const kBuildDate = __DATE__;
const char* const kDefaultPrefix = "bug_report";
const char* const kCallstackLoadTitle = "_TUtBugReport::Load error !";
const uint32_t kContextMarker = 0x3436584Cu; // "LX64"

// Bounds of what a call-stack file may hold; our writer stays well inside.
const uint32_t kMaxDateLength = 64;
// ReadItem refuses any longer length, so an oversized or damaged item counts as damage instead of
// a large allocation.
const uint32_t kMaxVersionLength = 256;
const uint32_t kMaxSystemLength = 64 * 1024;
const uint32_t kMaxAssertionLength = 4096;

// ---- Settings (written at start-up, read by the handler)

char s_acMessage[_TUtBugReport::MESSAGE_SIZE] =
    "The below data has been saved to file - '%s', \r\nplease send this file to the support team, Thank you!";
char s_acVersion[_TUtBugReport::VERSION_SIZE] = "??.??.??";
char s_acPrefix[_TUtBugReport::PREFIX_SIZE] = "bug_report";
// Empty until SetLogName, and its tail path is empty too, so no log tail is read.
char s_acLogName[_TUtBugReport::LOG_NAME_SIZE];
// Derived when set, so that the handler needs no path work.
char s_acNamePart[_TUtBugReport::PREFIX_SIZE] = "bug_report";
// The 8 extra bytes leave room for the ".log" that DeriveTailPath may append.
char s_acTailPath[_TUtBugReport::LOG_NAME_SIZE + 8];
bool s_bWriteDump = false;
TUtBugReportExtraInfo s_pfnExtraInfo = nullptr;
TUtBugReportBefore s_pfnBefore = nullptr;

// Facts read once before any crash.
char s_acOsName[128];
// Its CPUID record is filled by PrepareFacts, so the handler's FormatText finds it already read.
CpuIdInfo s_kCpuId;

// The system information of the report in progress: the report text shows
// the same text as its file, without measuring the clock again.
char s_acSystem[8192];
bool s_bSystemReady = false;

// The handler's buffers: nothing is allocated before its file is written.
char s_acPlain[48 * 1024];
// The layout is 4 bytes of packed size, the deflate output, then 4 bytes of plain size. WriteBlock
// gives deflate all but those 8 bytes.
uint8_t s_acPacked[56 * 1024 + 8];
alignas(16) uint8_t s_acArena[384 * 1024];
// The arena's bump offset is reset at the start of every WriteBlock, which frees everything at
// once.
size_t s_uArenaUsed = 0;
char s_acHandlerTail[_TUtBugReport::LOG_TAIL_SIZE + 1];
char s_acFileName[_TUtBugReport::PREFIX_SIZE + 32];
char s_acFilePath[4096 + sizeof(s_acFileName) + 2];

void CopySetting(char* pcTo, size_t uSize, const char* pcFrom)
{
    const char* pc = pcFrom ? pcFrom : "";
    // A null source becomes empty. At most uSize − 1 bytes are copied and then terminated, so with
    // uSize 4, "abcdef" becomes "abc". uSize must be at least 1.
    const size_t n = ::strnlen(pc, uSize - 1);
    std::memcpy(pcTo, pc, n);
    pcTo[n] = 0;
}

// The name part of the prefix (folder and extension dropped, either separator).
void DeriveNamePart(const char* pcPrefix, char* pcOut, size_t uSize)
{
    TUtPath kPath(TUtString(pcPrefix), true);
    CopySetting(pcOut, uSize, kPath.GetName().GetBuffer());
}

// The error log's file: its path with '/' separators and ".log" added.
void DeriveTailPath(const char* pcLogName, char* pcOut, size_t uSize)
{
    if (!pcLogName || !*pcLogName)
    {
        pcOut[0] = 0;
        return;
    }
    TUtString sPath = TUtToSlashes(TUtString(pcLogName));
    const int n = sPath.GetLength();
    // The suffix test ignores case: "err.LOG" is kept, "err" becomes "err.log", and any path
    // shorter than 4 characters always gets ".log".
    if (n < 4 || TUtString(sPath.GetBuffer() + n - 4).GetLower() != ".log")
        sPath += ".log";
    CopySetting(pcOut, uSize, sPath.GetBuffer());
}

void PrepareFacts()
{
    // A later Save or BuildReport checks s_acOsName being empty to know these facts were never
    // prepared.
    CopySetting(s_acOsName, sizeof(s_acOsName), g_OsVersionInfo.GetName().GetBuffer());
    s_kCpuId.GetValue(0);
    ::tzset();
}

// ---- Texts of the report that the handler builds without allocating

void AddStamp(plat::SafeText& t)
{
    const time_t iNow = static_cast<time_t>(TUtGetTime());
    struct tm kTime;
    // Not on the async-signal-safe list: localtime_r holds the time zone's
    // lock while it converts; the zone was read at installation, and a fault
    // inside a conversion on this very thread is left to the watchdog.
    if (!::localtime_r(&iNow, &kTime))
        std::memset(&kTime, 0, sizeof(kTime));
    // The stamp is year, month, day, '-', hour, minute and second with no other separators. A
    // failed conversion leaves all fields zero, which gives year 1900, month 1 and day 0.
    t.AddUnsigned(static_cast<uint64_t>(kTime.tm_year + 1900), 4)
        .AddUnsigned(static_cast<uint64_t>(kTime.tm_mon + 1), 2);
    t.AddUnsigned(static_cast<uint64_t>(kTime.tm_mday), 2)
        .Add('-')
        .AddUnsigned(static_cast<uint64_t>(kTime.tm_hour), 2);
    t.AddUnsigned(static_cast<uint64_t>(kTime.tm_min), 2).AddUnsigned(static_cast<uint64_t>(kTime.tm_sec), 2);
}

void MakeFileName(char* pcOut, size_t uSize, const char* pcNamePart, const char* pcExtension)
{
    plat::SafeText t(pcOut, uSize);
    // The result is the name part, '_', the stamp, then the extension, written through a SafeText
    // bounded by uSize.
    t.Add(pcNamePart).Add('_');
    AddStamp(t);
    t.Add(pcExtension);
}

// "OS: ...", the processor's two lines, memory, disk, display: each line
// ends in CR LF. Measures the processor's clock for half a second.
int BuildSystemText(char* pcOut, size_t uSize)
{
    plat::SafeText t(pcOut, uSize);
    t.Add("OS: ").Add(s_acOsName).Add("\r\n");
    int64_t iTicks = 0;
    // Ticks per second over half a second. FormatText divides this by 1048576, so 3,000,000,000
    // ticks per second shows as 2861.
    TUtFastTimer::Measure(iTicks, 0.5f);
    char acCpu[192];
    s_kCpuId.FormatText(iTicks, acCpu, sizeof(acCpu));
    t.Add(acCpu).Add("\r\n");
    // The figures come from open/read of /proc; getrlimit, getcwd and statvfs
    // are plain system calls, though not on the async-signal-safe list.
    char acMemory[128];
    MemoryStatusInfo::FormatText(acMemory, sizeof(acMemory));
    t.Add(acMemory).Add("\r\n");
    char acFolder[2048];
    if (!::getcwd(acFolder, sizeof(acFolder)))
        acFolder[0] = 0;
    char acDisk[sizeof(acFolder) + 96];
    DiskSpaceInfo::FormatText(acFolder, acDisk, sizeof(acDisk));
    t.Add(acDisk).Add("\r\n");
    // BuildReport skips the first 4 bytes of this text, expecting its "OS: " to be there.
    t.Add("\r\n"); // the display text is empty
    return static_cast<int>(t.Length());
}

// The last bytes of the error log; false when it cannot be opened.
bool ReadLogTail(const char* pcPath, char* pcOut, int& riLength)
{
    riLength = 0;
    pcOut[0] = 0;
    if (!pcPath || !*pcPath)
        return false;
    const int fd = ::open(pcPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // A file longer than LOG_TAIL_SIZE is read from LOG_TAIL_SIZE bytes before its end. A file of
    // LOG_TAIL_SIZE + 100 bytes is read from offset 100. pcOut must hold LOG_TAIL_SIZE + 1 bytes.
    if (::fstat(fd, &st) == 0 && st.st_size > _TUtBugReport::LOG_TAIL_SIZE)
        ::lseek(fd, st.st_size - _TUtBugReport::LOG_TAIL_SIZE, SEEK_SET);
    while (riLength < _TUtBugReport::LOG_TAIL_SIZE)
    {
        const ssize_t n =
            ::read(fd, pcOut + riLength, static_cast<size_t>(_TUtBugReport::LOG_TAIL_SIZE - riLength));
        if (n < 0 && errno == EINTR)
            continue;
        // A read error or end of file stops the loop, and true is still returned with the bytes
        // read so far.
        if (n <= 0)
            break;
        riLength += static_cast<int>(n);
    }
    pcOut[riLength] = 0;
    ::close(fd);
    return true;
}

using TUtCrashBytes::Get32;
using TUtCrashBytes::Get64;
using TUtCrashBytes::Put32;
using TUtCrashBytes::Put64;

// The fault record and the processor context of the documented layout.
void MakeBlocks(const plat::FaultContext& k, bool bAssertion, uint8_t* pRecord, uint8_t* pContext)
{
    std::memset(pRecord, 0, _TUtBugReport::RECORD_SIZE);
    std::memset(pContext, 0, _TUtBugReport::CONTEXT_SIZE);
    const uint64_t uIp = k.registers[plat::FAULT_REG_IP];
    // For an assertion the words at 4 and 16 are 1, the word at 20 is ASSERTION_MARKER and the
    // word at 24 is 0. For a fault they are 0, 2, the write flag and the low 32 bits of the
    // address. MakeFileReport reads the word at 20 and the 64-bit values at 28 and 36.
    Put32(pRecord + 0, _TUtBugReport::ACCESS_VIOLATION);
    Put32(pRecord + 4, bAssertion ? 1 : 0);
    Put32(pRecord + 12, static_cast<uint32_t>(uIp));
    Put32(pRecord + 16, bAssertion ? 1 : 2);
    Put32(pRecord + 20, bAssertion ? static_cast<uint32_t>(_TUtBugReport::ASSERTION_MARKER)
                                   : static_cast<uint32_t>(k.write ? 1 : 0));
    Put32(pRecord + 24, bAssertion ? 0 : static_cast<uint32_t>(k.address));
    Put64(pRecord + 28, k.address);
    Put64(pRecord + 36, uIp);
    Put32(pRecord + 44, static_cast<uint32_t>(k.signal));
    Put32(pRecord + 48, static_cast<uint32_t>(k.code));

    Put32(pContext + 0, kContextMarker);
    Put32(pContext + 4, static_cast<uint32_t>(k.signal));
    Put32(pContext + 8, static_cast<uint32_t>(k.code));
    Put32(pContext + 12, static_cast<uint32_t>(k.write));
    Put64(pContext + 16, k.address);
    Put64(pContext + 24, k.errorCode);
    // The registers take 8 bytes each from offset 32, so they must end by 176, where the module
    // base goes. MakeFileReport reads the module name as 128 bytes from 184.
    for (int i = 0; i < plat::kFaultRegisterCount; ++i)
        Put64(pContext + 32 + 8 * i, k.registers[i]);
    // Not async-signal-safe: dladdr, as for the frames (TUtStackWalk.cpp).
    plat::AddressInfo kInfo;
    plat::DescribeAddress(uIp, kInfo, false);
    Put64(pContext + 176, kInfo.moduleBase);
    std::memcpy(pContext + 184, kInfo.module, std::strlen(kInfo.module));
}

// ---- The body of a call-stack file, into any sink

class Sink
{
public:
    virtual ~Sink() {}
    virtual bool Put(const void* p, uint32_t n) = 0;
    // An item is a 4-byte length followed by its bytes, so an empty or null string writes the
    // length alone. ReadItem reads the same form.
    bool PutString(const char* p, uint32_t n)
    {
        uint8_t acLength[4];
        Put32(acLength, n);
        return Put(acLength, 4) && (n == 0 || Put(p, n));
    }
    bool PutString(const char* p)
    {
        return PutString(p ? p : "", p ? static_cast<uint32_t>(std::strlen(p)) : 0);
    }
};

// Fixed memory: the handler's sink.
class MemorySink : public Sink
{
public:
    MemorySink(char* p, size_t n) : m_p(p), m_uSize(n), m_uUsed(0) {}
    bool Put(const void* p, uint32_t n) override
    {
        // Comparing against the free space instead of m_uUsed + n cannot overflow. A refused write
        // leaves the buffer unchanged.
        if (n > m_uSize - m_uUsed)
            return false;
        std::memcpy(m_p + m_uUsed, p, n);
        m_uUsed += n;
        return true;
    }
    size_t Used() const { return m_uUsed; }

private:
    char* m_p;
    size_t m_uSize;
    size_t m_uUsed;
};

class FileSink : public Sink
{
public:
    explicit FileSink(TUtFile& rFile) : m_rFile(rFile) {}
    // True only when TUtFile wrote all n bytes.
    bool Put(const void* p, uint32_t n) override { return m_rFile.Write(p, n) == n; }

private:
    TUtFile& m_rFile;
};

// The log tail is written only when iTailLength >= 0.
bool PutBody(Sink& rSink, const char* pcSystem, uint32_t uSystemLength, const plat::FaultContext& k,
             const char* pcAssertion, const char* pcTail, int iTailLength)
{
    // The order here is the order Load reads: date, version, system text, record, context, frames,
    // assertion, then tail. Only the two block writes decide the result; the other writes' results
    // are not checked.
    rSink.PutString(kBuildDate);
    rSink.PutString(s_acVersion);
    rSink.PutString(pcSystem, uSystemLength);
    uint8_t acRecord[_TUtBugReport::RECORD_SIZE], acContext[_TUtBugReport::CONTEXT_SIZE];
    MakeBlocks(k, pcAssertion != nullptr, acRecord, acContext);
    if (!rSink.Put(acRecord, sizeof(acRecord)) || !rSink.Put(acContext, sizeof(acContext)))
        return false;
    _TUtStackFrame kFrame;
    _TUtBugReport::InitFrame(&kFrame, &k);
    const uint8_t cMore = 1, cEnd = 0;
    // Each frame is preceded by a byte of 1, and the list ends with a 0 byte. At most MAX_FRAMES
    // frames are written.
    for (int i = 0; i < _TUtBugReport::MAX_FRAMES && _TUtBugReport::StepFrame(&kFrame); ++i)
    {
        rSink.Put(&cMore, 1);
        rSink.Put(kFrame.acBytes, sizeof(kFrame.acBytes));
    }
    rSink.Put(&cEnd, 1);
    rSink.PutString(pcAssertion);
    // With no tail the body ends after the assertion item, and Load takes that end as an absent
    // tail rather than damage.
    if (iTailLength >= 0)
        rSink.PutString(pcTail, static_cast<uint32_t>(iTailLength));
    return true;
}

// ---- The compressed block of the handler's file (TUtFile's body: u32 packed
// size, one zlib stream, u32 plain size), deflated in a static arena.

voidpf ArenaAlloc(voidpf, uInt uItems, uInt uSize)
{
    // Requests are rounded up to 16 bytes: 3 items of 10 bytes take 32. Returning Z_NULL when the
    // arena is full makes deflateInit or deflate fail, and the handler's write then fails.
    size_t n = (static_cast<size_t>(uItems) * uSize + 15) & ~static_cast<size_t>(15);
    if (n > sizeof(s_acArena) - s_uArenaUsed)
        return Z_NULL;
    void* p = s_acArena + s_uArenaUsed;
    s_uArenaUsed += n;
    return p;
}

// A no-op, because the arena is reclaimed as a whole by the reset in WriteBlock.
void ArenaFree(voidpf, voidpf) {}

bool WriteAll(int fd, const void* p, size_t n)
{
    const uint8_t* pc = static_cast<const uint8_t*>(p);
    while (n > 0)
    {
        // Short writes are continued, and EINTR is retried. Any other failure or a zero-byte write
        // gives false.
        const ssize_t w = ::write(fd, pc, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        pc += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool WriteBlock(int fd, const char* pcPlain, size_t uPlain)
{
    s_uArenaUsed = 0;
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    zs.zalloc = &ArenaAlloc;
    zs.zfree = &ArenaFree;
    if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(pcPlain));
    zs.avail_in = static_cast<uInt>(uPlain);
    zs.next_out = s_acPacked + 4;
    zs.avail_out = static_cast<uInt>(sizeof(s_acPacked) - 8);
    // A single Z_FINISH call must finish the stream. Output that does not fit in the buffer gives
    // a result other than Z_STREAM_END, and nothing is written.
    const int rc = deflate(&zs, Z_FINISH);
    const uint32_t uPacked = static_cast<uint32_t>(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return false;
    Put32(s_acPacked, uPacked);
    // The plain size follows directly after the packed bytes, which the 4 bytes reserved in
    // avail_out leave room for.
    Put32(s_acPacked + 4 + uPacked, static_cast<uint32_t>(uPlain));
    return WriteAll(fd, s_acPacked, uPacked + 8);
}

// ---- Closing message: the escapes become line breaks, then "%s" the path.
// (Expanding the escapes after the path would break a path holding "\n".)
void ExpandMessage(const char* pcPath)
{
    char acEscaped[_TUtBugReport::MESSAGE_SIZE];
    plat::SafeText e(acEscaped, sizeof(acEscaped));
    for (const char* p = s_acMessage; *p; ++p)
    {
        // The escapes are the two typed characters backslash and n or r. Line breaks already
        // present in the text pass through unchanged.
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == 'r'))
            e.Add(*++p == 'n' ? '\n' : '\r');
        else
            e.Add(*p);
    }
    char acOut[_TUtBugReport::MESSAGE_SIZE];
    plat::SafeText t(acOut, sizeof(acOut));
    for (const char* p = acEscaped; *p; ++p)
    {
        // Every "%s" is replaced. The result overwrites s_acMessage, so a later call finds no "%s"
        // left, and the text is cut to MESSAGE_SIZE.
        if (p[0] == '%' && p[1] == 's')
        {
            t.Add(pcPath);
            ++p;
        }
        else
            t.Add(*p);
    }
    CopySetting(s_acMessage, sizeof(s_acMessage), acOut);
}

void AppendDashes(TUtString& rOut, bool bLineEnd)
{
    rOut += TUtString(std::string(59, '-').c_str());
    if (bLineEnd)
        rOut += "\r\n";
}

// A string item of at most uMax bytes; false when cut short or longer.
bool ReadItem(TUtFile& rFile, TUtString& rOut, uint32_t uMax, bool& rbAtEnd)
{
    // The first byte alone tells the end of the body from a cut length.
    uint8_t acLength[4];
    // A file that ends before the first length byte sets rbAtEnd. A file that ends after 1 to 3
    // length bytes is damage.
    rbAtEnd = rFile.Read(acLength, 1) != 1;
    if (rbAtEnd || rFile.Read(acLength + 1, 3) != 3)
        return false;
    const uint32_t n = Get32(acLength);
    // For example, a build date of length 70 exceeds kMaxDateLength (64) and is refused.
    if (n > uMax)
        return false;
    std::string sText(n, '\0');
    if (n && rFile.Read(&sText[0], n) != n)
        return false;
    // Taken through c_str, so the text stops at its first zero byte.
    rOut = sText.c_str();
    return true;
}

void CompareSetting(const char* pcWhat, const TUtString& sFile, const char* pcProgram, const char* pcPath)
{
    const TUtString sProgram(pcProgram);
    // Equal texts log nothing. A file whose text sorts before the program's is reported as older,
    // and one that sorts after is reported as newer.
    const char* pcRelation = sFile < sProgram ? "older" : sProgram < sFile ? "newer" : nullptr;
    if (pcRelation)
        debug_out.DisplayMsg(2, TUT_LOG_ERROR, kCallstackLoadTitle,
                             "the %s of this callstack file - %s is %s then EXE file(%s/%s)", pcWhat, pcPath,
                             pcRelation, sFile.GetBuffer(), pcProgram);
}
} // namespace

// The entry points that the platform hooks call.
struct _TUtBugReportEntries
{
    static void OnFault(plat::FaultContext& rContext) { _TUtBugReport::ExceptionFilter(rContext); }

    static void OnAssertion(const char*, const char* pcLine)
    {
        if (!plat::ClaimCrash())
            return; // inside our own report: the assertion ends the process
        // Save writes through TUtFile here, outside a signal handler. _Report then also copies the
        // report to the clipboard and ends the process.
        plat::FaultContext kContext;
        plat::CaptureCurrent(kContext, 0);
        _TUtBugReport kReport;
        kReport.Save(TUtString(s_acPrefix), TUtString(s_acLogName), &kContext, TUtString(pcLine));
        kReport._Report(kContext, pcLine, false);
    }
};

// ---- Settings

const char* _TUtBugReport::SetMessage(const char* pcText)
{
    CopySetting(s_acMessage, sizeof(s_acMessage), pcText);
    return s_acMessage;
}

const char* _TUtBugReport::SetVersion(const char* pcText)
{
    CopySetting(s_acVersion, sizeof(s_acVersion), pcText);
    return s_acVersion;
}

const char* _TUtBugReport::SetFilePrefix(const char* pcText)
{
    // A null prefix restores the default. The name part is derived right away, so the handler uses
    // it without any path work.
    CopySetting(s_acPrefix, sizeof(s_acPrefix), pcText ? pcText : kDefaultPrefix);
    DeriveNamePart(s_acPrefix, s_acNamePart, sizeof(s_acNamePart));
    return s_acPrefix;
}

const char* _TUtBugReport::SetLogName(const char* pcText)
{
    CopySetting(s_acLogName, sizeof(s_acLogName), pcText);
    DeriveTailPath(s_acLogName, s_acTailPath, sizeof(s_acTailPath));
    return s_acLogName;
}

TUtBugReportExtraInfo _TUtBugReport::SetExtraInfoCallback(TUtBugReportExtraInfo pfnCallback)
{
    // Returns the callback just set, not the one it replaced. The same holds for
    // SetBeforeReportCallback.
    s_pfnExtraInfo = pfnCallback;
    return s_pfnExtraInfo;
}

TUtBugReportBefore _TUtBugReport::SetBeforeReportCallback(TUtBugReportBefore pfnCallback)
{
    s_pfnBefore = pfnCallback;
    return s_pfnBefore;
}

const char* _TUtBugReport::GetMessage()
{
    return s_acMessage;
}

const char* _TUtBugReport::GetVersion()
{
    return s_acVersion;
}

const char* _TUtBugReport::GetFilePrefix()
{
    return s_acPrefix;
}

const char* _TUtBugReport::GetLogName()
{
    return s_acLogName;
}

const char* _TUtBugReport::GetBuildDate()
{
    return kBuildDate;
}

// ---- Installation

bool _TUtBugReport::Install(bool bWriteDump)
{
    // Each failure rings the terminal bell on standard error and leaves the fault handler not
    // installed.
    if (!LoadDbgHelp())
    {
        (void)::write(STDERR_FILENO, "\a", 1);
        return false;
    }
    // The facts are prepared before the handler goes in, so a crash right after installation finds
    // them.
    PrepareFacts();
    s_bWriteDump = bWriteDump;
    if (!plat::InstallFaultHandler(&_TUtBugReportEntries::OnFault))
    {
        (void)::write(STDERR_FILENO, "\a", 1);
        return false;
    }
    TUtSetAssertCrashHook(&_TUtBugReportEntries::OnAssertion);
    return true;
}

// ---- Record

_TUtBugReport::_TUtBugReport() : m_pException(nullptr), m_apFrames{} {}

_TUtBugReport::~_TUtBugReport()
{
    _Clear();
}

// Frames fill the slots from 0 with no gaps, which is what lets GetFrameCount stop at the first
// null.
void _TUtBugReport::_Clear()
{
    delete m_pException;
    m_pException = nullptr;
    for (_TUtStackFrame*& p : m_apFrames)
    {
        delete p;
        p = nullptr;
    }
}

const _TUtStackFrame* _TUtBugReport::GetFrame(int i) const
{
    return i >= 0 && i < MAX_FRAMES ? m_apFrames[i] : nullptr;
}

int _TUtBugReport::GetFrameCount() const
{
    int n = 0;
    while (n < MAX_FRAMES && m_apFrames[n])
        ++n;
    return n;
}

const uint8_t* _TUtBugReport::GetRecord() const
{
    return m_pException ? m_pException->acRecord : nullptr;
}

const uint8_t* _TUtBugReport::GetContext() const
{
    return m_pException ? m_pException->acContext : nullptr;
}

bool _TUtBugReport::Save(const TUtString& sPrefix, const TUtString& sLogName,
                         const plat::FaultContext* pContext, const TUtString& sAssertion)
{
    if (!pContext)
        return false;
    // Covers a Save that runs without Install having been called.
    if (s_acOsName[0] == 0)
        PrepareFacts();
    char acNamePart[PREFIX_SIZE], acTailPath[LOG_NAME_SIZE + 8];
    DeriveNamePart(sPrefix.GetBuffer(), acNamePart, sizeof(acNamePart));
    DeriveTailPath(sLogName.GetBuffer(), acTailPath, sizeof(acTailPath));
    char acName[PREFIX_SIZE + 32];
    MakeFileName(acName, sizeof(acName), acNamePart, ".er");
    // The file is created in the current directory. m_sFilePath joins that directory and the name.
    TUtFile kFile(TUtString(acName), TUtFile::MODE_BINARY | TUtFile::MODE_WRITE | TUtFile::MODE_COMPRESS);

    BuildSystemText(s_acSystem, sizeof(s_acSystem));
    s_bSystemReady = true;
    TUtString sSystem(s_acSystem);
    // The extra text is appended only to the file's copy, and the shown report calls the callback
    // again.
    if (s_pfnExtraInfo)
    {
        s_pfnExtraInfo(sSystem);
        sSystem += "\r\n";
        // Within what a loader takes from a file.
        if (sSystem.GetLength() > static_cast<int>(kMaxSystemLength))
            sSystem.CutRight(sSystem.GetLength() - static_cast<int>(kMaxSystemLength));
    }
    char acTail[LOG_TAIL_SIZE + 1];
    int iTail = 0;
    const bool bTail = ReadLogTail(acTailPath, acTail, iTail);

    FileSink kSink(kFile);
    const bool bAssertion = !sAssertion.IsEmpty();
    if (!PutBody(kSink, sSystem.GetBuffer(), static_cast<uint32_t>(sSystem.GetLength()), *pContext,
                 bAssertion ? sAssertion.GetBuffer() : nullptr, acTail, bTail ? iTail : -1))
        return false;
    // Kept for _Report, which puts the tail under the report's log section.
    m_sLogTail = bTail ? acTail : "";
    m_sFilePath = TUtGetCurrentDirectory() + "/" + acName;
    return true;
}

bool _TUtBugReport::_SaveInHandler(const plat::FaultContext& k)
{
    // The handler's form of Save takes no assertion. It uses only the settings derived at set time
    // and the static buffers until the file is closed.
    const int iSystem = BuildSystemText(s_acSystem, sizeof(s_acSystem));
    s_bSystemReady = true;
    int iTail = 0;
    const bool bTail = ReadLogTail(s_acTailPath, s_acHandlerTail, iTail);
    // A body larger than s_acPlain makes a Put fail. If that is one of the blocks, no file is
    // created.
    MemorySink kSink(s_acPlain, sizeof(s_acPlain));
    if (!PutBody(kSink, s_acSystem, static_cast<uint32_t>(iSystem), k, nullptr, s_acHandlerTail,
                 bTail ? iTail : -1))
        return false;
    MakeFileName(s_acFileName, sizeof(s_acFileName), s_acNamePart, ".er");
    const int fd = ::open(s_acFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The file is written in the same form TUtFile's compressed mode uses, so Load can read it.
    const bool bWritten = WriteBlock(fd, s_acPlain, kSink.Used());
    ::close(fd);
    if (!bWritten)
        return false;
    plat::SafeText t(s_acFilePath, sizeof(s_acFilePath));
    char acFolder[4096];
    if (::getcwd(acFolder, sizeof(acFolder)))
        t.Add(acFolder).Add('/');
    t.Add(s_acFileName);
    // The file is written: from here on the report may allocate.
    m_sFilePath = s_acFilePath;
    m_sLogTail = bTail ? s_acHandlerTail : "";
    return true;
}

void _TUtBugReport::ExceptionFilter(plat::FaultContext& rContext)
{
    // _Report runs even when saving failed, and the message then names an empty path.
    _TUtBugReport kReport;
    kReport._SaveInHandler(rContext);
    kReport._Report(rContext, nullptr, true);
}

void _TUtBugReport::_Report(const plat::FaultContext& k, const char* pcAssertion, bool bInHandler)
{
    // _Report never returns: it flushes stdio and ends the process with _exit(1), after the
    // optional dump, the before-callback and the display.
    if (s_bWriteDump)
    {
        char acDump[PREFIX_SIZE + 32];
        MakeFileName(acDump, sizeof(acDump), s_acNamePart, ".dmp");
        WriteMiniDump(acDump, &k);
    }
    ExpandMessage(m_sFilePath.GetBuffer());
    _TUtStackFrame kFrame;
    // The frame is stepped once before GetStackText is given it.
    InitFrame(&kFrame, &k);
    StepFrame(&kFrame);
    if (s_pfnBefore)
        s_pfnBefore();

    TUtString sReport;
    char acStack[STACK_TEXT_SIZE] = {};
    GetStackText(acStack, &kFrame);
    const char* pcLogTitle;
    if (pcAssertion)
    {
        BuildReport(pcAssertion, nullptr, nullptr, nullptr, acStack, m_sLogTail.GetBuffer(), sReport, true,
                    true, true);
        pcLogTitle = "Assertion Failed!";
    }
    else
    {
        TUtString sTitle;
        sTitle.Format("Illegal memory %s at address 0x%llX", k.write ? "write" : "read",
                      static_cast<unsigned long long>(k.address));
        char acSymbol[SYMBOL_SIZE] = {}, acFile[FILE_SIZE] = {}, acLine[LINE_SIZE] = {};
        // The symbol is looked up one byte before the instruction pointer. MakeFileReport
        // subtracts 1 from the stored pointer in the same way, so both name the same symbol.
        GetSymbol(k.registers[plat::FAULT_REG_IP] - 1, acSymbol, acFile, acLine);
        BuildReport(sTitle.GetBuffer(), acSymbol, acFile, acLine, acStack, m_sLogTail.GetBuffer(), sReport,
                    true, true, true);
        pcLogTitle = "Access Violation";
    }
    // The clipboard belongs to the window layer, which a signal handler must not enter.
    if (!bInHandler)
        CopyToClipboard(sReport.GetBuffer());
    debug_out.DisplayMsg(2, TUT_LOG_ERROR, pcLogTitle, "%s", sReport.GetBuffer());
    std::fflush(nullptr);
    _exit(1);
}

void _TUtBugReport::BuildReport(const char* pcTitle, const char* pcSymbol, const char* pcFile,
                                const char* pcLine, const char* pcCallStack, const char* pcLogTail,
                                TUtString& rOut, bool bWithBuild, bool bWithMessage, bool bWithSystem)
{
    // A null or empty part is left out together with its label.
    auto Given = [](const char* pc) { return pc && *pc; };
    if (bWithMessage)
    {
        rOut += "\r\n";
        rOut += s_acMessage;
        rOut += "\r\n\r\n\r\n";
    }
    AppendDashes(rOut, true);
    if (Given(pcTitle))
        rOut += TUtString(pcTitle) + "\r\n\r\n";
    if (Given(pcSymbol))
        rOut += TUtString("Symbol: ") + pcSymbol + "\r\n";
    if (Given(pcFile))
        rOut += TUtString("File: ") + pcFile + "\r\n";
    if (Given(pcLine))
        rOut += TUtString("Line: ") + pcLine + "\r\n";
    rOut += "\r\n";
    if (Given(pcCallStack))
        rOut += TUtString("Call Stacks:\r\n") + pcCallStack + "\r\n";
    if (bWithBuild)
        rOut += TUtString("Build Date: ") + kBuildDate + ", Ver: " + s_acVersion + "\r\n";
    if (bWithSystem)
    {
        // The system text of the report just saved is reused, and it is built here only when no
        // report has built it yet.
        if (!s_bSystemReady)
        {
            if (s_acOsName[0] == 0)
                PrepareFacts();
            BuildSystemText(s_acSystem, sizeof(s_acSystem));
            s_bSystemReady = true;
        }
        // The offset of 4 steps past the "OS: " that BuildSystemText always puts first.
        rOut += "\r\nSystem Infomation: \r\nOS: ";
        rOut += s_acSystem + 4; // past its own "OS: "
        if (s_pfnExtraInfo)
            s_pfnExtraInfo(rOut);
        rOut += "\r\n";
    }
    AppendDashes(rOut, true);
    if (Given(pcLogTail))
        rOut += TUtString("Lastest Log Info:\r\n") + pcLogTail + "\r\n";
    AppendDashes(rOut, false);
}

void _TUtBugReport::CopyToClipboard(const char* pcText)
{
    if (pcText)
        TUtSetClipboardText(pcText);
}

// ---- Loading and the viewer

bool _TUtBugReport::Load(const char* pcPath)
{
    if (!pcPath)
        return false;
    // A file that cannot be opened is logged here. The overload then logs any damage itself.
    TUtFile kFile(TUtString(pcPath), TUtFile::MODE_BINARY | TUtFile::MODE_READ | TUtFile::MODE_COMPRESS);
    if (!kFile.IsOpen())
    {
        debug_out.DisplayMsg(2, TUT_LOG_ERROR, kCallstackLoadTitle, "can't open the callstack file - %s",
                             pcPath);
        return false;
    }
    return Load(kFile, pcPath);
}

bool _TUtBugReport::Load(TUtFile& rFile, const char* pcName)
{
    const char* pcPath = pcName ? pcName : "";
    // Earlier frames, the record and the tail are dropped first, so a failed load leaves none of
    // them behind.
    _Clear();
    m_sAssertion.Empty();
    m_sLogTail.Empty();
    const char* pcDamage = nullptr;
    bool bAtEnd = false;
    // The first failing item names the damage, and every later step is skipped. A differing date
    // or version is only logged.
    if (!ReadItem(rFile, m_sBuildDate, kMaxDateLength, bAtEnd))
        pcDamage = "build date";
    else
    {
        CompareSetting("build date", m_sBuildDate, kBuildDate, pcPath);
        if (!ReadItem(rFile, m_sVersion, kMaxVersionLength, bAtEnd))
            pcDamage = "version";
    }
    if (!pcDamage)
    {
        CompareSetting("version", m_sVersion, s_acVersion, pcPath);
        if (!ReadItem(rFile, m_sSystemInfo, kMaxSystemLength, bAtEnd))
            pcDamage = "system information";
    }
    if (!pcDamage)
    {
        // Allocated before reading, and freed by _Clear on damage.
        m_pException = new ExceptionCopy();
        if (rFile.Read(m_pException->acRecord, RECORD_SIZE) != RECORD_SIZE ||
            rFile.Read(m_pException->acContext, CONTEXT_SIZE) != CONTEXT_SIZE)
            pcDamage = "fault record";
    }
    int iFrames = 0;
    while (!pcDamage)
    {
        uint8_t cMark = 0;
        // A marker byte other than 0 or 1 counts as damage.
        if (rFile.Read(&cMark, 1) != 1 || cMark > 1)
        {
            pcDamage = "frames";
            break;
        }
        if (cMark == 0)
            break;
        _TUtStackFrame kFrame;
        if (rFile.Read(kFrame.acBytes, sizeof(kFrame.acBytes)) != sizeof(kFrame.acBytes))
        {
            pcDamage = "frames";
            break;
        }
        // Frames beyond the slots are read past, so that the rest still loads.
        if (iFrames < MAX_FRAMES)
        {
            // Loaded frames keep only the stored bytes that the frame text needs.
            kFrame.ClearContext();
            m_apFrames[iFrames++] = new _TUtStackFrame(kFrame);
        }
    }
    if (!pcDamage && !ReadItem(rFile, m_sAssertion, kMaxAssertionLength, bAtEnd))
        pcDamage = "assertion text";
    // The log tail is absent when the program could not read its log.
    if (!pcDamage && !ReadItem(rFile, m_sLogTail, LOG_TAIL_SIZE, bAtEnd) && !bAtEnd)
        pcDamage = "log tail";
    if (pcDamage)
    {
        _Clear();
        m_sLogTail.Empty();
        debug_out.DisplayMsg(2, TUT_LOG_ERROR, kCallstackLoadTitle,
                             "the callstack file - %s is damaged at its %s", pcPath, pcDamage);
        return false;
    }
    return true;
}

bool _TUtBugReport::MakeFileReport(const char* pcPath, TUtString& rTitle, TUtString& rReport)
{
    _TUtBugReport kReport;
    if (!kReport.Load(pcPath))
        return false;
    char acStack[STACK_TEXT_SIZE] = {};
    size_t uLength = 0;
    // Frame texts are joined until the next one would not fit. The >= keeps a byte for the
    // terminator that memcpy copies with n + 1.
    for (int i = 0; i < MAX_FRAMES && kReport.m_apFrames[i]; ++i)
    {
        char acLine[STACK_TEXT_SIZE];
        GetFrameText(kReport.m_apFrames[i], acLine, sizeof(acLine));
        const size_t n = std::strlen(acLine);
        if (uLength + n >= sizeof(acStack))
            break;
        std::memcpy(acStack + uLength, acLine, n + 1);
        uLength += n;
    }
    rReport.Empty();
    if (kReport.m_sAssertion.IsEmpty())
    {
        // The loaded record and context are read at the offsets MakeBlocks wrote. A successful
        // load always holds them.
        const uint8_t* pRecord = kReport.m_pException->acRecord;
        const uint8_t* pContext = kReport.m_pException->acContext;
        TUtString sTitle;
        sTitle.Format("Illegal memory %s at address 0x%llX", Get32(pRecord + 20) == 1 ? "write" : "read",
                      static_cast<unsigned long long>(Get64(pRecord + 28)));
        // The faulting instruction in the module that held it.
        char acModule[129];
        // The copy is terminated at 128 whatever the stored name holds.
        std::memcpy(acModule, pContext + 184, 128);
        acModule[128] = 0;
        char acSymbol[SYMBOL_SIZE];
        _TUtStackSymbol(Get64(pRecord + 36) - 1, Get64(pContext + 176), acModule, acSymbol, sizeof(acSymbol));
        // The build line, message and current system text are left out here. The file's own build
        // date, version and system text are appended below instead.
        BuildReport(sTitle.GetBuffer(), acSymbol, "", "", acStack, kReport.m_sLogTail.GetBuffer(), rReport,
                    false, false, false);
        rTitle = "Access Violation !";
    }
    else
    {
        BuildReport(kReport.m_sAssertion.GetBuffer(), nullptr, nullptr, nullptr, acStack,
                    kReport.m_sLogTail.GetBuffer(), rReport, false, false, false);
        rTitle = "Assertion Fail !";
    }
    rReport += TUtString("\r\n\r\nBuild Date: ") + kReport.m_sBuildDate + ", Ver: " + kReport.m_sVersion +
               "\r\n\r\n";
    rReport += "System Infomation: \r\n";
    rReport += kReport.m_sSystemInfo;
    return true;
}

void _TUtBugReport::ShowFile(const char* pcPath)
{
    TUtString sTitle, sReport;
    // Load has already logged why it failed, so nothing is shown here.
    if (!MakeFileReport(pcPath, sTitle, sReport))
        return;
    CopyToClipboard(sReport.GetBuffer());
    debug_out.DisplayMsg(2, TUT_LOG_ERROR, sTitle.GetBuffer(), "%s", sReport.GetBuffer());
}
