// platformserver: the local platform server of the tests and the main job.
//
//   platformserver --scenario <file> --install <folder> --log <folder>
//
// It reads the install's config/keys.cfg, listens on 127.0.0.1 only (port 0 in
// the scenario takes a free port) and, once every back-end runs in the server
// manager, prints one line on standard output:
//
//   READY master-login=<port> server-manager=<port>
//
// It ends cleanly on SIGTERM or SIGINT, or when its standard input closes.
// A line "grant <account> <item type> <count>" on standard input grants an
// item, "reward <account> <reward id> <value>" a reward (Scenario.h; the
// rewards run when the scenario has GOODS or REWARDS). Each line is
// answered on standard output and in the log: "<command>: granted",
// "<command>: refused: <why>", or why the line is no command.
// Its log files ("platformserver.log", and the network layer's) go in the log
// folder, which is made when missing.
//
// Exit codes: 0 clean end, 1 bad command line or log folder, 2 missing or
// malformed scenario (the message names the file and the line; an item
// record, goods or reward the install's tables refuse too), 3 missing keys
// or tables, or a port that cannot be had.
#include "Scenario.h"
#include "Server.h"

#include "Network/TDsTransportLayer.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtLog.h"
#include "platform/FileSystem.h"
#include "platform/KeyFile.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
volatile std::sig_atomic_t g_bStop = 0;

void OnStopSignal(int)
{
    g_bStop = 1;
}

void StderrDisplay(int iMode, const char* pcTitle, const char* pcText)
{
    if (iMode != 0)
        std::fprintf(stderr, "%s %s\n", pcTitle ? pcTitle : "", pcText ? pcText : "");
}

const char* const kUsage =
    "usage: platformserver --scenario <file> --install <folder> --log <folder>\n"
    "Serves the platform's servers on 127.0.0.1 from a scenario (tools/platformserver/Scenario.h),\n"
    "prints \"READY master-login=<port> ...\" once listening, and ends when its standard input\n"
    "closes or at SIGTERM. Lines on standard input are commands: \"grant <account> <tid> <count>\",\n"
    "\"reward <account> <reward id> <value>\"; each is answered on standard output.\n";

int Usage(const char* pcWhy)
{
    std::fprintf(stderr, "platformserver: %s\n%s", pcWhy, kUsage);
    return 1;
}

// Waits up to iMs for standard input; false once it has closed. What comes
// is appended to sInput.
bool InputOpen(bool& bWatch, int iMs, std::string& sInput)
{
    if (!bWatch)
    {
        ::poll(nullptr, 0, iMs);
        return true;
    }
    pollfd kPoll{0, POLLIN, 0};
    const int iReady = ::poll(&kPoll, 1, iMs);
    if (iReady <= 0)
        return true;
    if (kPoll.revents & POLLNVAL)
    {
        bWatch = false; // no standard input at all: signals alone end it
        return true;
    }
    char acBuffer[256];
    const ssize_t n = ::read(0, acBuffer, sizeof(acBuffer));
    if (n > 0)
        sInput.append(acBuffer, size_t(n));
    return n > 0 || (n < 0 && errno == EINTR);
}

// One answer to an input command: on standard output, for whoever typed it,
// and in the log.
void Answer(const std::string& sText)
{
    std::printf("%s\n", sText.c_str());
    std::fflush(stdout);
    debug_out.DisplayMsg(0, "platformserver", "%s", sText.c_str());
}

// Whether the scenario opens the account's bag iBag (any bag: -1).
bool HasItemBag(const platformserver::Scenario& kScenario, int iAccount, int iBag = -1)
{
    for (const platformserver::ItemBag& kBag : kScenario.kItemBags)
        if (kBag.iAccountID == iAccount && (iBag < 0 || kBag.iBag == iBag))
            return true;
    return false;
}

// Why the item side refused a grant, from what the scenario and the tables
// say; the last reason is what is left when both allow it.
std::string GrantRefusal(const platformserver::Server& kServer, const platformserver::Scenario& kScenario,
                         int iAccount, unsigned uTID, unsigned uCount)
{
    if (uCount == 0)
        return "a count of 0";
    if (!HasItemBag(kScenario, iAccount))
        return "account " + std::to_string(iAccount) + " has no item bag in the scenario (ITEMBAGS)";
    const platformserver::ItemTables* pTables = kServer.GetItemTables();
    const auto* pInfo = pTables ? pTables->Info().GetItemInfo(uTID) : nullptr;
    if (pInfo == nullptr)
        return "item type " + std::to_string(uTID) + " has no item information in the install's tables";
    const std::string sBag = "bag " + std::to_string(pInfo->BagIndex);
    if (!HasItemBag(kScenario, iAccount, pInfo->BagIndex))
        return "item type " + std::to_string(uTID) + " lies in " + sBag + ", which account " +
               std::to_string(iAccount) + " does not have (ITEMBAGS)";
    return "no free slot in " + sBag + ", or the count would pass 4294967295";
}

// Why the reward side refused a reward, from the scenario and the install's
// tables, in the order the grant meets them; the last reason is what is
// left when all of them allow it.
std::string RewardRefusal(const platformserver::Server& kServer, const platformserver::Scenario& kScenario,
                          int iAccount, int iReward)
{
    const std::string sAccount = "account " + std::to_string(iAccount);
    const std::string sReward = "reward " + std::to_string(iReward);
    if (!HasItemBag(kScenario, iAccount))
        return sAccount + " has no item bag in the scenario (ITEMBAGS)";
    if (kScenario.kGoods.empty() && kScenario.kRewards.empty())
        return "rewards are off: the scenario has neither GOODS nor REWARDS (either one starts the market "
               "and its rewards)";
    platformserver::MarketTableSet kMarket;
    platformserver::ItemCounts kItems;
    std::string sError;
    if (!kMarket.Load(plat::GetInstallFolder() + "/table/", sError))
        return "the install's market tables do not load: " + sError;
    if (!kMarket.RewardItems(iReward, kItems))
        return sReward + " has no row in the install's reward table";
    const platformserver::ItemTables* pTables = kServer.GetItemTables();
    for (const auto& kItem : kItems)
    {
        const std::string sItem = "item type " + std::to_string(kItem.first) + " of " + sReward;
        const auto* pInfo = pTables ? pTables->Info().GetItemInfo(kItem.first) : nullptr;
        if (pInfo == nullptr)
            return sItem + " has no item information in the install's tables";
        if (!HasItemBag(kScenario, iAccount, pInfo->BagIndex))
            return sItem + " lies in bag " + std::to_string(pInfo->BagIndex) + ", which " + sAccount +
                   " does not have (ITEMBAGS)";
    }
    return "no free slot in " + sAccount + "'s bags for the items of " + sReward +
           ", or a count would pass 4294967295";
}

const char* const kCommands =
    "\"grant <account> <item type> <count>\" or \"reward <account> <reward id> <value>\"";

// Runs every whole line of sInput. A line far longer than any command is
// dropped as it grows, up to its end (bSkipping until then).
void RunCommands(platformserver::Server& kServer, const platformserver::Scenario& kScenario,
                 std::string& sInput, bool& bSkipping)
{
    const size_t kMaxLine = 256;
    size_t uEnd;
    while ((uEnd = sInput.find('\n')) != std::string::npos)
    {
        const std::string sLine = sInput.substr(0, uEnd);
        sInput.erase(0, uEnd + 1);
        if (bSkipping)
        {
            bSkipping = false;
            continue;
        }
        int iAccount = 0;
        unsigned uTID = 0, uCount = 0;
        char acRest[2];
        int iReward = 0;
        if (std::sscanf(sLine.c_str(), "grant %d %u %u %1s", &iAccount, &uTID, &uCount, acRest) == 3)
        {
            const std::string sWhat = "grant " + std::to_string(iAccount) + " " + std::to_string(uTID) + " " +
                                      std::to_string(uCount) + ": ";
            Answer(sWhat + (kServer.GrantItem(iAccount, uTID, uCount)
                                ? "granted"
                                : "refused: " + GrantRefusal(kServer, kScenario, iAccount, uTID, uCount)));
        }
        else if (std::sscanf(sLine.c_str(), "reward %d %d %u %1s", &iAccount, &iReward, &uCount, acRest) == 3)
        {
            const std::string sWhat = "reward " + std::to_string(iAccount) + " " + std::to_string(iReward) +
                                      " " + std::to_string(uCount) + ": ";
            Answer(sWhat + (kServer.GrantReward(iAccount, iReward, uCount)
                                ? "granted"
                                : "refused: " + RewardRefusal(kServer, kScenario, iAccount, iReward)));
        }
        else if (sLine.size() <= kMaxLine)
            Answer("unknown command \"" + sLine + "\": the commands are " + kCommands);
        else
            Answer("unknown command of " + std::to_string(sLine.size()) + " bytes: the commands are " +
                   kCommands);
    }
    if (sInput.size() > kMaxLine)
    {
        if (!bSkipping)
            Answer("a line of more than " + std::to_string(kMaxLine) + " bytes dropped: the commands are " +
                   kCommands);
        bSkipping = true;
        sInput.clear();
    }
}
} // namespace

int main(int argc, char** argv)
{
    std::string sScenario, sInstall, sLog;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
    for (int i = 1; i < argc; i += 2)
    {
        const std::string sOption = argv[i];
        std::string* pValue = sOption == "--scenario"  ? &sScenario
                              : sOption == "--install" ? &sInstall
                              : sOption == "--log"     ? &sLog
                                                       : nullptr;
        if (pValue == nullptr)
            return Usage(("unknown option " + sOption).c_str());
        // "--scenario --log x" is a forgotten value, not a file named "--log".
        if (i + 1 >= argc || std::strncmp(argv[i + 1], "--", 2) == 0)
            return Usage((sOption + " needs a value").c_str());
        *pValue = argv[i + 1];
    }
    if (sScenario.empty() || sInstall.empty() || sLog.empty())
        return Usage("--scenario, --install and --log are needed");

    if (!plat::IsDirectory(sLog.c_str()) && plat::MakeDir(sLog.c_str()) != 0 &&
        !plat::IsDirectory(sLog.c_str()))
        return Usage(("the log folder " + sLog + " cannot be made").c_str());
    // Standard output carries the READY line and the answers to the input's
    // commands; everything else goes to the log.
    debug_out.SetConsoleOutput(false);
    tnw_debug_out.SetConsoleOutput(false);
    debug_out.SetDisplayHandler(&StderrDisplay);
    tnw_debug_out.SetDisplayHandler(&StderrDisplay);
    debug_out.SetName((sLog + "/platformserver.log").c_str(), false, true, true);
    tnw_debug_out.SetName((sLog + "/platformserver_network.log").c_str(), false, true, true);

    platformserver::Scenario kScenario;
    std::string sError;
    if (!platformserver::LoadScenario(sScenario, kScenario, sError))
    {
        std::fprintf(stderr, "platformserver: %s\n", sError.c_str());
        debug_out.DisplayMsg(0, "platformserver", "%s", sError.c_str());
        return 2;
    }

    plat::SetInstallFolder(sInstall);
    std::vector<uint32_t> kWords;
    const plat::KeyResult kKeys = plat::ReadKeyU32List("network.cipher.tcp", kWords);
    if (!kKeys)
    {
        std::fprintf(stderr, "platformserver: %s\n", kKeys.sMessage.c_str());
        debug_out.DisplayMsg(0, "platformserver", "%s", kKeys.sMessage.c_str());
        return 3;
    }

    struct sigaction kStop;
    std::memset(&kStop, 0, sizeof(kStop));
    kStop.sa_handler = &OnStopSignal;
    ::sigaction(SIGTERM, &kStop, nullptr);
    ::sigaction(SIGINT, &kStop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    {
        // Records, goods and rewards the install's tables refuse are the
        // scenario's fault.
        platformserver::ItemTables kTables;
        platformserver::MarketTableSet kMarket;
        platformserver::Offers kOffers;
        int iItems = platformserver::PrepareItems(kScenario, kTables, sError);
        if (iItems == 0)
            iItems = platformserver::PrepareMarket(kScenario, kTables, kMarket, kOffers, sError);
        if (iItems != 0)
        {
            std::fprintf(stderr, "platformserver: %s\n", sError.c_str());
            debug_out.DisplayMsg(0, "platformserver", "%s", sError.c_str());
            return iItems;
        }
    }

    TNwNetwork::Initialize();
    TDsTransportLayer::Instance()->SetRunInterval(0.0f);
    std::unique_ptr<platformserver::Server> pServer = platformserver::Start(kScenario, sError);
    if (!pServer)
    {
        std::fprintf(stderr, "platformserver: %s\n", sError.c_str());
        debug_out.DisplayMsg(0, "platformserver", "%s", sError.c_str());
        return 3;
    }
    debug_out.DisplayMsg(0, "platformserver",
                         "scenario %s: master login on 127.0.0.1:%d, server manager on 127.0.0.1:%d",
                         sScenario.c_str(), pServer->GetMasterLoginPort(), pServer->GetServerManagerPort());

    bool bReady = false;
    bool bWatchInput = true, bSkipping = false;
    std::string sInput;
    auto last = std::chrono::steady_clock::now();
    while (!g_bStop)
    {
        const auto now = std::chrono::steady_clock::now();
        float fDt = std::chrono::duration<float>(now - last).count();
        last = now;
        // A stalled machine does not make a burst of timeouts.
        if (fDt > 0.1f)
            fDt = 0.1f;
        pServer->Step(fDt);
        if (!bReady && pServer->IsReady())
        {
            bReady = true;
            std::printf("READY master-login=%d server-manager=%d\n", pServer->GetMasterLoginPort(),
                        pServer->GetServerManagerPort());
            std::fflush(stdout);
            debug_out.DisplayMsg(0, "platformserver", "every back-end is routed: ready");
        }
        if (!InputOpen(bWatchInput, 5, sInput))
            break;
        RunCommands(*pServer, kScenario, sInput, bSkipping);
    }
    debug_out.DisplayMsg(0, "platformserver", "%s",
                         g_bStop ? "stopped by a signal" : "standard input closed");
    pServer.reset();
    return 0;
}
