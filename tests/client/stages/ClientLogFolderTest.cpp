// Where the box of a page that cannot be opened sends the player: the
// client program runs in a copy of the sample install against the local
// platform server over 127.0.0.1, logs in and ends; the folder the sample
// text 20093 names under the install holds its log, and the install has no
// other log folder the text could be read as.
#include "SpawnedClient.h"

#include "Server.h"

#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <filesystem>
#include <memory>
#include <string>

namespace
{
const char* const kLogPassword = "Pw-log-9";

class ClientLogFolder : public dvtest::RoadFixture<platformserver::Server, platformserver::Scenario>
{
protected:
    void DropPeers() override {}
    void StepPeers(float) override {}

    // The sample text of the id as its GBK bytes stand in the table.
    static std::string SampleText(const std::string& sID)
    {
        const std::string sTable = dvtest::GetFile(DV_SOURCE_DIR "/data/table/text.tab");
        const std::string sKey = "\"" + sID + "\",\"";
        const size_t uAt = sTable.find(sKey);
        if (uAt == std::string::npos)
            return "";
        const size_t uFrom = uAt + sKey.size();
        return sTable.substr(uFrom, sTable.find('"', uFrom) - uFrom);
    }

    dvtest::ScratchFolder m_kDir{"dv_logfolder"};
};
} // namespace

TEST_F(ClientLogFolder, ThePageBoxNamesTheFolderTheClientLogsIn)
{
    // "原因见安装目录下 lobby/log 文件夹" in the table's GBK.
    const std::string sNamed = "\xd4\xad\xd2\xf2\xbc\xfb\xb0\xb2\xd7\xb0\xc4\xbf\xc2\xbc\xcf\xc2 lobby/log "
                               "\xce\xc4\xbc\xfe\xbc\xd0";
    EXPECT_NE(std::string::npos, SampleText("20093").find(sNamed)) << "text 20093 names another folder";

    std::string sError;
    ASSERT_TRUE(platformserver::ParseScenario("SERVERMANAGERID = 3;\nGAMEBASEID = 9;\nCOMMUNITYID = 4;\n"
                                              "REGIONS = 6, 8, \"Room8\", \"scene/plaza.scn\";\n"
                                              "LOGINEXCHANGE = 1;\nGAMEBASES = 3, 0;\n"
                                              "ACCOUNTS = alice, 1001, \"Pw-log-9\", 1;\n"
                                              "PLAYERS = 5, 1001, \"Bob\", 12, 1, 0, 0, 500, 70, 9;\n",
                                              "logfolder.cfg", m_kScenario, sError))
        << sError;
    m_pServer = platformserver::Start(m_kScenario, sError);
    ASSERT_TRUE(m_pServer) << sError;
    ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));

    namespace fs = std::filesystem;
    const fs::path kInstall = m_kDir / "install";
    ClientTest::SpawnedClient kClient;
    ASSERT_TRUE(kClient.Start(kInstall.string(), m_pServer->GetMasterLoginPort(), "alice", kLogPassword));
    const bool bIn =
        RoundsUntil([this] { return !m_pServer->GetMasterLogin().GetLogins().empty(); }, 3000, 10);
    const int iExit = kClient.Finish([this] { Round(); });
    ASSERT_TRUE(bIn) << kClient.Output();
    EXPECT_EQ(0, iExit) << kClient.Output();

    // The client's log, with its login, in lobby/log of the install.
    bool bClientLog = false;
    if (fs::is_directory(kInstall / "lobby/log"))
        for (const auto& kEntry : fs::directory_iterator(kInstall / "lobby/log"))
            bClientLog = bClientLog || (kEntry.path().filename().string().rfind("client", 0) == 0 &&
                                        fs::file_size(kEntry.path()) > 0);
    EXPECT_TRUE(bClientLog) << "no client log in " << (kInstall / "lobby/log");
    EXPECT_FALSE(fs::exists(kInstall / "log")) << "the install has a log folder of its own";
}
