/*
 * Tests the system-facts classes against the fake machine: OS names from platform and version
 * numbers, memory figures capped at 32 bits, disk totals in bytes and megabytes, process figures,
 * locale names and codes, and the system-keys switch. A FakeMachine installs the fake source for
 * its scope, so objects built after it read fake files, while objects built before it read the
 * running system. Some checks read an object again after its files change, to show which figures
 * are kept from construction and which are read on each call.
 */
#include "Utility/TUtSystemInfo.h"

#include "SystemInfoFakes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

TEST(SystemInfo, OsVersionNamesWindowsVersionsAndTheKernelOtherwise)
{
    struct Case
    {
        int iPlatform, iMajor, iMinor;
        const char* pcName;
    } cases[] = {
        {1, 4, 0, "Windows 95"},   {1, 4, 10, "Windows 98"}, {1, 4, 90, "Windows Me"},
        {2, 5, 0, "Windows 2000"}, {2, 5, 1, "Windows XP"},  {2, 5, 2, "kernel"},
        {2, 6, 1, "kernel"},       {1, 5, 0, "kernel"},      {-1, 4, 0, "kernel"},
    };
    for (const Case& c : cases)
    {
        OsVersionInfo k;
        k.Set(c.iPlatform, c.iMajor, c.iMinor, "kernel", "");
        EXPECT_STREQ(k.GetName().GetBuffer(), c.pcName) << c.iPlatform << " " << c.iMajor << "." << c.iMinor;
    }
    OsVersionInfo kNone;
    kNone.Set(-1, 0, 0, "", "");
    EXPECT_STREQ(kNone.GetName().GetBuffer(), "??");

    fake::FakeMachine m;
    OsVersionInfo kFake;
    // Built inside the fake's scope, so the name joins the fake system name and release with a
    // space, and major and minor come from the release's leading "6.1".
    EXPECT_STREQ(kFake.GetName().GetBuffer(), "Linux 6.1.0-18-amd64");
    EXPECT_EQ(kFake.GetMajorVersion(), 6);
    EXPECT_EQ(kFake.GetMinorVersion(), 1);
    EXPECT_EQ(kFake.GetPlatform(), OsVersionInfo::PLATFORM_OTHER);
    // The fake version text becomes the service pack.
    EXPECT_STREQ(kFake.GetServicePack().GetBuffer(), "#1 SMP Debian 6.1.76-1");
    EXPECT_FALSE(kFake.IsWindowsXP());
    m.osOk = false;
    OsVersionInfo kFailed;
    EXPECT_STREQ(kFailed.GetName().GetBuffer(), "??");
    EXPECT_EQ(kFailed.GetMajorVersion(), 0);
}

TEST(SystemInfo, TheRunningSystemIsNamed)
{
    // Reads the real system, so the test expects a name starting "Linux " and a major version of
    // at least 3.
    EXPECT_EQ(g_OsVersionInfo.GetName().Find("Linux "), 0);
    EXPECT_GE(g_OsVersionInfo.GetMajorVersion(), 3);
}

TEST(SystemInfo, MemoryFiguresAreCappedAt32Bits)
{
    fake::FakeMachine m;
    // 16 GB of memory, 8 GB of it available; 3 GB of address space, 1 GB used.
    m.files["/proc/meminfo"] = "MemTotal: 16777216 kB\nMemFree: 100 kB\nMemAvailable: 8388608 kB\n";
    m.files["/proc/self/status"] = "VmSize: 1048576 kB\nVmRSS: 2048 kB\n";
    MemoryStatusInfo k;
    // 16777216 kB is 16 GB, past 2^32 - 1, so the total is capped at 0xFFFFFFFF.
    EXPECT_EQ(k.GetTotalPhysical(), 0xFFFFFFFFu);
    EXPECT_EQ(k.GetAvailablePhysical(), 0xFFFFFFFFu);
    EXPECT_EQ(k.GetTotalVirtual(), 3u << 30);
    // Available virtual memory is the address space minus VmSize: 3 GB minus 1 GB leaves 2 GB.
    EXPECT_EQ(k.GetAvailableVirtual(), 2u << 30);
    // 0xFFFFFFFF bytes shows as 4095 MB, so megabytes are rounded down.
    EXPECT_STREQ(k.GetText().GetBuffer(), "RAM: 4095 / 4095 MB, Virtual: 2048 / 3072 MB");

    // The text reads fresh figures; an exact 4 GB is one byte too many.
    m.files["/proc/meminfo"] = "MemTotal: 4194304 kB\nMemAvailable: 1048575 kB\n";
    // 1048575 kB rounds down to 1023 MB. 4194304 kB is exactly 2^32 bytes, one over the cap, so
    // the total shows as 4095 MB.
    EXPECT_STREQ(k.GetText().GetBuffer(), "RAM: 1023 / 4095 MB, Virtual: 2048 / 3072 MB");
    EXPECT_EQ(k.GetTotalPhysical(), 0xFFFFFFFFu); // the snapshot stays
    EXPECT_EQ(MemoryStatusInfo::Cap(0xFFFFFFFFull), 0xFFFFFFFFu);
    EXPECT_EQ(MemoryStatusInfo::Cap(0x100000000ull), 0xFFFFFFFFu);
    EXPECT_EQ(MemoryStatusInfo::Cap(0x1FFFFFFFFull), 0xFFFFFFFFu);

    m.files.clear();
    MemoryStatusInfo kNone;
    EXPECT_EQ(kNone.GetTotalPhysical(), 0u);
    EXPECT_STREQ(kNone.GetText().GetBuffer(), "RAM: 0 / 0 MB, Virtual: 0 / 0 MB");
    char acShort[12];
    // With a 12-byte buffer the text stops after 11 characters plus the terminator, and 11 is
    // returned.
    EXPECT_EQ(MemoryStatusInfo::FormatText(acShort, sizeof(acShort)), 11);
    EXPECT_STREQ(acShort, "RAM: 0 / 0 ");
}

TEST(SystemInfo, DiskTextShowsFreeThenTotalMegabytes)
{
    fake::FakeMachine m;
    // 500 GB in all, 120 GB free.
    m.disk = plat::DiskFacts{4096, 500ull * 262144, 130ull * 262144, 120ull * 262144};
    DiskSpaceInfo k("/games/lobby");
    EXPECT_EQ(k.GetTotalBytes(), 500ull << 30);
    EXPECT_EQ(k.GetFreeBytes(), 120ull << 30);
    // Free space comes before the total: 120 GB is 122880 MB and 500 GB is 512000 MB, and "\n\r"
    // separates the path line from the size line.
    EXPECT_STREQ(k.GetText().GetBuffer(), "Disk Path: /games/lobby\n\rDisk Size: 122880MB / 512000MB");
    char acText[128];
    DiskSpaceInfo::FormatText("/games/lobby", acText, sizeof(acText));
    EXPECT_STREQ(acText, k.GetText().GetBuffer());

    // Beyond 2^32 blocks the byte totals stay right.
    m.disk = plat::DiskFacts{4096, 20ull << 30, 0, 6ull << 30};
    DiskSpaceInfo kHuge("/srv");
    // 20 * 2^30 blocks of 4096 bytes make 80 * 2^40 bytes, far past 32 bits.
    EXPECT_EQ(kHuge.GetTotalBytes(), 80ull << 40);
    EXPECT_STREQ(kHuge.GetText().GetBuffer(), "Disk Path: /srv\n\rDisk Size: 25165824MB / 83886080MB");

    // Without a path: the current folder.
    char acFolder[4096];
    ASSERT_NE(::getcwd(acFolder, sizeof(acFolder)), nullptr);
    m.diskAsked.clear();
    DiskSpaceInfo kHere;
    // A default-built object takes the current folder as its path and asks statDisk about it
    // first.
    EXPECT_STREQ(kHere.GetPath().GetBuffer(), acFolder);
    ASSERT_FALSE(m.diskAsked.empty());
    EXPECT_EQ(m.diskAsked[0], acFolder);

    m.diskOk = false;
    DiskSpaceInfo kFailed("/nowhere");
    // A failed stat gives zero bytes and "0MB / 0MB".
    EXPECT_EQ(kFailed.GetTotalBytes(), 0u);
    EXPECT_STREQ(kFailed.GetText().GetBuffer(), "Disk Path: /nowhere\n\rDisk Size: 0MB / 0MB");
}

TEST(SystemInfo, DisplayAndProcessFigures)
{
    EXPECT_STREQ(DisplayInfo().GetText().GetBuffer(), "");
    // Built before the fake, so this reads the real process.
    EXPECT_GT(ProcessInfo().GetWorkingSetKB(), 0.0f);
    fake::FakeMachine m;
    m.files["/proc/self/status"] = "VmSize: 9000 kB\nVmRSS:\t 1609 kB\nVmData: 360 kB\nVmStk: 132 kB\n";
    ProcessInfo k;
    EXPECT_EQ(k.GetWorkingSetKB(), 1609.0f);
    // The page file figure is VmData plus VmStk: 360 + 132 = 492.
    EXPECT_EQ(k.GetPageFileKB(), 492.0f);
    m.files.clear();
    // With the file gone the working set reads 0, so this figure is read on each call rather than
    // at construction.
    EXPECT_EQ(k.GetWorkingSetKB(), 0.0f);
}

TEST(SystemInfo, LocaleNames)
{
    fake::FakeMachine m;
    // Empty locale facts give empty names, an empty abbreviation and an empty id.
    EXPECT_STREQ(TUtGetLocaleCountry().GetBuffer(), "");
    EXPECT_STREQ(TUtGetLocaleLanguageAbbrev().GetBuffer(), "");
    EXPECT_STREQ(TUtGetLocaleLanguageId().GetBuffer(), "");

    m.locale.countryName = "中华人民共和国";
    m.locale.englishCountry = "China";
    m.locale.languageName = "中文";
    m.locale.englishLanguage = "Chinese";
    m.locale.languageCode = "zh";
    m.locale.countryCode = "CN";
    EXPECT_STREQ(TUtGetLocaleCountry().GetBuffer(), "中华人民共和国");
    EXPECT_STREQ(TUtGetLocaleEnglishCountry().GetBuffer(), "China");
    EXPECT_STREQ(TUtGetLocaleNativeLanguage().GetBuffer(), "中文");
    EXPECT_STREQ(TUtGetLocaleEnglishLanguage().GetBuffer(), "Chinese");
    // The abbreviation and id come from the language and country codes together: "zh" with "CN"
    // gives "ZHC" and "0804", and "en" with "GB" gives "ENG" and "0809".
    EXPECT_STREQ(TUtGetLocaleLanguageAbbrev().GetBuffer(), "ZHC");
    EXPECT_STREQ(TUtGetLocaleLanguageId().GetBuffer(), "0804");
    m.locale.languageCode = "en";
    m.locale.countryCode = "GB";
    EXPECT_STREQ(TUtGetLocaleLanguageAbbrev().GetBuffer(), "ENG");
    EXPECT_STREQ(TUtGetLocaleLanguageId().GetBuffer(), "0809");
    m.locale.countryCode = "ZZ";
    // An unknown country code leaves the id empty.
    EXPECT_STREQ(TUtGetLocaleLanguageId().GetBuffer(), "");
}

TEST(SystemInfo, SystemKeysSwitchKeepsItsState)
{
    // The switch starts enabled, and setting the same state twice leaves it as set.
    EXPECT_TRUE(TUtSystemKeysEnabled());
    TUtEnableSystemKeys(true);
    EXPECT_TRUE(TUtSystemKeysEnabled());
    TUtEnableSystemKeys(false);
    TUtEnableSystemKeys(false);
    EXPECT_FALSE(TUtSystemKeysEnabled());
    TUtEnableSystemKeys(true);
    EXPECT_TRUE(TUtSystemKeysEnabled());
}
