// The platform server's scenario file, the text a test or the main job hands
// it. A refused text names the file and a line and leaves the result as it
// was; an accepted one keeps every value in its range, and (its texts plain
// printable) written out again in the canonical form it reads back the same.
#include "Scenario.h"

#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace platformserver;

namespace
{
const bool s_bQuiet = dvtest::SilenceReports();

// Compares every field that Canonical writes, list by list and in order. Each list's sizes are
// checked before its loop, so indexing b never goes past its end. Any difference, including a
// reordered record, makes two scenarios unequal.
bool Same(const Scenario& a, const Scenario& b)
{
    if (a.iMasterLoginPort != b.iMasterLoginPort || a.iServerManagerPort != b.iServerManagerPort ||
        a.iServerManagerID != b.iServerManagerID || a.iGamebaseID != b.iGamebaseID ||
        a.iCommunityID != b.iCommunityID || a.iWorldTime != b.iWorldTime ||
        a.kAccounts.size() != b.kAccounts.size() || a.kRegions.size() != b.kRegions.size() ||
        a.kSceneObjects.size() != b.kSceneObjects.size() || a.kPlayers.size() != b.kPlayers.size())
        return false;
    // Accounts match by name and id at the same position, so the order of the records must survive
    // the round trip.
    for (size_t i = 0; i < a.kAccounts.size(); ++i)
        if (a.kAccounts[i].sName != b.kAccounts[i].sName || a.kAccounts[i].iID != b.kAccounts[i].iID)
            return false;
    for (size_t i = 0; i < a.kRegions.size(); ++i)
        if (a.kRegions[i].iInstance != b.kRegions[i].iInstance || a.kRegions[i].iID != b.kRegions[i].iID ||
            a.kRegions[i].sName != b.kRegions[i].sName ||
            a.kRegions[i].sSceneFile != b.kRegions[i].sSceneFile)
            return false;
    for (size_t i = 0; i < a.kSceneObjects.size(); ++i)
        if (a.kSceneObjects[i].iEntityID != b.kSceneObjects[i].iEntityID ||
            a.kSceneObjects[i].iPlayer != b.kSceneObjects[i].iPlayer ||
            a.kSceneObjects[i].iValue != b.kSceneObjects[i].iValue)
            return false;
    for (size_t i = 0; i < a.kPlayers.size(); ++i)
    {
        const ScenarioPlayer& p = a.kPlayers[i];
        const ScenarioPlayer& q = b.kPlayers[i];
        if (p.iPlayerID != q.iPlayerID || p.iAccountID != q.iAccountID || p.sName != q.sName ||
            p.iLevel != q.iLevel || p.iGender != q.iGender || p.iJob != q.iJob || p.iGMRight != q.iGMRight ||
            p.iMoney != q.iMoney || p.iGameMoney != q.iGameMoney || p.iMatchID != q.iMatchID)
            return false;
    }
    // Banks are compared by digest text as well as by the two amounts.
    if (a.kBanks.size() != b.kBanks.size())
        return false;
    for (size_t i = 0; i < a.kBanks.size(); ++i)
        if (a.kBanks[i].iAccount != b.kBanks[i].iAccount || a.kBanks[i].iMoney != b.kBanks[i].iMoney ||
            a.kBanks[i].iGameMoney != b.kBanks[i].iGameMoney || a.kBanks[i].sDigest != b.kBanks[i].sDigest)
            return false;
    // Friend and blacklist lists are compared whole, with the container's own equality; the detail
    // records are compared field by field.
    if (a.kFriends != b.kFriends || a.kBlackList != b.kBlackList ||
        a.kFriendDetails.size() != b.kFriendDetails.size())
        return false;
    for (size_t i = 0; i < a.kFriendDetails.size(); ++i)
        if (a.kFriendDetails[i].iAccount != b.kFriendDetails[i].iAccount ||
            std::memcmp(a.kFriendDetails[i].aiValues, b.kFriendDetails[i].aiValues,
                        sizeof(a.kFriendDetails[i].aiValues)) != 0)
            return false;
    // The item chunk is part of this check even though the canonical form writes it after the
    // items.
    if (a.iItemChunk != b.iItemChunk || a.kItemBags.size() != b.kItemBags.size() ||
        a.kItems.size() != b.kItems.size())
        return false;
    for (size_t i = 0; i < a.kItemBags.size(); ++i)
        if (a.kItemBags[i].iAccountID != b.kItemBags[i].iAccountID ||
            a.kItemBags[i].iBag != b.kItemBags[i].iBag ||
            a.kItemBags[i].iOpenSlots != b.kItemBags[i].iOpenSlots)
            return false;
    // The lines differ in the canonical form; the records do not.
    for (size_t i = 0; i < a.kItems.size(); ++i)
        if (a.kItems[i].iAccountID != b.kItems[i].iAccountID || a.kItems[i].iBag != b.kItems[i].iBag ||
            a.kItems[i].iSlot != b.kItems[i].iSlot || a.kItems[i].iTID != b.kItems[i].iTID ||
            a.kItems[i].iCount != b.kItems[i].iCount)
            return false;
    if (a.kRoomStates.size() != b.kRoomStates.size() || a.kEnterResults.size() != b.kEnterResults.size())
        return false;
    // Walks both room lists through one loop over pointer pairs. Their sizes were matched just
    // above, so the second list holds as many entries as the first.
    for (const auto& kList :
         {std::make_pair(&a.kRoomStates, &b.kRoomStates), std::make_pair(&a.kEnterResults, &b.kEnterResults)})
        for (size_t i = 0; i < kList.first->size(); ++i)
            if ((*kList.first)[i].iRegionID != (*kList.second)[i].iRegionID ||
                (*kList.first)[i].iValue != (*kList.second)[i].iValue)
                return false;
    if (a.kScores.size() != b.kScores.size())
        return false;
    for (size_t i = 0; i < a.kScores.size(); ++i)
    {
        const ScenarioScore& x = a.kScores[i];
        const ScenarioScore& y = b.kScores[i];
        if (x.iAccountID != y.iAccountID || x.iAppID != y.iAppID || x.iScore != y.iScore ||
            x.iAppMoney != y.iAppMoney || x.iRounds != y.iRounds || x.iWinRounds != y.iWinRounds ||
            x.iLoseRounds != y.iLoseRounds || x.iStatus != y.iStatus)
            return false;
    }
    if (a.kGoods.size() != b.kGoods.size() || a.kVips.size() != b.kVips.size() ||
        a.kRewards.size() != b.kRewards.size())
        return false;
    for (size_t i = 0; i < a.kGoods.size(); ++i)
        if (a.kGoods[i].iGoodsID != b.kGoods[i].iGoodsID || a.kGoods[i].iFlags != b.kGoods[i].iFlags ||
            a.kGoods[i].iStock != b.kGoods[i].iStock || a.kGoods[i].iPrice != b.kGoods[i].iPrice)
            return false;
    for (size_t i = 0; i < a.kVips.size(); ++i)
        if (a.kVips[i].iAccountID != b.kVips[i].iAccountID || a.kVips[i].iTimeLeft != b.kVips[i].iTimeLeft)
            return false;
    for (size_t i = 0; i < a.kRewards.size(); ++i)
        if (a.kRewards[i].iAccountID != b.kRewards[i].iAccountID ||
            a.kRewards[i].iRewardID != b.kRewards[i].iRewardID ||
            a.kRewards[i].iValue != b.kRewards[i].iValue)
            return false;
    if (a.kGMCommands.size() != b.kGMCommands.size())
        return false;
    for (size_t i = 0; i < a.kGMCommands.size(); ++i)
        if (a.kGMCommands[i].iIndex != b.kGMCommands[i].iIndex ||
            a.kGMCommands[i].sWord != b.kGMCommands[i].sWord ||
            a.kGMCommands[i].iLevel != b.kGMCommands[i].iLevel)
            return false;
    // The seed is compared even when the card desk is off; it then keeps whatever value both
    // parses left there.
    if (a.bCardDesk != b.bCardDesk || a.uCardSeed != b.uCardSeed)
        return false;
    if (a.kMails.size() != b.kMails.size())
        return false;
    for (size_t i = 0; i < a.kMails.size(); ++i)
    {
        const ScenarioMail& x = a.kMails[i];
        const ScenarioMail& y = b.kMails[i];
        if (x.iAccount != y.iAccount || x.iMailID != y.iMailID || x.iSenderID != y.iSenderID ||
            x.sSender != y.sSender || x.sSubject != y.sSubject || x.sText != y.sText ||
            x.sSendTime != y.sSendTime || x.bRead != y.bRead || x.sReadTime != y.sReadTime ||
            x.iItemID != y.iItemID || x.iItemCount != y.iItemCount || x.iMoney != y.iMoney)
            return false;
    }
    return true;
}

// Wraps a text in double quotes for the canonical form's string fields.
std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// Writes the scenario as one "LABEL = values;" line per section, in a fixed order. Each list
// writes a trailing comma after every value, and that last comma is then turned into the closing
// ';'. For example, accounts ("a", 1) and ("b", 2) give ACCOUNTS = "a", 1, "b", 2;. Optional lists
// are left out when they are empty.
std::string Canonical(const Scenario& s)
{
    // The six scalar settings are always written, so a reparse sets each of them again.
    std::string t = "MASTERLOGINPORT = " + std::to_string(s.iMasterLoginPort) + ";\n" +
                    "SERVERMANAGERPORT = " + std::to_string(s.iServerManagerPort) + ";\n" +
                    "SERVERMANAGERID = " + std::to_string(s.iServerManagerID) + ";\n" +
                    "GAMEBASEID = " + std::to_string(s.iGamebaseID) + ";\n" +
                    "COMMUNITYID = " + std::to_string(s.iCommunityID) + ";\n" +
                    "WORLDTIME = " + std::to_string(s.iWorldTime) + ";\nACCOUNTS =";
    for (const Account& a : s.kAccounts)
        t += " " + Quoted(a.sName) + ", " + std::to_string(a.iID) + ",";
    // This relies on at least one account. With none, back() would be the '=' of the label.
    // Accepted scenarios are checked to have accounts and regions before this is called.
    t.back() = ';';
    t += "\nREGIONS =";
    for (const Region& r : s.kRegions)
        t += " " + std::to_string(r.iInstance) + ", " + std::to_string(r.iID) + ", " + Quoted(r.sName) +
             ", " + Quoted(r.sSceneFile) + ",";
    t.back() = ';';
    // An empty optional list writes no label at all. The reparse must then leave that list empty
    // for Same to hold.
    if (!s.kSceneObjects.empty())
    {
        t += "\nSCENEOBJECTS =";
        for (const SceneObject& o : s.kSceneObjects)
            t += " " + std::to_string(o.iEntityID) + ", " + std::to_string(o.iPlayer) + ", " +
                 std::to_string(o.iValue) + ",";
        t.back() = ';';
    }
    if (!s.kPlayers.empty())
    {
        t += "\nPLAYERS =";
        for (const ScenarioPlayer& p : s.kPlayers)
        {
            t += " " + std::to_string(p.iPlayerID) + ", " + std::to_string(p.iAccountID) + ", " +
                 Quoted(p.sName);
            // The seven numbers go in the same order in which Same compares the player's fields.
            for (int i : {p.iLevel, p.iGender, p.iJob, p.iGMRight, p.iMoney, p.iGameMoney, p.iMatchID})
                t += ", " + std::to_string(i);
            t += ",";
        }
        t.back() = ';';
    }
    // FRIENDS and BLACKLIST share one writer. Each pair is written as two numbers, and the lists
    // are skipped when empty.
    for (const auto& kList :
         {std::make_pair("FRIENDS", &s.kFriends), std::make_pair("BLACKLIST", &s.kBlackList)})
    {
        if (kList.second->empty())
            continue;
        t += "\n" + std::string(kList.first) + " =";
        for (const auto& kPair : *kList.second)
            t += " " + std::to_string(kPair.first) + ", " + std::to_string(kPair.second) + ",";
        t.back() = ';';
    }
    if (!s.kFriendDetails.empty())
    {
        t += "\nFRIENDDETAILS =";
        for (const FriendDetails& d : s.kFriendDetails)
        {
            t += " " + std::to_string(d.iAccount) + ",";
            // Every element of the value array follows the account, so one detail gives the
            // account id, then all of its values, each ending in a comma.
            for (int v : d.aiValues)
                t += " " + std::to_string(v) + ",";
        }
        t.back() = ';';
    }
    if (!s.kItemBags.empty())
    {
        t += "\nITEMBAGS =";
        for (const ItemBag& b : s.kItemBags)
            t += " " + std::to_string(b.iAccountID) + ", " + std::to_string(b.iBag) + ", " +
                 std::to_string(b.iOpenSlots) + ",";
        t.back() = ';';
    }
    if (!s.kItems.empty())
    {
        t += "\nITEMS =";
        for (const ScenarioItem& r : s.kItems)
            t += " " + std::to_string(r.iAccountID) + ", " + std::to_string(r.iBag) + ", " +
                 std::to_string(r.iSlot) + ", " + std::to_string(r.iTID) + ", " + std::to_string(r.iCount) +
                 ",";
        t.back() = ';';
    }
    // ITEMCHUNK is written on every path. Accepted values lie in 1..255.
    t += "\nITEMCHUNK = " + std::to_string(s.iItemChunk) + ";";
    if (!s.kBanks.empty())
    {
        t += "\nBANKS =";
        for (const ScenarioBank& k : s.kBanks)
            t += " " + std::to_string(k.iAccount) + ", " + std::to_string(k.iMoney) + ", " +
                 std::to_string(k.iGameMoney) + ", " + Quoted(k.sDigest) + ",";
        t.back() = ';';
    }
    for (const auto& kList :
         {std::make_pair("ROOMSTATES", &s.kRoomStates), std::make_pair("ENTERRESULTS", &s.kEnterResults)})
    {
        if (kList.second->empty())
            continue;
        t += "\n" + std::string(kList.first) + " =";
        for (const RoomValue& r : *kList.second)
            t += " " + std::to_string(r.iRegionID) + ", " + std::to_string(r.iValue) + ",";
        t.back() = ';';
    }
    if (!s.kScores.empty())
    {
        t += "\nSCORES =";
        for (const ScenarioScore& k : s.kScores)
            for (int i : {k.iAccountID, k.iAppID, k.iScore, k.iAppMoney, k.iRounds, k.iWinRounds,
                          k.iLoseRounds, k.iStatus})
                t += " " + std::to_string(i) + ",";
        t.back() = ';';
    }
    // A list of number groups under its label; nothing for no group.
    auto Groups = [&t](const char* pcLabel, const std::vector<std::vector<int>>& kGroups)
    {
        if (kGroups.empty())
            return;
        t += "\n" + std::string(pcLabel) + " =";
        for (const std::vector<int>& kGroup : kGroups)
            for (int i : kGroup)
                t += " " + std::to_string(i) + ",";
        t.back() = ';';
    };
    // Goods are split into two sections. GOODS holds id, flags and stock triples; GOODSPRICES
    // holds id and price pairs.
    std::vector<std::vector<int>> kGoods, kPrices, kVips, kRewards;
    for (const ScenarioGoods& g : s.kGoods)
    {
        kGoods.push_back({g.iGoodsID, g.iFlags, g.iStock});
        // A price of -1 means no price and writes nothing. A goods record with price 0 still gets
        // a pair.
        if (g.iPrice >= 0)
            kPrices.push_back({g.iGoodsID, g.iPrice});
    }
    for (const ScenarioVip& v : s.kVips)
        kVips.push_back({v.iAccountID, v.iTimeLeft});
    for (const ScenarioReward& r : s.kRewards)
        kRewards.push_back({r.iAccountID, r.iRewardID, r.iValue});
    Groups("GOODS", kGoods);
    Groups("GOODSPRICES", kPrices);
    Groups("VIPS", kVips);
    Groups("REWARDS", kRewards);
    if (!s.kGMCommands.empty())
    {
        t += "\nGMCOMMANDS =";
        for (const ScenarioGMCommand& c : s.kGMCommands)
            t += " " + std::to_string(c.iIndex) + ", " + Quoted(c.sWord) + ", " + std::to_string(c.iLevel) +
                 ",";
        t.back() = ';';
    }
    if (!s.kMails.empty())
    {
        t += "\nMAILS =";
        for (const ScenarioMail& m : s.kMails)
            t += " " + std::to_string(m.iAccount) + ", " + std::to_string(m.iMailID) + ", " +
                 std::to_string(m.iSenderID) + ", " + Quoted(m.sSender) + ", " + Quoted(m.sSubject) + ", " +
                 Quoted(m.sText) + ", " + Quoted(m.sSendTime) + ", " + (m.bRead ? "1" : "0") + ", " +
                 Quoted(m.sReadTime) + ", " + std::to_string(m.iItemID) + ", " +
                 std::to_string(m.iItemCount) + ", " + std::to_string(m.iMoney) + ",";
        t.back() = ';';
    }
    // The seed is printed as unsigned. Accepted seeds lie at or below 2147483647.
    if (s.bCardDesk)
        t += "\nCARDDESK = " + std::to_string(s.uCardSeed) + ";";
    // The text ends with a newline after the last section.
    return t + "\n";
}

// Double-byte text may swallow a closing quote as its second byte: the
// canonical form is written for plain printable text only.
bool Printable(const Scenario& s)
{
    // Accepts bytes 0x20 through 0x7E only. Tabs, line breaks and every byte with the high bit set
    // make the scenario unfit for the round trip.
    auto plain = [](const std::string& t)
    {
        for (unsigned char c : t)
            if (c < 0x20 || c > 0x7E)
                return false;
        return true;
    };
    for (const Account& a : s.kAccounts)
        if (!plain(a.sName))
            return false;
    for (const Region& r : s.kRegions)
        if (!plain(r.sName) || !plain(r.sSceneFile))
            return false;
    for (const ScenarioPlayer& p : s.kPlayers)
        if (!plain(p.sName))
            return false;
    for (const ScenarioGMCommand& c : s.kGMCommands)
        if (!plain(c.sWord))
            return false;
    // All five mail texts are checked, including the send and read times.
    for (const ScenarioMail& m : s.kMails)
        for (const std::string* pText : {&m.sSender, &m.sSubject, &m.sText, &m.sSendTime, &m.sReadTime})
            if (!plain(*pText))
                return false;
    return true;
}

// Accepts errors shaped as "fuzz.cfg:<digits>: <message>". For example, "fuzz.cfg:12: bad value"
// passes. "fuzz.cfg:: x" fails because it has no digits, and "fuzz.cfg:3: " fails because nothing
// follows the colon and space.
bool NamesFileAndLine(const std::string& sError)
{
    const std::string sPrefix = "fuzz.cfg:";
    if (sError.compare(0, sPrefix.size(), sPrefix) != 0)
        return false;
    size_t i = sPrefix.size();
    const size_t iDigits = i;
    while (i < sError.size() && sError[i] >= '0' && sError[i] <= '9')
        ++i;
    // Needs at least one digit, then ": ", then one or more further characters.
    return i > iDigits && sError.compare(i, 2, ": ") == 0 && sError.size() > i + 2;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    const std::string sText(reinterpret_cast<const char*>(pData), iSize);
    Scenario kOut;
    kOut.iGamebaseID = 424242; // a refused text leaves this
    std::string sError;
    // The name passed here is the one NamesFileAndLine expects at the start of every error.
    if (!ParseScenario(sText, "fuzz.cfg", kOut, sError))
    {
        // A refused text must leave both the preset id and the account list untouched. This shows
        // that a failed parse writes nothing into kOut.
        if (!NamesFileAndLine(sError) || kOut.iGamebaseID != 424242 || !kOut.kAccounts.empty())
            std::abort();
        return 0;
    }
    // The card desk has a seed of the signed range and a second player.
    if (kOut.bCardDesk && (kOut.uCardSeed > 2147483647u || kOut.kPlayers.size() < 2))
        std::abort();
    // Server manager id 1..19 and both ports 0..65535. The account and region lists must be
    // non-empty, and Canonical depends on that.
    if (kOut.iServerManagerID < 1 || kOut.iServerManagerID > 19 || kOut.iMasterLoginPort < 0 ||
        kOut.iMasterLoginPort > 65535 || kOut.iServerManagerPort < 0 || kOut.iServerManagerPort > 65535 ||
        kOut.kAccounts.empty() || kOut.kRegions.empty())
        std::abort();
    // kIDs is reused as a seen-set for accounts, regions and scene objects in turn.
    // insert(...).second is false on a repeat, which aborts.
    std::set<int> kIDs;
    for (const Account& a : kOut.kAccounts)
        if (a.sName.empty() || a.iID < 1 || !kIDs.insert(a.iID).second)
            std::abort();
    kIDs.clear();
    // Regions are unique by instance, which must fit 16 bits. Names and scene files must be
    // non-empty.
    for (const Region& r : kOut.kRegions)
        if (r.iInstance < 1 || r.iInstance > 0xFFFF || r.sName.empty() || r.sSceneFile.empty() ||
            !kIDs.insert(r.iInstance).second)
            std::abort();
    kIDs.clear();
    for (const SceneObject& o : kOut.kSceneObjects)
        if (o.iEntityID < 1 || o.iEntityID > 0xFFFFFF || !kIDs.insert(o.iEntityID).second)
            std::abort();
    // The relation entries name accounts; a detail's value 5 is a byte, its mark a flag.
    kIDs.clear();
    // From here on kIDs holds the account ids, so that the later records can be checked against
    // them.
    for (const Account& a : kOut.kAccounts)
        kIDs.insert(a.iID);
    // Both ends of a relation must be accounts, and no account may relate to itself.
    for (const auto* pList : {&kOut.kFriends, &kOut.kBlackList})
        for (const auto& kPair : *pList)
            if (!kIDs.count(kPair.first) || !kIDs.count(kPair.second) || kPair.first == kPair.second)
                std::abort();
    // Bank amounts may not be negative, and the digest is exactly 32 characters long.
    for (const ScenarioBank& k : kOut.kBanks)
        if (!kIDs.count(k.iAccount) || k.iMoney < 0 || k.iGameMoney < 0 || k.sDigest.size() != 32)
            std::abort();
    for (const FriendDetails& d : kOut.kFriendDetails)
        if (!kIDs.count(d.iAccount) || d.aiValues[4] < -128 || d.aiValues[4] > 127 || d.aiValues[7] < 0 ||
            d.aiValues[7] > 1)
            std::abort();
    // Every account's bags go 0, 1, ... with u16 open slots; every record
    // lies below the open slots of a bag its account has, once per slot.
    std::map<int, std::vector<int>> kBags;
    for (const ItemBag& b : kOut.kItemBags)
    {
        // This entry is created on first sight, before the check. A failing bag aborts anyway, so
        // the extra entry is never read.
        std::vector<int>& kSlots = kBags[b.iAccountID];
        // Bag numbers must count up from 0 per account. For account 7, bags 0 then 1 pass, while 0
        // then 2 aborts, because kSlots.size() is 1 when bag 2 arrives.
        if (!kIDs.count(b.iAccountID) || b.iBag != int(kSlots.size()) || b.iOpenSlots < 0 ||
            b.iOpenSlots > 0xFFFF)
            std::abort();
        kSlots.push_back(b.iOpenSlots);
    }
    // Each (account, bag, slot) triple may hold at most one item record.
    std::set<std::vector<int>> kSlotsTaken;
    for (const ScenarioItem& r : kOut.kItems)
    {
        auto it = kBags.find(r.iAccountID);
        // The bag must exist for the account, and the slot must lie below that bag's open slots.
        // With 4 open slots, slots 0..3 pass and slot 4 aborts. Type and count must be at least 1.
        if (it == kBags.end() || r.iBag < 0 || r.iBag >= int(it->second.size()) || r.iSlot < 0 ||
            r.iSlot >= it->second[size_t(r.iBag)] || r.iTID < 1 || r.iCount < 1 ||
            !kSlotsTaken.insert({r.iAccountID, r.iBag, r.iSlot}).second)
            std::abort();
    }
    if (kOut.iItemChunk < 1 || kOut.iItemChunk > 255)
        std::abort();
    // Rooms once per list; states fit 16 bits and one message; an admitted
    // room is a region.
    std::set<int> kRooms;
    // Room states are unique per room id and fit 16 bits.
    for (const RoomValue& r : kOut.kRoomStates)
        if (r.iValue < 0 || r.iValue > 0xFFFF || !kRooms.insert(r.iRegionID).second)
            std::abort();
    if (kOut.kRoomStates.size() > 1365)
        std::abort();
    kRooms.clear();
    for (const RoomValue& r : kOut.kEnterResults)
    {
        // An enter result matches a region by the region's iID, not by its instance number.
        bool bRegion = false;
        for (const Region& g : kOut.kRegions)
            bRegion = bRegion || g.iID == r.iRegionID;
        // Values run 0..21. A value of 0 must name an existing region; other values may name any
        // room, but once each.
        if (r.iValue < 0 || r.iValue > 21 || (r.iValue == 0 && !bRegion) ||
            !kRooms.insert(r.iRegionID).second)
            std::abort();
    }
    // Goods once each, only with bags; a price of 0 or more, or none. VIPs play a
    // player; rewards go to accounts with bags.
    std::set<int> kGoods;
    // Any goods at all needs at least one account with bags. Stock and price may be -1, and flags
    // fit a byte.
    for (const ScenarioGoods& g : kOut.kGoods)
        if (kBags.empty() || g.iGoodsID < 1 || g.iFlags < 0 || g.iFlags > 255 || g.iStock < -1 ||
            g.iPrice < -1 || !kGoods.insert(g.iGoodsID).second)
            std::abort();
    std::set<int> kVips;
    for (const ScenarioVip& v : kOut.kVips)
    {
        bool bPlays = false;
        // A VIP account must be the account of some player. Each account may be a VIP at most
        // once, with time left of at least 1.
        for (const ScenarioPlayer& p : kOut.kPlayers)
            bPlays = bPlays || p.iAccountID == v.iAccountID;
        if (!bPlays || v.iTimeLeft < 1 || !kVips.insert(v.iAccountID).second)
            std::abort();
    }
    // A reward needs an account that has at least one bag, a reward id of at least 1, and a value
    // that is not negative.
    for (const ScenarioReward& r : kOut.kRewards)
        if (!kBags.count(r.iAccountID) || r.iRewardID < 1 || r.iValue < 0)
            std::abort();
    // Mails lie in accounts' boxes, each id once; amounts are not negative
    // and items have their type; texts fit the wire.
    std::set<int> kMailIDs;
    for (const ScenarioMail& m : kOut.kMails)
    {
        // Mail ids are unique across all accounts. An item count above 0 needs an item id of at
        // least 1, while a count of 0 allows item id 0.
        if (!kIDs.count(m.iAccount) || m.iMailID < 1 || !kMailIDs.insert(m.iMailID).second || m.iItemID < 0 ||
            m.iItemCount < 0 || m.iMoney < 0 || (m.iItemCount > 0 && m.iItemID < 1))
            std::abort();
        // Each of the five texts may hold at most 1023 bytes.
        for (const std::string* pText : {&m.sSender, &m.sSubject, &m.sText, &m.sSendTime, &m.sReadTime})
            if (pText->size() > 1023)
                std::abort();
    }

    // Texts that are not plain printable still had all the range checks above; only the round trip
    // is skipped for them.
    if (!Printable(kOut))
        return 0;
    // kAgain starts out default-built, so Same compares only what the canonical text itself set.
    // sError is reused, since a success here leaves no error to read.
    Scenario kAgain;
    if (!ParseScenario(Canonical(kOut), "fuzz.cfg", kAgain, sError) || !Same(kOut, kAgain))
        std::abort();
    return 0;
}
