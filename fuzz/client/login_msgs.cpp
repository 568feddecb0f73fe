// Arbitrary login results and gamebase lists from the login server, through
// the factory entries the login system registers and its handlers. The
// first byte picks the kind (bit 0) and new instances or the entries' shared
// prototypes (bit 7); the rest is the body behind the key. A message is
// either refused (null, the factory's error set) or built and handled by
// the login system. A list selects exactly the id its first entry carries
// (0 for an empty list) and nothing when its count or first entry cannot be
// read. The body is an exact-size copy, so the sanitizer sees any read past it.
#include "features/CtLoginSystem.h"
#include "features/LoginMsg.h"

#include "Distributed/TDsApp.h"
#include "Distributed/TDsSerializableFactory.h"
#include "testkit/KeyedBody.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <vector>

namespace
{
using namespace Nx::Login;

class FuzzLoginSystem : public CtLoginSystem
{
public:
    bool SelectGamebase(int iGamebaseID) override
    {
        m_kSelected.push_back(iGamebaseID);
        return CtLoginSystem::SelectGamebase(iGamebaseID);
    }
    std::vector<int> m_kSelected;
};

struct World
{
    World()
    {
        dvtest::SilenceReports();
        kApp.RegisterSystem(&kSystem);
        if (!kSystem.Initialize())
            __builtin_trap();
    }
    TDsApp kApp;
    FuzzLoginSystem kSystem;
};

World& GetWorld()
{
    static World* s_pWorld = new World();
    return *s_pWorld;
}

// Bits of a little-endian, low-bit-first body.
uint32_t Bits(const uint8_t* p, uint32_t uFrom, int iCount)
{
    uint32_t u = 0;
    for (int i = 0; i < iCount; ++i)
        u |= uint32_t((p[(uFrom + i) / 8] >> ((uFrom + i) % 8)) & 1) << i;
    return u;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    World& world = GetWorld();
    const bool bList = (data[0] & 1) != 0;
    const bool bNew = (data[0] & 0x80) == 0;
    const int iKey = (LOGIN_SYSTEM_ID << 9) | (bList ? ID_OF_SLMSG_GAMEBASE_LIST : ID_OF_SLMSG_LOGIN_RESULT);
    dvtest::KeyedBody input(iKey, data + 1, size - 1);
    bool bError = false;
    TDsMsg* pMsg = input.Read(*world.kApp.GetMsgFactory(), bNew, bError);
    if (pMsg == nullptr)
    {
        if (!bError)
            __builtin_trap();
        return 0;
    }
    if (bError || pMsg->GetKey() != iKey)
        __builtin_trap();

    world.kSystem.m_kSelected.clear();
    if (!world.kApp.HandleMsg(pMsg, nullptr))
        __builtin_trap();
    if (!bList)
    {
        // A result never selects.
        if (!world.kSystem.m_kSelected.empty())
            __builtin_trap();
    }
    else
    {
        // The payload as it stands behind its 20-bit length and the padding.
        const uint8_t* pBody = input.Body();
        const uint32_t uLength = Bits(pBody, 0, 20);
        const uint8_t* pPayload = pBody + 3;
        std::vector<int> kExpected;
        if (uLength >= 8)
        {
            const uint32_t uCount = Bits(pPayload, 0, 8);
            if (uCount == 0)
                kExpected.push_back(0);
            else if (uLength >= 8 + 48)
                kExpected.push_back(int(Bits(pPayload, 8, 16)));
        }
        if (world.kSystem.m_kSelected != kExpected)
            __builtin_trap();
    }
    if (bNew)
        delete pMsg;
    return 0;
}
