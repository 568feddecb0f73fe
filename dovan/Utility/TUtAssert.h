// The assertion failure routine. Assertions guard callers' mistakes only:
// anything a file or a peer can cause is reported and answered with a failure.
#pragma once

// First argument of the assertion's crash: how a crash report tells an
// assertion from a real fault.
enum
{
    TUT_ASSERT_MARKER = 615,
};

// Writes the line
//   Assertion failed, exp: "<exp>" in .\Utility\TUtAssert at line 18
// through the line hook and to stderr, then takes the crash path: the
// installed crash hook, and the process ends with exit code 1. Never returns.
// An expression too long for the 2048-byte line is cut.
[[noreturn]] void TUtAssert(const char* pcExpression);

// Where the line goes before stderr. The logs point it at debug_out (console
// and main file, flushed) while it lives, as they do the report hook; with no
// hook the line goes to stderr alone. Assertions sit below everything else in
// the core library and reach the logs only through this hook.
typedef void (*TUtAssertLineHook)(const char* pcLine);

// Installs a line hook (NULL: none). Returns the hook installed before.
TUtAssertLineHook TUtSetAssertLineHook(TUtAssertLineHook pfnHook);

// The crash path of a failed assertion. The hook receives the expression and
// the whole line (with its "\n"); whatever it does, the process then ends with
// exit code 1. A failed assertion inside the hook ends the process at once.
typedef void (*TUtAssertCrashHook)(const char* pcExpression, const char* pcLine);

// Installs a crash hook; NULL restores the default (nothing beyond the exit).
// Returns the hook installed before.
TUtAssertCrashHook TUtSetAssertCrashHook(TUtAssertCrashHook pfnHook);
TUtAssertCrashHook TUtGetAssertCrashHook();

// TUT_ASSERT(exp): when exp is false, calls TUtAssert with the source text of
// exp, which never returns. Always active, in every build type.
//   TUT_ASSERT(iSize < 1023);   // failing line names "iSize < 1023"
#define TUT_ASSERT(exp) (__builtin_expect(!!(exp), 1) ? (void)0 : TUtAssert(#exp))
