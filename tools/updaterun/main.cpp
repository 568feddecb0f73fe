// updaterun [--install DIR] [--config FILE] [--param TEXT] [--game ID] [--verbose]
// updaterun --help (or -h): the usage on stdout, exit 0, nothing else done.
//
// One update run of the patcher in the current folder, without a window: the run
// is created as the patcher's dialog creates it and stepped back to back (waiting
// on the socket between steps) until it finishes or ends. The install folder
// holds config/keys.cfg for the packet sockets. Without --game the run is the
// lobby's (1000), as the launcher starts it. Programs the run would start (the
// launcher after a self-update, none otherwise) are only named on stdout. The
// system's texts (GBK) are printed in the terminal's encoding (its locale's
// character set; UTF-8 under the plain C locale).
//
// Exit status: 0 "Patch Finished." (or a game that is current: nothing to do),
// 3 a restart through the launcher was asked for, 1 the run ended (the status
// text on stderr), 2 bad usage.
#include "update/TUsLog.h"
#include "update/TUsPatcher.h"

#include "Network/TNwNetwork.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"
#include "platform/TerminalText.h"

#include <poll.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool s_bVerbose = false;

void Log(int iKind, const char* pcTitle, const char* pcText)
{
    if (iKind != 0)
        std::fprintf(stderr, "%s: %s\n", plat::TerminalText(pcTitle).c_str(),
                     plat::TerminalText(pcText).c_str());
    else if (s_bVerbose)
        std::fputs(plat::TerminalText(pcText).c_str(), stdout);
}

bool IsLobby(const std::string& sGame)
{
    return sGame.empty() || sGame == "1000";
}

const char* const kUsage =
    "usage: updaterun [--install DIR] [--config FILE] [--param TEXT] [--game ID] [--verbose]\n"
    "One update run of the patcher in the current folder, without a window: the lobby's (1000) or\n"
    "the game's, against the update server its configuration (default ./Updater.cfg) names; the\n"
    "install folder (default .) holds config/keys.cfg. Exits 0 when the run finished (or the game\n"
    "was current), 3 when it asks for a restart through the launcher, 1 when it ended (why on\n"
    "standard error), 2 on bad usage.\n";

int Usage(const char* pcWhy)
{
    std::fprintf(stderr, "updaterun: %s\n%s", pcWhy, kUsage);
    return 2;
}

// Steps the run until it ends or finishes; the exit status.
int Drive(TUsPatcher& run)
{
    for (;;)
    {
        const int32_t iResult = run.Run();
        if (iResult != 0)
            return run.GetResultCode() == TUsPatcher::RESULT_FINISHED ? 3 : 1;
        if (run.IsFinished() && run.GetResultCode() == TUsPatcher::RESULT_FINISHED)
            return 0;
        // A step that moved on (a request out, a piece in) is followed at once;
        // otherwise wait for the server rather than spin. Whatever the socket
        // did not take in stays readable in the kernel.
        const bool bMoved = run.IsStatusChanged() || run.IsFileTextChanged();
        run.SetStatusChanged(false);
        run.SetFileTextChanged(false);
        const TNwTCPSocket* pSocket = run.GetSocket();
        if (!bMoved && pSocket && pSocket->GetSocket())
        {
            pollfd fd{pSocket->GetSocket()->GetHandle(), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::string sInstall = ".", sConfig = "./Updater.cfg", sParam = "zr/game", sGame = "1000";
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; ++i)
    {
        const std::string sArg = argv[i];
        if (sArg == "--verbose")
        {
            s_bVerbose = true;
            continue;
        }
        std::string* pValue = sArg == "--install"  ? &sInstall
                              : sArg == "--config" ? &sConfig
                              : sArg == "--param"  ? &sParam
                              : sArg == "--game"   ? &sGame
                                                   : nullptr;
        if (pValue == nullptr)
            return Usage(("unknown option " + sArg).c_str());
        // "--game --verbose" is a forgotten value, not a game named "--verbose".
        if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
            return Usage((sArg + " needs a value").c_str());
        *pValue = argv[++i];
    }
    std::signal(SIGPIPE, SIG_IGN);
    TUsSetLogHook(&Log);
    plat::SetInstallFolder(sInstall);
    TNwNetwork::Initialize();
    int iExit;
    {
        // The run's blocking connect looks once a second; on a hand-stepped clock
        // it looks again at once (a loopback connect is done by then).
        plat::ManualClock clock;
        plat::IClockSource* pOld = plat::SetClockSource(&clock);
        TUsPatcher run(TUtString(sConfig.c_str()), TUtString(sParam.c_str()), TUtString(sGame.c_str()));
        plat::SetClockSource(pOld);
        run.SetClock([] { return double(plat::MonotonicNanoseconds()) / 1e9; });
        run.SetStarter(
            [](const std::string& sProgram, const std::vector<std::string>& args)
            {
                std::printf("start %s (%zu arguments)\n", sProgram.c_str(), args.size());
                return true;
            });
        if (!IsLobby(sGame) && !run.IsGameNeedsUpdate())
        {
            // As the patcher reports it: finished, without a connection.
            std::printf("game %s is current: nothing to do\n", sGame.c_str());
            iExit = 0;
        }
        else
        {
            iExit = run.GetResultCode() == TUsPatcher::RESULT_RUNNING ? Drive(run) : 1;
            const std::string sEnd = plat::TerminalText(run.GetStatusText().GetBuffer());
            std::printf("%s\n", sEnd.c_str());
            if (iExit == 1)
                std::fprintf(stderr, "updaterun: the run ended (%d): %s\n", run.GetResultCode(),
                             sEnd.c_str());
        }
    }
    while (TNwTCPSocket::GetInitCount() > 0)
        TNwTCPSocket::End();
    TNwNetwork::Shutdown();
    return iExit;
}
