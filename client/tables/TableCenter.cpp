/*
 * Loads the game tables from one folder. Load adds the folder's trailing separator, then creates
 * each eager table through LoadEager, which logs, drops the table and stops Load at the first file
 * LoadTable refuses. Match tables live in a map keyed by the resolved name and are read on their
 * first request. The award and rule tables are filled by Lazy on their first request and retried
 * after a failure. CtTableCenter runs the base Load first, so a base failure stops it before any
 * of its own tables.
 */
#include "tables/TableCenter.h"

#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"

namespace Nx
{
namespace
{
const char* const kLoadError = "TableCenter::Load Error !";
const char* const kCtLoadError = "CtTableCenter::Load Error !";
} // namespace

TableCenter::TableCenter() = default;
TableCenter::~TableCenter() = default;

bool TableCenter::LoadFile(GameTableLoader& table, const char* pcFile, const char* pcTitle,
                           const char* pcText)
{
    if (table.LoadTable(PathOf(pcFile).c_str(), 0))
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
    return false;
}

bool TableCenter::Load(const char* pcTableFolder, int iSpNumber)
{
    (void)iSpNumber;
    m_sFolder = pcTableFolder ? pcTableFolder : "";
    // With the separator in place, PathOf can join by concatenation: "tables" and "world" give
    // "tables/world".
    if (!m_sFolder.empty() && m_sFolder.back() != '/' && m_sFolder.back() != '\\')
        m_sFolder += '/';

    if (!LoadEager(m_pWorld, "world", kLoadError, "Load world table error!\n"))
        return false;
    // This caches the match list through the same path that later GetMatchTable calls use.
    if (!GetMatchTable(PathOf("matchlist").c_str()))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kLoadError, "Load match table error!\n");
        return false;
    }
    if (!LoadEager(m_pApps, "app", kLoadError, "load app table error!\n"))
        return false;
    if (!LoadEager(m_pRewards, "reward", kLoadError, "load reward table error!\n"))
        return false;
    if (!LoadEager(m_pMail, "mail", kLoadError, "load mail table error!\n"))
        return false;
    if (!LoadEager(m_pBank, "bank", kLoadError, "load bank table error!\n"))
        return false;
    if (!LoadEager(m_pExp, "exp", kLoadError, "load exp table error!\n"))
        return false;
    if (!LoadEager(m_pChat, "chat", kLoadError, "load chat table error!\n"))
        return false;
    if (!LoadEager(m_pActions, "action", kLoadError, "load action table error!\n"))
        return false;
    return LoadEager(m_pAppLevels, "applevel", kLoadError, "load applevel table error!\n");
}

MatchTable* TableCenter::GetMatchTable(const char* pcName)
{
    if (!pcName)
        return nullptr;
    const std::string sKey = TUtTable::ResolveName(pcName).GetBuffer();
    const auto found = m_Matches.find(sKey);
    if (found != m_Matches.end())
        return found->second.get();
    std::unique_ptr<MatchTable> pTable(new MatchTable);
    // A failed load caches nothing, so the next request reads the file again.
    if (!pTable->LoadTable(sKey.c_str(), 0))
        return nullptr;
    return (m_Matches[sKey] = std::move(pTable)).get();
}

MatchEntry* TableCenter::GetMatchEntry(int iID) const
{
    // The map is searched in key order, so the first name holding the id wins.
    for (const auto& table : m_Matches)
        if (MatchEntry* p = table.second->GetEntry(iID))
            return p;
    return nullptr;
}

template <class Table> Table* TableCenter::Lazy(std::unique_ptr<Table>& pTable, const char* pcFile)
{
    if (!pTable)
    {
        std::unique_ptr<Table> pNew(new Table);
        // A table that fails to load is discarded, so a later call tries again.
        if (pNew->LoadTable(PathOf(pcFile).c_str(), 0))
            pTable = std::move(pNew);
    }
    return pTable.get();
}

MatchAwardTable* TableCenter::GetMatchAwardTable(int iUnused)
{
    (void)iUnused;
    return Lazy(m_pAwards, "matchaward");
}

MatchRuleTable* TableCenter::GetMatchRuleTable()
{
    return Lazy(m_pRules, "matchrule");
}

CtTableCenter::CtTableCenter() = default;
CtTableCenter::~CtTableCenter() = default;

bool CtTableCenter::Load(const char* pcTableFolder, int iSpNumber)
{
    if (!TableCenter::Load(pcTableFolder, iSpNumber))
        return false;
    if (!LoadEager(m_pGameShows, "game_show", kCtLoadError, "Load game_show table error!\n"))
        return false;
    if (!LoadEager(m_pIcons, "icon", kCtLoadError, "Load icon table error!\n"))
        return false;
    if (!LoadEager(m_pModels, "model", kCtLoadError, "Load model table error!\n"))
        return false;
    if (!LoadEager(m_pTexts, "text", kCtLoadError, "Load text table error!\n"))
        return false;
    // Sp number 3 gives the file "url_3".
    const std::string sUrl = "url_" + std::to_string(iSpNumber);
    if (!LoadEager(m_pUrls, sUrl.c_str(), kCtLoadError, "Load url table error!\n"))
        return false;
    if (!LoadEager(m_pShows, "show", kCtLoadError, "Load show_table table error!\n"))
        return false;
    // This fills CtTableCenter's own m_pRewards, which is separate from the base's private one, so
    // "reward" is read a second time.
    if (!LoadEager(m_pRewards, "reward", kCtLoadError, "Load reward table error!\n"))
        return false;
    if (!LoadEager(m_pFlags, "flag", kCtLoadError, "load flag table error!\n"))
        return false;
    return LoadEager(m_pWorldShows, "worldshow", kCtLoadError, "load worldshow table error!\n");
}
} // namespace Nx
