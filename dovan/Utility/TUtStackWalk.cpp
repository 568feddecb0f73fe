/*
 * Keeps a stack-frame record as bytes at fixed offsets and walks it over a captured fault context.
 * InitFrame zeroes the record and stores the context's address, capturing the calling thread when
 * none is given. Each StepFrame then copies the next return address, frame address, program
 * counter and module out of the context's pcs and cfas arrays. GetStackText and GetFrameText turn
 * frames into symbol lines through plat::DescribeAddress.
 */
#include "Utility/TUtStackWalk.h"

#include "Utility/TUtCrashReport.h"

#include "platform/CrashHook.h"
#include "platform/SafeText.h"

#include <cstring>

// ---- The frame record's fields

namespace
{
// 64-bit values sit at 8-byte offsets; the 32-bit words at 0, 4 and 172 hold LowWord of the frame,
// return and context addresses, and the module name fills bytes 52 to 172.
enum
{
    OFF_FRAME_WORD = 0,
    OFF_RETURN_WORD = 4,
    OFF_FRAME = 8,
    OFF_RETURN = 16,
    OFF_PC = 24,
    OFF_MODULE_BASE = 32,
    OFF_CONTEXT = 40,
    OFF_STEPS = 48,
    OFF_MODULE_NAME = 52,
    OFF_CONTEXT_WORD = 172,
};

using TUtCrashBytes::Get32;
using TUtCrashBytes::Get64;
using TUtCrashBytes::Put32;
using TUtCrashBytes::Put64;

// The low word of a live address is never 0: readers of the 32-bit fields
// take 0 for an ended walk.
uint32_t LowWord(uint64_t v)
{
    // Example: 0x100000000 has a zero low word and becomes 1, while a true 0 stays 0.
    const uint32_t u = static_cast<uint32_t>(v);
    return u == 0 && v != 0 ? 1 : u;
}

bool s_bSymbolsLoaded = false;
} // namespace

uint32_t _TUtStackFrame::GetFrameWord() const
{
    return Get32(acBytes + OFF_FRAME_WORD);
}

uint32_t _TUtStackFrame::GetReturnWord() const
{
    return Get32(acBytes + OFF_RETURN_WORD);
}

uint64_t _TUtStackFrame::GetFrameAddress() const
{
    return Get64(acBytes + OFF_FRAME);
}

uint64_t _TUtStackFrame::GetReturnAddress() const
{
    return Get64(acBytes + OFF_RETURN);
}

uint64_t _TUtStackFrame::GetProgramCounter() const
{
    return Get64(acBytes + OFF_PC);
}

uint64_t _TUtStackFrame::GetModuleBase() const
{
    return Get64(acBytes + OFF_MODULE_BASE);
}

void _TUtStackFrame::GetModuleName(char (&acName)[MODULE_NAME_SIZE]) const
{
    std::memcpy(acName, acBytes + OFF_MODULE_NAME, MODULE_NAME_SIZE);
    acName[MODULE_NAME_SIZE - 1] = 0;
}

const plat::FaultContext* _TUtStackFrame::GetContext() const
{
    return reinterpret_cast<const plat::FaultContext*>(static_cast<uintptr_t>(Get64(acBytes + OFF_CONTEXT)));
}

void _TUtStackFrame::ClearContext()
{
    Put64(acBytes + OFF_CONTEXT, 0);
    Put32(acBytes + OFF_CONTEXT_WORD, 0);
}

// ---- The walk

bool _TUtBugReport::LoadDbgHelp()
{
    // Returns true only for the first call, or the first after Release; the flag is set without
    // loading anything.
    if (s_bSymbolsLoaded)
        return false;
    // The unwinder and the loader's symbol lookup are part of every process;
    // the fault handler's installation walks once so that nothing loads later.
    s_bSymbolsLoaded = true;
    return true;
}

void _TUtBugReport::Release()
{
    s_bSymbolsLoaded = false;
}

void _TUtBugReport::InitFrame(_TUtStackFrame* pFrame, const plat::FaultContext* pContext)
{
    if (!pFrame)
        return;
    std::memset(pFrame->acBytes, 0, sizeof(pFrame->acBytes));
    if (!pContext)
    {
        // The calling thread's stack, as it is now, for this thread's walks.
        static thread_local plat::FaultContext s_kHere;
        plat::CaptureCurrent(s_kHere, 0);
        pContext = &s_kHere;
    }
    const uint64_t uContext = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pContext));
    Put64(pFrame->acBytes + OFF_CONTEXT, uContext);
    Put32(pFrame->acBytes + OFF_CONTEXT_WORD, LowWord(uContext));
}

bool _TUtBugReport::StepFrame(_TUtStackFrame* pFrame)
{
    if (!pFrame)
        return false;
    const plat::FaultContext* pContext = pFrame->GetContext();
    uint8_t* p = pFrame->acBytes;
    const uint32_t uSteps = Get32(p + OFF_STEPS);
    // Step n reads the return address at pcs[n + 1], so a context of frameCount entries gives
    // frameCount - 1 steps, fewer if a zero pc comes first. Example: frameCount 3 yields pcs[1],
    // then pcs[2], and the third call ends the walk.
    if (pContext && static_cast<int64_t>(uSteps) + 1 < pContext->frameCount && pContext->pcs[uSteps + 1] != 0)
    {
        const uint64_t uReturn = pContext->pcs[uSteps + 1];
        const uint64_t uFrame = pContext->cfas[uSteps];
        Put32(p + OFF_FRAME_WORD, LowWord(uFrame));
        Put32(p + OFF_RETURN_WORD, LowWord(uReturn));
        Put64(p + OFF_FRAME, uFrame);
        Put64(p + OFF_RETURN, uReturn);
        Put64(p + OFF_PC, pContext->pcs[uSteps]);
        // Not async-signal-safe: dladdr takes the loader's lock, the same one
        // the handler's walk needed; the module lets a viewer in another
        // process name the frame.
        plat::AddressInfo kInfo;
        plat::DescribeAddress(uReturn - 1, kInfo, false);
        Put64(p + OFF_MODULE_BASE, kInfo.moduleBase);
        std::memset(p + OFF_MODULE_NAME, 0, _TUtStackFrame::MODULE_NAME_SIZE);
        std::memcpy(p + OFF_MODULE_NAME, kInfo.module, std::strlen(kInfo.module));
        Put32(p + OFF_STEPS, uSteps + 1);
        return true;
    }
    // The end: zero but for the context, so that the next step starts again.
    std::memset(p, 0, OFF_CONTEXT);
    std::memset(p + OFF_STEPS, 0, OFF_CONTEXT_WORD - OFF_STEPS);
    return false;
}

void _TUtStackSymbol(uint64_t uAddress, uint64_t uModuleBase, const char* pcModule, char* pcOut, int iSize)
{
    if (!pcOut || iSize <= 0)
        return;
    plat::SafeText t(pcOut, static_cast<size_t>(iSize));
    pcModule = pcModule ? pcModule : "";
    plat::AddressInfo kInfo;
    const bool bHere = plat::DescribeAddress(uAddress, kInfo, true);
    // The symbol is used only when the address resolves in the same module at the same base as
    // given; otherwise the text is module+0x offset, or nothing when the module name is empty or
    // the address lies below the base.
    if (bHere && kInfo.symbol[0] && kInfo.moduleBase == uModuleBase &&
        std::strcmp(kInfo.module, pcModule) == 0)
        t.Add(kInfo.symbol);
    else if (pcModule[0] && uAddress >= uModuleBase)
        t.Add(pcModule).Add("+0x").AddHex(uAddress - uModuleBase);
}

namespace
{
// "    <symbol>\r\n" (no source lines here).
void AppendFrameLine(plat::SafeText& t, const char* pcSymbol)
{
    t.Add("    ").Add(pcSymbol).Add("\r\n");
}
} // namespace

// File and line are never filled, the result is always 1, and the symbol stays empty when the
// address cannot be described.
int _TUtBugReport::GetSymbol(uint64_t uAddress, char* pcSymbol, char* pcFile, char* pcLine)
{
    (void)pcFile;
    (void)pcLine;
    if (!pcSymbol)
        return 1;
    pcSymbol[0] = 0;
    plat::AddressInfo kInfo;
    if (plat::DescribeAddress(uAddress, kInfo, false))
        _TUtStackSymbol(uAddress, kInfo.moduleBase, kInfo.module, pcSymbol, SYMBOL_SIZE);
    return 1;
}

void _TUtBugReport::GetStackText(char* pcBuffer, _TUtStackFrame* pFrame)
{
    if (!pcBuffer || !pFrame)
        return;
    // The walk moves the record, so a copy is taken and restored at the end; the caller's frame is
    // left where it was.
    const _TUtStackFrame kKept = *pFrame;
    size_t uLength = std::strlen(pcBuffer);
    auto Append = [&](const _TUtStackFrame& k)
    {
        char acSymbol[SYMBOL_SIZE] = {}, acFile[FILE_SIZE] = {}, acLine[LINE_SIZE] = {};
        GetSymbol(k.GetReturnAddress() - 1, acSymbol, acFile, acLine);
        char acText[SYMBOL_SIZE + 8];
        plat::SafeText t(acText, sizeof(acText));
        AppendFrameLine(t, acSymbol);
        // A line that would not fit with its terminator in STACK_TEXT_SIZE ends the walk; lines
        // already written stay.
        if (uLength + t.Length() >= STACK_TEXT_SIZE)
            return false;
        std::memcpy(pcBuffer + uLength, acText, t.Length() + 1);
        uLength += t.Length();
        return true;
    };
    bool bRoom = true;
    // The current frame is listed only when it has already been stepped onto; a freshly
    // initialised record starts with the first step.
    if (pFrame->GetFrameWord() && pFrame->GetReturnWord())
        bRoom = Append(*pFrame);
    while (bRoom && StepFrame(pFrame) && pFrame->GetReturnWord())
        bRoom = Append(*pFrame);
    *pFrame = kKept;
}

void _TUtBugReport::GetFrameText(const _TUtStackFrame* pFrame, char* pcBuffer, int iSize)
{
    if (!pcBuffer || iSize <= 0)
        return;
    pcBuffer[0] = 0;
    if (!pFrame || !pFrame->GetFrameWord() || !pFrame->GetReturnWord())
        return;
    char acModule[_TUtStackFrame::MODULE_NAME_SIZE];
    pFrame->GetModuleName(acModule);
    char acSymbol[SYMBOL_SIZE];
    _TUtStackSymbol(pFrame->GetReturnAddress() - 1, pFrame->GetModuleBase(), acModule, acSymbol,
                    sizeof(acSymbol));
    plat::SafeText t(pcBuffer, static_cast<size_t>(iSize));
    AppendFrameLine(t, acSymbol);
}

int _TUtBugReport::WriteMiniDump(const char*, const plat::FaultContext*)
{
    // This platform has no memory dump of a process to write.
    return -1;
}
