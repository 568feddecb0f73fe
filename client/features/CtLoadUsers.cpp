/*
 * Keeps the remembered accounts in memory and mirrors them into the users table of an SQLite
 * store, with the chosen line in the sys table. Initialize prepares the folder, points the seal at
 * the key file, opens or creates both tables, then runs LoadUsers. LoadUsers opens each stored
 * password through the seal and drops rows of accounts already held. AddUser and RemoveUser change
 * the list, and RemoveUser also deletes a saved row at once. SaveUsers, which the destructor also
 * runs, writes the whole list back in list order, and SortUsers keeps each Index equal to its
 * 1-based position.
 */
#include "features/CtLoadUsers.h"

#include "features/CtAccountFiles.h"
#include "features/CtStoreLog.h"

#include "Maths/TMhRand.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kCreateUsers =
    "CREATE TABLE 'users'('ID' INTEGER PRIMARY KEY  AUTOINCREMENT NOT NULL UNIQUE DEFAULT "
    "0,\t\t\t\t\t\t\t\t\t "
    "'Index' INTEGER NOT NULL DEFAULT 0, 'Account' VARCHAR(100) NOT NULL DEFAULT '', \t\t\t\t\t\t\t\t\t "
    "'Password' VARCHAR(400) NOT NULL DEFAULT '', 'Key' VARCHAR(600) NOT NULL DEFAULT '')";
const char* const kCreateSys =
    "CREATE TABLE 'sys' ('LineID' int DEFAULT 0); insert into sys(LineID) values(0)";
const char* const kInsertUser =
    "insert into users('Index', 'Account', 'Password', 'Key') \t\t\t\t\t\t\t\t   values(?,?,?,?);";
const char* const kUpdateUser =
    "update users set 'Index'=?, 'Account'=?, 'Password'=?, 'Key'=?\t\t\t\t\t\t\t\t   where ID=?";
const char* const kCountUser = "select count(*) from users where ID=?";

constexpr int kKeyLength = 128;

// Compares lengths first, so memcmp never reads past the shorter buffer; there is no case folding.
bool SameBytes(const TUtString& a, const TUtString& b)
{
    return a.GetLength() == b.GetLength() &&
           std::memcmp(a.GetBuffer(), b.GetBuffer(), static_cast<size_t>(a.GetLength())) == 0;
}

// Answers the number of rows with this ID, 0 when the query yields no row. The query is scoped so
// it is finished before Reset, which lets SaveUsers bind the same statement again for the next
// record.
int CountRows(CppSQLite3Statement& kCount, int iID)
{
    kCount.BindInt(1, iID);
    int n = 0;
    {
        CppSQLite3Query kQuery = kCount.ExecuteQuery();
        n = kQuery.AtEnd() ? 0 : kQuery.FieldInt(0, 0);
    }
    kCount.Reset();
    return n;
}
} // namespace

CtSavedUser::CtSavedUser(const TUtString& sAccount, const TUtString& sPassword)
    : Account(sAccount), Password(sPassword)
{
    GenerateKey();
}

void CtSavedUser::GenerateKey()
{
    // One extra byte for the terminator, so the assignment to Key reads the buffer as a C string.
    char acKey[kKeyLength + 1];
    for (int i = 0; i < kKeyLength; ++i)
        acKey[i] = static_cast<char>(TMhRand(1, 254, 0, 60, 5));
    acKey[kKeyLength] = 0;
    Key = acKey;
}

CtLoadUsers::CtLoadUsers(std::string sRoot) : m_sRoot(std::move(sRoot)) {}

CtLoadUsers::~CtLoadUsers()
{
    // Saving comes before Close; once the database is not open, SaveUsers writes nothing.
    SaveUsers();
    m_kDB.Close();
}

void CtLoadUsers::Initialize()
{
    std::string sFolder;
    // When the folder cannot be prepared, no key file or database is set up and LoadUsers is not
    // run, so the list stays empty.
    if (!CtAccountFiles::PrepareFolder(m_sRoot, sFolder))
    {
        CtStoreLog::Error("CtLoadUsers::Initialize() Error!", "open users.db failed");
        return;
    }
    // Set before LoadUsers, whose Open calls need it to read stored passwords.
    m_kSeal.SetKeyFile(sFolder + "/.users.key");
    try
    {
        CtAccountFiles::OpenStore(m_kDB, sFolder + "/users.db");
        if (!m_kDB.HasTable("users"))
        {
            // Its own try block, so a failure creating users is logged and the sys check still
            // runs.
            try
            {
                m_kDB.ExecuteUpdateChecked(kCreateUsers);
            }
            catch (const CppSQLite3Exception& e)
            {
                CtStoreLog::Error("CtLoadUsers::Initialize() Error!", "Create table users failed", e);
            }
        }
        if (!m_kDB.HasTable("sys"))
            m_kDB.ExecuteUpdate(kCreateSys);
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtLoadUsers::Initialize() Error!", "open users.db failed", e);
    }
    // Runs even when opening failed; LoadUsers then logs its own failure and leaves the list
    // empty.
    LoadUsers();
}

bool CtLoadUsers::LoadUsers()
{
    struct Row
    {
        int32_t iID, iIndex;
        TUtString sAccount, sStored;
    };
    // All rows are read before any record is built, because duplicates are deleted afterwards.
    // Columns follow the table's order: ID, Index, Account, Password.
    std::vector<Row> kRows;
    try
    {
        CppSQLite3Query kQuery = m_kDB.ExecuteQuery("select * from users;");
        for (; !kQuery.AtEnd(); kQuery.NextRow())
            kRows.push_back({kQuery.FieldInt(0, 0), kQuery.FieldInt(1, 0),
                             TUtString(kQuery.FieldString(2, "")), TUtString(kQuery.FieldString(3, ""))});
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtLoadUsers::LoadUsers() Error!", "load table users failed", e);
        m_kUsers.clear();
        return false;
    }

    // Rows of an account already held go once the query is done with the table.
    std::vector<int32_t> kDuplicates;
    for (const Row& r : kRows)
    {
        TUtString sPassword;
        // A password that cannot be opened leaves sPassword empty, and the account is still listed
        // without one.
        if (!m_kSeal.Open(r.sAccount, r.sStored.GetBuffer(), sPassword))
            CtStoreLog::Warning("CtLoadUsers::LoadUsers() Warning!",
                                "a saved password cannot be read; cleared");
        // The first row of an account in query order is kept. Each later row of the same account
        // gets false here and is deleted below.
        if (!AddLoadedUser(r.sAccount, sPassword, TUtString(), r.iID, false, r.iIndex))
            kDuplicates.push_back(r.iID);
    }
    for (int32_t iID : kDuplicates)
        DeleteUserRow(iID);
    SortUsers();
    return true;
}

bool CtLoadUsers::AddLoadedUser(const TUtString& sAccount, const TUtString& sPassword, const TUtString& sKey,
                                int iID, bool bSortNow, int iIndex)
{
    (void)sKey; // a loaded record gets a fresh key
    // A duplicate never replaces the held record; its ID and Index are discarded with it.
    if (FindUser(sAccount))
        return false;
    auto pUser = std::make_unique<CtSavedUser>(sAccount, sPassword);
    pUser->ID = iID;
    pUser->Index = iIndex;
    m_kUsers.push_back(std::move(pUser));
    if (bSortNow)
        SortUsers();
    return true;
}

void CtLoadUsers::SortUsers()
{
    // Stable, so equal Index values keep their list order. Records with 5, 0, 5 end up ordered 0,
    // 5, 5 and are renumbered 1, 2, 3.
    std::stable_sort(m_kUsers.begin(), m_kUsers.end(),
                     [](const std::unique_ptr<CtSavedUser>& a, const std::unique_ptr<CtSavedUser>& b)
                     { return a->Index < b->Index; });
    int32_t iIndex = 1;
    for (auto& pUser : m_kUsers)
        pUser->Index = iIndex++;
}

int CtLoadUsers::GetLineID()
{
    try
    {
        {
            // Scoped so the query is finished before the insert below. With no sys row, one is
            // inserted with LineID 0 and 0 is answered; errors also answer 0.
            CppSQLite3Query kQuery = m_kDB.ExecuteQuery("select LineID from sys limit 1");
            if (!kQuery.AtEnd())
                return kQuery.FieldInt(0, 0);
        }
        CppSQLite3Statement kInsert = m_kDB.Prepare("insert into sys(LineID) values(?)");
        kInsert.BindInt(1, 0);
        kInsert.ExecuteUpdate();
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtLoadUsers::GetLineID() Error!", "read table sys failed", e);
    }
    return 0;
}

void CtLoadUsers::SetLineID(int iLine)
{
    try
    {
        // No where clause, so every sys row gets the line.
        CppSQLite3Statement kUpdate = m_kDB.Prepare("update sys set LineID=?");
        kUpdate.BindInt(1, iLine);
        kUpdate.ExecuteUpdate();
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::Error("CtLoadUsers::SetLineID() Error!", "update table sys failed", e);
    }
}

void CtLoadUsers::GetUserAt(int i, TUtString& sAccount, TUtString& sPassword) const
{
    // Cleared first, so an index out of range yields two empty texts.
    sAccount = "";
    sPassword = "";
    if (i >= 0 && i < GetUserCount())
    {
        sAccount = m_kUsers[static_cast<size_t>(i)]->Account;
        sPassword = m_kUsers[static_cast<size_t>(i)]->Password;
    }
}

TUtString CtLoadUsers::GetAccountAt(int i) const
{
    if (i < 0 || i >= GetUserCount())
        return TUtString();
    return m_kUsers[static_cast<size_t>(i)]->Account;
}

TUtString CtLoadUsers::GetPassword(const TUtString& sAccount) const
{
    const CtSavedUser* pUser = FindUser(sAccount);
    return pUser ? pUser->Password : TUtString();
}

CtSavedUser* CtLoadUsers::FindUser(const TUtString& sAccount) const
{
    for (const auto& pUser : m_kUsers)
    {
        if (SameBytes(pUser->Account, sAccount))
            return pUser.get();
    }
    return nullptr;
}

void CtLoadUsers::AddUser(const TUtString& sAccount, const TUtString& sPassword, bool bSortNow, int iIndex)
{
    // A held account is updated in place and keeps its ID, so the next save updates its row. A new
    // record has ID 0 and the next save inserts it.
    if (CtSavedUser* pUser = FindUser(sAccount))
    {
        pUser->Account = sAccount;
        pUser->Password = sPassword;
        pUser->Index = iIndex;
    }
    else
    {
        auto pNew = std::make_unique<CtSavedUser>(sAccount, sPassword);
        pNew->Index = iIndex;
        m_kUsers.push_back(std::move(pNew));
    }
    if (bSortNow)
        SortUsers();
}

void CtLoadUsers::RemoveUser(const TUtString& sAccount)
{
    auto it =
        std::find_if(m_kUsers.begin(), m_kUsers.end(),
                     [&](const std::unique_ptr<CtSavedUser>& p) { return SameBytes(p->Account, sAccount); });
    if (it == m_kUsers.end())
        return;
    // Read before erase destroys the record. ID 0 means the record was never saved, so it has no
    // row.
    const int32_t iID = (*it)->ID;
    m_kUsers.erase(it);
    if (iID != 0)
        DeleteUserRow(iID);
    // Closes the gap the removal left in the Index numbering.
    SortUsers();
}

bool CtLoadUsers::DeleteUserRow(int iID)
{
    try
    {
        m_kDB.ExecuteUpdateChecked("begin transaction;");
        CppSQLite3Statement kDelete = m_kDB.Prepare("delete from users where ID=?;");
        kDelete.BindInt(1, iID);
        kDelete.ExecuteUpdate();
        kDelete.Reset();
        m_kDB.ExecuteUpdateChecked("commit transaction;");
        return true;
    }
    catch (const CppSQLite3Exception& e)
    {
        CtStoreLog::RollBack(m_kDB);
        CtStoreLog::Error("CtLoadUsers::DeleteUserRow() Error!", "delete from table users failed", e);
        return false;
    }
}

bool CtLoadUsers::SaveUsers()
{
    if (!m_kDB.IsOpen())
        return false;
    // Row ids the inserts give, copied to their records once the whole save stands.
    std::vector<std::pair<CtSavedUser*, int32_t>> kNewRows;
    try
    {
        m_kDB.ExecuteUpdateChecked("begin transaction;");
        CppSQLite3Statement kInsert = m_kDB.Prepare(kInsertUser);
        CppSQLite3Statement kUpdate = m_kDB.Prepare(kUpdateUser);
        CppSQLite3Statement kCount = m_kDB.Prepare(kCountUser);
        // Sorting first makes each record's Index equal to the iPosition written for it.
        SortUsers();
        int iPosition = 1;
        for (auto& pUser : m_kUsers)
        {
            // Every record gets a fresh key on each save.
            pUser->GenerateKey();
            TUtString sStored;
            if (!m_kSeal.Seal(pUser->Account, pUser->Password, sStored))
                CtStoreLog::Warning("CtLoadUsers::SaveUsers() Warning!",
                                    "no key for remembered passwords; the password is not kept");
            // A record whose ID has no row, including ID 0, is inserted; otherwise its row is
            // updated. Only the update binds the fifth parameter, the ID.
            const bool bHasRow = CountRows(kCount, pUser->ID) > 0;
            CppSQLite3Statement& kStatement = bHasRow ? kUpdate : kInsert;
            kStatement.BindInt(1, iPosition);
            kStatement.BindText(2, pUser->Account.GetBuffer());
            kStatement.BindText(3, sStored.GetBuffer());
            kStatement.BindText(4, pUser->Key.GetBuffer());
            if (bHasRow)
                kStatement.BindInt(5, pUser->ID);
            kStatement.ExecuteUpdate();
            // Read right after this insert, before the next record's insert changes it.
            if (!bHasRow)
                kNewRows.emplace_back(pUser.get(), static_cast<int32_t>(m_kDB.LastRowId()));
            ++iPosition;
        }
        m_kDB.ExecuteUpdateChecked("commit transaction;");
    }
    catch (const CppSQLite3Exception& e)
    {
        // A failure rolls back the whole save, so the table keeps its earlier rows and no record's
        // ID changes.
        CtStoreLog::RollBack(m_kDB);
        CtStoreLog::Error("CtLoadUsers::SaveUsers() Error!", "update table users failed", e);
        return false;
    }
    // A later save or removal then finds the row instead of adding a second one.
    for (auto& kNew : kNewRows)
        kNew.first->ID = kNew.second;
    return true;
}
