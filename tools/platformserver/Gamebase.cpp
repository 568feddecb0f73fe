/*
 * Admits a client to the gamebase and points it at the next servers. OnClientIdentity checks the
 * identity's login code against the one the directory issued for the account and its server
 * manager id against the scenario, adds a client record, activates the stub, then sends the
 * player's data and the room states. Unless entries go on request, the first region's address and
 * the community's follow, both carrying the new client id and the login code. The room and GM
 * services are registered at construction and unregistered in reverse order.
 */
#include "ServerParts.h"

#include "GM.h"
#include "Rooms.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtReport.h"
#include "player/PlayerMsgs.h"

namespace platformserver
{
using namespace parts;

GamebaseApp::GamebaseApp(const Scenario& kScenario, Directory& kDirectory)
    : BackendApp("Gamebase", kScenario, kDirectory, GAMEBASE_STUB, kScenario.iGamebaseID, GAMEBASE_LINK_CLASS,
                 VSV_GAMEBASE_FROM_CLIENT_VIR_CONNECTION),
      m_pRooms(std::make_unique<RoomService>(kScenario, kDirectory, *this)),
      m_pGM(std::make_unique<GMService>(kScenario, kDirectory))
{
    RegisterSystem(m_pRooms.get());
    RegisterSystem(m_pGM.get());
}

GamebaseApp::~GamebaseApp()
{
    UnregisterSystem(m_pGM.get());
    UnregisterSystem(m_pRooms.get());
}

void GamebaseApp::SendRegionAddress(TDsStub* pStub, const Region& kRegion, int iClientID, int iLoginCode)
{
    VSvMsgServerAddr kRegionAddr;
    kRegionAddr.SetVirAddress(
        VSV_REGION_FROM_CLIENT_VIR_CONNECTION,
        BackendAddress(REGION_STUB, kRegion.iInstance, VSV_REGION_FROM_CLIENT_VIR_CONNECTION));
    kRegionAddr.SetClientInfo(iClientID, iLoginCode);
    SendToStub(&kRegionAddr, pStub);
}

void GamebaseApp::OnClientIdentity(VSvMsgIdentityInfo* pMsg, TDsStub* pStub)
{
    const int iAccountID = pMsg->m_iID;
    const int iCode = m_kDirectory.GetLoginCode(iAccountID);
    // An account without a login has code 0 and is refused here even when the identity carries 0
    // too.
    if (iCode == 0 || iCode != pMsg->m_iLoginCode)
    {
        Refuse(pStub, REASON_LOGIN_CODE, "identity does not match a login");
        return;
    }
    if (pMsg->m_iSubID != m_kScenario.iServerManagerID)
    {
        Refuse(pStub, REASON_INVALID, "another server manager");
        return;
    }
    // A new client id is drawn on every admitted identity, so one account can hold several client
    // records.
    const int iClientID = m_kDirectory.AddClient(iAccountID);
    if (!ActivateStub(iClientID, pStub, true))
        return;
    // Only the account's first player is sent; an account without one gets no player data, and a
    // failed Write sends nothing.
    for (const ScenarioPlayer& kPlayer : m_kScenario.kPlayers)
    {
        if (kPlayer.iAccountID != iAccountID)
            continue;
        Nx::SPRMSG_PLAYER_DATA kData;
        if (MakePlayerData(kPlayer, m_kDirectory.GetPurses().Find(iAccountID)).Write(*kData.GetSendStream()))
            SendToStub(&kData, pStub);
        break;
    }
    m_pRooms->SendRoomStates(pStub);
    // The client takes its client id from a region's address only, and the
    // community's identity carries it: with entries on request the
    // community's address follows the first admitted entry's.
    if (!m_pRooms->EntersOnRequest())
    {
        // Needs at least one region in the scenario; the region address goes before the
        // community's.
        SendRegionAddress(pStub, m_kScenario.kRegions.front(), iClientID, iCode);
        SendCommunityAddress(pStub, iClientID, iCode);
    }
}

void GamebaseApp::SendCommunityAddress(TDsStub* pStub, int iClientID, int iLoginCode)
{
    VSvMsgServerAddr kCommunityAddr;
    kCommunityAddr.SetVirAddress(
        VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION,
        BackendAddress(COMMUNITY_STUB, m_kScenario.iCommunityID, VSV_COMMUNITY_FROM_CLIENT_VIR_CONNECTION));
    kCommunityAddr.SetClientInfo(iClientID, iLoginCode);
    SendToStub(&kCommunityAddr, pStub);
}
} // namespace platformserver
