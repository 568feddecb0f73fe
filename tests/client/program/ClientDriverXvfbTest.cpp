// The client driver in a whole client drawing for real (Mesa under Xvfb)
// against the local platform server over 127.0.0.1, with the install's login,
// lobby and room scripts: the driver types into the login panel with pushed
// SDL events, clicks through the lobby's room button into room 1001 and
// saves its three shots, whose logged points are not the background; a wrong
// password leaves the failure box in login.png and no lobby.
#include "RoomRoadXvfb.h"

#include "program/ClientDriver.h"
#include "program/GLClientEngine.h"

#include "imaging/Image.h"
#include "lobbyui/CtUICommonWidgets.h"
#include "lobbyui/CtUILogin.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const char* const kDriverPassword = "Pw-drive-9";

class ClientDriverXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    // The room's chat panel, where the room's shot is checked.
    ClientDriverXvfb() { m_bRealChat = true; }
    const char* Scenario() const override
    {
        return "SERVERMANAGERID = 3;\n"
               "GAMEBASEID = 9;\n"
               "COMMUNITYID = 4;\n"
               "LOGINEXCHANGE = 1;\n"
               "ACCOUNTS = alice, 1001, \"Pw-drive-9\", 1;\n"
               "GAMEBASES = 3, 0;\n"
               "REGIONS = 6, 1001, \"Doudizhu\", \"scene/lobby.cs\";\n"
               "PLAYERS = 5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001;\n"
               "ENTERRESULTS = 1001, 0;\n";
    }
    const char* ScenarioName() const override { return "clientdriver.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        Nx::InstallLoginPanel(kUI);
        RoomRoadXvfb::InstallPanels(kUI);
    }
    // The install's scripts; game 1001 up to date.
    void PrepareInstall() override
    {
        namespace fs = std::filesystem;
        for (const char* pcScript : {"ai/login.es", "ai/lobby.es", "script/doudizhu.es"})
        {
            const std::string sPath = m_kDir / ("lobby/" + std::string(pcScript));
            fs::create_directories(fs::path(sPath).parent_path());
            ASSERT_TRUE(
                dvtest::PutFile(sPath, dvtest::GetFile(std::string(DV_INSTALL_DIR "/lobby/") + pcScript)));
        }
        fs::create_directories(m_kDir / "games/1001");
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log",
                                    "games/1001 = \"0123456789abcdef0123456789abcdef\";\n"));
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "games/1001/version.log",
                                    "DataVersion = \"0123456789abcdef0123456789abcdef\";\n"));
    }

    // The driver on the client's engine, its lines kept; the test steps it.
    void Drive(const std::string& sPassword)
    {
        Nx::DriveFile kFile;
        kFile.sAccount = "alice";
        kFile.sPassword = sPassword;
        kFile.iRoom = 1001;
        kFile.sShots = m_kDir / "shots";
        m_pDriver.reset(
            new Nx::ClientDriver(kFile, [this](const std::string& s) { m_vecLines.push_back(s); }));
        auto* pEngine = static_cast<Nx::GLClientEngine*>(m_pClient->GetEngine());
        Nx::ClientDriver* pDriver = m_pDriver.get();
        pEngine->SetDrawnHook([pDriver, pEngine] { pDriver->OnFrameDrawn(*pEngine); });
    }
    bool DriveEnded()
    {
        return m_pDriver->GetStep() == Nx::ClientDriver::Step::Done ||
               m_pDriver->GetStep() == Nx::ClientDriver::Step::Stopped;
    }
    void BeforeDrop()
    {
        if (m_pClient)
            static_cast<Nx::GLClientEngine*>(m_pClient->GetEngine())->SetDrawnHook(nullptr);
    }
    void TearDown() override
    {
        BeforeDrop();
        RoomRoadXvfb::TearDown();
        m_pDriver.reset();
    }
    std::string Lines() const
    {
        std::string s;
        for (const std::string& sLine : m_vecLines)
            s += sLine + "\n";
        return s;
    }
    // The line starting so, or empty.
    std::string LineOf(const std::string& sStart) const
    {
        for (const std::string& sLine : m_vecLines)
            if (sLine.compare(0, sStart.size(), sStart) == 0)
                return sLine;
        return std::string();
    }
    static imaging::Image Shot(const std::string& sPath)
    {
        const std::string s = dvtest::GetFile(sPath);
        imaging::Image k;
        imaging::Notes notes;
        imaging::DecodeImage(reinterpret_cast<const uint8_t*>(s.data()), s.size(), k, notes);
        return k;
    }
    static unsigned ShotPixel(const imaging::Image& k, int x, int y)
    {
        const uint8_t* p =
            &k.frames[0].pixels[(size_t(y) * size_t(k.nWidth) + size_t(x)) * size_t(k.nChannels)];
        return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
    }
    // A shot line's file is an 800 x 600 PNG whose pixel at the point is not
    // the background it names.
    void ExpectShot(const std::string& sName)
    {
        SCOPED_TRACE(sName);
        std::istringstream in(LineOf("drive shot " + sName + " "));
        std::string sDrive, sShot, sWhat, sPath, sBackground;
        int x = -1, y = -1;
        ASSERT_TRUE(in >> sDrive >> sShot >> sWhat >> sPath >> x >> y >> sBackground) << Lines();
        EXPECT_EQ(m_kDir / ("shots/" + sName + ".png"), sPath);
        const imaging::Image k = Shot(sPath);
        ASSERT_EQ(800, k.nWidth);
        ASSERT_EQ(600, k.nHeight);
        ASSERT_TRUE(x >= 0 && x < 800 && y >= 0 && y < 600) << x << " " << y;
        EXPECT_EQ(6u, sBackground.size());
        EXPECT_NE(std::strtoul(sBackground.c_str(), nullptr, 16), ShotPixel(k, x, y))
            << "background at the point";
    }

    std::unique_ptr<Nx::ClientDriver> m_pDriver;
    std::vector<std::string> m_vecLines;
};
} // namespace

TEST_F(ClientDriverXvfb, TypesClicksThroughTheLobbyIntoTheRoomAndShootsEachScreen)
{
    Drive(kDriverPassword);
    // The login answered at once names no account: the one the exchange
    // would have given, for the room's check of the entry.
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            if (Lobby())
                m_pClient->SetAccountID(1001);
            return DriveEnded();
        },
        3000))
        << Lines() << Dump();
    EXPECT_EQ(Nx::ClientDriver::Step::Done, m_pDriver->GetStep()) << Lines();
    ASSERT_NE(nullptr, Region());
    EXPECT_EQ(1001, m_pClient->GetRegionID());

    // The lines in their order; the password in none.
    const char* const apcOrder[] = {"drive typed account", "drive clicked Login Button", "drive shot login ",
                                    "drive shot lobby ",   "drive clicked Room 1001",    "drive shot room "};
    size_t uAt = 0;
    for (const char* pc : apcOrder)
    {
        while (uAt < m_vecLines.size() && m_vecLines[uAt].compare(0, std::strlen(pc), pc) != 0)
            ++uAt;
        EXPECT_LT(uAt, m_vecLines.size()) << "no \"" << pc << "\" in order in:\n" << Lines();
    }
    EXPECT_EQ(6u, m_vecLines.size()) << Lines();
    EXPECT_EQ(std::string::npos, Lines().find(kDriverPassword));
    for (const char* pcShot : {"login", "lobby", "room"})
        ExpectShot(pcShot);
}

TEST_F(ClientDriverXvfb, AWrongPasswordLeavesTheFailureBoxInTheLoginShot)
{
    Drive("not-it");
    const std::string sShot = m_kDir / "shots/login.png";
    std::string sTyped;
    ASSERT_TRUE(RoundsUntil(
        [&]
        {
            // The shot of the typed panel, before the outcome.
            if (sTyped.empty() && m_pDriver->GetStep() == Nx::ClientDriver::Step::WaitLoginResult)
                sTyped = dvtest::GetFile(sShot);
            return DriveEnded();
        },
        3000))
        << Lines() << Dump();
    EXPECT_EQ(Nx::ClientDriver::Step::Stopped, m_pDriver->GetStep());
    EXPECT_EQ(nullptr, Lobby());
    EXPECT_EQ("drive stopped: the login failed", m_vecLines.back()) << Lines();
    EXPECT_EQ("", LineOf("drive shot lobby"));
    EXPECT_FALSE(std::filesystem::exists(m_kDir / "shots/lobby.png"));
    ExpectShot("login");

    // The box is drawn over the typed panel in the final shot: a good part
    // of the login frame changed (the box has the frame's colour inside).
    ASSERT_LE(1u, UI().GetCommonWidgets().GetMsgBoxCount());
    auto* pPanel = dynamic_cast<Nx::CtUILogin*>(UI().GetUILogin());
    ASSERT_NE(nullptr, pPanel);
    Nx::UIArea* pBox = pPanel->GetLoginFrame();
    ASSERT_NE(nullptr, pBox);
    ASSERT_FALSE(sTyped.empty());
    imaging::Image kBefore, kAfter = Shot(sShot);
    imaging::Notes notes;
    ASSERT_TRUE(
        imaging::DecodeImage(reinterpret_cast<const uint8_t*>(sTyped.data()), sTyped.size(), kBefore, notes));
    const Nx::UIRegion& r = pBox->mRegion;
    int iDiffer = 0, iAll = 0;
    for (int y = int(r.GetTop()); y < int(r.GetBottom()); y += 2)
        for (int x = int(r.GetLeft()); x < int(r.GetRight()); x += 2, ++iAll)
            iDiffer += ShotPixel(kBefore, x, y) != ShotPixel(kAfter, x, y);
    EXPECT_GT(iDiffer * 4, iAll) << iDiffer << " of " << iAll << " pixels of the login frame changed";
}

TEST_F(ClientDriverXvfb, WithoutTheVariableNothingIsHookedTypedOrSaved)
{
    const char* pcOld = std::getenv(Nx::CLIENT_DRIVE_VARIABLE);
    const std::string sOld = pcOld ? pcOld : "";
    auto* pEngine = static_cast<Nx::GLClientEngine*>(m_pClient->GetEngine());
    ::unsetenv(Nx::CLIENT_DRIVE_VARIABLE);
    EXPECT_EQ(nullptr, Nx::InstallClientDriver(*pEngine, false));
    EXPECT_FALSE(pEngine->HasDrawnHook());
    // A drive file named to a client without a window: no driver either.
    ASSERT_TRUE(
        dvtest::PutFile(m_kDir / "drive.txt", "account=alice\npassword=" + std::string(kDriverPassword) +
                                                  "\nshots=" + (m_kDir / "shots") + "\n"));
    ::setenv(Nx::CLIENT_DRIVE_VARIABLE, (m_kDir / "drive.txt").c_str(), 1);
    EXPECT_EQ(nullptr, Nx::InstallClientDriver(*pEngine, true));
    EXPECT_FALSE(pEngine->HasDrawnHook());
    if (pcOld)
        ::setenv(Nx::CLIENT_DRIVE_VARIABLE, sOld.c_str(), 1);
    else
        ::unsetenv(Nx::CLIENT_DRIVE_VARIABLE);

    // The login panel as it came: nothing typed or clicked, no shot saved.
    Rounds(60);
    auto* pPanel = dynamic_cast<Nx::CtUILogin*>(UI().GetUILogin());
    ASSERT_NE(nullptr, pPanel);
    EXPECT_STREQ("", pPanel->GetAccountText().GetBuffer());
    EXPECT_STREQ("", pPanel->GetPasswordText().GetBuffer());
    EXPECT_EQ(Nx::STAGE_LOGIN, m_pClient->GetCurrentStageType());
    EXPECT_FALSE(std::filesystem::exists(m_kDir / "shots"));
}
