/*
 * Attaches to the lobby client's shared block and reads or writes its fixed-size records. Write
 * does nothing until Open has mapped the block, then packs its arguments into a Record for Store.
 * Read undoes Store, and Close releases both view and object.
 */
#include "PatcherRecords.h"

#include "platform/Clock.h"

const char* const PatcherRecords::kName = "Mem_UpdateInfo";

PatcherRecords::OpenResult PatcherRecords::Open(const std::function<int64_t()>& fnSeconds)
{
    const int64_t iStart = fnSeconds();
    while (true)
    {
        const plat::SharedMemory::Result r = m_block.Open(kName);
        if (r == plat::SharedMemory::SHM_OK)
            break;
        // The deadline runs on the caller's whole-second clock from its first reading, with a
        // retry every RETRY_MILLISECONDS until then.
        if (fnSeconds() >= iStart + WAIT_SECONDS)
            return TIMED_OUT;
        plat::SleepMilliseconds(RETRY_MILLISECONDS);
    }
    if (m_block.Map(BLOCK_SIZE) != plat::SharedMemory::SHM_OK)
    {
        // A failed map closes the opened object, so nothing stays open and IsOpen turns false.
        m_block.Close();
        return MAP_FAILED;
    }
    return OPENED;
}

PatcherRecords::Record PatcherRecords::Read(const uint8_t* pBlock, int iChannel)
{
    const uint8_t* p = pBlock + RECORD_SIZE * iChannel;
    // Finished is the low byte of the third word and failed the byte above it, as Store packs
    // them.
    const uint32_t uFlags = plat::LoadShared32(p + 8);
    return Record{plat::LoadShared32(p), plat::LoadShared32(p + 4), uint8_t(uFlags & 0xFF),
                  uint8_t((uFlags >> 8) & 0xFF)};
}

void PatcherRecords::Store(uint8_t* pBlock, int iChannel, const Record& record)
{
    uint8_t* p = pBlock + RECORD_SIZE * iChannel;
    plat::StoreShared32(p, record.uGameId);
    plat::StoreShared32(p + 4, record.uPercent);
    plat::StoreShared32(p + 8, uint32_t(record.uFinished) | uint32_t(record.uFailed) << 8);
}

void PatcherRecords::Write(int iChannel, uint32_t uGameId, uint32_t uPercent, bool bFinished, bool bFailed)
{
    if (!HasView() || iChannel < 0 || iChannel >= RECORD_COUNT)
        return;
    Store(m_block.GetData(), iChannel, Record{uGameId, uPercent, uint8_t(bFinished), uint8_t(bFailed)});
}

void PatcherRecords::Close()
{
    m_block.Unmap();
    m_block.Close();
}
