// The accounts that logged in on this machine, newest first, optionally with
// their passwords, and the network line the player chose: kept in memory for
// the login panel and in "accounts/users.db".
//
// No database error leaves the store: each operation logs it and answers its
// neutral value (an empty list, line 0, false). Remembered passwords are
// stored enciphered (CtPasswordSeal); older clients' clear values are read and
// enciphered by the next save.
#pragma once

#include "features/CppSQLite3.h"
#include "features/CtPasswordSeal.h"

#include "Utility/TUtString.h"

#include <memory>
#include <string>
#include <vector>

struct CtSavedUser
{
    CtSavedUser() = default;
    // A new account, with a fresh key.
    CtSavedUser(const TUtString& sAccount, const TUtString& sPassword);

    // 128 characters, each a byte from 1 to 254 drawn at random.
    void GenerateKey();

    int32_t ID = 0; // the users row; 0 while the account has none
    TUtString Account;
    TUtString Password;
    int32_t Index = 0;
    TUtString Key;
};

class CtLoadUsers
{
public:
    // The store lives under sRoot/accounts/ (the working folder by default).
    explicit CtLoadUsers(std::string sRoot = ".");
    // Saves the list, then closes the database.
    ~CtLoadUsers();
    CtLoadUsers(const CtLoadUsers&) = delete;
    CtLoadUsers& operator=(const CtLoadUsers&) = delete;

    void Initialize();

    int GetLineID();
    void SetLineID(int iLine);

    int GetUserCount() const { return static_cast<int>(m_kUsers.size()); }
    void GetUserAt(int i, TUtString& sAccount, TUtString& sPassword) const;
    TUtString GetAccountAt(int i) const;
    TUtString GetPassword(const TUtString& sAccount) const;
    // Byte for byte: accounts differing in letter case are different accounts.
    CtSavedUser* FindUser(const TUtString& sAccount) const;

    void AddUser(const TUtString& sAccount, const TUtString& sPassword, bool bSortNow, int iIndex);
    void RemoveUser(const TUtString& sAccount);
    // Writes the whole list in one transaction; false (nothing written) on failure.
    bool SaveUsers();

    bool LoadUsers();
    // False when the list already holds the account: the record is dropped.
    bool AddLoadedUser(const TUtString& sAccount, const TUtString& sPassword, const TUtString& sKey, int iID,
                       bool bSortNow, int iIndex);
    void SortUsers();
    bool DeleteUserRow(int iID);

private:
    std::string m_sRoot;
    std::vector<std::unique_ptr<CtSavedUser>> m_kUsers;
    CppSQLite3DB m_kDB;
    CtPasswordSeal m_kSeal;
};
