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
// standard streams. Returns the new process, or 0 when it could not start
// (then *piError, when given, gets the errno that tells why).
ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir,
                       int* piError = nullptr);

// Pipes to a started program's standard input and output, each only when asked
// for. The caller's ends come back close-on-exec (the caller closes them; -1
// when not asked or when the start failed); the other streams stay the caller's.
struct ProcessPipes
{
    bool bInput = false;  // the caller writes what the program reads
    bool bOutput = false; // the caller reads what the program writes
    int iInput = -1;
    int iOutput = -1;
};
ProcessId StartProcess(const std::string& program, const std::vector<std::string>& args, const char* workDir,
                       ProcessPipes& pipes);

// Reads one line (without its line feed) from a descriptor, waiting at most
// iTimeoutMs in all. False on time-out, end of file before a line feed, a read
// error, or a line longer than iMaxBytes; sLine then holds what came.
bool ReadLine(int fd, std::string& sLine, int iTimeoutMs, size_t iMaxBytes = 4096);

// Waits for a process started above. With wait false it only looks: returns
// false while the process runs. When it has ended, *exitCode (if given) gets
// its exit status, or 128 + the signal that ended it; the process is reaped.
bool WaitProcess(ProcessId pid, bool wait, int* exitCode);

// The calling thread's system id (never 0), read once per thread.
uint32_t CurrentThreadId();
} // namespace plat

namespace plat
{
// Command lines as the Windows C runtime reads them: blanks and tabs separate,
// double quotes group (and a pair of them inside a group is one quote), and
// backslashes escape only before a double quote (2n then a quote: n backslashes
// and the quote groups; 2n + 1: n backslashes and a literal quote).
std::vector<std::string> SplitCommandLine(const std::string& line);
// The inverse: each argument quoted only when it must be, so that
// SplitCommandLine gives the list back.
std::string JoinCommandLine(const std::vector<std::string>& args);
// The spawn calls of that runtime in no-wait mode: the arguments (the program's
// own name first) joined with blanks as they stand and split again as above; a
// program name without a separator is taken from the current folder. 0 when it
// could not start, with the errno in *piError when given.
ProcessId SpawnJoined(const std::string& program, const std::vector<std::string>& argv, const char* workDir,
                      int* piError = nullptr);
} // namespace plat
