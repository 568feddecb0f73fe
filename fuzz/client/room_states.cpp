// Arbitrary bodies of the gamebase's room-state message, built through the
// lobby stage's own message factory and handed to it through its dispatch.
// The first byte picks a new message or the entry's shared prototype (whose
// stream still holds the previous input's bytes); the rest is the body: the
// payload's length in 20 bits, then the payload from the next byte. A
// reference reader over exactly the payload's bits gives the states the
// lobby must hold afterwards: cleared for 16 bits or fewer, else the states
// before with every whole pair (up to the count) stored over them, and
// nothing of a pair the payload cuts. The body is an exact-size copy, so the
// sanitizer sees any read past it.
#include "stages/CtLobbyStage.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "testkit/KeyedBody.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <map>

namespace
{
const bool s_bQuiet = dvtest::SilenceReports();

// A stage measures its timer once: on a hand-driven clock here.
bool Calibrated()
{
    plat::ManualClock kClock;
    plat::ScopedClockSource kScope(kClock);
    kClock.SetAdvancePerRead(10000);
    TUtFastTimer::Calibrate(1.0f, true);
    return true;
}

struct World
{
    bool bCalibrated = Calibrated();
    Nx::CtLobbyStage kLobby;
    // What the lobby must hold.
    std::map<int32_t, uint16_t> kStates;
};

World& GetWorld()
{
    static World* s_pWorld = new World();
    return *s_pWorld;
}

// Bits from the low end of each byte, as the stream packs them.
uint32_t Take(const uint8_t* p, uint64_t ulPos, uint32_t uBits)
{
    uint32_t u = 0;
    for (uint32_t i = 0; i < uBits; ++i, ++ulPos)
        u |= uint32_t((p[ulPos / 8] >> (ulPos % 8)) & 1u) << i;
    return u;
}

void Reference(const uint8_t* p, uint64_t ulBits, std::map<int32_t, uint16_t>& kStates)
{
    if (ulBits <= 16)
    {
        kStates.clear();
        return;
    }
    const uint32_t uCount = Take(p, 0, 16);
    uint64_t ulPos = 16;
    for (uint32_t i = 0; i < uCount && ulPos + 48 <= ulBits; ++i, ulPos += 48)
        kStates[int32_t(Take(p, ulPos, 32))] = uint16_t(Take(p, ulPos + 32, 16));
}

bool Holds(const Nx::CtLobbyStage& kLobby, const std::map<int32_t, uint16_t>& kStates)
{
    if (kLobby.GetRegionStateCount() != int(kStates.size()))
        return false;
    for (const auto& kPair : kStates)
        if (kLobby.FindRegionState(kPair.first) != int(kPair.second))
            return false;
    return kStates.empty() ? kLobby.FindRegionState(0) == 0 : true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 9000)
        return 0;
    World& world = GetWorld();
    // The states stay bounded across inputs.
    if (world.kStates.size() > 50000)
    {
        world.kStates.clear();
        VSvMsgRegionState kEmpty;
        world.kLobby.HandleMsg(&kEmpty, nullptr);
        if (!Holds(world.kLobby, world.kStates))
            __builtin_trap();
    }
    const bool bNew = (data[0] & 1) == 0;

    const int iKey = VSvMsgRegionState().GetKey();
    dvtest::KeyedBody input(iKey, data + 1, size - 1);
    bool bError = false;
    TDsMsg* pMsg = input.Read(*world.kLobby.GetMsgFactory(), bNew, bError);
    if (pMsg == nullptr)
    {
        if (!bError || !Holds(world.kLobby, world.kStates))
            __builtin_trap();
        return 0;
    }
    if (pMsg->GetKey() != iKey)
        __builtin_trap();
    const uint8_t* pBody = input.Body();
    const uint32_t uPayloadBits =
        uint32_t(pBody[0]) | uint32_t(pBody[1]) << 8 | uint32_t(pBody[2] & 0x0F) << 16;
    if (pMsg->GetRecvStream() == nullptr || pMsg->GetRecvStream()->GetBitSize() != uPayloadBits)
        __builtin_trap();
    Reference(pBody + 3, uPayloadBits, world.kStates);
    if (!world.kLobby.HandleMsg(pMsg, nullptr) || !Holds(world.kLobby, world.kStates))
        __builtin_trap();
    if (bNew)
        delete pMsg;
    return 0;
}
