// Readers of the game-table cells that pack more than one value: a flag, an
// integer pair, a list, IPv4 address ranges, a local date and time, and sets
// of time windows. They never fail loudly: text that does not match leaves
// the output as it was, so that the row keeps its constructor's default; the
// list readers stop at the first unreadable piece.
//
// Tables come from the update server, so nothing here trusts a cell: numbers
// beyond 32 bits saturate, every piece is bounded, and a list cell of
// Table_MaxStrLen characters or more is refused with a warning naming the
// table file being read (TableCellSource) instead of being split.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Nx
{
enum
{
    // List, range and window cells must be shorter than this.
    Table_MaxStrLen = 1024,
    // The longest address text of an address pair ("255.255.255.255" has 15).
    Table_MaxAddressLen = 19,
    // The longest date and time text of a time window.
    Table_MaxTimeLen = 127,
};

// First address of a range to its last, both as (a << 24) | (b << 16) | (c << 8) | d.
typedef std::map<uint32_t, uint32_t> TableAddressRanges;
// Window begin to end, seconds since 1970 UTC; an end of 0 means none was given.
typedef std::map<int64_t, int64_t> TableTimeWindows;
typedef std::vector<TUtString> TableStringList;
typedef std::vector<int32_t> TableIntList;

// What a two-part reader wrote.
enum
{
    TABLE_READ_FIRST = 1,
    TABLE_READ_SECOND = 2,
};

// "1" or "true" set true, "0" or "false" set false (exact, case-sensitive);
// anything else, or a null cell, leaves *pOut.
void Table_ReadBool(const TUtString* pCell, bool* pOut);
// Up to two integers separated by any run of non-digits: "5" sets the first
// only, "5 - 7" both; the second is never negative ("-3,-4" gives -3 and 4).
void Table_ReadIntPair(const TUtString& sCell, int32_t* piFirst, int32_t* piSecond);
// Appends the pieces between separators. The first piece is appended even
// when empty; the splitting ends at two separators in a row or at a line feed.
// Separators other than ; : . - , split a head of ASCII letters and digits
// from the rest at any one character.
void Table_Split(const TUtString& sCell, TableStringList* pOut, char cSeparator);
// Appends every integer: "3;5;8" gives 3, 5, 8; "1,-2" gives 1, 2 (only the
// first may be negative); text without a leading number appends one 0.
void Table_ReadIntList(const TUtString& sCell, TableIntList* pOut);
// A whole decimal integer with an optional sign, in int32's range: nothing
// before, after or inside it ("12", "-3", "+7"; not "", " 1", "1x", "1.0").
// False leaves *piOut.
bool Table_ReadWholeInt(const std::string& sPiece, int32_t* piOut);
// "a.b.c.d:e.f.g.h"; each address that reads is written. An address part
// with a missing or negative number, or longer than Table_MaxAddressLen, is
// unreadable; an unreadable first part writes neither. Returns the
// TABLE_READ_ bits of what was written.
int Table_ReadAddressPair(const TUtString& sCell, uint32_t* puFrom, uint32_t* puTo);
// Comma-separated address pairs; a single address is a range of one. The list
// ends at the first piece whose first address does not read.
void Table_ReadAddressRanges(const TUtString& sCell, TableAddressRanges* pOut);
// "2009-08-01 20:30" (any one separator between the date's numbers, any run of
// non-digits before the hour; years below 100 are in 2000..2099) as local
// time, the C library deciding on daylight saving time. False, leaving *piOut,
// when the minute is missing or the time cannot be represented.
bool Table_ReadTime(const TUtString& sCell, int64_t* piOut);
// "begin,end": each part that reads is written (parts longer than
// Table_MaxTimeLen do not read). Returns the TABLE_READ_ bits of what was written.
int Table_ReadTimeWindow(const TUtString& sCell, int64_t* piBegin, int64_t* piEnd);
// Semicolon-separated windows, keyed by their begin; a window without an end
// gets 0. The list ends at the first piece whose begin does not read.
void Table_ReadTimeWindows(const TUtString& sCell, TableTimeWindows* pOut);

// Names the table file whose cells are read while the object lives, for the
// readers' warnings (the tables are read on one thread at a time each).
class TableCellSource
{
public:
    explicit TableCellSource(const char* pcFile);
    ~TableCellSource();
    TableCellSource(const TableCellSource&) = delete;
    TableCellSource& operator=(const TableCellSource&) = delete;

    // The innermost source's file, "" outside any.
    static const char* File();

private:
    const char* m_pcOuter;
};
} // namespace Nx
