// Game updates started from the lobby: whether a game's installed data is
// older than the install expects, the patcher started in game mode for it,
// and its progress followed through the shared block "Mem_UpdateInfo" (ten
// 12-byte records, one per channel) until the room can be entered. Up to ten
// games update at once. The client owns the manager and drives it from its
// update timer; what the manager asks of the client goes through an owner.
#pragma once

#include "base/ClientUI.h"
#include "platform/Process.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat
{
class SharedMemory;
}

namespace Nx
{
class CtWroldShowTableEntry;

// What the manager asks of the client.
class CtUpdateOwner
{
public:
    virtual ~CtUpdateOwner() {}
    // The game a worldshow row belongs to (its folder under "../games/").
    virtual int GetGameID(const CtWroldShowTableEntry& kEntry) = 0;
    virtual void EnterRegion(int iRegionID) = 0;
    virtual void UpdateDownloadProgress(int iGameID, int iPercent) = 0;
    // Stops the client's timer of that index.
    virtual void KillTimer(int iTimerIndex) = 0;
    virtual void ShowMsgBox(const MsgBoxRequest& kBox) = 0;
};

class CtUpdateManager
{
public:
    enum
    {
        SLOT_COUNT = 10,
        RECORD_SIZE = 12,
        BLOCK_SIZE = SLOT_COUNT * RECORD_SIZE,
        // A patcher silent for longer is given up.
        STALL_MS = 60000,
    };

    struct Slot
    {
        int32_t iRegionID = 0;
        uint32_t uTime = 0;
        int32_t iGameID = 0;
        int32_t iPercent = 0;
        bool bIdle = true;
        bool bFailed = false;
        // The slot's patcher while it runs; 0 once it has been seen to end.
        plat::ProcessId pid = 0;
        // Its patcher has ended: what its record holds now is all it will say.
        bool bEnded = false;
        // Its exit status once ended.
        int iStatus = 0;
    };

    // fnNow gives the engine clock in milliseconds (GetCurTime by default).
    // Without an owner no update starts and the timer ticks only poll.
    explicit CtUpdateManager(CtUpdateOwner* pOwner, std::function<uint32_t()> fnNow = nullptr);
    // Removes the block and collects the patchers that have ended.
    ~CtUpdateManager();
    CtUpdateManager(const CtUpdateManager&) = delete;
    CtUpdateManager& operator=(const CtUpdateManager&) = delete;

    // True when "../gameversion.log" or the game's "version.log" cannot be
    // read, or their versions differ (the expected one cut to 32 characters).
    bool NeedUpdateGame(const CtWroldShowTableEntry& kEntry);
    // Starts the patcher for the row's game unless that game or that room is
    // updating already; false when the block cannot be made (tried again on
    // the next call), the patcher is missing or every slot is busy.
    bool StartUpdate(const CtWroldShowTableEntry& kEntry);
    bool IsRegionUpdateing(int iRegionID) const;
    bool IsGameUpdateing(int iGameID) const;
    bool IsUpdateing(const CtWroldShowTableEntry& kEntry);
    bool IsBusying() const;
    // The percent of the game's update, or -1 when it is not updating.
    int GetDownLoadProcess(int iGameID) const;
    void OnUpdateTimer(int iTimerIndex, int iTicks, float fElapsed);

    void SetOwner(CtUpdateOwner* pOwner) { m_pOwner = pOwner; }
    const Slot& GetSlot(int i) const { return m_aSlots[i]; }
    // The patchers started and not yet seen to end, the given-up ones too.
    std::vector<plat::ProcessId> GetRunningPatchers() const;

private:
    bool _CreateBlock();
    bool _LaunchPatcher(int iGameID, int iRegionID);
    void _Poll();
    void _FreeSlot(int i);
    void _FreeRecord(int i);
    uint32_t _Now() const;
    void _ReapPatchers();
    // Ends the slot's update with the box and the log line that tell why.
    void _GiveUp(int i, const char* pcLogWhy, const char* pcBoxWhy);

    CtUpdateOwner* m_pOwner;
    std::function<uint32_t()> m_fnNow;
    std::unique_ptr<plat::SharedMemory> m_pBlock;
    uint8_t* m_pRecords = nullptr;
    Slot m_aSlots[SLOT_COUNT];
    // Patchers whose slots were given up while they ran, not yet seen to end.
    std::vector<plat::ProcessId> m_vecPatchers;
};
} // namespace Nx
