// Arbitrary bodies of the player-data message, built through the factory
// entry the player centre registers and handed to it through the stage's
// dispatch. The first byte picks a new message or the entry's shared
// prototype (whose stream still holds the previous input's bytes); the rest
// is the body: the payload's length in 20 bits, then the payload from the
// next byte. A reference reader over exactly the payload's bits says whether
// all thirteen fields are there: then the lobby player holds them, the
// stage's own player id is the player id and the lobby's update ran once;
// otherwise nothing changed at all. The body is an exact-size copy, so the
// sanitizer sees any read past it.
#include "player/PlayerKinds.h"
#include "player/PlayerMsgs.h"
#include "player/PlayerSystem.h"

#include "player/PlayerHost.h"

#include "Client/VSvCtClient.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "testkit/KeyedBody.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <string>

namespace
{
const bool s_bQuiet = dvtest::SilenceReports();

class FuzzLobby : public VSvCtClient, public Nx::LobbyPlayerEvents
{
public:
    void CallOnMainPlayerUpdate() override { ++iUpdates; }

    int iUpdates = 0;
};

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
    World()
    {
        kApp.RegisterSystem(&kCenter);
        if (!kCenter.Initialize() || Nx::gLobbyMainPlayer == nullptr)
            __builtin_trap();
    }
    bool bCalibrated = Calibrated();
    FuzzLobby kApp;
    Nx::CtPlayerCenter kCenter;
};

World& GetWorld()
{
    static World* s_pWorld = new World();
    return *s_pWorld;
}

// Bits from the low end of each byte, as the stream packs them.
class Bits
{
public:
    Bits(const uint8_t* p, uint64_t ulSize) : m_p(p), m_ulSize(ulSize) {}
    bool Take(uint32_t uBits, uint32_t& uOut)
    {
        if (m_ulPos + uBits > m_ulSize)
            return false;
        uOut = 0;
        for (uint32_t i = 0; i < uBits; ++i, ++m_ulPos)
            uOut |= uint32_t((m_p[m_ulPos / 8] >> (m_ulPos % 8)) & 1u) << i;
        return true;
    }
    void Align() { m_ulPos = (m_ulPos + 7) / 8 * 8; }
    uint64_t Pos() const { return m_ulPos; }

private:
    const uint8_t* m_p;
    uint64_t m_ulSize;
    uint64_t m_ulPos = 0;
};

// The thirteen fields of exactly uBits payload bits, or false.
bool Reference(const uint8_t* p, uint64_t ulBits, Nx::PlayerData& kOut)
{
    Bits b(p, ulBits);
    uint32_t u = 0, uLength = 0;
    if (!b.Take(32, u))
        return false;
    kOut.iPlayerID = int32_t(u);
    if (!b.Take(11, uLength) || uLength < 1 || uLength > 1024)
        return false;
    b.Align();
    if (b.Pos() + 8ull * uLength > ulBits)
        return false;
    const char* pcText = reinterpret_cast<const char*>(p + b.Pos() / 8);
    if (std::memchr(pcText, 0, uLength) != pcText + uLength - 1)
        return false;
    kOut.sName.assign(pcText, uLength - 1);
    for (uint32_t i = 0; i < uLength; ++i)
        b.Take(8, u);
    int32_t* aiShort[] = {&kOut.iLevel, &kOut.iGender, &kOut.iReserved};
    for (int32_t* pField : aiShort)
    {
        if (!b.Take(16, u))
            return false;
        *pField = int32_t(u);
    }
    int32_t* aiLong[] = {&kOut.iResourceID, &kOut.iIcon,  &kOut.iShow,      &kOut.iMode,
                         &kOut.iSkin,       &kOut.iMoney, &kOut.iGameMoney, &kOut.iExp};
    for (int32_t* pField : aiLong)
    {
        if (!b.Take(32, u))
            return false;
        *pField = int32_t(u);
    }
    return true;
}

// The lobby player's values; the reserved field it does not keep stays 0.
Nx::PlayerData Held(Nx::CtLobbyPlayer& k)
{
    Nx::PlayerData d;
    d.iPlayerID = k.GetPlayerID();
    k.GetPlayerName(d.sName);
    d.iLevel = k.GetLevel();
    d.iGender = k.GetGender();
    d.iResourceID = k.GetResourceID();
    d.iIcon = k.GetIcon();
    d.iShow = k.GetShow();
    d.iMode = k.GetMode();
    d.iSkin = k.GetSkin();
    d.iMoney = k.GetMoney();
    d.iGameMoney = k.GetGameMoney();
    d.iExp = k.GetExp();
    return d;
}

bool Same(const Nx::PlayerData& a, const Nx::PlayerData& b)
{
    return a.iPlayerID == b.iPlayerID && a.sName == b.sName && a.iLevel == b.iLevel &&
           a.iGender == b.iGender && a.iResourceID == b.iResourceID && a.iIcon == b.iIcon &&
           a.iShow == b.iShow && a.iMode == b.iMode && a.iSkin == b.iSkin && a.iMoney == b.iMoney &&
           a.iGameMoney == b.iGameMoney && a.iExp == b.iExp;
}

// A marker the input is unlikely to repeat.
void Mark(Nx::CtLobbyPlayer& k)
{
    k.SetPlayerID(-77);
    k.SetPlayerName("\x01marker");
    for (void (Nx::Player::*pfn)(int) :
         {&Nx::Player::SetLevel, &Nx::Player::SetGender, &Nx::Player::SetResourceID, &Nx::Player::SetIcon,
          &Nx::Player::SetShow, &Nx::Player::SetMode, &Nx::Player::SetSkin, &Nx::Player::SetMoney,
          &Nx::Player::SetGameMoney, &Nx::Player::SetExp})
        (k.*pfn)(-77);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 9000)
        return 0;
    World& world = GetWorld();
    Nx::CtLobbyPlayer& kLobby = *Nx::gLobbyMainPlayer;
    Mark(kLobby);
    world.kApp.SetPlayerID(-77);
    const Nx::PlayerData kBefore = Held(kLobby);
    const int iUpdates = world.kApp.iUpdates;
    const bool bNew = (data[0] & 1) == 0;

    const int iKey = Nx::SPRMSG_PLAYER_DATA().GetKey();
    dvtest::KeyedBody input(iKey, data + 1, size - 1);
    bool bError = false;
    TDsMsg* pMsg = input.Read(*world.kApp.GetMsgFactory(), bNew, bError);
    if (pMsg == nullptr)
    {
        if (!bError || !Same(Held(kLobby), kBefore))
            __builtin_trap();
        return 0;
    }
    if (pMsg->GetKey() != iKey)
        __builtin_trap();
    // The payload as the body gave it: 20-bit length, then from byte 3 + 2.
    const uint8_t* pBody = input.Body();
    const uint32_t uPayloadBits =
        uint32_t(pBody[0]) | uint32_t(pBody[1]) << 8 | uint32_t(pBody[2] & 0x0F) << 16;
    if (pMsg->GetRecvStream() == nullptr || pMsg->GetRecvStream()->GetBitSize() != uPayloadBits)
        __builtin_trap();
    Nx::PlayerData kExpected;
    const bool bWhole = Reference(pBody + 3, uPayloadBits, kExpected);

    if (!world.kApp.HandleMsg(pMsg, nullptr))
        __builtin_trap();
    if (bWhole)
    {
        if (!Same(Held(kLobby), kExpected) || world.kApp.GetPlayerID() != kExpected.iPlayerID ||
            world.kApp.iUpdates != iUpdates + 1)
            __builtin_trap();
    }
    else if (!Same(Held(kLobby), kBefore) || world.kApp.GetPlayerID() != -77 ||
             world.kApp.iUpdates != iUpdates)
        __builtin_trap();
    if (bNew)
        delete pMsg;
    return 0;
}
