// The region's item side (message system 1): each account's package from
// the scenario, the content it sends on request, and the authority over
// every use, award, drop and move a client asks for (the results are listed
// in Scenario.h). A request acts only on the package of the account behind
// the stub it came through.
#pragma once

#include "Scenario.h"

#include "Distributed/TDsSystem.h"
#include "tables/ItemInfo.h"
#include "tables/MatchTable.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TDsMsg;
class TDsStub;

namespace platformserver
{
class Directory;
class ServerPlayerObject;

enum
{
    ITEM_RESULT_OK = 0,
    ITEM_RESULT_EMPTY_SLOT = 1,
    ITEM_RESULT_REQUIREMENT = 2,
    ITEM_RESULT_APP = 4,
    // Not 3: the client tells 3 as a cooldown, which this server has none of.
    ITEM_RESULT_NOT_NOW = 5,
};

// The tables the item side reads: item information and the match table.
class ItemTables
{
public:
    // "items", "item_text" and "matchlist" of the folder; false with the reason.
    bool Load(const std::string& sFolder, std::string& sError);
    const Nx::item::ItemInfoManager& Info() const { return m_kInfo; }
    // The app of the match; -1 without its row.
    int AppOfMatch(int iMatchID) const;

private:
    Nx::item::ItemInfoManager m_kInfo;
    Nx::MatchTable m_kMatches;
};

// Every record's type has item information naming the record's bag; false
// with "<file>:<line>: <what>".
bool CheckScenarioItems(const Scenario& kScenario, const ItemTables& kTables, std::string& sError);

struct ServerBag
{
    int iOpenSlots = 0;
    std::map<uint16_t, Nx::item::ItemData> kSlots;
};
typedef std::vector<ServerBag> ServerPackage;
// (item type, count) pairs.
typedef std::vector<std::pair<uint32_t, uint32_t>> ItemCounts;

class ItemService : public TDsSystem
{
public:
    // fnPlayer finds the player object of an account (null without one);
    // the packages are the accounts' purses' (Players.h), shared by every region.
    ItemService(const Scenario& kScenario, const ItemTables& kTables, Directory& kDirectory,
                std::function<ServerPlayerObject*(int)> fnPlayer);
    ~ItemService() override;

    TUtString GetName() const override { return "ItemService"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    // The account's package; null for an account without bags.
    const ServerPackage* GetPackage(int iAccountID) const;
    // Requests of each kind handled so far (by message id), whatever their result.
    int GetRequestCount(int iMsgID) const;
    int GetRequestCount() const;
    // The result of the last request of that id; -1 before any.
    int GetLastResult(int iMsgID) const;
    // The leave-word of the account's last award claim taken.
    std::string GetAwardText(int iAccountID) const;
    // Adds to the account's record of the type, else takes the first free
    // open slot of the type's bag; a connected client hears of it. False
    // (nothing changes) for a type without information, an account without
    // that bag, a full bag or a count that would pass 32 bits.
    bool Grant(int iAccountID, uint32_t uTID, uint32_t uCount);
    // Whether the account's bags hold a record of the type; TakeOne uses one
    // of the first such record (a connected client hears of it), false when
    // there is none.
    bool HasType(int iAccountID, uint32_t uTID) const;
    bool TakeOne(int iAccountID, uint32_t uTID);
    // How many items of the type the account holds, over all its records.
    uint32_t CountOf(int iAccountID, uint32_t uTID) const;
    // Takes uCount items of the type, record by record (a connected client
    // hears of each slot); false, changing nothing, when fewer are held.
    bool Take(int iAccountID, uint32_t uTID, uint32_t uCount);
    // Takes the kTake items (record by record, as Take) and then gives the
    // kGive ones (as Grant) in one step: false, changing nothing, when any
    // part fails. A connected client hears of every changed slot, then of
    // each given item by a notice of kind 0.
    bool Exchange(int iAccountID, const ItemCounts& kTake, const ItemCounts& kGive);
    // The running client stub of the account in this region; null without one.
    TDsStub* StubOf(int iAccountID);
    // Called with the account once its client has been sent its content.
    void SetContentListener(std::function<void(int)> fnListener) { m_fnContent = std::move(fnListener); }

private:
    void OnContent(TDsStub* pStub, int iAccountID);
    void OnUse(TDsMsg* pMsg, TDsStub* pStub, int iAccountID);
    void OnAward(TDsMsg* pMsg, TDsStub* pStub, int iAccountID);
    void OnDrop(TDsMsg* pMsg, TDsStub* pStub, int iAccountID);
    void OnMove(TDsMsg* pMsg, TDsStub* pStub, int iAccountID);
    // The verdict on using (or, with bAward, awarding) the record.
    int Judge(int iAccountID, const Nx::item::ItemData& kRecord, bool bAward) const;
    // One use of the record: its count falls, the last one empties the slot.
    void Consume(TDsStub* pStub, ServerBag& kBag, uint8_t btBag, uint16_t wSlot);
    // Grant's and Take's steps on a package of their own; false when the
    // step cannot be made (the package may then be half changed).
    bool AddTo(ServerPackage& kPackage, uint32_t uTID, uint32_t uCount) const;
    static bool TakeFrom(ServerPackage& kPackage, uint32_t uTID, uint32_t uCount);
    void Send(TDsMsg& msg, TDsStub* pStub);
    // The account's package in its purse; null without one.
    ServerPackage* PackageOf(int iAccountID);

    const Scenario& m_kScenario;
    const ItemTables& m_kTables;
    Directory& m_kDirectory;
    std::function<ServerPlayerObject*(int)> m_fnPlayer;
    std::function<void(int)> m_fnContent;
    std::map<int, int> m_kRequests;
    std::map<int, int> m_kResults;
    std::map<int, std::string> m_kAwardTexts;
};
} // namespace platformserver
