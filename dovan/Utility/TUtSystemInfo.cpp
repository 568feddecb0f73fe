/*
 * Builds the system records from the plat fact readers. The OS record parses the kernel release
 * into two numbers, and the memory and disk records cap counts to 32 bits or multiply blocks into
 * 64-bit byte totals. The static FormatText forms write into a caller's buffer through a bounded
 * text writer. The locale functions read the locale facts afresh on every call, and the
 * system-keys switch is a process-wide atomic flag.
 */
#include "Utility/TUtSystemInfo.h"

#include "platform/SafeText.h"
#include "platform/SystemFacts.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

// ---- OsVersionInfo

namespace
{
// Leading decimal number of text at *pos; moves past it and one '.'.
int32_t NextNumber(const char*& p)
{
    // Digits past the ninth are skipped without being added, so v stays below 10^9 and the
    // multiply cannot overflow 32 bits; "6.1.0-18" gives 6, then 1.
    int32_t v = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (v < 100000000)
            v = v * 10 + (*p - '0');
        ++p;
    }
    if (*p == '.')
        ++p;
    return v;
}
} // namespace

const OsVersionInfo g_OsVersionInfo;

OsVersionInfo::OsVersionInfo() : m_iPlatform(PLATFORM_OTHER), m_iMajor(0), m_iMinor(0)
{
    plat::OsFacts facts;
    if (!plat::ReadOsFacts(facts))
        return;
    const char* p = facts.release;
    int iMajor = NextNumber(p);
    int iMinor = NextNumber(p);
    TUtString sName(facts.system);
    // The space is added only with a release, so a missing release leaves just the system name.
    if (facts.release[0])
        sName += TUtString(" ") + facts.release;
    // The platform passed is always other and g_OsVersionInfo is const, so its Windows tests never
    // hold and GetName falls through to this name.
    Set(PLATFORM_OTHER, iMajor, iMinor, sName.GetBuffer(), facts.version);
}

void OsVersionInfo::Set(int iPlatform, int iMajor, int iMinor, const char* pcName, const char* pcServicePack)
{
    m_iPlatform = iPlatform;
    m_iMajor = iMajor;
    m_iMinor = iMinor;
    m_sName = pcName;
    m_sServicePack = pcServicePack;
}

TUtString OsVersionInfo::GetName() const
{
    if (IsWindows95())
        return "Windows 95";
    if (IsWindows98())
        return "Windows 98";
    if (IsWindowsMe())
        return "Windows Me";
    if (IsWindows2000())
        return "Windows 2000";
    if (IsWindowsXP())
        return "Windows XP";
    if (m_sName.IsEmpty())
        return "??";
    return m_sName;
}

// ---- MemoryStatusInfo

MemoryStatusInfo::Figures MemoryStatusInfo::_Read()
{
    Figures f = {0, 0, 0, 0};
    plat::MemoryFacts mem;
    // Each pair of figures is filled only when its own read succeeds; the other pair stays zero.
    if (plat::ReadMemoryFacts(mem))
    {
        f.uTotalPhysical = Cap(mem.totalPhysical);
        f.uAvailablePhysical = Cap(mem.availablePhysical);
    }
    plat::ProcessFacts proc;
    uint64_t uSpace = plat::AddressSpaceSize();
    if (plat::ReadProcessFacts(proc))
    {
        f.uTotalVirtual = Cap(uSpace);
        // The address space minus the process's virtual size, clamped to 0 rather than wrapping
        // when the size exceeds the space.
        f.uAvailableVirtual = Cap(proc.virtualSize < uSpace ? uSpace - proc.virtualSize : 0);
    }
    return f;
}

MemoryStatusInfo::MemoryStatusInfo()
{
    Figures f = _Read();
    m_uTotalPhysical = f.uTotalPhysical;
    m_uAvailablePhysical = f.uAvailablePhysical;
    m_uTotalVirtual = f.uTotalVirtual;
    m_uAvailableVirtual = f.uAvailableVirtual;
}

int MemoryStatusInfo::FormatText(char* pcBuffer, int iSize)
{
    if (!pcBuffer || iSize <= 0)
        return 0;
    Figures f = _Read();
    const uint32_t uMega = 1024 * 1024;
    plat::SafeText t(pcBuffer, static_cast<size_t>(iSize));
    // Each capped figure divided by one megabyte is at most 4095 (0xFFFFFFFF / 1048576), so the
    // longest text is 44 bytes.
    t.Add("RAM: ").AddUnsigned(f.uAvailablePhysical / uMega).Add(" / ").AddUnsigned(f.uTotalPhysical / uMega);
    t.Add(" MB, Virtual: ")
        .AddUnsigned(f.uAvailableVirtual / uMega)
        .Add(" / ")
        .AddUnsigned(f.uTotalVirtual / uMega);
    t.Add(" MB");
    return static_cast<int>(t.Length());
}

TUtString MemoryStatusInfo::GetText() const
{
    char acText[128];
    // The 128 bytes hold the longest text, so it is never cut here.
    FormatText(acText, sizeof(acText));
    return acText;
}

// ---- DiskSpaceInfo

namespace
{
void FormatDisk(plat::SafeText& t, const char* pcPath, uint64_t uFree, uint64_t uTotal)
{
    t.Add("Disk Path: ").Add(pcPath).Add("\n\rDisk Size: ");
    t.AddUnsigned(uFree / 1024 / 1024).Add("MB / ").AddUnsigned(uTotal / 1024 / 1024).Add("MB");
}
} // namespace

DiskSpaceInfo::DiskSpaceInfo(const char* pcPath)
    : m_uSectorsPerCluster(0), m_uBytesPerSector(0), m_uFreeClusters(0), m_uTotalClusters(0),
      m_uTotalBytes(0), m_uFreeBytes(0)
{
    // When getcwd fails the path stays empty and the record keeps all its zero figures.
    if (pcPath)
        m_sPath = pcPath;
    else
    {
        char acFolder[4096];
        if (::getcwd(acFolder, sizeof(acFolder)))
            m_sPath = acFolder;
    }
    plat::DiskFacts facts;
    if (m_sPath.IsEmpty() || !plat::ReadDiskFacts(m_sPath.GetBuffer(), facts))
        return;
    // Each block counts as one cluster of one sector, so the sector size is the block size; the
    // byte totals are multiplied in 64 bits and not capped.
    m_uSectorsPerCluster = 1;
    m_uBytesPerSector = MemoryStatusInfo::Cap(facts.blockSize);
    m_uFreeClusters = MemoryStatusInfo::Cap(facts.availableBlocks);
    m_uTotalClusters = MemoryStatusInfo::Cap(facts.totalBlocks);
    m_uTotalBytes = facts.totalBlocks * facts.blockSize;
    m_uFreeBytes = facts.availableBlocks * facts.blockSize;
}

TUtString DiskSpaceInfo::GetText() const
{
    // The path is bounded by the folder buffers above, or by the caller's text.
    TUtString sText;
    // The fixed parts take 31 bytes and each megabyte figure at most 14 digits (2^64 / 2^20 =
    // 2^44), so 96 spare bytes always hold the text after the path.
    int iSize = m_sPath.GetLength() + 96;
    char* pcBuffer = new char[static_cast<size_t>(iSize)];
    plat::SafeText t(pcBuffer, static_cast<size_t>(iSize));
    FormatDisk(t, m_sPath.GetBuffer(), m_uFreeBytes, m_uTotalBytes);
    sText = pcBuffer;
    delete[] pcBuffer;
    return sText;
}

int DiskSpaceInfo::FormatText(const char* pcPath, char* pcBuffer, int iSize)
{
    if (!pcBuffer || iSize <= 0)
        return 0;
    plat::DiskFacts facts;
    uint64_t uFree = 0, uTotal = 0;
    // A null path or a failed read still yields the text, with zero figures and, for null, an
    // empty path.
    if (pcPath && plat::ReadDiskFacts(pcPath, facts))
    {
        uFree = facts.availableBlocks * facts.blockSize;
        uTotal = facts.totalBlocks * facts.blockSize;
    }
    plat::SafeText t(pcBuffer, static_cast<size_t>(iSize));
    FormatDisk(t, pcPath ? pcPath : "", uFree, uTotal);
    return static_cast<int>(t.Length());
}

// ---- ProcessInfo

float ProcessInfo::GetWorkingSetKB() const
{
    plat::ProcessFacts facts;
    if (!plat::ReadProcessFacts(facts))
        return 0.0f;
    // Integer division comes before the float conversion, so the value is whole kilobytes: 1536
    // bytes give 1.0.
    return static_cast<float>(facts.residentSize / 1024);
}

float ProcessInfo::GetPageFileKB() const
{
    plat::ProcessFacts facts;
    if (!plat::ReadProcessFacts(facts))
        return 0.0f;
    return static_cast<float>(facts.privateSize / 1024);
}

// ---- Locale names

namespace
{
plat::LocaleFacts ReadLocale()
{
    plat::LocaleFacts facts;
    // The read's result is not checked; the facts are returned as the read left them.
    plat::ReadLocaleFacts(facts);
    return facts;
}

struct LanguageId
{
    const char* pcLanguage;
    const char* pcCountry;
    const char* pcId;
};

const LanguageId kLanguageIds[] = {
    {"zh", "CN", "0804"}, {"zh", "TW", "0404"}, {"zh", "HK", "0C04"}, {"zh", "SG", "1004"},
    {"zh", "MO", "1404"}, {"en", "US", "0409"}, {"en", "GB", "0809"}, {"en", "AU", "0C09"},
    {"en", "CA", "1009"}, {"ja", "JP", "0411"}, {"ko", "KR", "0412"}, {"de", "DE", "0407"},
    {"fr", "FR", "040C"}, {"es", "ES", "0C0A"}, {"it", "IT", "0410"}, {"ru", "RU", "0419"},
    {"pt", "BR", "0416"}, {"pt", "PT", "0816"}, {"nl", "NL", "0413"}, {"th", "TH", "041E"},
    {"vi", "VN", "042A"},
};
} // namespace

TUtString TUtGetLocaleCountry()
{
    return ReadLocale().countryName;
}

TUtString TUtGetLocaleEnglishCountry()
{
    return ReadLocale().englishCountry;
}

TUtString TUtGetLocaleNativeLanguage()
{
    return ReadLocale().languageName;
}

TUtString TUtGetLocaleEnglishLanguage()
{
    return ReadLocale().englishLanguage;
}

TUtString TUtGetLocaleLanguageAbbrev()
{
    plat::LocaleFacts facts = ReadLocale();
    // Without a language code the result is empty even when a country is known.
    if (facts.languageCode.empty())
        return TUtString();
    TUtString s(facts.languageCode);
    if (!facts.countryCode.empty())
        s += facts.countryCode[0];
    // Language "zh" with country "CN" gives "ZHC"; a lower-case country letter is raised too.
    s.MakeUpper();
    return s;
}

TUtString TUtGetLocaleLanguageId()
{
    plat::LocaleFacts facts = ReadLocale();
    // First exact, case-sensitive match of both codes: "zh" with "CN" gives "0804", while an
    // unlisted pair gives empty.
    for (const LanguageId& k : kLanguageIds)
        if (facts.languageCode == k.pcLanguage && facts.countryCode == k.pcCountry)
            return k.pcId;
    return TUtString();
}

// ---- System keys

namespace
{
std::atomic<bool> s_bSystemKeysEnabled{true};
}

void TUtEnableSystemKeys(bool bEnable, void*)
{
    // The instance argument is ignored; the flag starts true and is only stored and read back.
    s_bSystemKeysEnabled = bEnable;
}

bool TUtSystemKeysEnabled()
{
    return s_bSystemKeysEnabled;
}
