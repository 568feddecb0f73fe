// The owner of the game tables. The client application loads them once at
// start-up (Load); features, panels and scripts then reach every table here.
// The platform's tables are in TableCenter, the presentation tables in
// CtTableCenter. Match tables other than "matchlist", the match award and the
// match rule tables are read on their first request; a failed request caches
// nothing and the next one tries again.
//
// Table files come from the update server: a missing or refused eagerly
// loaded table stops the load there (logged, Load answers false); the
// tables before it stay loaded and none after it is read.
#pragma once

#include "tables/AppTable.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "tables/MatchAwardTable.h"
#include "tables/MatchTable.h"
#include "tables/RegionTable.h"

#include <map>
#include <memory>
#include <string>

namespace Nx
{
class TableCenter
{
public:
    TableCenter();
    virtual ~TableCenter();
    TableCenter(const TableCenter&) = delete;
    TableCenter& operator=(const TableCenter&) = delete;

    // Reads the eagerly loaded tables from the folder (a trailing '/' is
    // added when missing) in their fixed order. The sp number picks the
    // client's URL table.
    virtual bool Load(const char* pcTableFolder, int iSpNumber);

    RegionTable* GetRegionTable() const { return m_pWorld.get(); }
    AppTable* GetAppTable() const { return m_pApps.get(); }
    ExpTable* GetExpTable() const { return m_pExp.get(); }
    AppLevelTable* GetAppLevelTable() const { return m_pAppLevels.get(); }
    MailTable* GetMailTable() const { return m_pMail.get(); }
    BankTable* GetBankTable() const { return m_pBank.get(); }
    ChatTable* GetChatTable() const { return m_pChat.get(); }
    ActionTable* GetActionTable() const { return m_pActions.get(); }

    // The match table of that file, read on the first request. A name
    // without folder lies in the default table folder and is cached under
    // that full path, so "matchlist" and the loaded path give one table.
    MatchTable* GetMatchTable(const char* pcName);
    // The "matchlist" table of the folder Load read.
    MatchTable* GetMatchList() { return GetMatchTable(PathOf("matchlist").c_str()); }
    // The row of the id in the first cached match table (by name) holding it.
    MatchEntry* GetMatchEntry(int iID) const;
    // The argument is not used.
    MatchAwardTable* GetMatchAwardTable(int iUnused = 0);
    MatchRuleTable* GetMatchRuleTable();

    // The folder's path with its trailing '/'.
    const std::string& GetFolder() const { return m_sFolder; }

protected:
    // Creates the table and loads it from the folder's file; on failure logs
    // the text under the title, drops the table (its getter answers null)
    // and answers false.
    template <class Table>
    bool LoadEager(std::unique_ptr<Table>& pTable, const char* pcFile, const char* pcTitle,
                   const char* pcText)
    {
        pTable.reset(new Table);
        if (LoadFile(*pTable, pcFile, pcTitle, pcText))
            return true;
        pTable.reset();
        return false;
    }
    bool LoadFile(GameTableLoader& table, const char* pcFile, const char* pcTitle, const char* pcText);
    std::string PathOf(const char* pcFile) const { return m_sFolder + pcFile; }

private:
    template <class Table> Table* Lazy(std::unique_ptr<Table>& pTable, const char* pcFile);

    std::string m_sFolder;
    std::unique_ptr<RegionTable> m_pWorld;
    std::map<std::string, std::unique_ptr<MatchTable>> m_Matches;
    std::unique_ptr<AppTable> m_pApps;
    std::unique_ptr<RewardTable> m_pRewards;
    std::unique_ptr<MailTable> m_pMail;
    std::unique_ptr<BankTable> m_pBank;
    std::unique_ptr<ExpTable> m_pExp;
    std::unique_ptr<ChatTable> m_pChat;
    std::unique_ptr<ActionTable> m_pActions;
    std::unique_ptr<MatchRuleTable> m_pRules;
    std::unique_ptr<AppLevelTable> m_pAppLevels;
    std::unique_ptr<MatchAwardTable> m_pAwards;
};

class CtTableCenter : public TableCenter
{
public:
    CtTableCenter();
    ~CtTableCenter() override;

    bool Load(const char* pcTableFolder, int iSpNumber) override;

    CtIconTable* GetIconTable() const { return m_pIcons.get(); }
    CtModelTable* GetModelTable() const { return m_pModels.get(); }
    CtShowTable* GetShowTable() const { return m_pShows.get(); }
    CtTextTable* GetTextTable() const { return m_pTexts.get(); }
    CtUrlTable* GetUrlTable() const { return m_pUrls.get(); }
    CtGameShowTable* GetGameShowTable() const { return m_pGameShows.get(); }
    // The client's own copy of "reward".
    RewardTable* GetRewardTable() const { return m_pRewards.get(); }
    CtFlagTable* GetFlagTable() const { return m_pFlags.get(); }
    CtWroldShowTable* GetWorldShowTable() const { return m_pWorldShows.get(); }

private:
    std::unique_ptr<CtIconTable> m_pIcons;
    std::unique_ptr<CtModelTable> m_pModels;
    std::unique_ptr<CtShowTable> m_pShows;
    std::unique_ptr<CtTextTable> m_pTexts;
    std::unique_ptr<CtUrlTable> m_pUrls;
    std::unique_ptr<CtGameShowTable> m_pGameShows;
    std::unique_ptr<RewardTable> m_pRewards;
    std::unique_ptr<CtFlagTable> m_pFlags;
    std::unique_ptr<CtWroldShowTable> m_pWorldShows;
};
} // namespace Nx
