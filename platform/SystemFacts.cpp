/*
 * Gathers facts about the machine and process: OS identity, memory, disk space, network adapter,
 * processors, CPU times and clocks, CPUID and locale. Every system access goes through the
 * function table s_source, which starts as the Linux implementations in kDefault. SetSystemSource
 * can swap that table, and a null pointer restores the defaults. Text readers fetch /proc or /sys
 * files through readFile into stack or vector buffers. They then hand the bytes to the Parse
 * functions, which take only text and length, so they can be fed any captured text. The parsers
 * use the allocation-free line and number helpers and fill outputs indexed like the caller's ids.
 */
#include "platform/SystemFacts.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <locale.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace plat
{
namespace
{
// ---- The real machine

long DefaultReadFile(const char* path, char* buffer, size_t size)
{
    // A zero size with a null buffer is allowed and returns 0. The result is the byte count read,
    // at most size, and the read stops early at end of file.
    if (!path || (!buffer && size))
        return -1;
    int fd;
    do
        fd = ::open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::read(fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ::close(fd);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return static_cast<long>(done);
}

void CopyField(char (&to)[65], const char* from)
{
    // Copies at most 64 characters so the target always ends in a terminator, truncating longer
    // uname fields.
    const size_t n = ::strnlen(from, sizeof(to) - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

bool DefaultReadOs(OsFacts& out)
{
    struct utsname u;
    if (::uname(&u) != 0)
        return false;
    CopyField(out.system, u.sysname);
    CopyField(out.release, u.release);
    CopyField(out.version, u.version);
    CopyField(out.machine, u.machine);
    return true;
}

bool DefaultStatDisk(const char* path, DiskFacts& out)
{
    struct statvfs s;
    if (!path || ::statvfs(path, &s) != 0)
        return false;
    // Block counts are in units of f_frsize when it is set, falling back to f_bsize.
    out.blockSize = s.f_frsize ? s.f_frsize : s.f_bsize;
    out.totalBlocks = s.f_blocks;
    out.freeBlocks = s.f_bfree;
    out.availableBlocks = s.f_bavail;
    return true;
}

// The user part of the x86-64 address space (47 bits).
const uint64_t kUserAddressSpace = uint64_t(1) << 47;

uint64_t DefaultAddressSpace()
{
    struct rlimit r;
    // The result is the smaller of the soft RLIMIT_AS and 2^47. An unlimited or larger limit gives
    // 2^47.
    if (::getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY && r.rlim_cur < kUserAddressSpace)
        return r.rlim_cur;
    return kUserAddressSpace;
}

// The first interface by name that is not a loopback and has a six-byte
// hardware address: the order of names is stable, the kernel's listing order is not.
bool DefaultAdapterAddress(uint8_t out[6])
{
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    const struct ifaddrs* best = nullptr;
    for (const struct ifaddrs* p = list; p; p = p->ifa_next)
    {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_PACKET || !p->ifa_name ||
            (p->ifa_flags & IFF_LOOPBACK))
            continue;
        const struct sockaddr_ll* ll = reinterpret_cast<const struct sockaddr_ll*>(p->ifa_addr);
        if (ll->sll_halen != 6)
            continue;
        static const uint8_t kZero[6] = {};
        // All-zero hardware addresses are skipped along with loopback and non-six-byte ones.
        if (std::memcmp(ll->sll_addr, kZero, 6) == 0)
            continue;
        if (!best || std::strcmp(p->ifa_name, best->ifa_name) < 0)
            best = p;
    }
    if (best)
        std::memcpy(out, reinterpret_cast<const struct sockaddr_ll*>(best->ifa_addr)->sll_addr, 6);
    ::freeifaddrs(list);
    return best != nullptr;
}

// The volume serial of Windows is 32 bits; the filesystem id has 64, both halves folded in.
bool DefaultFilesystemId(const char* path, uint32_t& out)
{
    struct statvfs s;
    if (!path || ::statvfs(path, &s) != 0)
        return false;
    uint64_t id = static_cast<uint64_t>(s.f_fsid);
    // The two 32-bit halves are XORed, so an id of 0x0000000100000002 yields 3.
    out = static_cast<uint32_t>(id) ^ static_cast<uint32_t>(id >> 32);
    return true;
}

// A cpu set large enough for the machine (CPU_SETSIZE is only 1024).
class CpuSet
{
public:
    // CPU_ALLOC may fail, so callers must check Get() for null before use.
    explicit CpuSet(int count) : m_count(count), m_set(CPU_ALLOC(count)), m_size(CPU_ALLOC_SIZE(count))
    {
        if (m_set)
            CPU_ZERO_S(m_size, m_set);
    }
    ~CpuSet() { CPU_FREE(m_set); }
    CpuSet(const CpuSet&) = delete;
    CpuSet& operator=(const CpuSet&) = delete;
    cpu_set_t* Get() const { return m_set; }
    size_t Size() const { return m_size; }
    int Count() const { return m_count; }

private:
    int m_count;
    cpu_set_t* m_set;
    size_t m_size;
};

bool DefaultUsableProcessors(std::vector<int>& out)
{
    out.clear();
    // sched_getaffinity fails with EINVAL when the mask is smaller than the kernel's. The size is
    // doubled from 1024 up to 2^20 processors until it fits, and false is returned if none fits.
    for (int count = 1024; count <= (1 << 20); count *= 2)
    {
        CpuSet set(count);
        if (!set.Get())
            return false;
        if (::sched_getaffinity(0, set.Size(), set.Get()) != 0)
        {
            if (errno == EINVAL)
                continue; // the kernel's set is larger
            return false;
        }
        for (int i = 0; i < count; ++i)
            if (CPU_ISSET_S(i, set.Size(), set.Get()))
                out.push_back(i);
        return !out.empty();
    }
    return false;
}

bool DefaultStartThread(pthread_t& out, void* (*entry)(void*), void* arg)
{
    return ::pthread_create(&out, nullptr, entry, arg) == 0;
}

bool DefaultPinThread(pthread_t thread, int processor)
{
    if (processor < 0)
        return false;
    // The set only needs to be large enough to hold bit number processor.
    CpuSet set(processor + 1);
    if (!set.Get())
        return false;
    CPU_SET_S(processor, set.Size(), set.Get());
    return ::pthread_setaffinity_np(thread, set.Size(), set.Get()) == 0;
}

bool DefaultCpuId(uint32_t leaf, uint32_t regs[4])
{
#if defined(__x86_64__) || defined(__i386__)
#if defined(__i386__)
    // 32-bit x86 may lack CPUID entirely, which __get_cpuid_max reports as 0.
    if (__get_cpuid_max(0, nullptr) == 0)
        return false;
#endif
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
    return true;
#else
    (void)leaf;
    (void)regs;
    return false;
#endif
}

// Text of the locale's own character set in GBK; empty when it does not convert.
std::string ToGbk(const char* text, const char* codeset)
{
    if (!text || !*text)
        return std::string();
    // The source encoding is the locale's CODESET, or UTF-8 when that is empty. Any conversion
    // failure gives an empty string.
    iconv_t cd = ::iconv_open("GBK", codeset && *codeset ? codeset : "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
    size_t inLeft = std::strlen(text);
    // Twice the input plus four bytes of output room. The string is trimmed afterwards to what
    // iconv actually wrote.
    std::string out(inLeft * 2 + 4, '\0');
    char* in = const_cast<char*>(text);
    char* to = &out[0];
    size_t outLeft = out.size();
    size_t r = ::iconv(cd, &in, &inLeft, &to, &outLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return std::string();
    out.resize(out.size() - outLeft);
    return out;
}

bool DefaultReadLocale(LocaleFacts& out)
{
    // The locale comes from the environment (the empty name). Missing fields convert to empty
    // strings, and only the locale lookup itself can make this fail.
    locale_t loc = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (!loc)
        return false;
    const char* codeset = ::nl_langinfo_l(CODESET, loc);
    out.countryName = ToGbk(::nl_langinfo_l(_NL_ADDRESS_COUNTRY_NAME, loc), codeset);
    out.englishCountry = ToGbk(::nl_langinfo_l(_NL_IDENTIFICATION_TERRITORY, loc), codeset);
    out.languageName = ToGbk(::nl_langinfo_l(_NL_ADDRESS_LANG_NAME, loc), codeset);
    out.englishLanguage = ToGbk(::nl_langinfo_l(_NL_IDENTIFICATION_LANGUAGE, loc), codeset);
    out.languageCode = ToGbk(::nl_langinfo_l(_NL_ADDRESS_LANG_AB, loc), codeset);
    out.countryCode = ToGbk(::nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB2, loc), codeset);
    ::freelocale(loc);
    return true;
}

constexpr SystemSource kDefault = {
    &DefaultReadFile,       &DefaultReadOs,       &DefaultStatDisk,         &DefaultAddressSpace,
    &DefaultAdapterAddress, &DefaultFilesystemId, &DefaultUsableProcessors, &DefaultStartThread,
    &DefaultPinThread,      &DefaultCpuId,        &DefaultReadLocale,
};

// The active table is a copy. Changing it affects all readers below from the next call on.
SystemSource s_source = kDefault;

// ---- Text helpers (no allocation)

// Calls fn(line, length) for every line; a last line without '\n' counts too.
template <typename Fn> void ForEachLine(const char* text, size_t length, Fn fn)
{
    size_t start = 0;
    while (start < length)
    {
        const void* nl = std::memchr(text + start, '\n', length - start);
        size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - text) : length;
        fn(text + start, end - start);
        // Skipping one past the newline means a trailing '\n' does not produce an extra empty
        // line.
        start = end + 1;
    }
}

bool StartsWith(const char* line, size_t length, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return length >= n && std::memcmp(line, prefix, n) == 0;
}

// Digits after blanks; stops short of overflow. Returns the position after them.
size_t ReadNumber(const char* p, size_t length, size_t at, uint64_t& value, bool& any)
{
    while (at < length && (p[at] == ' ' || p[at] == '\t'))
        ++at;
    value = 0;
    any = false;
    while (at < length && p[at] >= '0' && p[at] <= '9')
    {
        // Digits are still consumed once the value reaches 2^59 but no longer added. Below that
        // bound, value*10+9 cannot overflow 64 bits.
        if (value < (uint64_t(1) << 59))
            value = value * 10 + static_cast<uint64_t>(p[at] - '0');
        any = true;
        ++at;
    }
    return at;
}

// "Key:   123 kB" -> bytes (a figure without unit is taken as it is).
bool KeyedFigure(const char* line, size_t length, const char* key, uint64_t& bytes)
{
    if (!StartsWith(line, length, key))
        return false;
    uint64_t value;
    bool any;
    size_t at = ReadNumber(line, length, std::strlen(key), value, any);
    if (!any)
        return false;
    while (at < length && line[at] == ' ')
        ++at;
    // "MemTotal:   16384 kB" gives 16384 × 1024 = 16777216 bytes. Without a "kB" after the number
    // the figure is taken as it is.
    bool kilo = at + 1 < length && (line[at] == 'k' || line[at] == 'K') &&
                (line[at + 1] == 'B' || line[at + 1] == 'b');
    bytes = kilo ? value * 1024 : value;
    return true;
}

// Index of id in the ascending list, or -1.
long IndexOf(const std::vector<int>& ids, long id)
{
    // ids must be sorted ascending without duplicates, which is what UsableProcessors produces.
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id)
        return -1;
    return static_cast<long>(it - ids.begin());
}

} // namespace

const SystemSource& DefaultSystemSource()
{
    return kDefault;
}

void SetSystemSource(const SystemSource* pSource)
{
    // The table is copied, so the caller's struct need not outlive this call.
    s_source = pSource ? *pSource : kDefault;
}

const SystemSource& GetSystemSource()
{
    return s_source;
}

// ---- Readers

long ReadFile(const char* path, char* buffer, size_t size)
{
    return s_source.readFile(path, buffer, size);
}

bool ReadOsFacts(OsFacts& out)
{
    // The output is zeroed first, so fields the source leaves unset read as empty strings.
    std::memset(&out, 0, sizeof(out));
    return s_source.readOs(out);
}

bool ReadMemoryFacts(MemoryFacts& out)
{
    char buffer[8192];
    long n = ReadFile("/proc/meminfo", buffer, sizeof(buffer));
    // An unreadable or empty file zeroes the output and returns false, matching what the parser
    // would leave.
    if (n <= 0)
    {
        std::memset(&out, 0, sizeof(out));
        return false;
    }
    return ParseMemInfo(buffer, static_cast<size_t>(n), out);
}

bool ReadProcessFacts(ProcessFacts& out)
{
    char buffer[8192];
    long n = ReadFile("/proc/self/status", buffer, sizeof(buffer));
    if (n <= 0)
    {
        std::memset(&out, 0, sizeof(out));
        return false;
    }
    return ParseProcessStatus(buffer, static_cast<size_t>(n), out);
}

uint64_t AddressSpaceSize()
{
    return s_source.addressSpace();
}

bool ReadDiskFacts(const char* path, DiskFacts& out)
{
    std::memset(&out, 0, sizeof(out));
    if (!path || !*path)
        return false;
    // Walk up to a folder that exists, in a bounded buffer.
    char at[4096];
    size_t n = std::strlen(path);
    if (n >= sizeof(at))
        n = sizeof(at) - 1;
    std::memcpy(at, path, n);
    at[n] = 0;
    // Each round strips the last component and retries. "/a/b/c" tries "/a/b/c", then "/a/b", then
    // "/a", then "/". At "/" nothing shrinks (n stays 1), so the n >= before check ends the loop
    // with false.
    for (;;)
    {
        if (s_source.statDisk(at, out))
            return true;
        size_t before = n;
        while (n > 1 && at[n - 1] == '/')
            --n; // trailing separators
        while (n > 0 && at[n - 1] != '/')
            --n;    // the last component
        if (n == 0) // a relative path ends in the current folder
            return path[0] != '/' && s_source.statDisk(".", out);
        while (n > 1 && at[n - 1] == '/')
            --n; // the separators before it, unless one is the root
        if (n >= before)
            return false;
        at[n] = 0;
    }
}

bool ReadAdapterAddress(uint8_t out[6])
{
    // A local buffer is filled first, so out stays untouched when the source fails.
    uint8_t address[6] = {};
    if (!s_source.adapterAddress(address))
        return false;
    std::memcpy(out, address, 6);
    return true;
}

bool ReadFilesystemId(const char* path, uint32_t& out)
{
    uint32_t id = 0;
    if (!s_source.filesystemId(path, id))
        return false;
    out = id;
    return true;
}

bool UsableProcessors(std::vector<int>& out)
{
    out.clear();
    if (!s_source.usableProcessors(out) || out.empty())
    {
        out.clear();
        return false;
    }
    // Sorting and removing duplicates gives the ascending list that IndexOf and ReadCpuTimes rely
    // on.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

bool ReadCpuTimes(const std::vector<int>& ids, std::vector<CpuTimes>& times, std::vector<bool>& found)
{
    times.assign(ids.size(), CpuTimes{0, 0});
    found.assign(ids.size(), false);
    // The processor lines come first; each is well under 256 bytes.
    size_t size = 4096 + (ids.empty() ? 0 : static_cast<size_t>(ids.back()) + 2) * 256;
    std::vector<char> buffer(size);
    long n = ReadFile("/proc/stat", buffer.data(), buffer.size());
    if (n <= 0)
        return false;
    size_t length = static_cast<size_t>(n);
    // A full buffer means the file may have been cut off. Dropping the partial last line keeps a
    // truncated processor line from being parsed with missing fields.
    if (length == buffer.size())
    {
        // Only whole lines count.
        while (length > 0 && buffer[length - 1] != '\n')
            --length;
    }
    ParseCpuTimes(buffer.data(), length, ids, times, found);
    return true;
}

void ReadRatedClocks(const std::vector<int>& ids, std::vector<uint32_t>& mhz)
{
    mhz.assign(ids.size(), 0);
    bool missing = false;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        char path[96];
        std::snprintf(path, sizeof(path), "/sys/devices/system/cpu/cpu%d/cpufreq/cpuinfo_max_freq", ids[i]);
        char text[32];
        long n = ReadFile(path, text, sizeof(text));
        uint64_t khz = 0;
        bool any = false;
        if (n > 0)
            ReadNumber(text, static_cast<size_t>(n), 0, khz, any);
        if (any && khz > 0)
            mhz[i] = static_cast<uint32_t>(std::min<uint64_t>(khz / 1000, 0xFFFFFFFFu));
        else
            missing = true;
    }
    if (!missing || ids.empty())
        return;
    // Without cpufreq (virtual machines, containers) the kernel's own figure.
    std::vector<char> buffer((static_cast<size_t>(ids.back()) + 1) * 8192);
    long n = ReadFile("/proc/cpuinfo", buffer.data(), buffer.size());
    if (n <= 0)
        return;
    std::vector<uint32_t> fromInfo;
    ParseCpuInfoClocks(buffer.data(), static_cast<size_t>(n), ids, fromInfo);
    for (size_t i = 0; i < ids.size(); ++i)
        if (mhz[i] == 0)
            mhz[i] = fromInfo[i];
}

bool StartThread(pthread_t& out, void* (*entry)(void*), void* arg)
{
    return s_source.startThread(out, entry, arg);
}

bool PinThread(pthread_t thread, int processor)
{
    return s_source.pinThread(thread, processor);
}

bool ReadCpuId(uint32_t leaf, uint32_t regs[4])
{
    uint32_t r[4] = {};
    bool ok = s_source.cpuid(leaf, r);
    // regs always receives four words: zeros unless the source wrote them.
    std::memcpy(regs, r, sizeof(r));
    return ok;
}

bool ReadLocaleFacts(LocaleFacts& out)
{
    out = LocaleFacts();
    return s_source.readLocale(out);
}

std::string ProgramFolder()
{
    char path[4096];
    // readlink does not terminate the result, so the length n is used. "/usr/bin/app" yields
    // "/usr/bin", and "/app" yields "/".
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return std::string();
    std::string s(path, static_cast<size_t>(n));
    size_t slash = s.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : s.substr(0, slash);
}

// ---- Parsers

bool ParseMemInfo(const char* text, size_t length, MemoryFacts& out)
{
    std::memset(&out, 0, sizeof(out));
    bool total = false, available = false;
    uint64_t free = 0;
    ForEachLine(text, length,
                [&](const char* line, size_t n)
                {
                    uint64_t v;
                    if (KeyedFigure(line, n, "MemTotal:", v))
                    {
                        out.totalPhysical = v;
                        total = true;
                    }
                    else if (KeyedFigure(line, n, "MemAvailable:", v))
                    {
                        out.availablePhysical = v;
                        available = true;
                    }
                    else if (KeyedFigure(line, n, "MemFree:", v))
                        free = v;
                    else if (KeyedFigure(line, n, "SwapTotal:", v))
                        out.totalSwap = v;
                    else if (KeyedFigure(line, n, "SwapFree:", v))
                        out.freeSwap = v;
                });
    // Kernels without MemAvailable fall back to MemFree. The result reports only whether MemTotal
    // was found.
    if (!available)
        out.availablePhysical = free;
    return total;
}

bool ParseProcessStatus(const char* text, size_t length, ProcessFacts& out)
{
    std::memset(&out, 0, sizeof(out));
    bool size = false;
    uint64_t data = 0, stack = 0;
    ForEachLine(text, length,
                [&](const char* line, size_t n)
                {
                    uint64_t v;
                    if (KeyedFigure(line, n, "VmSize:", v))
                    {
                        out.virtualSize = v;
                        size = true;
                    }
                    else if (KeyedFigure(line, n, "VmRSS:", v))
                        out.residentSize = v;
                    else if (KeyedFigure(line, n, "VmData:", v))
                        data = v;
                    else if (KeyedFigure(line, n, "VmStk:", v))
                        stack = v;
                });
    // privateSize is VmData plus VmStk. Missing lines count as 0, and only VmSize decides the
    // return value.
    out.privateSize = data + stack;
    return size;
}

size_t ParseCpuTimes(const char* text, size_t length, const std::vector<int>& ids,
                     std::vector<CpuTimes>& times, std::vector<bool>& found)
{
    times.assign(ids.size(), CpuTimes{0, 0});
    found.assign(ids.size(), false);
    size_t count = 0;
    ForEachLine(text, length,
                [&](const char* line, size_t n)
                {
                    // Requiring a digit at position 3 skips the aggregate "cpu " line and lines
                    // such as "cpufreq".
                    if (n < 4 || !StartsWith(line, n, "cpu") || line[3] < '0' || line[3] > '9')
                        return; // the summary line "cpu " and everything else
                    uint64_t id;
                    bool any;
                    size_t at = ReadNumber(line, n, 3, id, any);
                    long index = any && id < (uint64_t(1) << 30) ? IndexOf(ids, static_cast<long>(id)) : -1;
                    // Ids not asked for, and repeated lines for an id already found, are ignored.
                    if (index < 0 || found[static_cast<size_t>(index)])
                        return;
                    // user nice system idle iowait irq softirq steal (guest time is inside user and nice)
                    CpuTimes t{0, 0};
                    for (int field = 0; field < 8; ++field)
                    {
                        uint64_t v;
                        at = ReadNumber(line, n, at, v, any);
                        if (!any)
                            break;
                        t.total += v;
                        // Fields 3 and 4 (idle and iowait) count as idle. "cpu2 10 0 5 100 3 0 0
                        // 0" gives a total of 118 and idle of 103. Fewer than eight fields just
                        // sum what is there.
                        if (field == 3 || field == 4)
                            t.idle += v;
                    }
                    times[static_cast<size_t>(index)] = t;
                    found[static_cast<size_t>(index)] = true;
                    ++count;
                });
    return count;
}

void ParseCpuInfoClocks(const char* text, size_t length, const std::vector<int>& ids,
                        std::vector<uint32_t>& mhz)
{
    mhz.assign(ids.size(), 0);
    long current = -1;
    ForEachLine(text, length,
                [&](const char* line, size_t n)
                {
                    size_t colon = 0;
                    while (colon < n && line[colon] != ':')
                        ++colon;
                    if (colon == n)
                        return;
                    size_t keyEnd = colon;
                    while (keyEnd > 0 && (line[keyEnd - 1] == ' ' || line[keyEnd - 1] == '\t'))
                        --keyEnd;
                    uint64_t v;
                    bool any;
                    // The key is compared after trailing blanks before the colon are trimmed, so
                    // "processor\t: 3" matches.
                    if (keyEnd == 9 && std::memcmp(line, "processor", 9) == 0)
                    {
                        ReadNumber(line, n, colon + 1, v, any);
                        // Each "processor" line selects the slot for later "cpu MHz" lines. An id
                        // not in the list sets -1, so its clock is skipped.
                        current = any && v < (uint64_t(1) << 30) ? IndexOf(ids, static_cast<long>(v)) : -1;
                    }
                    else if (keyEnd == 7 && std::memcmp(line, "cpu MHz", 7) == 0 && current >= 0)
                    {
                        size_t at = ReadNumber(line, n, colon + 1, v, any);
                        if (!any)
                            return;
                        // Rounded to the nearest MHz.
                        if (at + 1 < n && line[at] == '.' && line[at + 1] >= '5' && line[at + 1] <= '9')
                            ++v;
                        mhz[static_cast<size_t>(current)] =
                            static_cast<uint32_t>(std::min<uint64_t>(v, 0xFFFFFFFFu));
                    }
                });
}

} // namespace plat
