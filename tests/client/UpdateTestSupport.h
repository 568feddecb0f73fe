// The game-update manager's tests: an owner that records what the manager
// asks of the client, and worldshow rows whose root id stands for their game.
#pragma once

#include "tables/ClientTables.h"
#include "stages/CtUpdateManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ClientTest
{
struct RecordingOwner : Nx::CtUpdateOwner
{
    int GetGameID(const Nx::CtWroldShowTableEntry& kEntry) override { return kEntry.GetRootID(); }
    void EnterRegion(int iRegionID) override { entered.push_back(iRegionID); }
    void UpdateDownloadProgress(int iGameID, int iPercent) override
    {
        progress.push_back({iGameID, iPercent});
    }
    void KillTimer(int iTimerIndex) override { killed.push_back(iTimerIndex); }
    void ShowMsgBox(const Nx::MsgBoxRequest& kBox) override { boxes.push_back(kBox); }

    std::vector<int> entered;
    std::vector<std::pair<int, int>> progress;
    std::vector<int> killed;
    std::vector<Nx::MsgBoxRequest> boxes;
};

// A worldshow row of the game (its root id) and the room.
inline std::unique_ptr<Nx::CtWroldShowTableEntry> Row(int iGame, int iRegion)
{
    const TUtString cells[] = {
        "1", std::to_string(iGame).c_str(), std::to_string(iRegion).c_str(), "name", "logo", "0", "text"};
    const TUtString* apCells[7];
    for (int i = 0; i < 7; ++i)
        apCells[i] = &cells[i];
    std::unique_ptr<Nx::CtWroldShowTableEntry> pRow(new Nx::CtWroldShowTableEntry);
    int col = 0;
    pRow->ParseRow(apCells, 7, col);
    return pRow;
}
} // namespace ClientTest
