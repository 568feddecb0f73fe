#include "platform/CrashHook.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace plat
{
namespace
{
// Big enough for the report that runs on it (formatting, the logs, zlib's
// state lives elsewhere); the pages are only touched by a crash.
const size_t kAlternateStackSize = 512 * 1024;

FaultHandler s_pfnHandler = nullptr;
// The thread that reports (0: none yet).
std::atomic<long> s_iOwner{0};

enum Phase
{
    PHASE_NONE,
    PHASE_WALKING,
    PHASE_REPORTING,
};
volatile sig_atomic_t s_iPhase = PHASE_NONE;
sigjmp_buf s_kWalkJump;
// Static: the alternate stack is not the place for it, and only the
// reporting thread writes it.
FaultContext s_kFault;

long ThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

void OnWatchdog(int)
{
    _exit(1);
}

void ArmWatchdog()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = &OnWatchdog;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, nullptr);
    ::alarm(kWatchdogSeconds);
}

// ---- The walk through the unwinder

struct Walk
{
    FaultContext* pContext;
    int iSkip;        // frames still to drop (capturing the running thread)
    bool bFromSignal; // start at the frame the signal interrupted
    bool bStarted;
};

_Unwind_Reason_Code OnFrame(struct _Unwind_Context* pUnwind, void* pArg)
{
    Walk* pWalk = static_cast<Walk*>(pArg);
    int iBeforeInstruction = 0;
    const uint64_t uIp = _Unwind_GetIPInfo(pUnwind, &iBeforeInstruction);
    if (!pWalk->bStarted)
    {
        // The interrupted frame is the one whose address is an instruction
        // (not a return address): the unwinder marks signal frames so.
        if (pWalk->bFromSignal ? !iBeforeInstruction : pWalk->iSkip-- > 0)
            return _URC_NO_REASON;
        pWalk->bStarted = true;
    }
    FaultContext& k = *pWalk->pContext;
    if (uIp == 0 || k.frameCount >= kMaxFaultFrames)
        return _URC_END_OF_STACK;
    k.pcs[k.frameCount] = uIp;
    k.cfas[k.frameCount] = _Unwind_GetCFA(pUnwind);
    ++k.frameCount; // counted per frame: a walk cut short keeps what it found
    return _URC_NO_REASON;
}

void WalkStack(FaultContext& k, bool bFromSignal, int iSkip)
{
    Walk kWalk = {&k, iSkip, bFromSignal, false};
    k.frameCount = 0;
    _Unwind_Backtrace(&OnFrame, &kWalk);
}

void FillRegisters(FaultContext& k, const void* pContext)
{
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(pContext);
    const greg_t* g = uc->uc_mcontext.gregs;
    static const int kOrder[kFaultRegisterCount] = {REG_RIP, REG_RSP, REG_RBP, REG_RAX, REG_RBX, REG_RCX,
                                                    REG_RDX, REG_RSI, REG_RDI, REG_R8,  REG_R9,  REG_R10,
                                                    REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_EFL};
    for (int i = 0; i < kFaultRegisterCount; ++i)
        k.registers[i] = static_cast<uint64_t>(g[kOrder[i]]);
    k.errorCode = static_cast<uint64_t>(g[REG_ERR]);
    // Bit 1 of the page-fault error code: the access was a write.
    k.write = (k.errorCode & 2) ? 1 : 0;
#else
    (void)k;
    (void)pContext;
#endif
}

void OnFault(int iSignal, siginfo_t* pInfo, void* pContext)
{
    if (!ClaimCrash())
    {
        // A fault inside our own walk: the walk ends with the frames it found.
        if (s_iPhase == PHASE_WALKING)
            siglongjmp(s_kWalkJump, 1);
        _exit(1);
    }
    FaultContext& k = s_kFault;
    std::memset(&k, 0, sizeof(k));
    k.signal = iSignal;
    k.code = pInfo ? pInfo->si_code : 0;
    k.address = pInfo ? reinterpret_cast<uint64_t>(pInfo->si_addr) : 0;
    FillRegisters(k, pContext);

    // Not async-signal-safe: the unwinder looks its tables up under the
    // loader's lock (dl_iterate_phdr). Installing loaded it and its tables
    // are static data; only a fault while that very lock is held on this
    // thread (inside dlopen) could block here, and the watchdog ends that.
    s_iPhase = PHASE_WALKING;
    if (sigsetjmp(s_kWalkJump, 0) == 0)
        WalkStack(k, true, 0);
    s_iPhase = PHASE_REPORTING;
    if (k.frameCount == 0)
    {
        k.pcs[0] = k.registers[FAULT_REG_IP];
        k.cfas[0] = k.registers[FAULT_REG_SP];
        k.frameCount = 1;
    }
    if (s_pfnHandler)
        s_pfnHandler(k);
    _exit(1);
}

bool SetAlternateStack()
{
    void* p =
        ::mmap(nullptr, kAlternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    stack_t ss;
    std::memset(&ss, 0, sizeof(ss));
    ss.ss_sp = p;
    ss.ss_size = kAlternateStackSize;
    if (::sigaltstack(&ss, nullptr) != 0)
    {
        ::munmap(p, kAlternateStackSize);
        return false;
    }
    return true;
}

const char* BaseName(const char* pcPath)
{
    const char* p = std::strrchr(pcPath, '/');
    return p ? p + 1 : pcPath;
}

void CopyText(char* pcTo, size_t uSize, const char* pcFrom)
{
    std::strncpy(pcTo, pcFrom ? pcFrom : "", uSize - 1);
    pcTo[uSize - 1] = 0;
}
} // namespace

bool ClaimCrash()
{
    const long iSelf = ThreadId();
    long iOwner = 0;
    if (s_iOwner.compare_exchange_strong(iOwner, iSelf))
    {
        ArmWatchdog();
        return true;
    }
    if (iOwner != iSelf)
    {
        for (;;)
            ::pause();
    }
    return false;
}

bool PrepareThreadForFaults()
{
    return SetAlternateStack();
}

bool InstallFaultHandler(FaultHandler pfnHandler)
{
    // One walk now, so that the handler's walk needs no loading.
    FaultContext kPrime;
    WalkStack(kPrime, false, 0);

    s_pfnHandler = pfnHandler;
    SetAlternateStack();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_sigaction = &OnFault;
    // SA_NODEFER: a fault inside the handler enters it again, which ends the
    // process, instead of the kernel killing it without a word.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(SIGSEGV, &sa, nullptr) == 0 && ::sigaction(SIGBUS, &sa, nullptr) == 0;
}

void CaptureCurrent(FaultContext& out, int skip)
{
    std::memset(&out, 0, sizeof(out));
    // This function's own frame too.
    WalkStack(out, false, skip + 1);
    if (out.frameCount > 0)
        out.registers[FAULT_REG_IP] = out.pcs[0];
}

bool DescribeAddress(uint64_t address, AddressInfo& out, bool demangle)
{
    std::memset(&out, 0, sizeof(out));
    Dl_info kInfo;
    if (address == 0 || ::dladdr(reinterpret_cast<void*>(address), &kInfo) == 0)
        return false;
    out.moduleBase = reinterpret_cast<uint64_t>(kInfo.dli_fbase);
    if (kInfo.dli_fname)
        CopyText(out.module, sizeof(out.module), BaseName(kInfo.dli_fname));
    if (kInfo.dli_sname && kInfo.dli_saddr)
    {
        out.symbolAddress = reinterpret_cast<uint64_t>(kInfo.dli_saddr);
        char* pcDemangled = nullptr;
        int iStatus = -1;
        if (demangle)
            pcDemangled = abi::__cxa_demangle(kInfo.dli_sname, nullptr, nullptr, &iStatus);
        CopyText(out.symbol, sizeof(out.symbol), iStatus == 0 && pcDemangled ? pcDemangled : kInfo.dli_sname);
        std::free(pcDemangled);
    }
    return true;
}

} // namespace plat
