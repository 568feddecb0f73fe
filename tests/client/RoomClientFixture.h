// A whole client for the region-stage tests, without a server: recording
// engine objects, a table centre loading the sample tables with the test's
// rooms and texts, a plain login stage, the lobby stage with a script whose
// hooks write into "calls", and a region stage with recording room systems. The install is a scratch folder;
// the client runs in its "lobby/" folder, as the program does.
#pragma once

#include "ClientRecorders.h"
#include "RegionTestSupport.h"

#include "stages/CtClient.h"
#include "stages/CtLobbyStage.h"
#include "stages/CtLoginStage.h"
#include "stages/CtRegionStage.h"
#include "player/PlayerKinds.h"
#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerSystem.h"
#include "base/Settings.h"
#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"
#include "script/CtScript.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ClientTest
{
// A stage of the code with the shared clock and no connection of its own.
class PlainStage : public Nx::CtStage
{
public:
    explicit PlainStage(int iCode) : Nx::CtStage(iCode) {}
    TUtString GetAppName() override { return "plain"; }
    bool Initialize() override
    {
        Nx::CtStage::Initialize();
        return true;
    }
};

const char* const kLobbyScript = "calls = ''\n"
                                 "function add(s) calls = calls .. s .. ';' end\n"
                                 "function Initialize() end\n"
                                 "function Finalize() end\n"
                                 "function Update() end\n"
                                 "function OnMessage() end\n"
                                 "function OnMainPlayerUpdate() add('main player') end\n"
                                 "function OnDownloadUpdate(g, p) add('download ' .. g .. ' ' .. p) end\n";

// Base: the test's base class (the road tests' fixture, or a plain test).
template <class Base> class RoomClientOn : public Base
{
public:
    // The rooms, texts and files (below "lobby/") of the install.
    void SetUpRoom(const std::vector<RoomRow>& kRooms, const std::vector<std::pair<int, std::string>>& kTexts,
                   const std::vector<std::pair<std::string, std::string>>& kFiles)
    {
        ASSERT_FALSE(m_kDir.Path().empty());
        for (const char* pcFolder : {"lobby", "lobby/config", "lobby/ai", "config"})
            ASSERT_EQ(0, ::mkdir((m_kDir / pcFolder).c_str(), 0700));
        ASSERT_TRUE(MakeTableFolder(DV_SOURCE_DIR "/data/table", m_kDir / "table", kRooms, kTexts));
        // The scripts' reader takes its words from the install's key file.
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "config/keys.cfg",
                                    dvtest::GetFile(DV_SOURCE_DIR "/data/config/keys.cfg")));
        for (const auto& kFile : kFiles)
        {
            const size_t uSlash = kFile.first.rfind('/');
            if (uSlash != std::string::npos)
                ::mkdir((m_kDir / ("lobby/" + kFile.first.substr(0, uSlash))).c_str(), 0700);
            ASSERT_TRUE(dvtest::PutFile(m_kDir / ("lobby/" + kFile.first), kFile.second));
        }
        ASSERT_TRUE(dvtest::PutFile(m_kDir / "lobby/ai/lobby.es", kLobbyScript));
        m_pWorking.reset(new dvtest::WorkingFolder((m_kDir / "lobby")));
        ASSERT_TRUE(m_pWorking->Entered());
        m_pTableDirectory.reset(new ScopedTableDirectory(m_kDir / "table/"));
        plat::SetInstallFolder(m_kDir.Path());
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        Option::Instance().single = false;
        Pathes::Instance().table = "../table/";
        Pathes::Instance().ui = "ui/";
        Pathes::Instance().ai = "ai/";
        Nx::RegisterStageMaker(Nx::STAGE_LOGIN,
                               []() -> std::unique_ptr<Nx::CtStage>
                               { return std::make_unique<PlainStage>(Nx::STAGE_LOGIN); });
        Nx::RegisterLobbyStage();
        Nx::RegisterStageMaker(Nx::STAGE_REGION,
                               [this]() -> std::unique_ptr<Nx::CtStage>
                               {
                                   Nx::CtRegionStage::RoomSystems kSystems;
                                   m_pMatch = m_bRealMatch ? nullptr : new RecordingMatchSystem(m_kCalls);
                                   kSystems.pMatch.reset(m_pMatch);
                                   if (!m_bRealMarket)
                                       kSystems.pMarket.reset(new EmptyMarket());
                                   kSystems.pReward.reset(new EmptyReward());
                                   kSystems.pPetition.reset(new RecordingPetitionSystem(m_kCalls));
                                   if (!m_bRealMail)
                                       kSystems.pMail.reset(new RecordingMailSystem(m_kCalls));
                                   if (!m_bRealChat)
                                       kSystems.pChat.reset(new RecordingChatSystem(m_kCalls));
                                   return std::make_unique<Nx::CtRegionStage>(std::move(kSystems));
                               });
        if (m_fnMakeEngine)
            m_pClient.reset(new Nx::CtClient(m_fnMakeEngine()));
        else
        {
            m_pEngine = new TableEngine(m_kCalls);
            m_pClient.reset(new Nx::CtClient(std::unique_ptr<Nx::ClientEngine>(m_pEngine)));
        }
        ASSERT_TRUE(m_pClient->Initialize()) << Dump();
        gClient = m_pClient.get();
        // The first frame makes the login stage.
        m_pClient->_StageTranslation();
    }
    void TearDown() override
    {
        DropClient();
        for (int iCode : {Nx::STAGE_LOGIN, Nx::STAGE_LOBBY, Nx::STAGE_REGION})
            Nx::RegisterStageMaker(iCode, nullptr);
        plat::SetUrlOpenerProgram("");
        delete Nx::gLobbyMainPlayer;
        Nx::gLobbyMainPlayer = nullptr;
        plat::SetInstallFolder(".");
        Pathes::Instance().Reset();
        Option::Instance().Reset();
        m_pTableDirectory.reset();
        m_pWorking.reset();
        Base::TearDown();
    }
    void DropClient()
    {
        LeaveRoom();
        // As the program: the client stays gClient until it is gone.
        m_pClient.reset();
        gClient = nullptr;
    }

    // The real login stage, talking to the master login at the port with
    // the version (none: unset), replaces the plain one the first frame made.
    void LoginAt(int iPort, const char* pcVersion = nullptr)
    {
        Nx::RegisterStageMaker(
            Nx::STAGE_LOGIN,
            [iPort, pcVersion]() -> std::unique_ptr<Nx::CtStage>
            {
                auto pStage = std::make_unique<Nx::CtLoginStage>();
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTADDRESS", "127.0.0.1");
                pStage->GetConfig().SetValue("MASTERLOGINSERVERCONNECTPORT", std::to_string(iPort).c_str());
                if (pcVersion)
                    pStage->GetConfig().SetValue("VERSION", pcVersion);
                return pStage;
            });
        To(Nx::STAGE_LOBBY);
        To(Nx::STAGE_LOGIN);
    }
    void To(int iCode)
    {
        m_pClient->SetNextStage(iCode);
        m_pClient->_StageTranslation();
        ASSERT_EQ(iCode, m_pClient->GetCurrentStageType());
    }
    // Lobby, then the room; the own player id is 5.
    void EnterRoom()
    {
        LeaveRoom();
        To(Nx::STAGE_LOBBY);
        m_pClient->GetStage()->SetPlayerID(5);
        To(Nx::STAGE_REGION);
        ASSERT_NE(nullptr, Region());
    }
    Nx::CtRegionStage* Region() const
    {
        return m_pClient ? dynamic_cast<Nx::CtRegionStage*>(m_pClient->GetStage()) : nullptr;
    }
    Nx::CtLobbyStage* Lobby() const
    {
        return m_pClient ? dynamic_cast<Nx::CtLobbyStage*>(m_pClient->GetStage()) : nullptr;
    }
    // What the current stage's script hooks wrote into "calls".
    std::string Hooks() const
    {
        Nx::CLuaValue kValue;
        m_pClient->GetStage()->GetScript()->GetGlobal("calls", kValue);
        return kValue.GetString();
    }
    // A player entity of the room, connected.
    Nx::NetEntity* Arrive(int iID, const char* pcName)
    {
        auto pEntity = std::make_unique<Nx::NetEntity>(Nx::PLAYER_ENTITY_TYPE);
        pEntity->SetSyncSystem(Region()->GetSyncSystem());
        pEntity->Register(iID);
        pEntity->SetPlayerID(iID);
        pEntity->SetPlayerName(pcName);
        m_kEntities.push_back(std::move(pEntity));
        Region()->OnObjEntityConnected(m_kEntities.back().get());
        return m_kEntities.back().get();
    }
    // The entities go, each removed from the room first, before the stage's
    // sync system does.
    // The client's frame, its stage's system loop and sync step, as the
    // client's run loop ticks them.
    void StepClient(float fDt)
    {
        if (!m_pClient)
            return;
        m_pClient->OnTimer(m_pClient->GetFrameTimer(), 1, fDt);
        if (Nx::CtStage* pStage = m_pClient->GetStage())
            pStage->OnTimer(pStage->GetSystemLoopTimer(), 1, fDt);
        if (Nx::CtStage* pStage = m_pClient->GetStage())
            pStage->OnTimer(pStage->GetSyncTimer(), 1, fDt);
    }
    void LeaveRoom()
    {
        if (Nx::CtRegionStage* pRegion = Region())
            for (auto& pEntity : m_kEntities)
                pRegion->OnObjEntityRemoved(pEntity.get());
        m_kEntities.clear();
    }
    std::string Dump() const
    {
        std::string s;
        for (const FileReport& r : m_kReports.All())
            s += r.sTitle + ": " + r.sText + "\n";
        return s;
    }
    bool Reported(const std::string& sText, const std::string& sTitle = "") const
    {
        for (const FileReport& r : m_kReports.All())
            if (r.sText.find(sText) != std::string::npos && (sTitle.empty() || r.sTitle == sTitle))
                return true;
        return false;
    }

    FileReports m_kReports;
    dvtest::ScratchFolder m_kDir{"dv_room"};
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    std::unique_ptr<ScopedTableDirectory> m_pTableDirectory;
    Calls m_kCalls;
    // Null when the test brings its own engine objects.
    TableEngine* m_pEngine = nullptr;
    // The engine objects a test brings (the program's, drawing for real);
    // none: recording ones.
    std::function<std::unique_ptr<Nx::ClientEngine>()> m_fnMakeEngine;
    // The region stage makes its real chat system instead of a recording one.
    bool m_bRealChat = false;
    // The region stage's own mail system instead of the recorder.
    bool m_bRealMail = false;
    // The room's own market system (its tables from the install) in place of the empty one.
    bool m_bRealMarket = false;
    // The region stage's own match system (talking to the server) instead of the recorder.
    bool m_bRealMatch = false;
    // Null with the real match system.
    RecordingMatchSystem* m_pMatch = nullptr;
    std::unique_ptr<Nx::CtClient> m_pClient;
    std::vector<std::unique_ptr<Nx::NetEntity>> m_kEntities;
};

typedef RoomClientOn<::testing::Test> RoomClient;
} // namespace ClientTest
