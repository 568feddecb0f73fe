// Starting other programs: an argument list handed to the program as it is,
// never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat
{
// A started process; 0 stands for none.
typedef long ProcessId;

// Starts program with the given arguments (not counting the program itself,
// which becomes the first argument). The working folder is workDir, or the
// caller's when null or empty. A program path with a separator is taken from
// the caller's working folder, as it names it, whatever workDir is; a bare name
// is looked up in PATH. The new process inherits no descriptor but the three
// standard streams. Returns the new process, or 0 when it could not start.
ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir);

// Waits for a process started above. With wait false it only looks: returns
// false while the process runs. When it has ended, *exitCode (if given) gets
// its exit status, or 128 + the signal that ended it; the process is reaped.
bool WaitProcess(ProcessId pid, bool wait, int* exitCode);

// The calling thread's system id (never 0), read once per thread.
uint32_t CurrentThreadId();
} // namespace plat
