// A client UI and room panels that show nothing, for the road tests'
// players: each test overrides what it watches and hands the panels to the
// systems that show in them.
#pragma once

#include "base/ClientUI.h"
#include "features/RoomPanels.h"

class QuietClientUI : public Nx::ClientUI, public Nx::RoomPanels
{
public:
    Nx::IUI* GetEngineUI() override { return nullptr; }
    void SetScriptState(Nx::CLuaState*) override {}
    void InitLoginPanel(Nx::LoginPanelHost*) override {}
    void ReleaseLoginPanel() override {}
    void InitRoomUI(std::weak_ptr<Nx::RoomHost>) override {}
    void ReleaseRoomUI() override {}
    void OpenProgress(int, const char*, int) override {}
    void UpdateProgress(int) override {}
    void CloseProgress(int) override {}
    int ShowMsgBox(const Nx::MsgBoxRequest&) override { return -1; }
    void DiscardMessageBoxes() override {}
    void ShowUpperFadeMsg(const char*) override {}
    void ShowHorScrollMsg(const char*) override {}
    bool IsKeyDown(uint16_t) const override { return false; }
    Nx::Vector2i GetMousePos() const override { return Nx::Vector2i(0, 0); }
    void ClearRoot() override {}
};
