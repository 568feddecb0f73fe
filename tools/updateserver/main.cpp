// updateserver --release DIR --port N [--bind 127.0.0.1] [--install DIR]
//              [--port-file FILE] [--transcript FILE] [--fault SPEC]...
//
// The local update server: serves a release folder made by makerelease over the
// update protocol to any number of patchers, in one process with one poll loop,
// on 127.0.0.1 only. Port 0 takes a free port, printed as "port N" (and written
// to the port file). The packet sockets read the TCP cipher words of the install
// folder's config/keys.cfg.
//
// Conversation: 1001 -> 1002 DataVersion; 1011 -> 1012 "1.2"; 1003 with a list
// key (either separator) or "nupdate.log" -> 1004 {1}, 1005 {gzip size, file
// time, the name as requested} and 1006 pieces of at most 16 KiB; another name
// -> 1004 {0}; 1010 is logged; other commands are logged and ignored. A short
// payload or a text without NUL closes the connection; a name that fails the
// relative-path check is answered with 1004 {0}.
//
// The transcript has one line per command received ("c<n> recv ...") and sent
// ("c<n> send ...") and per fault fired ("c<n> fault <kind> <file>").
//
// A fault is KIND[:key=value,...] with the keys file (only for that requested
// name), count (times it fires, process-wide; unlimited without), after (bytes
// of the file), command (a command number), form (0-3), text, rate:
//   wrongdigest   the file's content differs from the list's digest
//   othername     1005 names another key of the list
//   unlistedname  1005 names a file the list does not hold
//   unsafename    1005 names form 0 "../x", 1 "/abs/x", 2 "a/../../x", 3 "..\..\x"
//   disconnect    the connection closes after `after` bytes of the file
//   exit          the server process exits after `after` bytes of the file
//   silence       nothing more is sent once `command` arrives (kept open)
//   shortdata     a 1006 whose length word exceeds its bytes
//   nonul         a 1005 whose text has no NUL
//   tiny          a reply payload of 2 bytes instead of the 1004
//   oversize      more 1006 bytes than 1005 announced
//   notfound      1004 {0}
//   version       1012 with `text` (default "1.3")
//   begin         1014 after the reply to `command`, or after the file
//   bye           1100 after the reply to `command`, or after the file
//   throttle      the file's pieces at `rate` bytes per second
//   protocol      an unasked 1012 with `text` (default "1.2") after the reply
//                 to `command`
#include "UpdateServer.h"

#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
volatile std::sig_atomic_t s_bStop = 0;

void OnSignal(int)
{
    s_bStop = 1;
}

// The transport's reports to stderr, but not its notes on a full send buffer:
// a large transfer to a slower reader meets one every few pieces.
void Report(int iMode, int iKind, const char* pcTitle, const char* pcText)
{
    if (std::strstr(pcTitle, "Send Buffer") || std::strstr(pcText, "Send Buffer"))
        return;
    TUtDefaultReport(iMode, iKind, pcTitle, pcText);
}

const char* const kUsage =
    "usage: updateserver --release DIR --port N [--bind 127.0.0.1] [--install DIR] "
    "[--port-file FILE] [--transcript FILE] [--fault KIND[:key=value,...]]...\n"
    "Serves the release folder DIR (made by makerelease) to the patcher on 127.0.0.1:N (0: a free\n"
    "port, written to --port-file), until SIGTERM.\n";

int Usage(const char* pcWhy)
{
    std::fprintf(stderr, "updateserver: %s\n%s", pcWhy, kUsage);
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    UpdateServerOptions options;
    std::string sInstall = ".";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
    {
        const std::string sArg = argv[i];
        static const char* const kOptions[] = {"--release",   "--port",       "--bind", "--install",
                                               "--port-file", "--transcript", "--fault"};
        if (std::find(std::begin(kOptions), std::end(kOptions), sArg) == std::end(kOptions))
            return Usage(("unknown option " + sArg).c_str());
        // "--release --port 0" is a forgotten value, not a folder named "--port".
        if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
            return Usage((sArg + " needs a value").c_str());
        const std::string sValue = argv[++i];
        if (sArg == "--release")
            options.sRelease = sValue;
        else if (sArg == "--port")
        {
            // atoi would take "abc" for 0, a free port, and say nothing.
            char* pcEnd = nullptr;
            const long lPort = std::strtol(sValue.c_str(), &pcEnd, 10);
            if (sValue.empty() || *pcEnd != '\0' || lPort < 0 || lPort > 65535)
                return Usage(("--port " + sValue + ": not a port number (0 to 65535)").c_str());
            options.iPort = int(lPort);
        }
        else if (sArg == "--bind")
            options.sBind = sValue;
        else if (sArg == "--install")
            sInstall = sValue;
        else if (sArg == "--port-file")
            options.sPortFile = sValue;
        else if (sArg == "--transcript")
            options.sTranscript = sValue;
        else if (sArg == "--fault")
        {
            UpdateFault fault;
            std::string sError;
            if (!UpdateFault::Parse(sValue, fault, sError))
                return Usage(sError.c_str());
            options.faults.push_back(fault);
        }
    }
    if (options.sRelease.empty())
        return Usage("--release is required");
    if (options.sBind != "127.0.0.1")
        return Usage(
            ("refusing to listen on " + options.sBind + ": this test server binds 127.0.0.1 only").c_str());

    std::signal(SIGTERM, &OnSignal);
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    TUtSetReportHook(&Report);
    plat::SetInstallFolder(sInstall);
    TNwNetwork::Initialize();
    int iResult;
    {
        UpdateServer server(options);
        iResult = server.Start() ? server.Run(s_bStop) : 1;
    }
    while (TNwTCPSocket::GetInitCount() > 0)
        TNwTCPSocket::End();
    TNwNetwork::Shutdown();
    return iResult;
}
