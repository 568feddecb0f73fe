/*
 * Checks the system-facts layer three ways: parsers fed fixed text, readers run through an
 * injected SystemSource whose readFile and statDisk hooks point at in-memory fakes, and readers
 * against the real machine; the SafeText formatter is checked last. The fakes keep their state in
 * function-local statics (FakeFiles, DiskRoot, DiskAsked) that every test in this program shares.
 * WithFakeFiles clears that state and returns the source, and ScopedSystemSource installs it for
 * the test's scope. The fakes are consulted only when a reader calls them, so their contents may
 * be set before or after the scope is opened.
 */
#include "platform/SafeText.h"
#include "platform/SystemFacts.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>

namespace
{
// Every figure is in kB, so the parser's results are these numbers times 1024.
const char kMemInfo[] = "MemTotal:       16318244 kB\n"
                        "MemFree:          512000 kB\n"
                        "MemAvailable:    8159122 kB\n"
                        "Buffers:          123456 kB\n"
                        "SwapTotal:       2097148 kB\n"
                        "SwapFree:        1048576 kB\n"
                        "HugePages_Total:       0\n";

// Files by path for an injected source.
std::map<std::string, std::string>& FakeFiles()
{
    // This map is shared by every test in the program, which is why WithFakeFiles empties it
    // before each use.
    static std::map<std::string, std::string> files;
    return files;
}

// Stands in for readFile. An unknown path returns -1. Otherwise it copies at most size bytes, adds
// no terminator and returns the count, so a file longer than the caller's buffer arrives cut
// short, which the ReadCpuTimes test relies on.
long FakeReadFile(const char* path, char* buffer, size_t size)
{
    auto it = FakeFiles().find(path);
    if (it == FakeFiles().end())
        return -1;
    size_t n = std::min(size, it->second.size());
    std::memcpy(buffer, it->second.data(), n);
    return static_cast<long>(n);
}

std::string& DiskRoot()
{
    // The only path FakeStatDisk answers for; every other path fails.
    static std::string root;
    return root;
}

std::vector<std::string>& DiskAsked()
{
    // Records every path in the order it was asked, so a test can check the folder walk step by
    // step.
    static std::vector<std::string> asked;
    return asked;
}

// Records the path before comparing it, so failed asks are listed too; the fourth figure, 400, is
// the one checked as availableBlocks.
bool FakeStatDisk(const char* path, plat::DiskFacts& out)
{
    DiskAsked().push_back(path);
    if (DiskRoot() != path)
        return false;
    out = plat::DiskFacts{4096, 1000, 500, 400};
    return true;
}

plat::SystemSource WithFakeFiles()
{
    // Starts from the default source so every hook except these two stays real.
    plat::SystemSource s = plat::DefaultSystemSource();
    s.readFile = &FakeReadFile;
    s.statDisk = &FakeStatDisk;
    FakeFiles().clear();
    DiskAsked().clear();
    return s;
}
} // namespace

TEST(SystemFactsParse, MemInfoFiguresInBytes)
{
    plat::MemoryFacts m;
    ASSERT_TRUE(plat::ParseMemInfo(kMemInfo, std::strlen(kMemInfo), m));
    // For example, 16318244 kB becomes 16709881856 bytes.
    EXPECT_EQ(m.totalPhysical, 16318244ull * 1024);
    EXPECT_EQ(m.availablePhysical, 8159122ull * 1024);
    EXPECT_EQ(m.totalSwap, 2097148ull * 1024);
    EXPECT_EQ(m.freeSwap, 1048576ull * 1024);

    // Old kernels have no MemAvailable: the free memory stands in. The last
    // line needs no line end.
    const char old[] = "MemTotal: 1000 kB\nMemFree: 300 kB";
    ASSERT_TRUE(plat::ParseMemInfo(old, std::strlen(old), m));
    // m is reused and totalSwap drops from its earlier value to 0, so a parse resets figures its
    // text lacks. Here the absent MemAvailable is replaced by MemFree: 300 kB becomes 307200
    // bytes.
    EXPECT_EQ(m.availablePhysical, 300u * 1024);
    EXPECT_EQ(m.totalSwap, 0u);

    // Without MemTotal nothing is known; a figure that overflows stops short.
    const char bad[] = "MemFree: 300 kB\nMemTotal:\nMemAvailable: 99999999999999999999999999 kB\n";
    // MemTotal is present but has no number, so the parse fails.
    EXPECT_FALSE(plat::ParseMemInfo(bad, std::strlen(bad), m));
    EXPECT_FALSE(plat::ParseMemInfo("", 0, m));
    // The length bounds the text, not a terminator.
    EXPECT_FALSE(plat::ParseMemInfo(kMemInfo, 5, m));
}

TEST(SystemFactsParse, ProcessStatus)
{
    const char status[] = "Name:\ttest\nVmPeak:\t    3060 kB\nVmSize:\t    3000 kB\nVmRSS:\t    1608 kB\n"
                          "VmData:\t     360 kB\nVmStk:\t     132 kB\n";
    plat::ProcessFacts p;
    ASSERT_TRUE(plat::ParseProcessStatus(status, std::strlen(status), p));
    // privateSize is VmData plus VmStk: (360 + 132) kB = 503808 bytes.
    EXPECT_EQ(p.virtualSize, 3000u * 1024);
    EXPECT_EQ(p.residentSize, 1608u * 1024);
    EXPECT_EQ(p.privateSize, (360u + 132u) * 1024);
    // A status text holding only VmRSS is rejected.
    EXPECT_FALSE(plat::ParseProcessStatus("VmRSS: 5 kB\n", 12, p));
}

TEST(SystemFactsParse, CpuTimesOfTheWantedProcessors)
{
    const char stat[] = "cpu  900 0 300 5000 100 0 10 0 0 0\n"
                        "cpu0 100 5 50 1000 20 1 2 3 7 7\n"
                        "cpu1 111 0 0 0\n"
                        "cpu2 200 0 100 2000\n"
                        "cpu13 1 2 3 4 5 6 7 8\n"
                        "cpu2 999 999 999 999\n" // a repeated line does not count twice
                        "intr 12345 1 2 3\n"
                        "cpux 1 2 3\n";
    // Processor 40 has no line. The call returns the count found, 3, and sizes t and found to
    // match ids position by position.
    std::vector<int> ids = {0, 2, 13, 40};
    std::vector<plat::CpuTimes> t;
    std::vector<bool> found;
    EXPECT_EQ(plat::ParseCpuTimes(stat, std::strlen(stat), ids, t, found), 3u);
    ASSERT_EQ(t.size(), 4u);
    // Idle is idle plus I/O wait; the total is user to steal (guest time is inside user).
    EXPECT_EQ(t[0].idle, 1020u);
    EXPECT_EQ(t[0].total, 100u + 5 + 50 + 1000 + 20 + 1 + 2 + 3);
    // The first cpu2 line counts: idle 2000, total 200 + 100 + 2000 = 2300; the later 999 line is
    // ignored.
    EXPECT_EQ(t[1].idle, 2000u);
    EXPECT_EQ(t[1].total, 2300u);
    // cpu13 is matched whole, not as cpu1: idle 4 + 5 = 9, total 1 + 2 + … + 8 = 36.
    EXPECT_EQ(t[2].idle, 4u + 5);
    EXPECT_EQ(t[2].total, 36u);
    EXPECT_EQ(found, (std::vector<bool>{true, true, true, false}));
}

TEST(SystemFactsParse, CpuInfoClocksRoundToTheNearestMegahertz)
{
    const char info[] = "processor\t: 0\nvendor_id\t: AuthenticAMD\ncpu MHz\t\t: 2096.062\n\n"
                        "processor\t: 1\ncpu MHz\t\t: 2999.500\n\n"
                        "processor\t: 3\nmodel name\t: x\n\n";
    std::vector<uint32_t> mhz;
    // 2096.062 rounds down to 2096 and 2999.500 rounds up to 3000; processor 3 has no MHz line and
    // gets 0.
    plat::ParseCpuInfoClocks(info, std::strlen(info), {0, 1, 3}, mhz);
    EXPECT_EQ(mhz, (std::vector<uint32_t>{2096, 3000, 0}));
}

TEST(SystemFactsSource, RatedClocksFromCpufreqElseCpuInfo)
{
    plat::SystemSource s = WithFakeFiles();
    // cpufreq gives kHz, so 3500000 becomes 3500 MHz and wins over cpuinfo's 1.0 for processor 0.
    // Processor 2 has no cpufreq file and falls back to cpuinfo's 2100.2, giving 2100. Processor 5
    // has neither and gets 0.
    FakeFiles()["/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"] = "3500000\n";
    FakeFiles()["/proc/cpuinfo"] = "processor : 0\ncpu MHz : 1.0\n\nprocessor : 2\ncpu MHz : 2100.2\n";
    plat::ScopedSystemSource scope(s);
    std::vector<uint32_t> mhz;
    plat::ReadRatedClocks({0, 2, 5}, mhz);
    EXPECT_EQ(mhz, (std::vector<uint32_t>{3500, 2100, 0}));
}

TEST(SystemFactsSource, ReadCpuTimesCountsOnlyWholeLines)
{
    plat::SystemSource s = WithFakeFiles();
    // More than the reader takes for one processor (4096 + 3 * 256 bytes):
    // the line cut at the end of its buffer must not count.
    std::string text = "cpu0 1 2 3 4\n";
    // The first line is 13 bytes and the x run plus its newline is 4844, so cpu1 starts at byte
    // 4857. A 4864-byte read then holds only the 7 bytes "cpu1 5 ".
    text += std::string(4096 + 3 * 256 - text.size() - 8, 'x') + "\n";
    text += "cpu1 5 6 7 8 9 10 11 12\n";
    FakeFiles()["/proc/stat"] = text;
    plat::ScopedSystemSource scope(s);
    std::vector<plat::CpuTimes> t;
    std::vector<bool> found;
    // A missing processor still returns true; only an unreadable file, as after the erase below,
    // returns false.
    ASSERT_TRUE(plat::ReadCpuTimes({0, 1}, t, found));
    EXPECT_EQ(found, (std::vector<bool>{true, false}));
    FakeFiles().erase("/proc/stat");
    EXPECT_FALSE(plat::ReadCpuTimes({0, 1}, t, found));
}

TEST(SystemFactsSource, DiskFactsOfTheNearestExistingFolder)
{
    plat::SystemSource s = WithFakeFiles();
    plat::ScopedSystemSource scope(s);
    plat::DiskFacts d;

    DiskRoot() = "/data";
    // The walk drops one component at a time and drops the empty component left by the doubled
    // slash, so four paths are asked before "/data" answers.
    ASSERT_TRUE(plat::ReadDiskFacts("/data/games/missing//file.txt", d));
    EXPECT_EQ(d.availableBlocks, 400u);
    EXPECT_EQ(DiskAsked(), (std::vector<std::string>{"/data/games/missing//file.txt", "/data/games/missing",
                                                     "/data/games", "/data"}));

    DiskAsked().clear();
    DiskRoot() = ".";
    // A relative path walks up to "." rather than to "/".
    EXPECT_TRUE(plat::ReadDiskFacts("a/b", d));
    EXPECT_EQ(DiskAsked(), (std::vector<std::string>{"a/b", "a", "."}));

    // Nothing answers: the walk ends at the root.
    DiskAsked().clear();
    DiskRoot() = "nowhere";
    EXPECT_FALSE(plat::ReadDiskFacts("/x/y", d));
    // After "/" the walk gives up, and an empty or null path fails outright.
    EXPECT_EQ(DiskAsked(), (std::vector<std::string>{"/x/y", "/x", "/"}));
    EXPECT_FALSE(plat::ReadDiskFacts("", d));
    EXPECT_FALSE(plat::ReadDiskFacts(nullptr, d));
}

TEST(SystemFactsReal, KernelFactsAreThere)
{
    plat::OsFacts os;
    ASSERT_TRUE(plat::ReadOsFacts(os));
    EXPECT_STREQ(os.system, "Linux");
    EXPECT_NE(os.release[0], 0);

    plat::MemoryFacts m;
    ASSERT_TRUE(plat::ReadMemoryFacts(m));
    EXPECT_GT(m.totalPhysical, 0u);
    EXPECT_LE(m.availablePhysical, m.totalPhysical);

    plat::ProcessFacts p;
    ASSERT_TRUE(plat::ReadProcessFacts(p));
    EXPECT_GT(p.residentSize, 0u);
    EXPECT_GE(p.virtualSize, p.residentSize);
    // More than 4 GiB - 1 of address space, which needs a 64-bit process.
    EXPECT_GT(plat::AddressSpaceSize(), uint64_t(0xFFFFFFFFu));

    plat::DiskFacts d;
    ASSERT_TRUE(plat::ReadDiskFacts("/", d));
    EXPECT_GT(d.totalBlocks, 0u);
    uint32_t id = 0;
    EXPECT_TRUE(plat::ReadFilesystemId("/", id));
    // Unlike ReadDiskFacts, this fails for a folder that does not exist.
    EXPECT_FALSE(plat::ReadFilesystemId("/no/such/folder/here", id));

    std::string folder = plat::ProgramFolder();
    struct stat st;
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    uint8_t mac[6] = {};
    // Having an adapter address is optional; when one is reported it is checked against six zero
    // bytes.
    if (plat::ReadAdapterAddress(mac))
    {
        static const uint8_t zero[6] = {};
        EXPECT_NE(std::memcmp(mac, zero, 6), 0);
    }
    plat::LocaleFacts locale;
    EXPECT_TRUE(plat::ReadLocaleFacts(locale));
}

TEST(SystemFactsReal, ProcessorsAreThoseOfTheAffinityAndTakePinnedThreads)
{
    std::vector<int> ids;
    ASSERT_TRUE(plat::UsableProcessors(ids));
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    // The usable processors are exactly the affinity set: the same count, and each id is a member.
    ASSERT_EQ(ids.size(), static_cast<size_t>(CPU_COUNT(&set)));
    for (int id : ids)
        EXPECT_TRUE(CPU_ISSET(id, &set)) << id;

    std::vector<plat::CpuTimes> t;
    std::vector<bool> found;
    // The real /proc/stat must have a line for every usable processor.
    ASSERT_TRUE(plat::ReadCpuTimes(ids, t, found));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(found[i]) << ids[i];

    // A thread pinned to the last processor runs there.
    struct Run
    {
        // A pthread entry point that stores the processor it runs on into the int it is given.
        static void* Where(void* arg)
        {
            *static_cast<int*>(arg) = sched_getcpu();
            return nullptr;
        }
    };
    std::thread other(
        [&]
        {
            // The thread pins itself, and once PinThread returns, sched_getcpu must already report
            // that processor.
            ASSERT_TRUE(plat::PinThread(pthread_self(), ids.back()));
            EXPECT_EQ(sched_getcpu(), ids.back());
        });
    other.join();
    int where = -1;
    pthread_t thread;
    // where is read only after pthread_join, so the value Where stored is visible. A processor id
    // of -1 is refused.
    ASSERT_TRUE(plat::StartThread(thread, &Run::Where, &where));
    pthread_join(thread, nullptr);
    EXPECT_GE(where, 0);
    EXPECT_FALSE(plat::PinThread(pthread_self(), -1));
}

TEST(SafeText, CutsAtItsBufferAndPrintsNumbers)
{
    char buffer[16];
    plat::SafeText t(buffer, sizeof(buffer));
    t.Add("x=").AddUnsigned(1234567).Add(' ').AddSigned(-42).Add(' ').AddHex(0xBEEF, 6);
    // The first fourteen characters, "x=1234567 -42 ", fit, and AddHex pads 0xBEEF to "00BEEF".
    // Only its first "0" fits before the sixteenth byte, which holds the terminator, so the length
    // is 15.
    EXPECT_STREQ(buffer, "x=1234567 -42 0");
    EXPECT_EQ(t.Length(), 15u);

    char wide[64];
    plat::SafeText u(wide, sizeof(wide));
    u.AddUnsigned(0)
        .Add(',')
        .AddUnsigned(18446744073709551615ull)
        .Add(',')
        .AddHex(0)
        .Add(',')
        .AddUnsigned(7, 3);
    u.Add(',').AddSigned(INT64_MIN).Repeat('-', 3);
    // A width pads with zeros (7 becomes "007"), hex 0 prints as "0", INT64_MIN prints in full and
    // Repeat adds three dashes.
    EXPECT_STREQ(wide, "0,18446744073709551615,0,007,-9223372036854775808---");
    // A null buffer of size zero takes nothing, and Text still returns an empty string.
    plat::SafeText none(nullptr, 0);
    none.Add("abc");
    EXPECT_STREQ(none.Text(), "");
}
