// Small records of facts about the machine and their texts: the operating
// system, memory, a disk's space, the display, the running process's memory,
// and the user's locale names. The crash report's system information is made
// of these texts. Each record takes its snapshot when it is constructed and
// keeps it (the memory text excepted, which reads fresh figures).
//
// The facts come from the kernel (plat::SystemFacts): uname for the system,
// /proc/meminfo, /proc/self/status and statvfs for the figures.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class OsVersionInfo
{
public:
    // Platform codes; this system's kernel is none of them.
    enum
    {
        PLATFORM_WIN32S = 0,
        PLATFORM_WINDOWS = 1,
        PLATFORM_NT = 2,
        PLATFORM_OTHER = -1,
    };

    OsVersionInfo();
    ~OsVersionInfo() {}

    // The kernel release's first two numbers ("6.1.0-18-amd64": 6 and 1).
    int GetMajorVersion() const { return m_iMajor; }
    int GetMinorVersion() const { return m_iMinor; }
    int GetPlatform() const { return m_iPlatform; }

    bool IsWindows95() const { return _Is(PLATFORM_WINDOWS, 4, 0); }
    bool IsWindows98() const { return _Is(PLATFORM_WINDOWS, 4, 10); }
    bool IsWindowsMe() const { return _Is(PLATFORM_WINDOWS, 4, 90); }
    bool IsWindows2000() const { return _Is(PLATFORM_NT, 5, 0); }
    bool IsWindowsXP() const { return _Is(PLATFORM_NT, 5, 1); }

    // The name of the first version test that holds; otherwise the system's
    // name and release ("Linux 6.1.0-18-amd64"), or "??" when uname failed.
    TUtString GetName() const;
    // The kernel's build text, which names its update ("#1 SMP ... 6.1.76-1 ...").
    TUtString GetServicePack() const { return m_sServicePack; }

    // Fills the record from plain facts (what the constructor does with uname).
    void Set(int iPlatform, int iMajor, int iMinor, const char* pcName, const char* pcServicePack);

private:
    bool _Is(int iPlatform, int iMajor, int iMinor) const
    {
        return m_iPlatform == iPlatform && m_iMajor == iMajor && m_iMinor == iMinor;
    }

    int32_t m_iPlatform;
    int32_t m_iMajor;
    int32_t m_iMinor;
    TUtString m_sName;
    TUtString m_sServicePack;
};

// The one record of the running system, built at start-up.
extern const OsVersionInfo g_OsVersionInfo;

// Byte figures as unsigned 32-bit values: a figure above 4 GB is capped at
// 0xFFFFFFFF, never wrapped.
class MemoryStatusInfo
{
public:
    MemoryStatusInfo();
    ~MemoryStatusInfo() {}

    uint32_t GetTotalPhysical() const { return m_uTotalPhysical; }
    uint32_t GetAvailablePhysical() const { return m_uAvailablePhysical; }
    // The process's address space and what of it is not in use.
    uint32_t GetTotalVirtual() const { return m_uTotalVirtual; }
    uint32_t GetAvailableVirtual() const { return m_uAvailableVirtual; }

    // "RAM: a / b MB, Virtual: c / d MB": available and total physical,
    // available and total virtual, each in whole megabytes, from fresh figures.
    TUtString GetText() const;

    // The text into a caller's buffer without allocating (the crash handler's
    // form); returns the length, cut to the buffer.
    static int FormatText(char* pcBuffer, int iSize);

    // Caps a byte figure to the record's 32 bits.
    static uint32_t Cap(uint64_t uBytes)
    {
        return uBytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(uBytes);
    }

private:
    struct Figures
    {
        uint32_t uTotalPhysical, uAvailablePhysical, uTotalVirtual, uAvailableVirtual;
    };
    // All zero when the kernel's figures cannot be read.
    static Figures _Read();

    uint32_t m_uTotalPhysical;
    uint32_t m_uAvailablePhysical;
    uint32_t m_uTotalVirtual;
    uint32_t m_uAvailableVirtual;
};

class DiskSpaceInfo
{
public:
    // The filesystem holding the path (or, when it does not exist, the
    // nearest folder above it that does); the current folder for null.
    explicit DiskSpaceInfo(const char* pcPath = nullptr);
    ~DiskSpaceInfo() {}

    uint64_t GetTotalBytes() const { return m_uTotalBytes; }
    // Free for the calling user.
    uint64_t GetFreeBytes() const { return m_uFreeBytes; }
    const TUtString& GetPath() const { return m_sPath; }

    // "Disk Path: <path>\n\rDisk Size: <free>MB / <total>MB" (LF then CR).
    TUtString GetText() const;

    // The text for a path, into a caller's buffer without allocating (the
    // crash handler's form); returns the length, cut to the buffer.
    static int FormatText(const char* pcPath, char* pcBuffer, int iSize);

private:
    TUtString m_sPath;
    // A block is a cluster of one sector; the counts are capped to 32 bits,
    // the byte totals are not.
    uint32_t m_uSectorsPerCluster;
    uint32_t m_uBytesPerSector;
    uint32_t m_uFreeClusters;
    uint32_t m_uTotalClusters;
    uint64_t m_uTotalBytes;
    uint64_t m_uFreeBytes;
};

// Nothing describes the display: its text is empty.
class DisplayInfo
{
public:
    DisplayInfo() {}
    ~DisplayInfo() {}
    TUtString GetText() const { return TUtString(); }
};

class ProcessInfo
{
public:
    ProcessInfo() {}
    ~ProcessInfo() {}
    // Resident memory in KB (whole kilobytes); 0 when it cannot be read.
    float GetWorkingSetKB() const;
    // Memory the process committed for itself (data and stack) in KB.
    float GetPageFileKB() const;
};

// Names of the user's locale (LANG and the LC_ variables), GBK text; empty
// when the locale does not say.
TUtString TUtGetLocaleCountry();
TUtString TUtGetLocaleEnglishCountry();
TUtString TUtGetLocaleNativeLanguage();
TUtString TUtGetLocaleEnglishLanguage();
// Upper-case language code and the first letter of the country: "ZHC", "ENU".
TUtString TUtGetLocaleLanguageAbbrev();
// The language id in four hexadecimal digits ("0804" for Chinese in China),
// for the languages and countries the table knows; empty for the others.
TUtString TUtGetLocaleLanguageId();

// System keys cannot be taken from the desktop here: the switch only keeps its state.
void TUtEnableSystemKeys(bool bEnable, void* pInstance = nullptr);
bool TUtSystemKeysEnabled();
