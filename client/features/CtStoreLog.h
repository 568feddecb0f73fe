// Log lines of the local stores: the store's own line, then SQLite's text of
// the failure (never a bound value), and a rollback that releases the write
// lock a failed transaction would otherwise keep.
#pragma once

class CppSQLite3DB;
class CppSQLite3Exception;

namespace CtStoreLog
{
void Error(const char* pcTitle, const char* pcText);
void Error(const char* pcTitle, const char* pcText, const CppSQLite3Exception& e);
void Warning(const char* pcTitle, const char* pcText);
// ROLLBACK when a transaction is open; errors of its own are swallowed.
void RollBack(CppSQLite3DB& kDB);
} // namespace CtStoreLog
