// Facts about the machine as the kernel gives them: the system's name and
// release, memory and swap, the process's memory, disk space, processor times
// and rated clocks, the processors the process may run on, the first network
// adapter's hardware address, a filesystem's id, the processor's CPUID leaves
// and the user's locale names. Threads pinned to one processor are started
// here too.
//
// Every read goes through one replaceable source so that tests hand in sample
// texts and figures. The file readers fill the caller's buffer, the parsers
// work on it in place, and the default source makes only plain system calls
// for them: the crash handler relies on that (ReadFile, ParseMemInfo,
// ParseProcessStatus, ReadDiskFacts and ReadOsFacts allocate nothing).
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat
{

struct OsFacts
{
    char system[65];  // "Linux"
    char release[65]; // "6.1.0-18-amd64"
    char version[65]; // the kernel's build text
    char machine[65]; // "x86_64"
};

// Bytes.
struct MemoryFacts
{
    uint64_t totalPhysical;
    uint64_t availablePhysical; // MemAvailable, or MemFree on kernels without it
    uint64_t totalSwap;
    uint64_t freeSwap;
};

// Bytes, of the running process.
struct ProcessFacts
{
    uint64_t virtualSize;  // VmSize
    uint64_t residentSize; // VmRSS
    uint64_t privateSize;  // VmData + VmStk: what the process has committed for itself
};

struct DiskFacts
{
    uint64_t blockSize;
    uint64_t totalBlocks;
    uint64_t freeBlocks;      // free on the filesystem
    uint64_t availableBlocks; // free for an unprivileged caller
};

// Jiffies of one processor: idle (idle and I/O wait) and all of them.
struct CpuTimes
{
    uint64_t idle;
    uint64_t total;
};

// Names of the user's locale, in the system's GBK text; empty when unknown.
struct LocaleFacts
{
    std::string countryName;     // in the locale's own language
    std::string englishCountry;  // "China"
    std::string languageName;    // in the language itself
    std::string englishLanguage; // "Chinese"
    std::string languageCode;    // ISO 639: "zh"
    std::string countryCode;     // ISO 3166 two letters: "CN"
};

// Where the facts come from. DefaultSystemSource reads the real machine; a
// test copies it and replaces what it wants to fake.
struct SystemSource
{
    // Up to size bytes of a file into buffer; the count, or -1 when it cannot be read.
    long (*readFile)(const char* path, char* buffer, size_t size);
    bool (*readOs)(OsFacts& out);
    bool (*statDisk)(const char* path, DiskFacts& out);
    // The whole address space a process may use, in bytes.
    uint64_t (*addressSpace)();
    bool (*adapterAddress)(uint8_t out[6]);
    bool (*filesystemId)(const char* path, uint32_t& out);
    // Ascending ids of the processors the process may run on.
    bool (*usableProcessors)(std::vector<int>& out);
    bool (*startThread)(pthread_t& out, void* (*entry)(void*), void* arg);
    bool (*pinThread)(pthread_t thread, int processor);
    // EAX, EBX, ECX, EDX of a CPUID leaf; false when the processor has no CPUID.
    bool (*cpuid)(uint32_t leaf, uint32_t regs[4]);
    bool (*readLocale)(LocaleFacts& out);
};

const SystemSource& DefaultSystemSource();
// Copies the source in; null restores the default. Set it before facts are
// read, not while another thread reads them.
void SetSystemSource(const SystemSource* pSource);
const SystemSource& GetSystemSource();

// Replaces the source for the lifetime of the object.
class ScopedSystemSource
{
public:
    explicit ScopedSystemSource(const SystemSource& source) : m_previous(GetSystemSource())
    {
        SetSystemSource(&source);
    }
    ~ScopedSystemSource() { SetSystemSource(&m_previous); }
    ScopedSystemSource(const ScopedSystemSource&) = delete;
    ScopedSystemSource& operator=(const ScopedSystemSource&) = delete;

private:
    SystemSource m_previous;
};

// ---- Readers through the current source

long ReadFile(const char* path, char* buffer, size_t size);
bool ReadOsFacts(OsFacts& out);
bool ReadMemoryFacts(MemoryFacts& out);
bool ReadProcessFacts(ProcessFacts& out);
uint64_t AddressSpaceSize();
// The filesystem holding path; a path that does not exist is taken for the
// folder above it that does (as a drive's root would be).
bool ReadDiskFacts(const char* path, DiskFacts& out);
bool ReadAdapterAddress(uint8_t out[6]);
bool ReadFilesystemId(const char* path, uint32_t& out);
// Never empty when true.
bool UsableProcessors(std::vector<int>& out);
// Processor times of each id (times[i] for ids[i]); found[i] tells whether
// the kernel listed it. False when /proc/stat cannot be read.
bool ReadCpuTimes(const std::vector<int>& ids, std::vector<CpuTimes>& times, std::vector<bool>& found);
// Rated clocks in MHz of each id: the cpufreq maximum, else the clock that
// /proc/cpuinfo names for that processor, else 0.
void ReadRatedClocks(const std::vector<int>& ids, std::vector<uint32_t>& mhz);
bool StartThread(pthread_t& out, void* (*entry)(void*), void* arg);
bool PinThread(pthread_t thread, int processor);
bool ReadCpuId(uint32_t leaf, uint32_t regs[4]);
bool ReadLocaleFacts(LocaleFacts& out);
// The folder of the running program ("" when unknown).
std::string ProgramFolder();

// ---- Parsers of the kernel's texts (text need not end in a NUL)

// Needs MemTotal; the other figures stay 0 when absent.
bool ParseMemInfo(const char* text, size_t length, MemoryFacts& out);
// Needs VmSize; the other figures stay 0 when absent.
bool ParseProcessStatus(const char* text, size_t length, ProcessFacts& out);
// Fills the "cpuN" lines of /proc/stat that ids name; returns how many were found.
size_t ParseCpuTimes(const char* text, size_t length, const std::vector<int>& ids,
                     std::vector<CpuTimes>& times, std::vector<bool>& found);
// The "cpu MHz" of each id's "processor" block; 0 where absent.
void ParseCpuInfoClocks(const char* text, size_t length, const std::vector<int>& ids,
                        std::vector<uint32_t>& mhz);

} // namespace plat
