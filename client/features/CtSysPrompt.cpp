/*
 * Keeps the system prompts in memory, keyed by Time, and in the account database's sysprompt
 * table. Initialize creates the table if needed and loads every row. AddPrompt picks a free
 * second, keeps the prompt and then writes it; RemovePrompt deletes the row and then the entry.
 * KeepPrompt is the only place that fills the map and raises the shared counter, so loading adds
 * the table's rows to whatever count the counter already held.
 */
#include "features/CtSysPrompt.h"

#include "features/CtStoreLog.h"

#include "Utility/TUtTime.h"

#include <vector>

namespace
{
const char* const kCreatePrompts = "CREATE TABLE 'sysprompt'('ID' INTEGER PRIMARY KEY  AUTOINCREMENT NOT "
                                   "NULL UNIQUE DEFAULT 0,\t\t\t\t\t\t\t\t\t "
                                   "'Subject' VARCHAR(100) NOT NULL DEFAULT '', 'Content' VARCHAR(100) NOT "
                                   "NULL DEFAULT '', \t\t\t\t\t\t\t\t\t "
                                   "'Time' INTEGER NOT NULL DEFAULT 0 )";
const char* const kInsertPrompt =
    "insert into sysprompt('Subject', 'Content', 'Time') \t\t\t\t\t\t\t\t   values(?,?,?);";
const char* const kUpdatePrompt = "update sysprompt set 'Subject'=?, 'Content'=? where Time=?";
const char* const kCountPrompt = "select count(*) from sysprompt where Time=?";
} // namespace

void CtSysPrompt::Initialize()
{
    try
    {
        // A failure to create the table is logged separately from a failure to check for it, and
        // LoadPrompts runs in both cases.
        if (!_DB().HasTable("sysprompt"))
        {
            try
            {
                _DB().ExecuteUpdateChecked(kCreatePrompts);
            }
            catch (const CppSQLite3Exception& e)
            {
                CtStoreLog::Error("CtSysPrompt::Initialize() Error!", "Create sysprompt table failed", e);
            }
        }
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtSysPrompt::Initialize() Error!", "open sysprompt table failed", e);
    }
    LoadPrompts();
}

bool CtSysPrompt::LoadPrompts()
{
    // Kept only once the whole table has been read, so a failure counts nothing.
    std::vector<std::unique_ptr<CtSysPromptItem>> kLoaded;
    try
    {
        CppSQLite3Query kQuery = _DB().ExecuteQuery("select * from sysprompt;");
        for (; !kQuery.AtEnd(); kQuery.NextRow())
        {
            auto pItem = std::make_unique<CtSysPromptItem>();
            // Column 0 is the row id; Subject, Content and Time are columns 1 to 3, as the table
            // is created.
            pItem->Subject = kQuery.FieldString(1, "");
            pItem->Content = kQuery.FieldString(2, "");
            pItem->Time = static_cast<uint32_t>(kQuery.FieldInt(3, 0));
            kLoaded.push_back(std::move(pItem));
        }
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtSysPrompt::LoadPrompts() Error!", "load table sysprompt failed", e);
        return false;
    }
    // Prompts that share a Time leave only the last one in the map, yet each one raises the count.
    for (auto& pItem : kLoaded)
        KeepPrompt(std::move(pItem));
    return true;
}

void CtSysPrompt::AddPrompt(const TUtString& sSubject, const TUtString& sContent)
{
    auto pItem = std::make_unique<CtSysPromptItem>();
    pItem->Subject = sSubject;
    pItem->Content = sContent;
    uint32_t uTime = static_cast<uint32_t>(TUtGetTime());
    // Time is the key: a second prompt in the same second would replace the first.
    while (m_kPrompts.count(uTime))
        ++uTime;
    // With prompts kept at 100 and 101 and the clock at 100, the new prompt takes 102.
    pItem->Time = uTime;
    // The reference stays valid after the move because the map owns the same object. The prompt
    // stays in memory even when the write below fails.
    const CtSysPromptItem& kItem = *pItem;
    KeepPrompt(std::move(pItem));
    InsertIntoDB(kItem);
}

void CtSysPrompt::RemovePrompt(uint32_t uTime)
{
    // The map entry is erased even when the delete fails, and the row then comes back on the next
    // load.
    DeletePromptRow(uTime);
    m_kPrompts.erase(uTime);
}

bool CtSysPrompt::InsertIntoDB(const CtSysPromptItem& kPrompt)
{
    try
    {
        _DB().ExecuteUpdateChecked("begin transaction;");
        CppSQLite3Statement kInsert = _DB().Prepare(kInsertPrompt);
        CppSQLite3Statement kUpdate = _DB().Prepare(kUpdatePrompt);
        CppSQLite3Statement kCount = _DB().Prepare(kCountPrompt);
        kCount.BindInt(1, static_cast<int>(kPrompt.Time));
        bool bHasRow = false;
        {
            CppSQLite3Query kQuery = kCount.ExecuteQuery();
            // The block closes the query before the count statement is reset.
            bHasRow = !kQuery.AtEnd() && kQuery.FieldInt(0, 0) > 0;
        }
        kCount.Reset();
        // Time is stored as a signed int, so the count, the update and the insert all bind the
        // same cast value.
        CppSQLite3Statement& kStatement = bHasRow ? kUpdate : kInsert;
        kStatement.BindText(1, kPrompt.Subject.GetBuffer());
        kStatement.BindText(2, kPrompt.Content.GetBuffer());
        kStatement.BindInt(3, static_cast<int>(kPrompt.Time));
        kStatement.ExecuteUpdate();
        _DB().ExecuteUpdateChecked("commit transaction;");
        return true;
    }
    catch (const CppSQLite3Exception& e)
    {
        // Any step from begin to commit lands here. The rollback undoes a begun transaction and
        // does nothing when begin itself failed.
        CtStoreLog::RollBack(_DB());
        CtStoreLog::Error("CtSysPrompt::InsertIntoDB Error!", "insert date into table sysprompt failed", e);
        return false;
    }
}

bool CtSysPrompt::DeletePromptRow(uint32_t uTime)
{
    try
    {
        _DB().ExecuteUpdateChecked("begin transaction;");
        CppSQLite3Statement kDelete = _DB().Prepare("delete from sysprompt where Time=?;");
        kDelete.BindInt(1, static_cast<int>(uTime));
        kDelete.ExecuteUpdate();
        kDelete.Reset();
        _DB().ExecuteUpdateChecked("commit transaction;");
        return true;
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::RollBack(_DB());
        CtStoreLog::Error("CtSysPrompt::DeletePromptRow() Error!", "delete from table sysprompt failed", e);
        return false;
    }
}

void CtSysPrompt::KeepPrompt(std::unique_ptr<CtSysPromptItem> pPrompt)
{
    const uint32_t uTime = pPrompt->Time;
    m_kPrompts[uTime] = std::move(pPrompt);
    if (m_pCounter)
        m_pCounter->SetPromptCount(m_pCounter->GetPromptCount() + 1);
}
