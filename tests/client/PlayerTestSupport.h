// Recording doubles of what the player model talks to: the client's host
// (current stage, room panels, boxes), a region stage and a lobby stage.
#pragma once

#include "player/Player.h"
#include "player/PlayerHost.h"

#include "Client/VSvCtClient.h"
#include "Sync/TScElement.h"

#include <string>
#include <vector>

namespace ClientTest
{
// One attribute change as the region stage saw it: the player, the index and the element's id.
struct PlayerChange
{
    Nx::Player* pPlayer;
    int iIndex;
    int iElementID;
};

// Every call in one list, in order: "money",
// "progress", "box:<content>|<title>|modal|key|buttons|icon", and the
// region stage's "created:<id>", "removed:<id>", "changed:<index>/<element id>".
class RecordingHost : public Nx::PlayerHost
{
public:
    // Construction makes this the player host, and destruction clears it, so a second live host
    // would replace the first, and destroying either one leaves none set.
    RecordingHost() { Nx::SetPlayerHost(this); }
    ~RecordingHost() override { Nx::SetPlayerHost(nullptr); }

    // It is null until a test sets pStage.
    VSvCtClient* GetCurrentStage() override { return pStage; }
    void RefreshRoomMoney() override { calls.push_back("money"); }
    void CloseProgress() override { calls.push_back("progress"); }
    void ShowMsgBox(const char* pcContent, const char* pcTitle, bool bModal, int iKey, int iButtons,
                    int iIcon) override
    {
        // For example, content "Hi", title "T", modal, key 3, buttons 1 and icon 0 are recorded as
        // "box:Hi|T|modal|3|1|0".
        calls.push_back(std::string("box:") + pcContent + "|" + pcTitle + "|" +
                        (bModal ? "modal" : "modeless") + "|" + std::to_string(iKey) + "|" +
                        std::to_string(iButtons) + "|" + std::to_string(iIcon));
    }

    VSvCtClient* pStage = nullptr;
    std::vector<std::string> calls;
};

class RecordingRegionStage : public VSvCtClient, public Nx::RegionPlayerEvents
{
public:
    // The list belongs to the caller, often RecordingHost::calls, and must outlive the stage.
    explicit RecordingRegionStage(std::vector<std::string>& kCalls) : m_kCalls(kCalls) {}
    void OnPlayerCreated(Nx::Player* pPlayer) override
    {
        m_kCalls.push_back("created:" + std::to_string(pPlayer->GetEntityID()));
    }
    void OnPlayerRemoved(Nx::Player* pPlayer) override
    {
        m_kCalls.push_back("removed:" + std::to_string(pPlayer->GetEntityID()));
    }
    void OnPlayerAttributeChanged(Nx::Player* pPlayer, int iIndex, TScElement* pElement) override
    {
        // Each change goes both into the shared ordered list and into changes, which keeps the
        // player pointer as well.
        m_kCalls.push_back("changed:" + std::to_string(iIndex) + "/" +
                           std::to_string(pElement->GetElementID()));
        changes.push_back({pPlayer, iIndex, pElement->GetElementID()});
    }

    std::vector<PlayerChange> changes;

private:
    std::vector<std::string>& m_kCalls;
};

class RecordingLobbyStage : public VSvCtClient, public Nx::LobbyPlayerEvents
{
public:
    // Only the count of main-player updates is kept.
    void CallOnMainPlayerUpdate() override { ++iUpdates; }
    int iUpdates = 0;
};
} // namespace ClientTest
