// The crash hook: a handler for the faults that end a program (SIGSEGV and
// SIGBUS) running on an alternate signal stack, the walk of a stack from a
// fault or from the calling thread, and the module and symbol of an address.
//
// The handler receives the fault described in a FaultContext: the signal,
// whether a write or a read faulted (bit 1 of the page-fault error code), the
// data address, the registers and the frames from the faulting instruction
// outwards. Everything up to the handler's call is async-signal-safe, except
// the walk of the frames, which needs the unwinder (see CrashHook.cpp). Other
// fatal signals (SIGFPE, SIGILL, SIGABRT) keep their default action.
//
// One crash is reported per process: a second fault on the reporting thread
// ends the process with _exit(1) (a fault inside the walk only cuts the walk
// short), a fault on another thread waits for the report to end the process,
// and a watchdog ends a report that hangs with _exit(1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat
{

enum
{
    kMaxFaultFrames = 128,
    kFaultRegisterCount = 18,
    kWatchdogSeconds = 30,
};

// Register order of FaultContext::registers (x86-64; zeros elsewhere).
enum FaultRegister
{
    FAULT_REG_IP,
    FAULT_REG_SP,
    FAULT_REG_BP,
    FAULT_REG_AX,
    FAULT_REG_BX,
    FAULT_REG_CX,
    FAULT_REG_DX,
    FAULT_REG_SI,
    FAULT_REG_DI,
    FAULT_REG_R8,
    FAULT_REG_R9,
    FAULT_REG_R10,
    FAULT_REG_R11,
    FAULT_REG_R12,
    FAULT_REG_R13,
    FAULT_REG_R14,
    FAULT_REG_R15,
    FAULT_REG_FLAGS,
};

struct FaultContext
{
    int signal; // 0 when captured from the running thread
    int code;   // si_code
    int write;  // 1 when a write faulted
    uint64_t address;
    uint64_t errorCode;
    uint64_t registers[kFaultRegisterCount];
    // pcs[0] is the faulting instruction (or the capturing call's return
    // address), every further entry a return address; cfas are the frames'
    // canonical frame addresses.
    int frameCount;
    uint64_t pcs[kMaxFaultFrames];
    uint64_t cfas[kMaxFaultFrames];
};

typedef void (*FaultHandler)(FaultContext& context);

// Installs the handler for SIGSEGV and SIGBUS, with an alternate signal stack
// for the calling thread (a stack overflow still reaches the handler there).
// Loads the unwinder first so that the walk in the handler loads nothing.
// False when the signal actions cannot be set.
bool InstallFaultHandler(FaultHandler pfnHandler);
// Gives the calling thread its own alternate stack (threads other than the
// installing one run the handler on their own stack otherwise).
bool PrepareThreadForFaults();

// The calling thread's stack, without the frames of this call and the skip
// frames above it; signal 0, the registers zero but the instruction pointer.
void CaptureCurrent(FaultContext& out, int skip);

// One crash per process: true for the first caller, who reports. The same
// thread asking again ends the process with _exit(1); another thread waits
// (the report ends the process). Arms the watchdog.
bool ClaimCrash();

struct AddressInfo
{
    uint64_t moduleBase;
    char module[112]; // the module's file name without its folder
    uint64_t symbolAddress;
    char symbol[256]; // empty when the module exports no symbol there
};

// The module and symbol holding an address (dladdr). With demangle the C++
// name is demangled, which allocates: not inside a signal handler before
// the report file is written. False when no module holds it.
bool DescribeAddress(uint64_t address, AddressInfo& out, bool demangle);

} // namespace plat
