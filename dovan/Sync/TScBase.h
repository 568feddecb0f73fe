// Constants shared by the synchronised values, objects, maps and their
// messages, and the 16-bit change counter they all advance.
#pragma once

#include <cstdint>

struct TScBase
{
    static constexpr int32_t MAX_SYNCBASE_TYPE = 255;
    static constexpr int32_t MAX_SYNCBASE_ID = 16777215; // 2^24 - 1
    static constexpr uint32_t MASK_SYNCBASE_TYPE = 0xFF000000u;
    // Element levels lie strictly inside +-100; view levels are 0..100.
    static constexpr int32_t SYNC_ELEMENT_LEVEL_MAX = 100;
    static constexpr int32_t TOTAL_STREAMING_MESSAGE = 2;
};

// The system id of the synchronisation messages.
enum
{
    TSC_SYNC_SYSTEM_ID = 118,
};

enum
{
    SYNC_ROLE_OWNER = 0,
    SYNC_ROLE_PROXY = 1,
};

enum
{
    CON_STATE_DISCONNECTED = 0,
    CON_STATE_REQUESTING = 1,
    CON_STATE_CONNECTING = 2,
    CON_STATE_CONNECTED = 3,
};

// A change count that never changed yet.
constexpr uint16_t TSC_NO_CHANGE = 0xFFFF;
// The highest count before the counter starts again at 0.
constexpr uint16_t TSC_MAX_CHANGE_COUNT = 65530;

// The count after one more change: 0 first (also from TSC_NO_CHANGE), then
// 1 .. 65530, then 0 again.
constexpr uint16_t TScNextChangeCount(uint16_t uCount)
{
    return uCount >= TSC_MAX_CHANGE_COUNT ? 0 : uint16_t(uCount + 1);
}
