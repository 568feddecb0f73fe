// A copy of the assembled install for client.exe run against a platform server
// on 127.0.0.1. Needs DV_INSTALL_DIR (the test programs).
#pragma once

#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace dvtest
{
// The games named get a version record in sInstall, and the install's list
// names that version, so that their rooms are entered without an update.
// Fails the test on any error.
inline void MarkGamesUpToDate(const std::string& sInstall, const std::vector<std::string>& kGames)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string sVersion = "0123456789abcdef0123456789abcdef";
    std::string sVersions;
    for (const std::string& sGame : kGames)
    {
        fs::create_directories(sInstall + "/games/" + sGame, ec);
        ASSERT_FALSE(ec) << sGame << ": " << ec.message();
        ASSERT_TRUE(
            PutFile(sInstall + "/games/" + sGame + "/version.log", "DataVersion = \"" + sVersion + "\";\n"));
        sVersions += "games/" + sGame + " = \"" + sVersion + "\";\n";
    }
    if (!kGames.empty())
    {
        ASSERT_TRUE(PutFile(sInstall + "/gameversion.log", sVersions));
    }
}

// The install's lobby folder, its key file and the sample tables in sInstall;
// the client's settings name the server's login port and the extra lines
// given; the games named are marked up to date, so that their rooms are
// entered at once, without an update. Fails the test on any error.
inline void CopySampleInstall(const std::string& sInstall, int iLoginPort,
                              const std::vector<std::string>& kUpToDateGames,
                              const std::string& sExtraSettings = "")
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(sInstall, ec);
    ASSERT_FALSE(ec) << sInstall << ": " << ec.message();
    for (const char* pcFolder : {"lobby", "config", "table"})
    {
        fs::copy(std::string(DV_INSTALL_DIR "/") + pcFolder, sInstall + "/" + pcFolder,
                 fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << DV_INSTALL_DIR "/" << pcFolder << ": " << ec.message();
    }
    ASSERT_TRUE(PutFile(sInstall + "/lobby/config/client.cfg",
                        "MasterLoginServerConnectAddress = 127.0.0.1;\n"
                        "MasterLoginServerConnectPort = " +
                            std::to_string(iLoginPort) + ";\n" + sExtraSettings));
    MarkGamesUpToDate(sInstall, kUpToDateGames);
}

// The platform server's scenario for such an install: its servers on free
// ports, the sample room 1001 of game 1001, the account alice with the
// password given and the player rows given (the value of PLAYERS), then any
// further lines.
inline std::string AliceScenario(const std::string& sPassword, const std::string& sPlayers,
                                 const std::string& sMore = "")
{
    return "MASTERLOGINPORT = 0;\n"
           "SERVERMANAGERPORT = 0;\n"
           "SERVERMANAGERID = 3;\n"
           "GAMEBASEID = 9;\n"
           "COMMUNITYID = 4;\n"
           "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
           "LOGINEXCHANGE = 1;\n"
           "ACCOUNTS = alice, 1001, \"" +
           sPassword +
           "\", 1;\n"
           "GAMEBASES = 3, 0;\n"
           "PLAYERS = " +
           sPlayers + ";\n" + sMore;
}
} // namespace dvtest
