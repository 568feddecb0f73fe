// The client's operations for scripts, panels and features in a whole client
// (recording engine objects, the sample tables with the tests' rooms): one
// table over the login, lobby and region stages with each row's answer or
// effect, the requests about a player of the room, the time, folder and
// double-click operations, the game id through the tables, the update timer
// and the shell's opener.
#include "RoomClientFixture.h"

#include "tables/ClientTables.h"
#include "stages/CtClient.h"
#include "stages/CtRegionStage.h"
#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerKinds.h"
#include "player/PlayerSystem.h"
#include "base/Settings.h"
#include "base/TimeManager.h"
#include "platform/Clipboard.h"
#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"

#include "testkit/ArgumentRecorder.h"
#include "testkit/FileReports.h"
#include "testkit/IpcNamespace.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using ClientTest::Calls;

namespace
{
// A worldshow row of a room.
std::unique_ptr<Nx::CtWroldShowTableEntry> ShowRow(int iRegion)
{
    const TUtString cells[] = {"1", "1", std::to_string(iRegion).c_str(), "name", "logo", "0", "text"};
    const TUtString* apCells[7];
    for (int i = 0; i < 7; ++i)
        apCells[i] = &cells[i];
    std::unique_ptr<Nx::CtWroldShowTableEntry> pRow(new Nx::CtWroldShowTableEntry);
    int col = 0;
    pRow->ParseRow(apCells, 7, col);
    return pRow;
}

class ClientOperations : public ClientTest::RoomClient
{
public:
    void SetUp() override
    {
        SetUpRoom({{8, "room.es"}, {16, "room.es", 99}, {17, "room.es", 1, false}}, {},
                  {{"room.es", "function Initialize() end\n"
                               "function Finalize() end\n"
                               "function OnMessage() end\n"}});
    }
    void TearDown() override
    {
        Nx::TimeManager::Shared()->SetWorldTime(0);
        ClientTest::RoomClient::TearDown();
    }
    // Waits (five seconds at most) for the programs this process started to
    // end, so that none is left to later tests; how many there were.
    static int ReapChildren()
    {
        int iChildren = 0;
        for (int i = 0; i < 500; ++i)
        {
            const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
            if (pid < 0)
                break;
            iChildren += pid > 0;
            if (pid == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return iChildren;
    }
    // The room with Bob (5, the user's) and Ann (7).
    void EnterRoomWithTwo()
    {
        EnterRoom();
        ASSERT_EQ(1, Region()->OnRegionIdentified(8)) << Dump();
        Arrive(5, "Bob");
        Arrive(7, "Ann");
    }
};

std::string IdOf(Nx::Player* p)
{
    return p ? std::to_string(p->GetPlayerID()) : "none";
}
} // namespace

TEST_F(ClientOperations, EachOperationActsInItsStageAndIsNeutralElsewhere)
{
    struct Row
    {
        const char* pcName;
        std::function<std::string(ClientOperations&, Nx::CtClient&)> fnDo;
        const char* pcLogin;
        const char* pcLobby;
        const char* pcRegion;
    };
    typedef ClientOperations T;
    const Row akRows[] = {
        {"PreLoader", [](T&, Nx::CtClient& c) { return std::to_string(c.PreLoader()); }, "0", "0", "0"},
        {"GetSfxSystem", [](T&, Nx::CtClient& c) { return std::string(c.GetSfxSystem() ? "some" : "none"); },
         "none", "none", "some"},
        // The lobby's is the program's lobby player (id 0 here).
        {"GetMainPlayer", [](T&, Nx::CtClient& c) { return IdOf(c.GetMainPlayer()); }, "none", "0", "5"},
        {"GetPlayer 7", [](T&, Nx::CtClient& c) { return IdOf(c.GetPlayer(7)); }, "none", "none", "7"},
        {"GetPlayer 99", [](T&, Nx::CtClient& c) { return IdOf(c.GetPlayer(99)); }, "none", "none", "none"},
        {"GetFirstPlayer, GetNextPlayer",
         [](T&, Nx::CtClient& c)
         {
             std::string s = IdOf(c.GetFirstPlayer());
             for (int i = 0; i < 2; ++i)
                 s += " " + IdOf(c.GetNextPlayer());
             return s;
         },
         "none none none", "none none none", "5 7 none"},
        {"GetItemAmountByTID", [](T&, Nx::CtClient& c) { return std::to_string(c.GetItemAmountByTID(2001)); },
         "0", "0", "0"},
        {"GetRegionID", [](T&, Nx::CtClient& c) { return std::to_string(c.GetRegionID()); }, "0", "0", "0"},
        // No room state is known yet: the lobby answers 0 too.
        {"FindRegionState", [](T&, Nx::CtClient& c) { return std::to_string(c.FindRegionState(8)); }, "0",
         "0", "0"},
        {"ChangeRegion 9",
         [](T&, Nx::CtClient& c)
         {
             const std::string s = std::to_string(c.ChangeRegion(9));
             return s + " " + std::to_string(c.GetNextStageType());
         },
         "0 0", "0 0", "1 3"},
        {"UpdateDownloadProgress",
         [](T& t, Nx::CtClient& c)
         {
             c.UpdateDownloadProgress(10, 40);
             return t.Hooks();
         },
         "", "download 10 40;", ""},
        // The lobby asks for the room (its progress display opens); elsewhere a warning.
        {"EnterRegion",
         [](T& t, Nx::CtClient& c)
         {
             t.m_kReports.Clear();
             t.m_kCalls.clear();
             c.EnterRegion(8);
             return std::string(t.Reported("has been in game", "CtClient::EnterRegion() warning") ? "warned"
                                                                                                  : "") +
                    std::to_string(ClientTest::Only(t.m_kCalls, {"ui progress 2061"}).size());
         },
         "warned0", "1", "warned0"},
    };
    for (int iStage : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
    {
        if (iStage == Nx::STAGE_REGION)
            EnterRoomWithTwo();
        else
            To(iStage);
        for (const Row& r : akRows)
        {
            const char* pcExpected = iStage == Nx::STAGE_LOGIN   ? r.pcLogin
                                     : iStage == Nx::STAGE_LOBBY ? r.pcLobby
                                                                 : r.pcRegion;
            EXPECT_EQ(pcExpected, r.fnDo(*this, *m_pClient)) << r.pcName << " in stage " << iStage << Dump();
            m_pClient->SetNextStage(Nx::STAGE_UNSPECIFIED);
        }
    }
}

TEST_F(ClientOperations, RequestsAboutPlayersSpareTheOwnAndTheUnknown)
{
    // Outside the room nothing happens at all.
    To(Nx::STAGE_LOBBY);
    m_kCalls.clear();
    for (int iID : {5, 7})
    {
        m_pClient->SendMail(iID);
        m_pClient->AddFriend(iID);
        m_pClient->SendPrivateMsg(iID);
        m_pClient->KickPlayerRequest(iID);
        m_pClient->ActionRequest(3, iID);
    }
    EXPECT_TRUE(ClientTest::Only(m_kCalls, {"ui mail", "ui fade", "chat", "kick", "action"}).empty());

    EnterRoomWithTwo();
    m_kCalls.clear();
    for (int iID : {5, 7, 99})
    {
        m_pClient->SendMail(iID);
        m_pClient->AddFriend(iID);
        m_pClient->SendPrivateMsg(iID);
        m_pClient->KickPlayerRequest(iID);
        m_pClient->PlayerNoentryRequest(iID);
        m_pClient->PlayerNospeakRequest(iID);
        m_pClient->PlayerPigRequest(iID);
        m_pClient->ActionRequest(12, iID);
    }
    EXPECT_EQ(
        (Calls{// the own player: no mail, no chat; the friend add is a notice
               "ui fade 不能添加自己为好友。", "kick 5", "noentry 5", "nospeak 5", "pig 5", "action 12 5",
               // another player
               "ui mail Ann 1", "chat 7 Ann 0 []", "kick 7", "noentry 7", "nospeak 7", "pig 7",
               "action 12 7"}),
        ClientTest::Only(m_kCalls,
                         {"ui mail", "ui fade", "chat", "kick", "noentry", "nospeak", "pig", "action"}));
    plat::SetClipboardText("before");
    m_pClient->OnCopyNickName(99);
    std::string sClip;
    ASSERT_TRUE(plat::GetClipboardText(sClip));
    EXPECT_EQ("before", sClip);
    m_pClient->OnCopyNickName(7);
    ASSERT_TRUE(plat::GetClipboardText(sClip));
    EXPECT_EQ("Ann", sClip);
}

TEST_F(ClientOperations, EnterRegionInTheRoomOnlyWarns)
{
    EnterRoomWithTwo();
    m_pClient->EnterRegion(9);
    EXPECT_TRUE(Reported("has been in game", "CtClient::EnterRegion() warning"));
    EXPECT_EQ(Nx::STAGE_UNSPECIFIED, m_pClient->GetNextStageType());
}

TEST_F(ClientOperations, WorldTimeIsSecondsInItsLowThirtyTwoBitsSigned)
{
    To(Nx::STAGE_LOBBY);
    struct Case
    {
        uint64_t uTicks;
        int iSeconds;
    };
    const uint64_t uTicks = Nx::TimeManager::TICKS_PER_SECOND;
    EXPECT_EQ(10000u, uTicks);
    for (const Case& c :
         {Case{0, 0}, Case{9999, 0}, Case{43200 * uTicks + 5, 43200},
          Case{(uint64_t(1) << 32) * uTicks + 5 * uTicks, 5}, Case{(uint64_t(1) << 31) * uTicks, INT_MIN},
          Case{(uint64_t(0xFFFFFFFF)) * uTicks, -1}})
    {
        Nx::TimeManager::Shared()->SetWorldTime(c.uTicks);
        EXPECT_EQ(c.iSeconds, m_pClient->GetWorldTime()) << c.uTicks;
    }
}

TEST_F(ClientOperations, TheGameIdComesThroughWorldMatchAndAppRows)
{
    struct Case
    {
        int iRegion;
        int iGame;
        const char* pcLogged;
    };
    const Case akCases[] = {
        {1001, 1001, nullptr},
        {8, 1001, nullptr},
        {1002, 1002, nullptr},
        {77, -1, "region 77 has no world row"},
        {17, -1, "no match row of region 17"},
        {16, -1, "appEntry"},
    };
    for (const Case& c : akCases)
    {
        m_kReports.Clear();
        EXPECT_EQ(c.iGame, m_pClient->GetGameID(*ShowRow(c.iRegion))) << c.iRegion << Dump();
        if (c.pcLogged)
        {
            EXPECT_TRUE(Reported(c.pcLogged, "CtClient::GetGameID() warning")) << c.iRegion;
        }
    }
}

TEST_F(ClientOperations, DoubleClickTimeAndTheCurrentFolder)
{
    EXPECT_EQ(500, m_pClient->GetDoubleClickTime());
    for (const auto& c : std::vector<std::pair<const char*, int>>{
             {"DoubleClickTime = 350\n", 350}, {"DoubleClickTime = many\n", 500}, {"Other = 1\n", 500}})
    {
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/config/engine.cfg", c.first));
        EXPECT_EQ(c.second, m_pClient->GetDoubleClickTime()) << c.first;
    }
    EXPECT_EQ(m_kDir / "lobby", std::string(m_pClient->GetCurrentDirectory().GetBuffer()));
    // A folder of 1000 bytes or more does not fit.
    std::string sDeep = m_kDir / "lobby";
    while (sDeep.size() < 1000)
    {
        sDeep += "/" + std::string(200, 'd');
        ASSERT_EQ(0, ::mkdir(sDeep.c_str(), 0700));
    }
    ASSERT_EQ(0, chdir(sDeep.c_str()));
    EXPECT_EQ("", std::string(m_pClient->GetCurrentDirectory().GetBuffer()));
    EXPECT_TRUE(Reported("does not fit 1000 bytes", "CtClient::GetCurrentDirectory() warning"));
}

TEST_F(ClientOperations, TheShellOpensWebAddressesAndInstallPagesOnly)
{
    dvtest::ArgumentRecorder kRecorder(m_kDir.Path());
    ASSERT_FALSE(kRecorder.Program().empty());
    plat::SetUrlOpenerProgram(kRecorder.Program());
    for (const char* pcRefused :
         {"javascript:alert(1)", "file:///etc/passwd", "-help", "--new-window x", "../x"})
    {
        m_kReports.Clear();
        m_pClient->OpenUrlInShell(pcRefused);
        EXPECT_TRUE(Reported("is not opened", "CtClient::OpenUrlInShell() warning")) << pcRefused;
    }
    ASSERT_TRUE(dvtest::PutFile(m_kDir / "help.html", "<p>help</p>"));
    struct Case
    {
        std::string sUrl;
        std::string sArgument;
    };
    for (const Case& c : {Case{"http://example.com/a?b=1", "http://example.com/a?b=1"},
                          Case{"https://example.com/", "https://example.com/"},
                          Case{"help.html", "file://" + m_kDir / "help.html"}})
    {
        ::unlink((m_kDir / "arguments").c_str());
        m_pClient->OpenUrlInShell(c.sUrl.c_str());
        EXPECT_EQ("1\n" + c.sArgument + "\n", kRecorder.Wait()) << c.sUrl;
    }
    ReapChildren();
}

namespace
{
// This process's children as /proc lists them: pid and state letter.
std::vector<std::pair<pid_t, char>> ListOwnChildren()
{
    std::vector<std::pair<pid_t, char>> kChildren;
    const pid_t self = ::getpid();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
    {
        const std::string sName = entry.path().filename().string();
        if (sName.empty() || sName.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end while it is read: its file then reads short or fails.
        std::string sStat;
        if (FILE* pFile = std::fopen((entry.path() / "stat").c_str(), "r"))
        {
            char acStat[512];
            const size_t uRead = std::fread(acStat, 1, sizeof acStat, pFile);
            std::fclose(pFile);
            sStat.assign(acStat, uRead);
        }
        // "pid (name) S ppid ...": the name may hold blanks and brackets.
        const size_t uClose = sStat.rfind(')');
        if (uClose == std::string::npos || uClose + 4 >= sStat.size())
            continue;
        char cState = 0;
        long lParent = 0;
        if (std::sscanf(sStat.c_str() + uClose + 1, " %c %ld", &cState, &lParent) == 2 && lParent == self)
            kChildren.emplace_back(pid_t(std::stol(sName)), cState);
    }
    return kChildren;
}
} // namespace

TEST_F(ClientOperations, FinishedPageOpenersAreCollectedByTheNextFrame)
{
    ASSERT_EQ(0, ReapChildren()) << "a child left by an earlier test";
    // Each opener records its page, then waits for "go" (five seconds at
    // most): none may end before all three are open, or an open collects it.
    const std::string sOpener = m_kDir / "opener.sh";
    const std::string sGo = m_kDir / "go";
    ASSERT_TRUE(dvtest::PutFile(sOpener, "#!/bin/sh\necho \"$1\" >> \"" + (m_kDir / "opened") +
                                             "\"\nn=0\nwhile [ ! -e \"" + sGo +
                                             "\" ] && [ $n -lt 500 ]; do sleep 0.01; n=$((n+1)); done\n"));
    ASSERT_EQ(0, ::chmod(sOpener.c_str(), 0755));
    plat::SetUrlOpenerProgram(sOpener);
    for (const char* pcUrl : {"http://example.com/1", "http://example.com/2", "https://example.com/3"})
        m_pClient->OpenUrlInShell(pcUrl);
    ASSERT_TRUE(dvtest::PutFile(sGo, "go"));
    // The three openers end by themselves; until a frame they stay as
    // finished processes.
    std::vector<std::pair<pid_t, char>> kChildren;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        kChildren = ListOwnChildren();
        if (kChildren.size() == 3 &&
            std::all_of(kChildren.begin(), kChildren.end(), [](const auto& c) { return c.second == 'Z'; }))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(3u, kChildren.size());
    // The openers run side by side: their lines come in any order.
    std::string sOpened = dvtest::GetFile(m_kDir / "opened");
    std::vector<std::string> kLines;
    for (size_t uAt = 0, uEnd; (uEnd = sOpened.find('\n', uAt)) != std::string::npos; uAt = uEnd + 1)
        kLines.push_back(sOpened.substr(uAt, uEnd - uAt));
    std::sort(kLines.begin(), kLines.end());
    EXPECT_EQ(
        (std::vector<std::string>{"http://example.com/1", "http://example.com/2", "https://example.com/3"}),
        kLines);
    m_pClient->OnTimer(m_pClient->GetFrameTimer(), 1, 1.0f / 60);
    EXPECT_TRUE(ListOwnChildren().empty());
    EXPECT_EQ(0u, plat::ReapUrlOpeners());
    EXPECT_EQ(0, ReapChildren());
}

TEST_F(ClientOperations, OneUpdateTimerHoweverOftenAnUpdateStarts)
{
    dvtest::ScopedIpcNamespace kSpace;
    // A patcher that ends at once; no version file: every game needs an update.
    ASSERT_TRUE(dvtest::PutFile(m_kDir / "patcher.sh", "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(0, ::chmod((m_kDir / "patcher.sh").c_str(), 0755));
    Pathes::Instance().update = m_kDir / "patcher.sh";
    To(Nx::STAGE_LOBBY);
    EXPECT_EQ(-1, m_pClient->GetUpdateTimer());
    auto pFirst = ShowRow(1001);
    ASSERT_TRUE(m_pClient->NeedUpdateGame(*pFirst));
    m_pClient->UpdateToNewVersion(*pFirst);
    const int iTimer = m_pClient->GetUpdateTimer();
    ASSERT_GE(iTimer, 0);
    EXPECT_NE(m_pClient->GetFrameTimer(), iTimer);
    TUtRunTimer* pTimer = m_pClient->GetTimer(iTimer);
    ASSERT_NE(nullptr, pTimer);
    EXPECT_EQ(10.0f, pTimer->GetRate());
    EXPECT_EQ(3, pTimer->GetStepLimit());
    EXPECT_TRUE(m_pClient->IsRegionUpdateing(1001));
    EXPECT_TRUE(m_pClient->IsGameUpdateing(1001));
    EXPECT_TRUE(m_pClient->IsBusying());
    EXPECT_EQ(0, m_pClient->GetDownLoadProcess(1001));
    // Again for that room, and for another game: still one timer.
    m_pClient->UpdateToNewVersion(*pFirst);
    m_pClient->UpdateToNewVersion(*ShowRow(1002));
    EXPECT_TRUE(m_pClient->IsGameUpdateing(1002));
    EXPECT_EQ(iTimer, m_pClient->GetUpdateTimer());
    int iBound = 0;
    for (int i = 0; i < 8; ++i)
        if (m_pClient->GetTimer(i) && m_pClient->GetTimer(i)->IsBound())
            ++iBound;
    // The frame timer, the system loop and the update timer.
    EXPECT_EQ(3, iBound);
    // The manager kills it through the client.
    m_pClient->KillTimer(iTimer);
    EXPECT_EQ(-1, m_pClient->GetUpdateTimer());
    EXPECT_FALSE(m_pClient->GetTimer(iTimer)->IsBound());
    // The client removes its block while the test's name space holds.
    m_pClient.reset();
    gClient = nullptr;
    ReapChildren();
}

TEST_F(ClientOperations, AnUpdateThatCannotStartIsToldOnceAndARunningOneIsLeftAlone)
{
    dvtest::ScopedIpcNamespace kSpace;
    To(Nx::STAGE_LOBBY);
    auto pRoom = ShowRow(1001);
    ASSERT_TRUE(m_pClient->NeedUpdateGame(*pRoom));
    const auto Boxes = [this] { return ClientTest::Only(m_kCalls, {"ui box"}); };
    // No patcher program: a box says so, and nothing waits on it.
    Pathes::Instance().update = m_kDir / "no-such-patcher";
    m_kCalls.clear();
    m_pClient->UpdateToNewVersion(*pRoom);
    ASSERT_EQ(1u, Boxes().size());
    EXPECT_NE(std::string::npos, Boxes()[0].find("更新程序没有启动"));
    // The cause is in the client's log, under the install's lobby folder.
    EXPECT_NE(std::string::npos, Boxes()[0].find("安装目录下 lobby/log 文件夹中客户端的日志")) << Boxes()[0];
    EXPECT_EQ(-1, m_pClient->GetUpdateTimer());
    EXPECT_FALSE(m_pClient->IsBusying());
    // A room whose update runs: asked again, it is left to that update.
    ASSERT_TRUE(dvtest::PutFile(m_kDir / "patcher.sh", "#!/bin/sh\nexit 0\n"));
    ASSERT_EQ(0, ::chmod((m_kDir / "patcher.sh").c_str(), 0755));
    Pathes::Instance().update = m_kDir / "patcher.sh";
    m_pClient->UpdateToNewVersion(*pRoom);
    ASSERT_TRUE(m_pClient->IsRegionUpdateing(1001));
    m_kCalls.clear();
    m_pClient->UpdateToNewVersion(*pRoom);
    EXPECT_TRUE(Boxes().empty());
    m_pClient.reset();
    gClient = nullptr;
    ReapChildren();
}

TEST_F(ClientOperations, AnUpToDateGameIsEnteredAtOnceWithTheLobbysChecks)
{
    // Game 1001 (room 8's) is up to date.
    const std::string sVersion = "0123456789abcdef0123456789abcdef";
    ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log", "games/1001 = \"" + sVersion + "\";\n"));
    ASSERT_EQ(0, ::mkdir((m_kDir / "games").c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((m_kDir / "games/1001").c_str(), 0700));
    ASSERT_TRUE(dvtest::PutFile(m_kDir / "games/1001/version.log", "DataVersion = \"" + sVersion + "\";\n"));
    To(Nx::STAGE_LOBBY);
    ASSERT_FALSE(m_pClient->NeedUpdateGame(*ShowRow(8)));
    m_kCalls.clear();
    m_pClient->UpdateToNewVersion(*ShowRow(8));
    // The lobby's entry: its progress display, no update timer.
    EXPECT_EQ((Calls{"ui progress 2061"}), ClientTest::Only(m_kCalls, {"ui progress"}));
    EXPECT_EQ(-1, m_pClient->GetUpdateTimer());
    EXPECT_FALSE(m_pClient->IsBusying());
    // Room 16's app is missing: it has no game, so neither an update nor an entry.
    m_kCalls.clear();
    m_pClient->UpdateToNewVersion(*ShowRow(16));
    EXPECT_TRUE(ClientTest::Only(m_kCalls, {"ui progress"}).empty());
    EXPECT_EQ(-1, m_pClient->GetUpdateTimer());
}
