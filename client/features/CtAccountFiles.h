// Where the client keeps account data: the folder "accounts/" under a root
// (the working folder), mode 0700, with database files of mode 0600 made
// before SQLite opens them (its journals take the database's mode).
#pragma once

#include <string>

class CppSQLite3DB;

namespace CtAccountFiles
{
// "<root>/accounts", made when missing; a wider mode is tightened with a log
// line. False, logged, when the folder cannot be had.
bool PrepareFolder(const std::string& sRoot, std::string& sFolder);

// Opens (or creates) a store's database at sPath. A file that is not a
// database is renamed "<name>.damaged" with a warning and made anew, so
// nothing is destroyed and the store keeps working. Raises the wrapper's
// exception when no usable connection can be had.
void OpenStore(CppSQLite3DB& kDB, const std::string& sPath);
} // namespace CtAccountFiles
