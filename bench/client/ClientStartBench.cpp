// client.exe started headless in a copy of the assembled install against the
// platform server program on 127.0.0.1, timed on the wall clock: to its first
// frame (the login stage's script printing "Initialize", made at the first
// frame) and on to "lobby reached" (the login typed at once, the gamebase's
// player data heard by the lobby script: "OnMainPlayerUpdate"), with the time
// of each step between. The floor beside both, in the same iterations: the
// same program started the same way on a command line that is not its own,
// which loads it, runs its settings script and hands over to a launcher the
// copy does not hold, so it ends at once. Each iteration is a whole start.
#include "testkit/BenchPair.h"
#include "testkit/ChildProcess.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Long enough for a loaded machine; a start that never comes fails the run.
const int START_WAIT_MS = 30000;

const char* const START_SCENARIO = "MASTERLOGINPORT = 0;\n"
                                   "SERVERMANAGERPORT = 0;\n"
                                   "SERVERMANAGERID = 3;\n"
                                   "GAMEBASEID = 9;\n"
                                   "COMMUNITYID = 4;\n"
                                   "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                   "ACCOUNTS = alice, 1001, \"secret\", 1;\n"
                                   "GAMEBASES = 3, 0;\n"
                                   "PLAYERS = 5, 1001, \"Alice\", 12, 1, 3, 0, 500, 70, 9;\n";

// The server and the install copy, kept for the benchmark's iterations.
class StartRoad
{
public:
    StartRoad()
    {
        namespace fs = std::filesystem;
        ::unsetenv("DISPLAY");
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        if (!dvtest::PutFile(m_kFolder / "scenario.cfg", START_SCENARIO))
            Fail("no scratch folder");
        if (!*DV_CLIENT_PATH || !*DV_PLATFORMSERVER_PATH)
            Fail("client.exe or the platform server program was not built");
        m_pServer.reset(new dvtest::PlatformServerProcess(DV_PLATFORMSERVER_PATH, m_kFolder / "scenario.cfg",
                                                          DV_SOURCE_DIR "/data", m_kFolder / "serverlog"));
        if (m_pServer->GetLoginPort() == 0)
            Fail("the platform server did not start");
        fs::create_directories(m_kFolder / "inst");
        for (const char* pcFolder : {"lobby", "config", "table"})
            fs::copy(std::string(DV_INSTALL_DIR "/") + pcFolder, m_kFolder / std::string("inst/") + pcFolder,
                     fs::copy_options::recursive);
        dvtest::PutFile(m_kFolder / "inst/lobby/config/client.cfg",
                        "MasterLoginServerConnectAddress = 127.0.0.1;\n"
                        "MasterLoginServerConnectPort = " +
                            std::to_string(m_pServer->GetLoginPort()) + ";\nVERSION = 12;\n");
    }
    ~StartRoad()
    {
        if (m_pServer)
            m_pServer->Finish();
    }

    // A client started in the copy's lobby folder.
    std::unique_ptr<dvtest::ChildProcess> Start(bool bOwnCommandLine)
    {
        std::unique_ptr<dvtest::ChildProcess> p(new dvtest::ChildProcess());
        if (!p->Start(DV_CLIENT_PATH,
                      bOwnCommandLine ? std::vector<std::string>{"zr/game"} : std::vector<std::string>{},
                      (m_kFolder / "inst/lobby").c_str()))
            Fail("client.exe did not start");
        return p;
    }
    // Waits for the line from uFrom on: its index.
    static size_t Expect(dvtest::ChildProcess& rClient, const char* pcLine, size_t uFrom = 0)
    {
        const int i = rClient.WaitFor(pcLine, START_WAIT_MS, uFrom);
        if (i < 0)
            Fail((std::string("no line \"") + pcLine + "\" in:\n" + rClient.Output()).c_str());
        return size_t(i);
    }
    // The floor: a start that ends at once, to the end of its output.
    static void RunToHandOver(StartRoad& rRoad)
    {
        std::unique_ptr<dvtest::ChildProcess> p = rRoad.Start(false);
        p->WaitLine([](const std::string&) { return false; }, START_WAIT_MS);
        p->Finish();
    }
    // The end of its input ends a client at the login or the lobby stage.
    static void Close(dvtest::ChildProcess& rClient)
    {
        if (rClient.Finish() != 0)
            Fail(("the client did not end with 0:\n" + rClient.Output()).c_str());
    }

private:
    [[noreturn]] static void Fail(const char* pcWhy)
    {
        std::fprintf(stderr, "client start benchmark: %s\n", pcWhy);
        std::abort();
    }

    dvtest::ScopedIpcNamespace m_kSpace;
    dvtest::ScratchFolder m_kFolder{"dv_client_start"};
    std::unique_ptr<dvtest::PlatformServerProcess> m_pServer;
};

void BM_ClientStartToFirstFrame(benchmark::State& state)
{
    StartRoad road;
    dvbench::PairTimer timer(&dvbench::WallSeconds);
    std::unique_ptr<dvtest::ChildProcess> pClient;
    for (auto _ : state)
    {
        timer.Both(
            [&]
            {
                pClient = road.Start(true);
                StartRoad::Expect(*pClient, "Initialize");
            },
            [&] { StartRoad::RunToHandOver(road); });
        StartRoad::Close(*pClient);
    }
    timer.Report(state, 1, "ms");
}
BENCHMARK(BM_ClientStartToFirstFrame)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ClientStartToLobby(benchmark::State& state)
{
    StartRoad road;
    dvbench::PairTimer timer(&dvbench::WallSeconds);
    std::unique_ptr<dvtest::ChildProcess> pClient;
    // The steps: to the first frame, the login (typed to the login stage's
    // end), the stage switch with the lobby script's start, and the
    // gamebase's player data reaching the lobby script.
    double adStep[4] = {};
    for (auto _ : state)
    {
        timer.Both(
            [&]
            {
                const double t0 = dvbench::WallSeconds();
                pClient = road.Start(true);
                const size_t uFrame = StartRoad::Expect(*pClient, "Initialize");
                const double t1 = dvbench::WallSeconds();
                if (!pClient->Write("alice\nsecret\n"))
                    std::abort();
                const size_t uLeft = StartRoad::Expect(*pClient, "Finalize", uFrame);
                const double t2 = dvbench::WallSeconds();
                const size_t uLobby = StartRoad::Expect(*pClient, "Initialize", uLeft);
                const double t3 = dvbench::WallSeconds();
                StartRoad::Expect(*pClient, "OnMainPlayerUpdate", uLobby);
                const double t4 = dvbench::WallSeconds();
                adStep[0] += t1 - t0;
                adStep[1] += t2 - t1;
                adStep[2] += t3 - t2;
                adStep[3] += t4 - t3;
            },
            [&] { StartRoad::RunToHandOver(road); });
        StartRoad::Close(*pClient);
    }
    timer.Report(state, 1, "ms");
    const double dRuns = double(state.iterations());
    state.counters["first_frame_ms"] = adStep[0] / dRuns * 1e3;
    state.counters["login_ms"] = adStep[1] / dRuns * 1e3;
    state.counters["lobby_script_ms"] = adStep[2] / dRuns * 1e3;
    state.counters["player_data_ms"] = adStep[3] / dRuns * 1e3;
}
BENCHMARK(BM_ClientStartToLobby)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
} // namespace
