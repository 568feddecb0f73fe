// The card room in a whole client drawing for real (Mesa under Xvfb) against
// the local platform server over 127.0.0.1: the install's login, lobby and
// card-room scripts, its card scene, effects and sounds, the room's own
// match system. The client's standard output (its scripts' lines and their
// error lines) goes into a file of the scratch folder, read as it grows.
#pragma once

#include "RoomRoadXvfb.h"

#include "gamescene/ClientScene.h"
#include "gamescene/StageScene.h"
#include "lobbyui/CtUILogin.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"

#include "testkit/SampleInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ClientXvfbTest
{
// Standard output into a file until Restore (or the end), then back; the
// file's text is echoed on the way back, so a failed test still shows it.
class StdoutFile
{
public:
    explicit StdoutFile(const std::string& sPath) : m_sPath(sPath)
    {
        Flush();
        const int iFile = ::open(sPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        m_iSaved = iFile >= 0 ? ::dup(1) : -1;
        if (m_iSaved >= 0)
            ::dup2(iFile, 1);
        if (iFile >= 0)
            ::close(iFile);
    }
    ~StdoutFile() { Restore(); }
    void Restore()
    {
        if (m_iSaved < 0)
            return;
        Flush();
        ::dup2(m_iSaved, 1);
        ::close(m_iSaved);
        m_iSaved = -1;
        std::cout << "---- the client's output\n" << dvtest::GetFile(m_sPath) << "---- end\n";
    }
    bool Capturing() const { return m_iSaved >= 0; }
    std::vector<std::string> Lines()
    {
        Flush();
        std::vector<std::string> kLines;
        std::istringstream in(dvtest::GetFile(m_sPath));
        for (std::string s; std::getline(in, s);)
            kLines.push_back(s);
        return kLines;
    }

private:
    static void Flush()
    {
        std::cout.flush();
        std::fflush(stdout);
    }
    std::string m_sPath;
    int m_iSaved = -1;
};

class CardRoomXvfb : public RoomRoadXvfb
{
protected:
    CardRoomXvfb() { m_bRealMatch = true; }

    void SetUp() override
    {
        m_pOutput.reset(new StdoutFile(m_kDir / "stdout.txt"));
        ASSERT_TRUE(m_pOutput->Capturing());
        // As the program: stage scripts load their scenes with the client's engine objects.
        Nx::InstallStageScenes([]() -> Nx::ClientEngine*
                               { return gClient ? gClient->GetEngine() : nullptr; });
        RoomRoadXvfb::SetUp();
    }
    void TearDown() override
    {
        RoomRoadXvfb::TearDown();
        Nx::SetSceneMaker(nullptr);
        m_pOutput.reset();
    }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        Nx::InstallLoginPanel(kUI);
        RoomRoadXvfb::InstallPanels(kUI);
    }
    // Types the account and the password into the login panel (over what
    // it held, as after an earlier login) and clicks its button, as a
    // player does; then waits for the lobby's player.
    void LogInThroughPanel(const char* pcAccount, const char* pcPassword, int iPlayerID)
    {
        auto* pPanel = dynamic_cast<Nx::CtUILogin*>(UI().GetUILogin());
        ASSERT_NE(nullptr, pPanel) << Dump();
        Rounds(5);
        for (const auto& kField : {std::make_pair(pPanel->GetAccountInput(), pcAccount),
                                   std::make_pair(pPanel->GetPasswordInput(), pcPassword)})
        {
            PushClick(Centre(kField.first));
            Rounds(3);
            PushKey(SDL_SCANCODE_END);
            for (int i = 0; i < 32; ++i)
                PushKey(SDL_SCANCODE_BACKSPACE);
            Rounds(3);
            PushText(kField.second);
            Rounds(3);
        }
        ASSERT_STREQ(pcAccount, pPanel->GetAccountText().GetBuffer());
        PushClick(Centre(pPanel->GetLoginButton()));
        ASSERT_TRUE(RoundsUntil([&] { return Lobby() && Lobby()->GetPlayerID() == iPlayerID; }, 600))
            << Output() << Dump();
    }
    // Logged in through the panel as the player of the account, in the
    // lobby once it shows the room's button. The login answered at once
    // names no account: the one the exchange would have given is set, for
    // the room's check of the entry.
    void ReachLobbyThroughPanel(const char* pcAccount, const char* pcPassword, int iPlayerID, int iAccountID,
                                const char* pcRoomButton = "Room 1001")
    {
        ASSERT_NO_FATAL_FAILURE(LogInThroughPanel(pcAccount, pcPassword, iPlayerID));
        m_pClient->SetAccountID(iAccountID);
        ASSERT_TRUE(RoundsUntil([&] { return UI().FindButton(nullptr, pcRoomButton) != nullptr; }, 200))
            << Output() << Dump();
        Rounds(5);
    }
    // The install's scripts, scene and sounds in the scratch install.
    void PrepareInstall() override
    {
        namespace fs = std::filesystem;
        for (const char* pcFolder : {"scene", "sound"})
            fs::copy(std::string(DV_INSTALL_DIR "/lobby/") + pcFolder,
                     m_kDir / ("lobby/" + std::string(pcFolder)),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(m_kDir / "lobby/script");
        for (const char* pcFile : {"ai/login.es", "ai/lobby.es", "script/cards.es"})
            ASSERT_TRUE(dvtest::PutFile(m_kDir / ("lobby/" + std::string(pcFile)),
                                        dvtest::GetFile(std::string(DV_INSTALL_DIR "/lobby/") + pcFile)))
                << pcFile;
        if (m_bRoomScript)
        {
            ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/script/doudizhu.es",
                                        dvtest::GetFile(DV_INSTALL_DIR "/lobby/script/doudizhu.es")));
        }
        if (m_bGameUpToDate)
        {
            ASSERT_NO_FATAL_FAILURE(dvtest::MarkGamesUpToDate(m_kDir.Path(), {"1001"}));
        }
    }

    static bool Visible(Nx::UIArea* p) { return p && p->mRegion.GetRelativeAlpha() > 0.5f; }
    Nx::CtUIPrivateChatDialog* Dialog()
    {
        return RoomPanel<Nx::CtUIPrivateChatDialog>(Nx::CtUIRoom::PRIVATE_CHAT_DIALOG);
    }
    // Rounds until the private dialog's first page shows its input, the
    // page in pPage; false when it does not.
    bool PrivatePageShows(Nx::CtUIPrivateChatChildDialog*& pPage)
    {
        return RoundsUntil(
            [&]
            {
                pPage = Dialog()->GetPage(0);
                return pPage && pPage->GetInput() && Visible(pPage->GetInput());
            },
            200);
    }

    // The folder the environment variable names, else sDefault, made;
    // false with the reason when it cannot be.
    static bool MakeShotsFolder(const char* pcVariable, const std::string& sDefault, std::string& sFolder,
                                std::string& sWhyNot)
    {
        const char* pc = std::getenv(pcVariable);
        sFolder = pc && *pc ? std::string(pc) : sDefault;
        std::error_code kError;
        std::filesystem::create_directories(sFolder, kError);
        sWhyNot = sFolder + ": " + kError.message();
        return std::filesystem::is_directory(sFolder);
    }
    // The install's lobby scripts whole (ai/ and script/), and the games up
    // to date: their rooms are entered without an update.
    void PutAllScriptsAndGames(const std::vector<std::string>& kGames)
    {
        namespace fs = std::filesystem;
        for (const char* pcFolder : {"ai", "script"})
            fs::copy(std::string(DV_INSTALL_DIR "/lobby/") + pcFolder,
                     m_kDir / ("lobby/" + std::string(pcFolder)),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        const std::string sVersion = "\"0123456789abcdef0123456789abcdef\";\n";
        std::string sVersions;
        for (const std::string& sGame : kGames)
        {
            fs::create_directories(m_kDir / ("games/" + sGame));
            sVersions += "games/" + sGame + " = " + sVersion;
            ASSERT_TRUE(
                dvtest::PutFile(m_kDir / ("games/" + sGame + "/version.log"), "DataVersion = " + sVersion));
        }
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "gameversion.log", sVersions));
    }

    std::vector<std::string> Lines() { return m_pOutput->Lines(); }
    // The first line from the index on that begins with the text; -1 when none.
    int FindLine(const std::string& sStart, int iFrom = 0)
    {
        const std::vector<std::string> kLines = Lines();
        for (size_t i = size_t(iFrom < 0 ? 0 : iFrom); i < kLines.size(); ++i)
            if (kLines[i].compare(0, sStart.size(), sStart) == 0)
                return int(i);
        return -1;
    }
    bool WaitLine(const std::string& sStart, int iRounds = 600)
    {
        return RoundsUntil([&] { return FindLine(sStart) >= 0; }, iRounds);
    }
    // The numbers after the line's start.
    std::vector<int> Numbers(const std::string& sStart)
    {
        std::vector<int> kNumbers;
        const int i = FindLine(sStart);
        if (i < 0)
            return kNumbers;
        std::istringstream in(Lines()[size_t(i)].substr(sStart.size()));
        for (int n; in >> n;)
            kNumbers.push_back(n);
        return kNumbers;
    }
    int CountLines(const std::string& sPart)
    {
        int iCount = 0;
        for (const std::string& s : Lines())
            iCount += s.find(sPart) != std::string::npos;
        return iCount;
    }
    std::string Output()
    {
        std::string s;
        for (const std::string& sLine : Lines())
            s += sLine + "\n";
        return s;
    }
    // The room's scene camera; null outside a room with a scene.
    Nx::Camera* SceneCamera()
    {
        Nx::CtStage* pStage = m_pClient ? m_pClient->GetStage() : nullptr;
        Nx::ClientScene* pScene = pStage ? pStage->GetScene(nullptr) : nullptr;
        return pScene ? pScene->GetCamera() : nullptr;
    }

    std::unique_ptr<StdoutFile> m_pOutput;
    // Set by a test before SetUp: PrepareInstall adds room 1001's own
    // script, and marks game 1001 up to date so that its room is entered
    // without an update.
    bool m_bRoomScript = false;
    bool m_bGameUpToDate = false;
};
} // namespace ClientXvfbTest
