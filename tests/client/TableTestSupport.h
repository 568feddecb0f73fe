// Shared by the game-table tests: a fixed time zone and a fixed "now".
#pragma once

#include "Utility/TUtTime.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace ClientTest
{
// Sets TZ (a POSIX rule, so no zone files are needed) while it lives.
class TimeZone
{
public:
    explicit TimeZone(const char* pcZone)
    {
        const char* pcOld = std::getenv("TZ");
        m_bHadOld = pcOld != nullptr;
        if (pcOld)
            m_sOld = pcOld;
        Set(pcZone);
    }
    ~TimeZone()
    {
        if (m_bHadOld)
            ::setenv("TZ", m_sOld.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

    void Set(const char* pcZone)
    {
        ::setenv("TZ", pcZone, 1);
        ::tzset();
    }

private:
    std::string m_sOld;
    bool m_bHadOld = false;
};

// TUtGetTime answers Now() while it lives; tests move the clock by hand.
class FixedClock
{
public:
    explicit FixedClock(int64_t iNow) : m_pfnOld(TUtSetTimeSource(&Answer)) { Now() = iNow; }
    ~FixedClock() { TUtSetTimeSource(m_pfnOld); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    void Set(int64_t iNow) { Now() = iNow; }
    void Advance(int64_t iSeconds) { Now() += iSeconds; }

private:
    static int64_t& Now()
    {
        static int64_t s_iNow = 0;
        return s_iNow;
    }
    static int64_t Answer() { return Now(); }
    TUtTimeSource m_pfnOld;
};

// Times of 2009-08-01 and 2009-08-02 in UTC.
constexpr int64_t kAug1 = 1249084800;
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;
} // namespace ClientTest

#include "testkit/ScratchFolder.h"

#include <vector>

namespace ClientTest
{
typedef std::vector<std::string> TableRow;

// The text form of table 0 with these rows of iColumns cells (the rows'
// widths when -1; short rows are padded with empty cells), every cell that
// is not empty quoted.
inline std::string TableText(const std::vector<TableRow>& rows, int iColumns = -1, int iTableID = 0)
{
    if (iColumns < 0)
        iColumns = rows.empty() ? 0 : int(rows[0].size());
    std::string s = "Table: " + std::to_string(iTableID) + "\nDimension: 2," + std::to_string(rows.size()) +
                    "," + std::to_string(iColumns) + "\nRawData:\n";
    bool bFirst = true;
    for (const TableRow& row : rows)
    {
        for (int c = 0; c < iColumns; ++c)
        {
            const std::string sCell = size_t(c) < row.size() ? row[size_t(c)] : std::string();
            s += bFirst ? "" : ",";
            s += sCell.empty() ? sCell : "\"" + sCell + "\"";
            bFirst = false;
        }
        s += "\n";
    }
    return s;
}

// Writes the text as <folder>/<name> and answers its path.
inline std::string PutTable(const dvtest::ScratchFolder& folder, const std::string& sName,
                            const std::string& sText)
{
    const std::string sPath = folder / sName;
    dvtest::PutFile(sPath, sText);
    return sPath;
}
} // namespace ClientTest
