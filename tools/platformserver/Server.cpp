/*
 * Builds the local platform server's applications in one process and drives them. Start creates
 * the shared Directory, then the server manager, master login, gamebase, one region per scenario
 * region, and community, all bound to the Server's own scenario copy. When the scenario has item
 * bags it wires item and market tables into the regions, hooks mail and relations back to the
 * server, opens the listening ports, connects the back-ends and initializes everything. Step
 * drives the applications in creation order, and item or reward grants go through the account's
 * current region.
 */
#include "ServerParts.h"

#include "Mail.h"
#include "Relation.h"

#include "Messages/VSvSystemMsg.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <iterator>

namespace platformserver
{
using namespace parts;

TDsVirAddress BackendAddress(int iStubType, int iStubID, int iClassID)
{
    // The client class sits above the low byte of the channel type: class 202 (REGION_LINK_CLASS)
    // gives channel type 202 << 8 = 51712 (0xCA00).
    return TDsVirAddress(iStubType, iStubID, TDsVirChannelType(iClassID << 8));
}

// ---------------------------------------------------------------------------
// The shared part

ServerApp::ServerApp(const std::string& sName, const Scenario& kScenario, Directory& kDirectory)
    : VSvApp(30.0f), m_kScenario(kScenario), m_kDirectory(kDirectory), m_sName(sName)
{
}

void ServerApp::Step(float fDt)
{
    // Each timer fires once with the full step, so one call is one round: sync first, then network
    // and stubs.
    OnTimer(GetSyncTimer(), 1, fDt);
    OnTimer(GetSystemLoopTimer(), 1, fDt);
}

void ServerApp::Refuse(TDsStub* pStub, int iReason, const char* pcWhy)
{
    ++m_iRefusals;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, m_sName.c_str(), "refused %s(%d:%d): %s (%s)",
              pStub->GetStubName(), pStub->GetStubType(), pStub->StubID(), pcWhy,
              VSvGetDisconnectReasonText(iReason));
    // A stub with the VSv mix-in gets the reason in a disconnect request before it closes; any
    // other stub is closed directly after the same one-second delay.
    if (VSvStub* pMixIn = VSvStub::GetVSvStub(pStub))
        pMixIn->SendDisconnectReq(iReason, 1.0f);
    else
        pStub->Disconnect(0, 1.0f, true);
}

// ---------------------------------------------------------------------------
// The server

Server::Server(const Scenario& kScenario) : m_kScenario(kScenario) {}

Server::~Server()
{
    // Clients' links go before the server manager that carries them.
    m_pCommunity.reset();
    m_kRegions.clear();
    m_pGamebase.reset();
    m_pMasterLogin.reset();
    m_pServerManager.reset();
}

void Server::Step(float fDt)
{
    m_pServerManager->Step(fDt);
    m_pMasterLogin->Step(fDt);
    m_pGamebase->Step(fDt);
    for (auto& pRegion : m_kRegions)
        pRegion->Step(fDt);
    m_pCommunity->Step(fDt);
}

RegionApp* Server::RegionOfClient(int iAccountID)
{
    for (auto& pRegion : m_kRegions)
    {
        TDsStubManager* pManager = pRegion->FindStubManager(VSV_VIR_CLIENT_STUB);
        if (pManager == nullptr)
            continue;
        // The stub's id is looked up as a gamebase client id; stubs not running or unknown to the
        // directory are skipped, and the first region with a match wins.
        for (TDsStub* pStub : pManager->GetStubsByLocalID())
        {
            const Directory::Client* pClient = m_pDirectory->FindClient(pStub->StubID());
            if (Running(pStub) && pClient != nullptr && pClient->iAccountID == iAccountID)
                return pRegion.get();
        }
    }
    return nullptr;
}

bool Server::GrantReward(int iAccountID, int iRewardID, uint32_t uValue)
{
    // The account's bags are one, whichever region holds them: granted once.
    RegionApp* pRegion = RegionOfClient(iAccountID);
    MarketService* pMarket = pRegion ? pRegion->GetMarket() : nullptr;
    // With no client running, or a client region without a market, the first region that has one
    // takes the grant; with none, the grant fails.
    for (size_t i = 0; pMarket == nullptr && i < m_kRegions.size(); ++i)
        pMarket = m_kRegions[i]->GetMarket();
    return pMarket != nullptr && pMarket->GrantReward(iAccountID, iRewardID, uValue);
}

bool Server::GrantItem(int iAccountID, uint32_t uTID, uint32_t uCount)
{
    RegionApp* pRegion = RegionOfClient(iAccountID);
    ItemService* pItems = pRegion ? pRegion->GetItems() : nullptr;
    for (size_t i = 0; pItems == nullptr && i < m_kRegions.size(); ++i)
        pItems = m_kRegions[i]->GetItems();
    return pItems != nullptr && pItems->Grant(iAccountID, uTID, uCount);
}

int PrepareItems(const Scenario& kScenario, ItemTables& kTables, std::string& sError)
{
    if (kScenario.kItemBags.empty())
        return 0;
    if (!kTables.Load(plat::GetInstallFolder() + "/table/", sError))
        return 3;
    return CheckScenarioItems(kScenario, kTables, sError) ? 0 : 2;
}

bool Server::IsReady()
{
    return m_pServerManager->AllBackendsRouted();
}

std::unique_ptr<Server> Start(const Scenario& kScenario, std::string& sError)
{
    // Without at least one account and one region there is nothing to log in to or run.
    if (kScenario.kAccounts.empty() || kScenario.kRegions.empty())
    {
        sError = "the scenario names no account or no region";
        return nullptr;
    }
    std::unique_ptr<Server> pServer(new Server(kScenario));
    Server& kServer = *pServer;
    // Every application keeps a reference to this copy, not the caller's scenario, so the caller's
    // object may go away after Start.
    const Scenario& kHeld = kServer.m_kScenario;
    kServer.m_pDirectory = std::make_unique<Directory>(kHeld);
    Directory& kDirectory = *kServer.m_pDirectory;
    kServer.m_pServerManager = std::make_unique<ServerManagerApp>(kHeld, kDirectory);
    kServer.m_pMasterLogin = std::make_unique<MasterLoginApp>(kHeld, kDirectory);
    kServer.m_pGamebase = std::make_unique<GamebaseApp>(kHeld, kDirectory);
    for (const Region& kRegion : kHeld.kRegions)
        kServer.m_kRegions.push_back(std::make_unique<RegionApp>(kHeld, kRegion, kDirectory));
    kServer.m_pCommunity = std::make_unique<CommunityApp>(kHeld, kDirectory);
    // Any failure returns null, and the partly built server is destroyed by pServer's unique_ptr.
    // Items are enabled before the market, which needs the item side.
    if (!kHeld.kItemBags.empty())
    {
        kServer.m_pItemTables = std::make_unique<ItemTables>();
        if (PrepareItems(kHeld, *kServer.m_pItemTables, sError) != 0)
            return nullptr;
        for (auto& pRegion : kServer.m_kRegions)
            pRegion->EnableItems(*kServer.m_pItemTables);
        kServer.m_pMarketTables = std::make_unique<MarketTableSet>();
        if (PrepareMarket(kHeld, *kServer.m_pItemTables, *kServer.m_pMarketTables, kServer.m_kOffers,
                          sError) != 0)
            return nullptr;
        if (!kHeld.kGoods.empty() || !kHeld.kRewards.empty())
            for (auto& pRegion : kServer.m_kRegions)
                pRegion->EnableMarket(kServer.m_kOffers, *kServer.m_pMarketTables);
    }

    kServer.m_pCommunity->GetMail().SetPurse(MakeRegionPurse(kServer));
    // The lambda holds the server by reference: it yields 0 while no client of the account runs in
    // a region, else the account's latest room visit.
    kServer.m_pCommunity->GetRelations().SetRoomCheck(
        [&kServer](int iAccountID)
        { return kServer.RegionOfClient(iAccountID) ? kServer.GetDirectory().GetRoomVisit(iAccountID) : 0; });

    // Both ports must exist first: the master login sends clients to the server manager's port,
    // and the back-ends connect to its link ports.
    if (!kServer.m_pServerManager->Listen(sError) || !kServer.m_pMasterLogin->Listen(sError))
        return nullptr;
    kServer.m_pMasterLogin->SetServerManagerPort(kServer.m_pServerManager->GetPort());
    ServerManagerApp& kManager = *kServer.m_pServerManager;
    if (!kServer.m_pGamebase->Go(kManager.GetLinkPort(GAMEBASE_LINK_CLASS), sError) ||
        !kServer.m_pCommunity->Go(kManager.GetLinkPort(COMMUNITY_LINK_CLASS), sError))
        return nullptr;
    for (auto& pRegion : kServer.m_kRegions)
        if (!pRegion->Go(kManager.GetLinkPort(REGION_LINK_CLASS), sError))
            return nullptr;
    // Initialization follows only after every link has started; the regions come last.
    for (ServerApp* pApp : std::initializer_list<ServerApp*>{
             &kManager, kServer.m_pMasterLogin.get(), kServer.m_pGamebase.get(), kServer.m_pCommunity.get()})
        pApp->Initialize();
    for (auto& pRegion : kServer.m_kRegions)
        pRegion->Initialize();
    return pServer;
}
} // namespace platformserver
