// The game-update records: ten 12-byte records in the shared block
// "Mem_UpdateInfo" that the lobby client creates, one per game patcher. Record i
// lies at byte 12 * i: u32 game id, u32 percent, then one u32 word holding the
// finished byte, the failed byte and two zero bytes (little-endian). Each write
// is three aligned 32-bit stores; there is no lock, as each patcher writes only
// its own record. The patcher never creates the block.
#pragma once

#include "platform/SharedMemory.h"

#include <cstdint>
#include <functional>

class PatcherRecords
{
public:
    enum
    {
        RECORD_COUNT = 10,
        RECORD_SIZE = 12,
        BLOCK_SIZE = RECORD_COUNT * RECORD_SIZE,
        RETRY_MILLISECONDS = 50,
        WAIT_SECONDS = 3,
    };
    enum OpenResult
    {
        OPENED = 0,
        TIMED_OUT, // the block did not appear within the wait
        MAP_FAILED // it could not be mapped, is too small or belongs to another user
    };
    static const char* const kName; // "Mem_UpdateInfo"

    // Opens and maps the block. While it does not exist, tries again every 50 ms
    // until the whole-second clock reaches its first reading + 3 (so the wait
    // lasts 2 to 3 seconds); fnSeconds is that clock.
    OpenResult Open(const std::function<int64_t()>& fnSeconds);
    // Record iChannel := {id, percent, finished, failed}; skipped without a view
    // or outside the ten records.
    void Write(int iChannel, uint32_t uGameId, uint32_t uPercent, bool bFinished, bool bFailed);
    // Unmaps the view and closes the object (each only when present).
    void Close();
    bool HasView() const { return m_block.GetData() != nullptr; }
    bool IsOpen() const { return m_block.IsOpen(); }

    // Reading a record (the client's side, and tests).
    struct Record
    {
        uint32_t uGameId;
        uint32_t uPercent;
        uint8_t uFinished;
        uint8_t uFailed;
        bool operator==(const Record& o) const
        {
            return uGameId == o.uGameId && uPercent == o.uPercent && uFinished == o.uFinished &&
                   uFailed == o.uFailed;
        }
    };
    static Record Read(const uint8_t* pBlock, int iChannel);
    static void Store(uint8_t* pBlock, int iChannel, const Record& record);

private:
    plat::SharedMemory m_block;
};
