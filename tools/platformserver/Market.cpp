/*
 * Turns the scenario's goods and rewards into checked offers against the install's goods, reward
 * and item tables, then serves them on two sides: the community sends each client the goods list,
 * and the region answers purchases and grants rewards. PrepareMarket loads the tables and builds
 * the Offers map once. Each MarketService holds its own copy of that map, so stock falls per
 * service. A purchase goes from DispatchMsg through Buy, which checks everything before
 * ItemService::Exchange moves items and only then takes money and stock. Pending rewards are taken
 * from the account's purse in OnContentSent and granted through GrantReward.
 */
#include "Market.h"

#include "Players.h"
#include "Server.h"
#include "ServerParts.h"

#include "features/CtRewardSystem.h"
#include "features/MarketMsg.h"
#include "features/RewardMsg.h"
#include "player/PlayerElements.h"
#include "tables/TablePath.h"

#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace platformserver
{
using namespace Nx::market;

namespace
{
// A VIP as the client's window sees one: a VIP effect of kind 1 with time left.
bool IsVip(const ServerPlayerObject& kPlayer)
{
    return kPlayer.VipTimeLen(1) > 0;
}

// The pairs of a list as items: each must have item information and a count
// of 1 or more; sWhat says which fails.
bool ItemsOf(const GoodsList& kList, const ItemTables& kItems, ItemCounts& kOut, std::string& sWhat)
{
    // Cleared first, but on a failure kOut keeps the pairs read before the bad one; callers use
    // sWhat and the false return.
    kOut.clear();
    for (const GoodsPair& kPair : kList)
    {
        // The id is checked before the uint32_t casts, so a negative id or count never wraps into
        // a large unsigned value.
        if (kPair.ID < 1 || kItems.Info().GetItemInfo(uint32_t(kPair.ID)) == nullptr)
        {
            sWhat = "item " + std::to_string(kPair.ID) + " has no item information";
            return false;
        }
        if (kPair.Count < 1)
        {
            sWhat = "item " + std::to_string(kPair.ID) + " has a count below 1";
            return false;
        }
        kOut.emplace_back(uint32_t(kPair.ID), uint32_t(kPair.Count));
    }
    return true;
}

// The unit price: the scenario's, else the second number of the list's first pair.
bool UnitPrice(int iScenario, const GoodsList& kList, int64_t& iOut, std::string& sWhat)
{
    // A scenario price of 0 or more wins; otherwise the list's first Count is used, and an empty
    // list gives 0. For example, iScenario -1 with the list {(5, 200)} gives 200.
    iOut = iScenario >= 0 ? iScenario : kList.empty() ? 0 : kList.front().Count;
    if (iOut < 0)
        sWhat = "a price below 0";
    return iOut >= 0;
}

// sWhat and iLine say what fails where.
bool MakeOffer(const ScenarioGoods& kGoods, const GoodsInfo& kInfo, const ItemTables& kItems, Offer& kOffer,
               std::string& sWhat, int& iLine)
{
    // iLine starts at the goods line and moves to the price line only when the price itself is
    // refused.
    iLine = kGoods.iLine;
    kOffer.uGoodsID = uint32_t(kGoods.iGoodsID);
    kOffer.ucFlags = uint8_t(kGoods.iFlags);
    kOffer.iPayType = kInfo.GetPayType();
    kOffer.iStock = kGoods.iStock;
    if (!ItemsOf(*kInfo.GetDestGoods(), kItems, kOffer.kDeliver, sWhat))
        return false;
    if (kOffer.kDeliver.empty())
    {
        sWhat = "it delivers nothing";
        return false;
    }
    // Any pay type other than 2 is paid in money; Buy reads 0 as money and every other value as
    // game money.
    if (kOffer.iPayType != 2)
    {
        // Refused only when neither source gives a price. A scenario price with an empty table
        // list still prices the goods.
        if (kInfo.GetNormalPrice()->empty() && kGoods.iPrice < 0)
        {
            sWhat = "it has no price";
            return false;
        }
        // The purchase box shows the normal unit price to everyone, VIP or
        // not: that is what a purchase costs.
        return UnitPrice(kGoods.iPrice, *kInfo.GetNormalPrice(), kOffer.iPrice, sWhat);
    }
    // Goods paid with items take their cost from the table lists alone, so a scenario price for
    // them is refused.
    if (kGoods.iPrice >= 0)
    {
        sWhat = "it is paid with items, which GOODSPRICES does not price";
        iLine = kGoods.iPriceLine;
        return false;
    }
    // Both lists must pass the item checks even though a buyer pays from only one of them.
    if (!ItemsOf(*kInfo.GetNormalPrice(), kItems, kOffer.kCost, sWhat) ||
        !ItemsOf(*kInfo.GetVipPrice(), kItems, kOffer.kVipCost, sWhat))
        return false;
    if (kOffer.kCost.empty())
    {
        sWhat = "it is paid with items but costs none";
        return false;
    }
    // The combination box lists a VIP's cost from the VIP list alone: an
    // empty one would show a VIP a combination for nothing.
    if (kOffer.kVipCost.empty())
    {
        sWhat = "it is paid with items but its VIP list costs none";
        return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------- tables

bool MarketTableSet::Load(const std::string& sFolder, std::string& sError)
{
    if (!m_kGoods.LoadAllGoods(sFolder.c_str()))
    {
        sError = "the goods table of " + sFolder + " does not load";
        return false;
    }
    // Goods load first; a goods failure stops before the reward table is read.
    const std::string sRewards = Nx::TableFilePath(sFolder.c_str(), "reward");
    if (!m_kRewards.LoadTable(sRewards.c_str(), 0))
    {
        sError = "the reward table " + sRewards + " does not load";
        return false;
    }
    return true;
}

bool MarketTableSet::RewardItems(int iRewardID, ItemCounts& kOut) const
{
    // Returns false only when the row is missing. A row whose pairs all fail the filter gives true
    // with an empty list.
    kOut.clear();
    const Nx::RewardEntry* pRow = m_kRewards.GetEntry(iRewardID);
    if (pRow == nullptr)
        return false;
    // Collected through a std::map, so kOut comes out in ascending item id order.
    std::map<int32_t, int32_t> kItems;
    Nx::reward::CtRewardSystem::ParseItems(pRow->GetColumn16(), ';', ':', kItems);
    for (const auto& kPair : kItems)
        if (kPair.first > 0 && kPair.second > 0)
            kOut.emplace_back(uint32_t(kPair.first), uint32_t(kPair.second));
    return true;
}

bool MakeOffers(const Scenario& kScenario, const MarketTableSet& kMarket, const ItemTables& kItems,
                Offers& kOut, std::string& sError)
{
    kOut.clear();
    std::string sWhat;
    int iLine = 0;
    for (const ScenarioGoods& kGoods : kScenario.kGoods)
    {
        const GoodsInfo* pInfo = kMarket.Goods().GetGoodsInfo(uint32_t(kGoods.iGoodsID));
        Offer kOffer;
        // Set before MakeOffer so that a missing goods row reports the goods line; MakeOffer may
        // move it to the price line.
        iLine = kGoods.iLine;
        if (pInfo == nullptr)
            sWhat = "has no row in the goods table";
        else if (MakeOffer(kGoods, *pInfo, kItems, kOffer, sWhat, iLine))
        {
            // Keyed by goods id: a later GOODS line with the same id replaces the earlier offer.
            kOut[kOffer.uGoodsID] = kOffer;
            continue;
        }
        // This is the only path that reaches here: no row, or MakeOffer refused. The break keeps
        // the first failure. For example, "s.txt:12: goods 5: has no row in the goods table".
        sWhat = "goods " + std::to_string(kGoods.iGoodsID) + ": " + sWhat;
        break;
    }
    // Runs only while no goods failed, and stops at the first bad reward.
    for (size_t i = 0; sWhat.empty() && i < kScenario.kRewards.size(); ++i)
    {
        const ScenarioReward& kReward = kScenario.kRewards[i];
        ItemCounts kGive;
        const std::string sReward = "reward " + std::to_string(kReward.iRewardID) + ": ";
        if (!kMarket.RewardItems(kReward.iRewardID, kGive))
            sWhat = sReward + "has no row in the reward table";
        // Only the first item without item information is reported. A missing row leaves kGive
        // empty, so this loop adds nothing.
        for (const auto& kPair : kGive)
            if (sWhat.empty() && kItems.Info().GetItemInfo(kPair.first) == nullptr)
                sWhat = sReward + "item " + std::to_string(kPair.first) + " has no item information";
        // Set after the checks; on success the next pass overwrites it, and on failure the loop
        // ends with this reward's line.
        iLine = kReward.iLine;
    }
    if (sWhat.empty())
        return true;
    sError = kScenario.sFile + ":" + std::to_string(iLine) + ": " + sWhat;
    return false;
}

int PrepareMarket(const Scenario& kScenario, const ItemTables& kItems, MarketTableSet& kMarket,
                  Offers& kOffers, std::string& sError)
{
    // Without goods or rewards the tables are never loaded, so an install without them still
    // starts.
    if (kScenario.kGoods.empty() && kScenario.kRewards.empty())
        return 0;
    if (!kMarket.Load(plat::GetInstallFolder() + "/table/", sError))
        return 3;
    return MakeOffers(kScenario, kMarket, kItems, kOffers, sError) ? 0 : 2;
}

// ---------------------------------------------------------------- community

int GoodsListService::GetSystemID() const
{
    return Nx::MarketSystem::SYSTEM_ID;
}

bool GoodsListService::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<MARKETMSG_REQUEST_GOODS_LIST>);
}

bool GoodsListService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    // Returning false leaves the message to other handlers: a wrong message, a stub that is not a
    // virtual client, or one that is not running.
    if (pMsg->GetID() != ID_OF_MARKETMSG_REQUEST_GOODS_LIST || pStub == nullptr ||
        pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return false;
    SendList(pStub);
    return true;
}

void GoodsListService::OnClientOnline(TDsStub* pStub)
{
    SendList(pStub);
}

void GoodsListService::SendList(TDsStub* pStub)
{
    MARKETMSG_GOODS_LIST kList;
    for (const ScenarioGoods& kGoods : m_kScenario.kGoods)
    {
        GoodsListEntry kEntry;
        kEntry.m_uGoodsID = uint32_t(kGoods.iGoodsID);
        kEntry.m_uFlags = uint32_t(kGoods.iFlags);
        // Only the id and flags are sent; prices and stock stay on the server.
        kList.m_kEntries.push_back(kEntry);
    }
    // m_iSent counts only sends that succeed. A null stub builds the list but sends nothing.
    if (pStub != nullptr && pStub->SendMsg(&kList, true))
        ++m_iSent;
}

// ---------------------------------------------------------------- region

MarketService::MarketService(const Scenario& /*kScenario*/, const Offers& kOffers,
                             const MarketTableSet& kTables, Directory& kDirectory, RegionApp& kRegion,
                             ItemService& kItems)
    : m_kOffers(kOffers), m_kTables(kTables), m_kDirectory(kDirectory), m_kRegion(kRegion), m_kItems(kItems)
{
}

int MarketService::GetSystemID() const
{
    return Nx::MarketSystem::SYSTEM_ID;
}

bool MarketService::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<MARKETMSG_BUY>);
}

bool MarketService::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    if (pMsg->GetID() != ID_OF_MARKETMSG_BUY || pStub == nullptr ||
        pStub->GetStubType() != VSV_VIR_CLIENT_STUB || !parts::Running(pStub))
        return false;
    // The buyer's account comes from the stub's directory entry, never from the message, so a
    // client can only buy for itself.
    const Directory::Client* pClient = m_kDirectory.FindClient(pStub->StubID());
    if (pClient == nullptr)
        return false;
    const auto& kBuy = static_cast<const MARKETMSG_BUY&>(*pMsg);
    MARKETMSG_BUYRESULT kResult;
    kResult.m_uGoodsID = kBuy.m_uGoodsID;
    // The count on the wire is a uint8_t, so up to 255 arrives; Buy's 99 limit is what bounds it.
    kResult.m_uCount = kBuy.m_ucCount;
    kResult.m_ucResult = uint8_t(Buy(pClient->iAccountID, kBuy.m_uGoodsID, kBuy.m_ucCount));
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "MarketService",
              "account %d buys %u of goods %u: result %d", pClient->iAccountID, unsigned(kBuy.m_ucCount),
              kBuy.m_uGoodsID, int(kResult.m_ucResult));
    pStub->SendMsg(&kResult, true);
    return true;
}

int MarketService::Buy(int iAccountID, uint32_t uGoodsID, uint32_t uCount)
{
    // Every request counts, refused ones included.
    ++m_iBuys;
    auto it = m_kOffers.find(uGoodsID);
    ServerPlayerObject* pPlayer = m_kRegion.FindPlayerOfAccount(iAccountID);
    int iResult = BUY_RESULT_OK;
    // Checks run in this order, so the first failing one decides the code. For example, stock 3
    // with a count of 5 gives BUY_RESULT_SOLD_OUT even when there is no player.
    if (it == m_kOffers.end())
        iResult = BUY_RESULT_NOT_ON_SALE;
    else if (uCount < BUY_MIN_COUNT || uCount > BUY_MAX_COUNT)
        iResult = BUY_RESULT_COUNT;
    else if (it->second.iStock >= 0 && it->second.iStock < int64_t(uCount))
        iResult = BUY_RESULT_SOLD_OUT;
    else if (pPlayer == nullptr)
        iResult = BUY_RESULT_NO_PLAYER;
    if (iResult != BUY_RESULT_OK)
        return m_iLastResult = iResult;

    // A reference into this service's own copy, so the stock decrement below stays.
    Offer& kOffer = it->second;
    const bool bVip = IsVip(*pPlayer);
    // Counts stay far inside 32 bits: a count of at most 99 times a table count.
    auto Times = [uCount](const ItemCounts& kList)
    {
        ItemCounts kOut;
        for (const auto& kPair : kList)
            kOut.emplace_back(kPair.first,
                              uint32_t(std::min<uint64_t>(uint64_t(kPair.second) * uCount, UINT32_MAX)));
        return kOut;
    };
    ItemCounts kTake;
    int iMoneyIndex = -1;
    int64_t iTotal = 0;
    if (kOffer.iPayType == 2)
    {
        kTake = Times(bVip ? kOffer.kVipCost : kOffer.kCost);
        // Summed per id because a cost list may name one item twice; checking each pair alone
        // could pass a total the bags do not hold.
        std::map<uint32_t, uint64_t> kNeeded;
        for (const auto& kPair : kTake)
            kNeeded[kPair.first] += kPair.second;
        for (const auto& kNeed : kNeeded)
            if (m_kItems.CountOf(iAccountID, kNeed.first) < kNeed.second)
                return m_iLastResult = BUY_RESULT_ITEMS;
    }
    else
    {
        iMoneyIndex = kOffer.iPayType == 0 ? Nx::PLAYER_INDEX_MONEY : Nx::PLAYER_INDEX_GAME_MONEY;
        // For example, a price of 150 bought 3 times gives 450, compared below with the player's
        // money of the pay type.
        iTotal = kOffer.iPrice * int64_t(uCount);
        if (pPlayer->GetInt(iMoneyIndex) < iTotal)
            return m_iLastResult = kOffer.iPayType == 0 ? BUY_RESULT_MONEY : BUY_RESULT_GAME_MONEY;
    }
    // For money goods kTake is empty, so only the delivery moves. A failure here comes before any
    // money is taken, so the refusal changes nothing.
    if (!m_kItems.Exchange(iAccountID, kTake, Times(kOffer.kDeliver)))
        return m_iLastResult = BUY_RESULT_NO_ROOM;
    if (iMoneyIndex >= 0)
        pPlayer->SetInt(iMoneyIndex, int(pPlayer->GetInt(iMoneyIndex) - iTotal));
    if (kOffer.iStock >= 0)
        kOffer.iStock -= uCount;
    return m_iLastResult = BUY_RESULT_OK;
}

bool MarketService::GrantReward(int iAccountID, int iRewardID, uint32_t uValue)
{
    ItemCounts kGive;
    // With an empty take the exchange only adds items; a full bag refuses the whole reward.
    if (!m_kTables.RewardItems(iRewardID, kGive) || !m_kItems.Exchange(iAccountID, {}, kGive))
        return false;
    // The items are granted even without a connected client; only the message is skipped.
    TDsStub* pStub = m_kItems.StubOf(iAccountID);
    Nx::reward::REWARDMSG_REWARD kReward;
    kReward.m_uRewardID = uint32_t(iRewardID);
    kReward.m_uValue = uValue;
    if (pStub != nullptr)
        pStub->SendMsg(&kReward, true);
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "MarketService", "account %d granted reward %d%s",
              iAccountID, iRewardID, pStub ? "" : " (not connected: no message)");
    return true;
}

void MarketService::OnContentSent(int iAccountID)
{
    Purse* pPurse = m_kDirectory.GetPurses().Find(iAccountID);
    if (pPurse == nullptr)
        return;
    // Taken out of the purse first: each is granted once, whichever region asks.
    std::vector<ScenarioReward> kPending;
    // Swapping empties the purse before granting, so another region asking later finds nothing. A
    // reward that fails is logged and is not put back.
    kPending.swap(pPurse->PendingRewards());
    for (const ScenarioReward& kReward : kPending)
        if (!GrantReward(iAccountID, kReward.iRewardID, uint32_t(kReward.iValue)))
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "MarketService",
                      "account %d: reward %d does not fit its bags", iAccountID, kReward.iRewardID);
}

int64_t MarketService::GetStock(uint32_t uGoodsID) const
{
    auto it = m_kOffers.find(uGoodsID);
    // Also -1 for a goods with no stock limit, since iStock holds -1 then.
    return it == m_kOffers.end() ? -1 : it->second.iStock;
}
} // namespace platformserver
