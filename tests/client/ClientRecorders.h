// Recording doubles of the client application's parts: engine objects that
// log when they are made, drawn and released, a UI that logs every call, and
// a table centre whose load answers as told. One shared call list keeps the
// order across all of them.
#pragma once

#include "base/ClientEngine.h"
#include "base/ClientUI.h"
#include "features/RoomPanels.h"
#include "stages/CtClient.h"
#include "tables/TableCenter.h"
#include "scene/NxCamera.h"

#include <memory>
#include <string>
#include <vector>

namespace ClientTest
{
// One list, held by reference by every recorder, that none of them owns; it must outlive all of
// them.
typedef std::vector<std::string> Calls;

// Load logs "load tables <folder> <number>" and returns the answer given at construction without
// reading any file; destruction is logged as "~tables", so a test sees when the table centre goes
// relative to the other parts.
class RecordingTables : public Nx::CtTableCenter
{
public:
    RecordingTables(Calls& rCalls, bool bLoads) : m_rCalls(rCalls), m_bLoads(bLoads) {}
    ~RecordingTables() override { m_rCalls.push_back("~tables"); }
    bool Load(const char* pcFolder, int iSpNumber) override
    {
        m_rCalls.push_back("load tables " + std::string(pcFolder) + " " + std::to_string(iSpNumber));
        return m_bLoads;
    }

private:
    Calls& m_rCalls;
    bool m_bLoads;
};

// The UI and its room panels; the client finds the panels on it as on the
// program's UI system.
class RecordingUI : public Nx::ClientUI, public Nx::RoomPanels
{
public:
    explicit RecordingUI(Calls& rCalls) : m_rCalls(rCalls) {}
    ~RecordingUI() override { m_rCalls.push_back("~ui"); }

    Nx::IUI* GetEngineUI() override { return nullptr; }
    void OnFrame() override { m_rCalls.push_back("ui frame"); }
    // Keeps the state, null allowed, and logs whether one was given.
    void SetScriptState(Nx::CLuaState* pState) override
    {
        m_pState = pState;
        m_rCalls.push_back(pState ? "ui state" : "ui no state");
    }
    void InitLoginPanel(Nx::LoginPanelHost*) override { m_rCalls.push_back("ui login panel"); }
    void ReleaseLoginPanel() override { m_rCalls.push_back("ui release login panel"); }
    // The password is logged only as present or absent: "ui save account A with password" or just
    // "ui save account A".
    void SaveLoginAccount(const TUtString& sAccount, const TUtString& sPassword) override
    {
        m_rCalls.push_back(std::string("ui save account ") + sAccount.GetBuffer() +
                           (sPassword.GetLength() ? " with password" : ""));
    }
    // Holds the room weakly, so the UI does not keep it alive; a test can lock m_pRoom to check
    // which room was handed over and whether it still exists.
    void InitRoomUI(std::weak_ptr<Nx::RoomHost> pRoom) override
    {
        m_pRoom = std::move(pRoom);
        m_rCalls.push_back("ui room");
    }
    void ReleaseRoomUI() override { m_rCalls.push_back("ui release room"); }
    void OpenProgress(int iTextID, const char*, int) override
    {
        m_rCalls.push_back("ui progress " + std::to_string(iTextID));
    }
    void UpdateProgress(int iTextID) override
    {
        m_rCalls.push_back("ui progress text " + std::to_string(iTextID));
    }
    void CloseProgress(int) override { m_rCalls.push_back("ui close progress"); }
    // Logs the box's content and always answers 0.
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        m_rCalls.push_back("ui box " + kBox.sContent);
        return 0;
    }
    void DiscardMessageBoxes() override { m_rCalls.push_back("ui discard boxes"); }
    void ShowUpperFadeMsg(const char* pc) override { m_rCalls.push_back(std::string("ui fade ") + pc); }
    void ShowHorScrollMsg(const char* pc) override { m_rCalls.push_back(std::string("ui scroll ") + pc); }
    void RefreshItemBagMoney() override { m_rCalls.push_back("ui item bag money"); }
    void RefreshMarketMoney() override { m_rCalls.push_back("ui market money"); }
    void RefreshBankMoney() override { m_rCalls.push_back("ui bank money"); }
    // True only for key 30 here and key 31 on the engine, with mouse positions (3, 4) and (5, 6):
    // distinct answers let a test tell whether the client asked the UI or the engine.
    bool IsKeyDown(uint16_t uKey) const override { return uKey == 30; }
    Nx::Vector2i GetMousePos() const override { return Nx::Vector2i(3, 4); }
    void ClearRoot() override { m_rCalls.push_back("ui clear"); }

    Nx::CLuaState* m_pState = nullptr;
    // The room the last room UI was handed.
    std::weak_ptr<Nx::RoomHost> m_pRoom;

private:
    Calls& m_rCalls;
};

class RecordingEngine : public Nx::ClientEngine
{
public:
    // Every table centre this engine makes answers Load with bTablesLoad.
    RecordingEngine(Calls& rCalls, bool bTablesLoad = true) : m_rCalls(rCalls), m_bTablesLoad(bTablesLoad) {}

    void CreateWindow() override { m_rCalls.push_back("window"); }
    void CreateGraphics() override { m_rCalls.push_back("graphics"); }
    void CreateAudio() override { m_rCalls.push_back("audio"); }
    // Hands ownership of the UI to the caller but keeps a raw pointer to it, only so CreateCore
    // can check it gets the same UI back.
    std::unique_ptr<Nx::ClientUI> CreateUISystem() override
    {
        m_rCalls.push_back("ui");
        m_pUI = new RecordingUI(m_rCalls);
        return std::unique_ptr<Nx::ClientUI>(m_pUI);
    }
    void CreateCore(Nx::ClientUI* pUI) override
    {
        m_rCalls.push_back(pUI == m_pUI ? "core with ui" : "core without ui");
    }
    std::unique_ptr<Nx::CtTableCenter> CreateTableCenter() override
    {
        m_rCalls.push_back("tables");
        return std::unique_ptr<Nx::CtTableCenter>(new RecordingTables(m_rCalls, m_bTablesLoad));
    }
    // Logs which camera the frame used and returns m_bDraws; a test clears it to act out a failed
    // frame.
    bool Frame(Nx::Camera* pCamera) override
    {
        m_rCalls.push_back(pCamera == m_pSceneCamera ? "frame scene camera" : "frame default camera");
        return m_bDraws;
    }
    bool IsWindowGone() const override { return m_bGone; }
    void ReleaseSounds() override { m_rCalls.push_back("release sounds"); }
    void ReleaseGraphicsResources() override { m_rCalls.push_back("release graphics resources"); }
    void DeleteCore() override { m_rCalls.push_back("~core"); }
    void DeleteGraphics() override { m_rCalls.push_back("~graphics"); }
    void DeleteAudio() override { m_rCalls.push_back("~audio"); }
    void DeleteWindow() override { m_rCalls.push_back("~window"); }
    // All four getters return null: there is no real window, graphics, audio or core behind this
    // engine.
    Nx::IWindow* GetWindow() const override { return nullptr; }
    Nx::IGraphics* GetGraphics() const override { return nullptr; }
    Nx::IAudio* GetAudio() const override { return nullptr; }
    Nx::Core* GetCore() const override { return nullptr; }
    bool IsKeyDown(uint16_t uKey) const override { return uKey == 31; }
    Nx::Vector2i GetMousePos() const override { return Nx::Vector2i(5, 6); }

    RecordingUI* m_pUI = nullptr;
    // A frame through this camera is logged as the scene's.
    Nx::Camera* m_pSceneCamera = nullptr;
    bool m_bDraws = true;
    bool m_bGone = false;

private:
    Calls& m_rCalls;
    bool m_bTablesLoad;
};

// Only the calls that start with one of the prefixes.
inline Calls Only(const Calls& kCalls, const std::vector<std::string>& kPrefixes)
{
    // Keeps the calls in their order, each one at most once even when several prefixes match; an
    // empty prefix matches every call.
    Calls kOut;
    for (const std::string& s : kCalls)
        for (const std::string& p : kPrefixes)
            if (s.compare(0, p.size(), p) == 0)
            {
                kOut.push_back(s);
                break;
            }
    return kOut;
}
} // namespace ClientTest
