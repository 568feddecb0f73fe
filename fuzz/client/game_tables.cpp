// Table files as the update server delivers them: the bytes are a table text
// file, and its first table goes through LoadTableFrom into every game table
// class. Each table is refused with exactly one log line and keeps no row, or
// it was a table of rows at least as wide as its rows read and every kept row
// came from a row of it with that key. The item text table reads the file's
// second table when it has one. Then every lookup is asked about the
// kept rows' ids and a few others: none may end the program, and the answers
// that select rows hold for the rows they give.
#include "tables/AppTable.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/GoodsTable.h"
#include "tables/ItemInfo.h"
#include "tables/MatchAwardTable.h"
#include "tables/MatchTable.h"
#include "tables/RegionTable.h"

#include "Utility/TUtLog.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"
#include "Utility/TUtTime.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <set>
#include <string>
#include <vector>

using namespace Nx;

namespace
{
// Counts report-hook calls. Callers zero it just before the step whose reports they check.
int s_iReports = 0;

// Every report, whatever its level or text, adds one to the count and is otherwise dropped.
void CountReport(int, int, const char*, const char*)
{
    ++s_iReports;
}

// A fixed now: every schedule a row builds is the same on every run.
int64_t FixedNow()
{
    return 1249156800 + 3600;
}

// Runs once, through the static in the fuzz entry. It routes reports to the counter, fixes the
// time source, turns off the debug log's console and file output, and sets the zone to UTC so
// local-time conversions match on any host. It returns true so it can initialise that static.
bool Init()
{
    TUtSetReportHook(&CountReport);
    TUtSetTimeSource(&FixedNow);
    debug_out.SetConsoleOutput(false);
    debug_out.SetFileOutput(false, true);
    setenv("TZ", "UTC0", 1);
    tzset();
    return true;
}

void Check(bool b)
{
    if (!b)
        std::abort();
}

void CheckTable(GameTableLoader& table, TUtTable& file, TUtTableListData* pTable)
{
    // Zeroed before the load, so a refusal must produce exactly one report of its own.
    s_iReports = 0;
    const bool bLoaded = table.LoadTableFrom(file, pTable->GetTableID());
    const int iRows = pTable->GetDimSize(0), iColumns = pTable->GetDimSize(1);
    // A load must succeed exactly when the table is two-dimensional and has at least as many
    // columns as this loader reads.
    const bool bFits = pTable->GetDimCount() == 2 && iColumns >= table.GetColumnCount();
    Check(bLoaded == bFits);
    if (!bLoaded)
    {
        Check(s_iReports == 1 && table.GetEntryCount() == 0);
        return;
    }
    std::set<int> keys;
    // Cells are row-major, so row r's key is cell r*iColumns. With 4 columns, row 2's key is cell
    // 8.
    for (int r = 0; r < iRows; ++r)
        keys.insert(pTable->GetCell(r * iColumns)->ToInt());
    // Repeated keys collapse in the set. Rows may be dropped or merged, but never more entries
    // than distinct keys.
    Check(table.GetEntryCount() <= int(keys.size()));
    int iHandle = -1;
    for (TUtTableEntry* pRow = table.GetFirstEntry(iHandle); pRow; pRow = table.GetNextEntry(iHandle))
        Check(keys.count(pRow->EntryID) == 1);
    // Releases the iteration handle taken by GetFirstEntry. Every walk over the entries ends this
    // way.
    table.CloseGetEntry(iHandle);
}
// The kept rows' ids, then ids no row is likely to have.
std::vector<int> Ids(GameTableLoader& table)
{
    std::vector<int> ids;
    int iHandle = -1;
    for (TUtTableEntry* pRow = table.GetFirstEntry(iHandle); pRow; pRow = table.GetNextEntry(iHandle))
        ids.push_back(pRow->EntryID);
    table.CloseGetEntry(iHandle);
    // The extras probe lookups that should find nothing, plus both integer extremes. An id may
    // appear twice if a row uses one of them.
    for (int i : {0, -1, 1, 3, INT_MAX, INT_MIN})
        ids.push_back(i);
    return ids;
}

// Probe ranks, stages, turns and indexes, including zero, negatives and both extremes.
const int32_t kNumbers[] = {0, 1, 2, 10, 15, 100, -1, INT_MAX, INT_MIN};

void AskAwards(MatchAwardTable& awards)
{
    for (int iID : Ids(awards))
    {
        const MatchAwardEntry* pRow = awards.GetEntry(iID);
        // Without a row, the probe id itself is used as an award-list id, so absent lists are
        // asked too.
        const int32_t iList = pRow ? pRow->AwardID() : iID;
        const int32_t iCount = awards.GetRankCount(iList);
        if (pRow)
            Check(iCount >= pRow->GetRankBegin() && iCount >= pRow->GetRankEnd());
        for (int32_t iRank : kNumbers)
        {
            const MatchAwardEntry* pFound = awards.FindRankEntry(iList, iRank);
            // Any entry found must belong to the asked list and contain the asked rank.
            Check(!pFound || (pFound->AwardID() == iList && pFound->InRank(iRank)));
        }
    }
}

void AskRules(MatchRuleTable& rules)
{
    for (int iID : Ids(rules))
    {
        const MatchStageEntry* pRow = rules.GetEntry(iID);
        const int32_t iRule = pRow ? pRow->RuleID() : iID;
        // A rule that has a row has at least one stage. An absent rule may answer zero.
        Check(rules.GetStageCount(iRule) >= (pRow ? 1 : 0));
        for (int32_t iStage : kNumbers)
        {
            const MatchStageEntry* pFound = rules.GetStageEntry(iRule, iStage);
            Check(!pFound || (pFound->RuleID() == iRule && pFound->StageIndex() == iStage));
        }
        if (!pRow)
            continue;
        const int iRecords = pRow->GetIsLandStageCount();
        for (int32_t i : kNumbers)
        {
            const int iIndex = pRow->GetIsLandStageIndex(i);
            // The first turn's index is 1 even without records; other turns of
            // an empty list answer 0.
            Check(i == 0 ? iIndex == 1 : iRecords == 0 ? iIndex == 0 : iIndex >= 1 && iIndex <= iRecords);
            int32_t iBegin = 0, iEnd = 0, iTimes = 0, iValue = 0;
            pRow->GetIsLandStageInfo(i, iBegin, iEnd, iTimes);
            // Asking by turn must give the same begin, end and times as asking by the index that
            // the turn maps to.
            Check(iBegin == pRow->GetIsLandStageInfoBegin(iIndex) &&
                  iEnd == pRow->GetIsLandStageInfoEnd(iIndex) &&
                  iTimes == pRow->GetIsLandStageInfoTimes(iIndex));
            // A parameter is given only for positions 0 to GetParamCount()-1. For example, with 3
            // parameters, -1 and 3 fail.
            Check(pRow->GetParam(i, iValue) == (i >= 0 && i < pRow->GetParamCount()));
        }
    }
}

void AskFeatures(BankTable& bank, ExpTable& exp, ChatTable& chat, ActionTable& actions, MailTable& mail,
                 RewardTable& rewards)
{
    for (int iID : Ids(bank))
    {
        // An id without a row answers 99999 for the first integer.
        Check(bank.GetRowInt1(iID) == (bank.GetEntry(iID) ? bank.GetEntry(iID)->GetRowInt1() : 99999));
        // These getters are called only so that a bad read shows. Their results are not checked.
        bank.GetRowInt2(iID), bank.GetRowInt3(iID), bank.GetRowInt4(iID), bank.GetRowInt5(iID);
        bank.GetRowInt6(iID), bank.GetRowFloat(iID), bank.GetRowString1(iID), bank.GetRowString2(iID);
    }
    for (int iID : Ids(exp))
        Check(exp.NextExp(iID) ==
              (exp.GetEntry(iID) ? exp.GetEntry(iID)->NextExp() : ExpTable::NO_NEXT_LEVEL));
    for (int iID : Ids(chat))
        Check(chat.GetEntry(iID) || (chat.GetRowInt1(iID) == 0 && chat.GetRowInt2(iID) == 0));
    for (int iID : Ids(actions))
        if (const ActionEntry* p = actions.GetEntry(iID))
            (void)(p->ItemType() + p->ItemCount() + p->GoldSwitch() + p->GoldAmount() + p->ItemRequired());
    for (int iID : Ids(mail))
        for (int n = -1; n <= 20; ++n)
            Check(mail.GetEntry(iID) || mail.GetRowInt(iID, n) == 0);
    for (int iID : Ids(rewards))
    {
        rewards.GetColumn1(iID), rewards.GetColumn11(iID), rewards.GetColumn12(iID), rewards.GetColumn15(iID);
        rewards.GetColumn16(iID), rewards.GetColumn19(iID);
    }
}

void AskClient(CtTextTable& texts, CtIconTable& icons, CtModelTable& models, CtUrlTable& urls,
               CtShowTable& shows, CtFlagTable& flags, CtGameShowTable& games, CtWroldShowTable& worlds)
{
    for (int iID : Ids(texts))
        Check(texts.FindEntry(iID) || texts.GetText(iID).IsEmpty());
    for (int iID : Ids(icons))
        icons.GetIcon(iID);
    for (int iID : Ids(models))
        models.GetModel(iID);
    for (int iID : Ids(urls))
        urls.GetUrl(iID);
    for (int iID : Ids(shows))
        shows.GetFile(iID);
    for (int iID : Ids(flags))
    {
        const TUtTableEntry* pRow = flags.FindEntry(iID);
        const CtFlagTableEntry* p = static_cast<const CtFlagTableEntry*>(pRow);
        // For an id with no row, the id is used as both keys.
        const int32_t iFirst = p ? p->GetFirstKey() : iID, iSecond = p ? p->GetSecondKey() : iID;
        const int iKey = flags.GetKey(iFirst, iSecond);
        // The key found for a row's pair is an existing row whose id is at most this row's id.
        // That is, it is the lowest id sharing the pair.
        Check(!p || (iKey <= iID && flags.FindEntry(iKey) != nullptr));
        flags.GetFile(iFirst, iSecond);
    }
    int iTotal = 0;
    std::set<int32_t> sps;
    for (int iID : Ids(games))
        if (const CtGameShowTableEntry* p = games.GetEntry(iID))
            sps.insert(p->GetSpNumber());
    for (int32_t iSp : sps)
        iTotal += games.GetEntryCount(iSp);
    // Each entry counts under exactly one sp number. For example, rows with sp 5, 5 and 7 give 2+1
    // = 3, the table's total.
    Check(iTotal == games.GetEntryCount());
    games.GetFirstSpNumber();
    for (int iID : Ids(worlds))
    {
        worlds.GetLogoName(iID);
        if (const CtWroldShowTableEntry* p = worlds.GetEntry(iID))
            Check(worlds.GetEntryCount(p->GetSpNumber()) >= 1);
    }
    // An empty table answers 0 for its first sp number.
    Check(worlds.GetEntryCount() > 0 || worlds.GetFirstSpNumber() == 0);
}
// Every record's texts are its "item_text" row's, or empty without one.
void AskItems(item::ItemInfoLoader& rows, item::ItemTextInfoLoader& texts)
{
    item::ItemInfoManager items;
    // One record is built per row, with its texts taken from the text loader's row of the same id.
    items.BuildFrom(rows, texts);
    Check(int(items.Count()) == rows.GetEntryCount());
    for (const auto& kv : items.Items())
    {
        const item::ItemDetailInfo& info = *kv.second;
        const item::ItemTextInfoEntry* pText = texts.GetEntry(info.TID);
        const std::string asTexts[] = {info.Name,    info.Text2, info.Text3, info.Icon,
                                       info.UseText, info.Text6, info.Text7};
        for (int n = 1; n <= item::ItemTextInfoEntry::TEXTS; ++n)
            Check(pText ? asTexts[n - 1] == pText->Text(n).GetBuffer() : asTexts[n - 1].empty());
        // The lookup by id returns the very record held in the map, not a copy.
        Check(items.GetItemInfo(info.TID) == &info);
    }
    for (int iID : Ids(rows))
    {
        // The casts turn -1 and INT_MIN into large unsigned ids. A missing row must answer 0 for
        // column 5.
        Check(rows.GetEntry(uint32_t(iID)) || rows.GetInt(uint32_t(iID), 5) == 0);
        rows.GetText(uint32_t(iID), item::ItemInfoEntry::APPS_CELL);
        texts.GetName(uint32_t(iID)), texts.GetIcon(uint32_t(iID)), texts.GetText7(uint32_t(iID));
    }
}

// Every goods record's lists are its texts' pairs, none of id 0.
void AskGoods(market::GoodsLoader& rows)
{
    market::GoodsInfoManager goods;
    goods.BuildFrom(rows);
    Check(int(goods.Goods().size()) == rows.GetEntryCount());
    for (const auto& kv : goods.Goods())
    {
        const market::GoodsInfo& info = *kv.second;
        const market::GoodsEntry* pRow = rows.GetEntry(int(info.GetID()));
        // The row's raw texts are kept verbatim beside the parsed lists.
        Check(pRow && pRow->DestGoods == info.GetDestGoodsText() &&
              pRow->NormalPrice == info.GetNormalPriceText());
        for (const market::GoodsList* pList :
             {info.GetDestGoods(), info.GetNormalPrice(), info.GetVipPrice()})
            for (const market::GoodsPair& pair : *pList)
                Check(pair.ID != 0);
    }
    s_iReports = 0;
    goods.DumpAll();
    // The dump reports once per goods record plus two further lines. For example, 3 records give 5
    // reports.
    Check(s_iReports == int(goods.Goods().size()) + 2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static const bool s_bInit = Init();
    (void)s_bInit;
    if (uSize == 0)
        return 0;
    // fmemopen lets the table reader take the fuzz bytes as a FILE without writing them to disk.
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), uSize, "r");
    if (!pIn)
        return 0;
    TUtTable file;
    file.ReadText(pIn); // the tables read before an error are kept
    std::fclose(pIn);
    TUtTableListData* pTable = file.GetFirstTable();
    if (!pTable)
        return 0;
    // A second table of its own id, else the first.
    TUtTableListData* pTextTable = file.GetNextTable();
    // When the lookup by the second table's id yields another table, such as an earlier one with
    // the same id, the item texts fall back to the first table.
    if (!pTextTable || file.FindTable(pTextTable->GetTableID()) != pTextTable)
        pTextTable = pTable;

    RegionTable world;
    MatchTable matches;
    AppTable apps;
    AppLevelTable levels;
    // These four loaders are only loaded and checked, never asked.
    CheckTable(world, file, pTable);
    CheckTable(matches, file, pTable);
    CheckTable(apps, file, pTable);
    CheckTable(levels, file, pTable);

    MatchAwardTable awards;
    MatchRuleTable rules;
    BankTable bank;
    ExpTable exp;
    ChatTable chat;
    ActionTable actions;
    MailTable mail;
    RewardTable rewards;
    CtTextTable texts;
    CtIconTable icons;
    CtModelTable models;
    CtUrlTable urls;
    CtShowTable shows;
    CtFlagTable flags;
    CtGameShowTable games;
    CtWroldShowTable worlds;
    // Every loader reads the same first table whatever layout it expects, so most attempts are
    // refusals that leave the loader empty.
    for (GameTableLoader* p :
         std::vector<GameTableLoader*>{&awards, &rules, &bank, &exp, &chat, &actions, &mail, &rewards, &texts,
                                       &icons, &models, &urls, &shows, &flags, &games, &worlds})
        CheckTable(*p, file, pTable);
    // Refused loaders are still asked, but only about the fixed extra ids.
    AskAwards(awards);
    AskRules(rules);
    AskFeatures(bank, exp, chat, actions, mail, rewards);
    AskClient(texts, icons, models, urls, shows, flags, games, worlds);

    item::ItemInfoLoader itemRows;
    item::ItemTextInfoLoader itemTexts;
    market::GoodsLoader goodsRows;
    CheckTable(itemRows, file, pTable);
    // Only the item text loader reads the chosen second table. Item rows and goods read the first.
    CheckTable(itemTexts, file, pTextTable);
    CheckTable(goodsRows, file, pTable);
    AskItems(itemRows, itemTexts);
    AskGoods(goodsRows);
    return 0;
}
