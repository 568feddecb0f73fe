// The crash reporter. Once installed it catches every segmentation fault and
// bus error (the access violations) and every failed assertion, and:
//   1. saves a call-stack file <prefix name>_<stamp>.er in the current folder
//      (build date, version, system information, the fault record and the
//      processor context, the frames, the assertion text and the tail of the
//      error log);
//   2. builds a text report (closing message, fault, symbol, call stack, build
//      date and version, system information, latest log lines) and shows it
//      through debug_out (mode 2: also a message box);
//   3. ends the process with exit code 1.
// No memory dump exists on this platform: WriteMiniDump writes nothing.
//
// Call-stack file: a TUtFile with a compressed body (MODE_BINARY, MODE_WRITE,
// MODE_COMPRESS); the plain bytes are, in order:
//   build date          string item (u32 byte count, the bytes)
//   version text        string item
//   system information  string item
//   fault record        80 bytes (below)
//   processor context   716 bytes (below)
//   frames              per frame a byte 1 and the 176-byte frame record
//                       (TUtStackWalk.h), at most 100 frames; then a byte 0
//   assertion text      string item (empty for a fault)
//   log tail            string item, at most 512 bytes; absent when the error
//                       log could not be opened
//
// Fault record (little-endian): u32 code 0xC0000005, u32 flags (1 for an
// assertion), u32 0, u32 low word of the instruction pointer, u32 number of
// parameters (2, or 1 for an assertion), u32 parameter 0 (1 write / 0 read,
// or 615 for an assertion), u32 parameter 1 (low word of the data address),
// then u64 data address, u64 instruction pointer, u32 signal, u32 si_code,
// zeros to 80 bytes.
// Processor context: u32 0x3436584C ("LX64"), u32 signal, u32 si_code, u32
// write flag, u64 data address, u64 page-fault error code, 18 u64 registers
// (rip rsp rbp rax rbx rcx rdx rsi rdi r8-r15 eflags), u64 load address of the
// module holding rip, 128 bytes of its file name, zeros to 716 bytes.
// Only our own viewer (tools/erview) reads these blocks back.
//
// The signal handler writes the file with async-signal-safe work only (fixed
// buffers, zlib over a static arena, open/write/close), apart from the stack
// walk, which is justified where it happens; the report text that follows
// may allocate. The file of a fault therefore carries no text of the
// extra-information callback (its report text still does).
#pragma once

#include "Utility/TUtStackWalk.h"
#include "Utility/TUtString.h"

#include <cstdint>

class TUtFile;

typedef void (*TUtBugReportExtraInfo)(TUtString& rText);
typedef void (*TUtBugReportBefore)();

class _TUtBugReport
{
public:
    enum
    {
        MAX_FRAMES = 100,
        RECORD_SIZE = 80,
        CONTEXT_SIZE = 716,
        LOG_TAIL_SIZE = 512,
        MESSAGE_SIZE = 256,
        VERSION_SIZE = 32,
        PREFIX_SIZE = 200,
        LOG_NAME_SIZE = 200,
        STACK_TEXT_SIZE = 4096,
        SYMBOL_SIZE = 256,
        FILE_SIZE = 512,
        LINE_SIZE = 256,
        ASSERTION_MARKER = 615,
    };
    static const uint32_t ACCESS_VIOLATION = 0xC0000005u;

    _TUtBugReport();
    ~_TUtBugReport();
    _TUtBugReport(const _TUtBugReport&) = delete;
    _TUtBugReport& operator=(const _TUtBugReport&) = delete;

    // ---- Process-wide

    // Loads the symbol support and installs the fault handler (SIGSEGV and
    // SIGBUS on an alternate stack) and the assertion crash hook. A second
    // call rings the bell and changes nothing; returns whether it installed.
    static bool Install(bool bWriteDump);

    // The closing message: "%s" stands for the file's path, the two
    // characters \n and \r for line breaks. Texts are cut to their buffers
    // (256, 32, 200 and 200 bytes with the terminator). A null prefix
    // restores "bug_report"; a null log name empties it. The log name is the
    // error log's path (the ".log" is added when missing): its tail goes into
    // the reports.
    static const char* SetMessage(const char* pcText);
    static const char* SetVersion(const char* pcText);
    static const char* SetFilePrefix(const char* pcText);
    static const char* SetLogName(const char* pcText);
    static TUtBugReportExtraInfo SetExtraInfoCallback(TUtBugReportExtraInfo pfnCallback);
    static TUtBugReportBefore SetBeforeReportCallback(TUtBugReportBefore pfnCallback);
    static const char* GetMessage();
    static const char* GetVersion();
    static const char* GetFilePrefix();
    static const char* GetLogName();
    // The program's build date in the compiler's form ("Oct 17 2013").
    static const char* GetBuildDate();

    // The fault path (the handler calls it on the faulting thread): saves,
    // reports and ends the process with exit code 1.
    [[noreturn]] static void ExceptionFilter(plat::FaultContext& rContext);

    // The viewer: loads a saved file and shows its report through debug_out.
    static void ShowFile(const char* pcPath);
    // The viewer's report without showing it: the display title ("Access
    // Violation !" or "Assertion Fail !") and the text. False when the file
    // does not load.
    static bool MakeFileReport(const char* pcPath, TUtString& rTitle, TUtString& rReport);

    // Appends a text report to out (null and empty texts are left out).
    static void BuildReport(const char* pcTitle, const char* pcSymbol, const char* pcFile, const char* pcLine,
                            const char* pcCallStack, const char* pcLogTail, TUtString& rOut, bool bWithBuild,
                            bool bWithMessage, bool bWithSystem);
    // Through the clipboard hook of the process helpers.
    static void CopyToClipboard(const char* pcText);

    // ---- One report

    // Writes <name part of prefix>_<stamp>.er in the current folder for a
    // fault or assertion context. False for a null context or when the file
    // cannot be written; the record then has no file path.
    bool Save(const TUtString& sPrefix, const TUtString& sLogName, const plat::FaultContext* pContext,
              const TUtString& sAssertion);
    // Reads a call-stack file into the record. A file of another build or
    // version is logged and still read; a file that cannot be read, that is
    // cut short or whose string lengths or frame marks are damaged is
    // refused with a report. Frames beyond the 100 slots are skipped.
    bool Load(const char* pcPath);
    bool Load(TUtFile& rFile, const char* pcName);

    const TUtString& GetFilePath() const { return m_sFilePath; }
    const TUtString& GetLogTail() const { return m_sLogTail; }
    // Null when empty or outside 0..99.
    const _TUtStackFrame* GetFrame(int i) const;
    int GetFrameCount() const;
    const TUtString& GetAssertion() const { return m_sAssertion; }
    const TUtString& GetSystemInfo() const { return m_sSystemInfo; }
    const TUtString& GetBuildDateText() const { return m_sBuildDate; }
    const TUtString& GetVersionText() const { return m_sVersion; }
    // The stored fault record and context; null before a Load.
    const uint8_t* GetRecord() const;
    const uint8_t* GetContext() const;

    // ---- Stack walk and symbols (TUtStackWalk.cpp)

    // Readies the symbol lookup; false when it already is.
    static bool LoadDbgHelp();
    static void Release();
    // Zeroes the record and keeps the context; a null context takes the
    // calling thread's stack now.
    static void InitFrame(_TUtStackFrame* pFrame, const plat::FaultContext* pContext);
    // One step outwards: true with the frame and return addresses set; at
    // the end the record is zeroed but for its context, and the next step
    // starts again from the context.
    static bool StepFrame(_TUtStackFrame* pFrame);
    // Appends a line per frame, the current one first, to a text of at most
    // STACK_TEXT_SIZE bytes (a line that does not fit ends it); leaves the
    // frame as it was.
    static void GetStackText(char* pcBuffer, _TUtStackFrame* pFrame);
    // The line of a stored frame ("    <symbol>\r\n"), or "" for an ended one.
    // A frame of another process names its module and offset.
    static void GetFrameText(const _TUtStackFrame* pFrame, char* pcBuffer, int iSize);
    // The symbol of an address in this process: its name, or module+0xoffset
    // when the module exports none there, or "". File and line are left as
    // the caller prepared them (no source lines here). Returns 1.
    static int GetSymbol(uint64_t uAddress, char* pcSymbol, char* pcFile, char* pcLine);
    // No dump on this platform: -1, and no file is created.
    static int WriteMiniDump(const char* pcName, const plat::FaultContext* pContext);

private:
    struct ExceptionCopy;

    void _Clear();
    // The handler's save: fixed buffers and plain system calls only.
    bool _SaveInHandler(const plat::FaultContext& rContext);
    // Report text, clipboard (not inside the handler), display, _exit(1).
    [[noreturn]] void _Report(const plat::FaultContext& rContext, const char* pcAssertion, bool bInHandler);

    ExceptionCopy* m_pException;
    _TUtStackFrame* m_apFrames[MAX_FRAMES];
    TUtString m_sAssertion;
    TUtString m_sSystemInfo;
    TUtString m_sBuildDate;
    TUtString m_sVersion;
    TUtString m_sLogTail;
    TUtString m_sFilePath;

    friend struct _TUtBugReportEntries;
};
