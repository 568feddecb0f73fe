// A fake machine for the system-facts tests: files by path, disk figures,
// processors, adapter, filesystem id, CPUID leaves and locale names, put in
// place for the lifetime of a FakeMachine and recorded reports.
#pragma once

#include "Utility/TUtReport.h"

#include "platform/SystemFacts.h"

#include "Utility/TUtCpuInfo.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace fake
{
// Every figure the fake source hands out. Tests may edit fields between calls, because each source
// function reads them anew through Current().
struct Machine
{
    std::map<std::string, std::string> files;
    bool diskOk = true;
    plat::DiskFacts disk{4096, 1000, 500, 400};
    // The paths statDisk was asked about, in call order.
    std::vector<std::string> diskAsked;
    uint64_t addressSpace = 3ull << 30;
    bool adapterOk = true;
    uint8_t adapter[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    bool fsidOk = true;
    uint32_t fsid = 0x12345678;
    std::vector<int> processors = {0, 1, 2};
    // Compared against the start count before that count increments, so 0 makes the very first
    // start fail.
    int failStartAt = -1; // the n-th start (from 0) fails
    // Holds a processor id, not a position in processors.
    int failPinAt = -1;   // pinning the n-th processor id fails
    int starts = 0;
    bool cpuidOk = true;
    // Register values for each CPUID leaf. A leaf not in the map reads as four zeros, and a listed
    // leaf needs at least four values.
    std::map<uint32_t, std::vector<uint32_t>> leaves;
    int cpuidCalls = 0;
    plat::LocaleFacts locale;
    bool osOk = true;
    plat::OsFacts os{"Linux", "6.1.0-18-amd64", "#1 SMP Debian 6.1.76-1", "x86_64"};
};

// The machine every source function reads; FakeMachine sets it on construction and clears it on
// destruction.
inline Machine*& Current()
{
    static Machine* p = nullptr;
    return p;
}

// Copies at most size bytes of the file's text, adds no terminator and returns the count copied.
// An unknown path returns -1.
inline long ReadFile(const char* path, char* buffer, size_t size)
{
    auto it = Current()->files.find(path);
    if (it == Current()->files.end())
        return -1;
    size_t n = std::min(size, it->second.size());
    std::memcpy(buffer, it->second.data(), n);
    return static_cast<long>(n);
}

// Starts from the default source and replaces each hook with a function that reads Current(), so
// figures changed on the machine show on the next call.
inline plat::SystemSource Source()
{
    plat::SystemSource s = plat::DefaultSystemSource();
    s.readFile = &ReadFile;
    s.readOs = [](plat::OsFacts& out)
    {
        out = Current()->os;
        return Current()->osOk;
    };
    s.statDisk = [](const char* path, plat::DiskFacts& out)
    {
        Current()->diskAsked.push_back(path);
        if (Current()->diskOk)
            out = Current()->disk;
        return Current()->diskOk;
    };
    s.addressSpace = [] { return Current()->addressSpace; };
    s.adapterAddress = [](uint8_t out[6])
    {
        std::memcpy(out, Current()->adapter, 6);
        return Current()->adapterOk;
    };
    s.filesystemId = [](const char*, uint32_t& out)
    {
        out = Current()->fsid;
        return Current()->fsidOk;
    };
    s.usableProcessors = [](std::vector<int>& out)
    {
        out = Current()->processors;
        // An empty processor list reports failure.
        return !out.empty();
    };
    s.startThread = [](pthread_t& out, void* (*entry)(void*), void* arg)
    {
        // Every attempt is counted, failed ones included, before a real thread is started.
        if (Current()->starts++ == Current()->failStartAt)
            return false;
        return pthread_create(&out, nullptr, entry, arg) == 0;
    };
    // Pinning succeeds for every processor except failPinAt.
    s.pinThread = [](pthread_t, int processor) { return processor != Current()->failPinAt; };
    s.cpuid = [](uint32_t leaf, uint32_t regs[4])
    {
        ++Current()->cpuidCalls;
        if (!Current()->cpuidOk)
            return false;
        auto it = Current()->leaves.find(leaf);
        for (int i = 0; i < 4; ++i)
            regs[i] = it == Current()->leaves.end() ? 0 : it->second[static_cast<size_t>(i)];
        return true;
    };
    s.readLocale = [](plat::LocaleFacts& out)
    {
        out = Current()->locale;
        return true;
    };
    return s;
}

// Puts the machine in place; reports are recorded while it is.
class FakeMachine : public Machine
{
public:
    // Saves the current source, points Current() at this machine, installs the fake source, clears
    // earlier reports and routes reports to Record, keeping the previous hook.
    FakeMachine() : m_previous(plat::GetSystemSource())
    {
        Current() = this;
        plat::SystemSource s = Source();
        plat::SetSystemSource(&s);
        Reports().clear();
        m_pfnReport = TUtSetReportHook(&Record);
    }
    // Undoes the constructor in reverse order: the hook, then the source, then Current().
    ~FakeMachine()
    {
        TUtSetReportHook(m_pfnReport);
        plat::SetSystemSource(&m_previous);
        Current() = nullptr;
    }
    // Copying is deleted because a copy's destructor would restore the source and clear Current()
    // a second time.
    FakeMachine(const FakeMachine&) = delete;
    FakeMachine& operator=(const FakeMachine&) = delete;

    // "title|text" of each report.
    static std::vector<std::string>& Reports()
    {
        static std::vector<std::string> reports;
        return reports;
    }

    // A /proc/stat line per processor id: cpuN <busy> 0 0 <idle>.
    void SetStat(const std::vector<std::pair<uint64_t, uint64_t>>& busyIdle)
    {
        // The aggregate line comes first with fixed figures; one line per processor follows.
        std::string text = "cpu  1 2 3 4\n";
        // Pairs beyond the processor list are dropped. With processors {0, 1, 2} and {{10, 90}},
        // only "cpu0 10 0 0 90" is added.
        for (size_t i = 0; i < busyIdle.size() && i < processors.size(); ++i)
            text += "cpu" + std::to_string(processors[i]) + " " + std::to_string(busyIdle[i].first) +
                    " 0 0 " + std::to_string(busyIdle[i].second) + "\n";
        files["/proc/stat"] = text;
    }

private:
    static void Record(int, int, const char* pcTitle, const char* pcText)
    {
        Reports().push_back(std::string(pcTitle) + "|" + pcText);
    }

    plat::SystemSource m_previous;
    TUtReportHook m_pfnReport;
};

// Instant clock measurements (1000 + the processor id) for the lifetime of
// the object, counted.
struct InstantMeasure
{
    // Installs Measure, keeps the previous function for the destructor and resets the count.
    InstantMeasure() : pfnPrevious(CPUInfo::SetMeasureFunction(&Measure)) { Count() = 0; }
    ~InstantMeasure() { CPUInfo::SetMeasureFunction(pfnPrevious); }
    InstantMeasure(const InstantMeasure&) = delete;
    InstantMeasure& operator=(const InstantMeasure&) = delete;

    static std::atomic<int>& Count()
    {
        static std::atomic<int> count{0};
        return count;
    }
    static uint32_t Measure(int processor)
    {
        ++Count();
        // Processor 2, for example, measures 1002.
        return 1000 + static_cast<uint32_t>(processor);
    }

    CPUInfo::MeasureFunction pfnPrevious;
};

// True when a report with exactly this "title|text" was recorded.
inline bool Reported(const std::string& line)
{
    const auto& r = FakeMachine::Reports();
    return std::find(r.begin(), r.end(), line) != r.end();
}
} // namespace fake
