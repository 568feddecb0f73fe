// client.exe on the suite's X server with a drive file, against the platform
// server program, each a process of its own on 127.0.0.1: with its standard
// input closed from the start, the account reaches the client through the
// login panel, the lobby's button asks for room 1001, and the three shots
// show something other than the background where the driver logged its points.
#include "HeadlessClientFixture.h"

#include "imaging/Image.h"

#include "testkit/SampleInstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace
{
const char* const kDriveProgramPassword = "Pw-program-4";

std::string DriveProgramScenario()
{
    return dvtest::AliceScenario(kDriveProgramPassword, "5, 1001, \"Alice\", 12, 1, 0, 0, 500, 70, 1001",
                                 "ENTERRESULTS = 1001, 0;\n");
}

class DriveProgramXvfb : public DisplayClientTest
{
protected:
    void SetUp() override { PrepareDisplayRoad(DriveProgramScenario()); }
    void TearDown() override
    {
        ::unsetenv("DV_CLIENT_DRIVE");
        HeadlessClientTest::TearDown();
    }
    // The pixel of the shot's line at its point, against its background.
    void ExpectShotLine(const std::string& sName, int iLine)
    {
        SCOPED_TRACE(sName);
        ASSERT_LE(0, iLine);
        std::istringstream in(m_pClient->Lines()[size_t(iLine)]);
        std::string sDrive, sShot, sWhat, sPath, sBackground;
        int x = -1, y = -1;
        ASSERT_TRUE(in >> sDrive >> sShot >> sWhat >> sPath >> x >> y >> sBackground);
        EXPECT_EQ(P("shots/" + sName + ".png"), sPath);
        const std::string sFile = Get(sPath);
        imaging::Image k;
        imaging::Notes notes;
        ASSERT_TRUE(
            imaging::DecodeImage(reinterpret_cast<const uint8_t*>(sFile.data()), sFile.size(), k, notes))
            << notes.sError;
        ASSERT_TRUE(x >= 0 && x < k.nWidth && y >= 0 && y < k.nHeight) << x << " " << y;
        const uint8_t* p =
            &k.frames[0].pixels[(size_t(y) * size_t(k.nWidth) + size_t(x)) * size_t(k.nChannels)];
        const unsigned uAt = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
        EXPECT_NE(std::strtoul(sBackground.c_str(), nullptr, 16), uAt) << "the background at the point";
    }
};
} // namespace

TEST_F(DriveProgramXvfb, TheDrivenClientReachesTheRoomThroughThePanelAndTheRoomButton)
{
    // The drive file lies outside the install.
    Put(P("drive.txt"), "account=alice\npassword=" + std::string(kDriveProgramPassword) +
                            "\nroom=1001\nshots=" + P("shots") + "\n");
    ::setenv("DV_CLIENT_DRIVE", P("drive.txt").c_str(), 1);
    StartClientOnDisplay(true);
    m_pClient->CloseInput();

    const int iTyped = Expect("drive typed account");
    ASSERT_LE(0, iTyped);
    const int iLogin = Expect("drive clicked Login Button", size_t(iTyped));
    const int iButton = Expect("lobby room button 1001", size_t(iLogin));
    ASSERT_LE(0, iButton);
    const int iClicked = Expect("drive clicked Room 1001", size_t(iButton));
    ASSERT_LE(0, iClicked);
    EXPECT_LE(0, Expect("room OnPlayerEnter", size_t(iClicked)));
    const int iRoomShot = m_pClient->WaitLine(
        [](const std::string& s) { return s.rfind("drive shot room ", 0) == 0; }, kWaitMs);
    ASSERT_LE(0, iRoomShot) << m_pClient->Output() << LogText();
    m_pClient->Kill();

    auto find = [this](const std::string& sStart)
    {
        const std::vector<std::string>& kLines = m_pClient->Lines();
        for (size_t i = 0; i < kLines.size(); ++i)
            if (kLines[i].rfind(sStart, 0) == 0)
                return int(i);
        return -1;
    };
    for (const char* pcShot : {"login", "lobby", "room"})
        ExpectShotLine(pcShot, find(std::string("drive shot ") + pcShot + " "));
    EXPECT_EQ(std::string::npos, m_pClient->Output().find(kDriveProgramPassword));
    EXPECT_EQ(std::string::npos, LogText().find(kDriveProgramPassword));
    EXPECT_EQ(std::string::npos, Get(P("inst/lobby/debug_out.log")).find(kDriveProgramPassword));
    EXPECT_FALSE(std::filesystem::exists(P("inst/drive.txt")));
}
