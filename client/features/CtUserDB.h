// The logged-in account's own database, "accounts/<account>.db", open from
// the first login until the client ends and switched at every later login.
// The system prompts and the private-chat log keep their history in it.
#pragma once

#include "features/CppSQLite3.h"

#include "Utility/TUtString.h"

#include <string>

class CtUserDB
{
public:
    // The file lives under sRoot/accounts/ (the working folder by default).
    explicit CtUserDB(std::string sRoot = ".") : m_sRoot(std::move(sRoot)) {}
    CtUserDB(const CtUserDB&) = delete;
    CtUserDB& operator=(const CtUserDB&) = delete;

    // Opens the account's file, closing the one held before. An account name
    // that cannot be a file name, or a file that cannot be opened, is logged
    // and leaves the database without a connection.
    bool Initialize(const TUtString& sAccount);
    void Close() { m_kDB.Close(); }
    CppSQLite3DB& GetDB() { return m_kDB; }

    // The file of an account's database, or "" (logged) when the name cannot
    // be one file name. PrivateChat opens the same file through it.
    static std::string FileOf(const std::string& sAccountsFolder, const TUtString& sAccount);

private:
    std::string m_sRoot;
    CppSQLite3DB m_kDB;
};
