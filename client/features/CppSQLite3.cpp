/*
 * Wraps the SQLite C API in classes that each own one SQLite object and free it when destroyed,
 * and turns every failing result code into a thrown CppSQLite3Exception. CppSQLite3DB holds the
 * connection and is the entry point: it compiles text into a CppSQLite3Statement, steps it into a
 * CppSQLite3Query, or loads a whole result into a CppSQLite3Table. A query made by a statement
 * only borrows that statement's handle, so the statement must outlive the query and be reset
 * before it runs again. CppSQLite3Blob converts between raw bytes and a text form that holds no
 * zero byte or apostrophe, encoding and decoding in place in one buffer.
 */
#include "features/CppSQLite3.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
const char* const kDatabaseNotOpen = "Database not open";
const char* const kNullStatement = "Null Virtual Machine pointer";
const char* const kNullResults = "Null Results pointer";
const char* const kBadFieldIndex = "Invalid field index requested";
const char* const kBadFieldName = "Invalid field name requested";
const char* const kBadRowIndex = "Invalid row index requested";
const char* const kBadScalar = "Invalid scalar query";
const char* const kNoMemory = "Cannot allocate memory";
const char* const kBadBinary = "Cannot decode binary";

// Every error path funnels through here so the code name is always prefixed the same way.
[[noreturn]] void Raise(int iCode, const char* pcMessage)
{
    throw CppSQLite3Exception(iCode, pcMessage);
}

// Room the text form of n bytes may take: the offset byte, every byte escaped
// in the worst case spread, and the terminating zero.
int64_t EncodedCapacity(int64_t n)
{
    // For n = 254 this gives 3 + 257 = 260 bytes; the encoder needs at most 1 + 254 + 3 escapes +
    // 1 = 259.
    return 3 + (257 * n) / 254;
}
} // namespace

// ---------------------------------------------------------------------------

CppSQLite3Exception::CppSQLite3Exception(int iCode, const char* pcMessage, bool bFreeMessage) : m_iCode(iCode)
{
    // The text is copied into SQLite-allocated memory, so the caller's message may be freed or
    // overwritten right after construction; sqlite3_mprintf can return null, which Message() maps
    // to an empty string.
    m_pcMessage = sqlite3_mprintf("%s[%d]: %s", CodeName(iCode), iCode, pcMessage ? pcMessage : "");
    if (bFreeMessage && pcMessage)
        sqlite3_free(const_cast<char*>(pcMessage));
}

// Each copy gets its own duplicate because the destructor frees m_pcMessage, and throwing by value
// may copy the exception.
CppSQLite3Exception::CppSQLite3Exception(const CppSQLite3Exception& kOther) : m_iCode(kOther.m_iCode)
{
    m_pcMessage = kOther.m_pcMessage ? sqlite3_mprintf("%s", kOther.m_pcMessage) : nullptr;
}

CppSQLite3Exception::~CppSQLite3Exception()
{
    sqlite3_free(m_pcMessage);
}

const char* CppSQLite3Exception::CodeName(int iCode)
{
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",   "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",  "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT", "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",   "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",  "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
        "SQLITE_RANGE"};
    // Codes 0 to 25 are looked up by position, so the table order must match SQLite's primary
    // result codes.
    if (iCode >= 0 && iCode < static_cast<int>(sizeof(kNames) / sizeof(kNames[0])))
        return kNames[iCode];
    switch (iCode)
    {
    // 100 and 101 are SQLITE_ROW and SQLITE_DONE, which are step results rather than errors and so
    // lie outside the table.
    case 100:
        return "SQLITE_ROW";
    case 101:
        return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
        return "CPPSQLITE_ERROR";
    default:
        return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------------------

CppSQLite3FormatBuffer::~CppSQLite3FormatBuffer()
{
    Clear();
}

// The previous text is freed first; the returned pointer stays valid only until the next Format,
// Clear or destruction.
const char* CppSQLite3FormatBuffer::Format(const char* pcFormat, ...)
{
    Clear();
    va_list args;
    va_start(args, pcFormat);
    m_pcText = sqlite3_vmprintf(pcFormat, args);
    va_end(args);
    return m_pcText;
}

void CppSQLite3FormatBuffer::Clear()
{
    sqlite3_free(m_pcText);
    m_pcText = nullptr;
}

// ---------------------------------------------------------------------------

int CppSQLite3EncodeBinary(const unsigned char* pIn, int n, unsigned char* pOut)
{
    // Zero bytes encode as the single byte 'x' with length 1.
    if (n < 1)
    {
        pOut[0] = 'x';
        pOut[1] = 0;
        return 1;
    }
    // Counts how often each byte value occurs, so each candidate offset can be scored without
    // another pass.
    int aiCount[256] = {};
    for (int i = 0; i < n; ++i)
        ++aiCount[pIn[i]];

    // The offset that leaves the fewest bytes needing an escape.
    int iOffset = 0;
    // The minimum over the 254 candidates is at most 3n/254, below n for any n >= 1, so some
    // offset always beats this start and iOffset never stays 0.
    int iLeast = n;
    // Offset 0 is skipped because the offset is written as the first output byte and a zero there
    // would end the text at once.
    for (int c = 1; c < 256; ++c)
    {
        // An apostrophe offset would put an apostrophe into the text as its first byte.
        if (c == '\'')
            continue;
        // A byte equal to c shifts to 0, c + 1 to 1 and c + 0x27 to the apostrophe, so these three
        // counts are exactly the bytes that will need an escape.
        const int iSum = aiCount[c] + aiCount[(c + 1) & 0xFF] + aiCount[(c + '\'') & 0xFF];
        if (iSum < iLeast)
        {
            iLeast = iSum;
            iOffset = c;
            if (iSum == 0)
                break;
        }
    }

    int j = 0;
    // The decoder reads this byte back as the offset; since 1 to 255 except 0x27 can appear here,
    // it is never a terminator.
    pOut[j++] = static_cast<unsigned char>(iOffset);
    for (int i = 0; i < n; ++i)
    {
        // Subtraction wraps modulo 256; for input {0x00, 0x27} the chosen offset is 1, giving 0xFF
        // and 0x26 and the output 01 FF 26 with length 3.
        const unsigned char x = static_cast<unsigned char>(pIn[i] - iOffset);
        // Only these three values would be a terminator, the escape marker itself, or a quote, so
        // each becomes the marker 1 followed by 1, 2 or 3.
        if (x == 0 || x == 1 || x == '\'')
        {
            pOut[j++] = 1;
            pOut[j++] = static_cast<unsigned char>(x == 0 ? 1 : (x == 1 ? 2 : 3));
        }
        else
        {
            pOut[j++] = x;
        }
    }
    pOut[j] = 0;
    return j;
}

int CppSQLite3DecodeBinary(const unsigned char* pIn, unsigned char* pOut)
{
    // An empty text has no offset byte: nothing to decode, and nothing to
    // read past its terminating zero.
    if (pIn[0] == 0)
        return 0;
    // Writing pOut never outruns reading pIn, since each output byte consumes at least one input
    // byte after the offset, which is why decoding in place into pIn works.
    const int iOffset = pIn[0];
    int i = 1;
    int j = 0;
    int c;
    while ((c = pIn[i++]) != 0)
    {
        // A marker must be followed by 1, 2 or 3; anything else, including the terminating zero,
        // makes the text invalid and returns -1.
        if (c == 1)
        {
            c = pIn[i++];
            if (c == 1)
                c = 0;
            else if (c == 2)
                c = 1;
            else if (c == 3)
                c = '\'';
            else
                return -1;
        }
        // Adding the offset undoes the encoder's subtraction modulo 256: 0xFF + 1 wraps back to
        // 0x00.
        pOut[j++] = static_cast<unsigned char>(c + iOffset);
    }
    return j;
}

// ---------------------------------------------------------------------------

CppSQLite3Blob::~CppSQLite3Blob()
{
    Clear();
}

// AllocBuffer sizes the buffer for the encoded form too, so a later GetEncoded can write over
// these bytes.
void CppSQLite3Blob::SetBinary(const unsigned char* pBytes, int n)
{
    unsigned char* pBuffer = AllocBuffer(n);
    if (n > 0)
        std::memcpy(pBuffer, pBytes, static_cast<size_t>(n));
}

// The buffer is only as large as the text, which suffices because decoding in place never grows
// the data.
void CppSQLite3Blob::SetEncoded(const unsigned char* pText)
{
    Clear();
    const size_t uLength = std::strlen(reinterpret_cast<const char*>(pText));
    // The length must fit the 32-bit fields once the terminating zero is added.
    if (uLength >= INT32_MAX)
        Raise(CPPSQLITE_ERROR, kNoMemory);
    m_pBuffer = static_cast<unsigned char*>(std::malloc(uLength + 1));
    if (!m_pBuffer)
        Raise(CPPSQLITE_ERROR, kNoMemory);
    std::memcpy(m_pBuffer, pText, uLength + 1);
    m_iEncodedLength = static_cast<int32_t>(uLength);
    m_iBufferLength = static_cast<int32_t>(uLength + 1);
    m_bEncoded = true;
}

// Repeated calls return the same text without re-encoding while the blob stays in encoded state.
const unsigned char* CppSQLite3Blob::GetEncoded()
{
    if (!m_bEncoded)
    {
        // The text form is written over the buffer, so encode from a copy.
        unsigned char* pCopy =
            static_cast<unsigned char*>(std::malloc(m_iBinaryLength > 0 ? m_iBinaryLength : 1));
        if (!pCopy)
            Raise(CPPSQLITE_ERROR, kNoMemory);
        if (m_iBinaryLength > 0)
            std::memcpy(pCopy, m_pBuffer, static_cast<size_t>(m_iBinaryLength));
        // m_pBuffer already has EncodedCapacity room for m_iBinaryLength bytes when it came from
        // AllocBuffer or SetBinary.
        m_iEncodedLength = CppSQLite3EncodeBinary(pCopy, m_iBinaryLength, m_pBuffer);
        std::free(pCopy);
        m_bEncoded = true;
    }
    return m_pBuffer;
}

// Decodes in place and flips the state, so the encoded text is gone afterwards until GetEncoded
// rebuilds it.
const unsigned char* CppSQLite3Blob::GetBinary()
{
    if (m_bEncoded)
    {
        // A malformed text raises without changing the state flag, leaving the buffer partly
        // overwritten.
        const int iLength = CppSQLite3DecodeBinary(m_pBuffer, m_pBuffer);
        if (iLength == -1)
            Raise(CPPSQLITE_ERROR, kBadBinary);
        m_iBinaryLength = iLength;
        m_bEncoded = false;
    }
    return m_pBuffer;
}

// Decodes first, because after SetEncoded m_iBinaryLength is still 0 until GetBinary sets it.
int CppSQLite3Blob::GetBinaryLength()
{
    GetBinary();
    return m_iBinaryLength;
}

// A negative n still computes a capacity from 0 only so the check below can raise in the same
// place.
unsigned char* CppSQLite3Blob::AllocBuffer(int n)
{
    Clear();
    // 257 * n overflows 32 bits long before the buffer stops fitting them.
    const int64_t iCapacity = EncodedCapacity(n < 0 ? 0 : n);
    if (n < 0 || iCapacity > INT32_MAX)
        Raise(CPPSQLITE_ERROR, kNoMemory);
    // For n = 0 this allocates 3 bytes, enough for the 'x' text form and its terminator.
    m_pBuffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(iCapacity)));
    if (!m_pBuffer)
        Raise(CPPSQLITE_ERROR, kNoMemory);
    m_iBinaryLength = n;
    m_iBufferLength = static_cast<int32_t>(iCapacity);
    m_bEncoded = false;
    return m_pBuffer;
}

// Also serves as reset for every setter, so all lengths and the flag stay consistent with a null
// buffer.
void CppSQLite3Blob::Clear()
{
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
    m_iBinaryLength = 0;
    m_iBufferLength = 0;
    m_iEncodedLength = 0;
    m_bEncoded = false;
}

// ---------------------------------------------------------------------------

CppSQLite3Query::CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pStmt, bool bAtEnd, bool bOwnStatement)
    : m_pDB(pDB), m_pStmt(pStmt), m_bAtEnd(bAtEnd), m_iFieldCount(sqlite3_column_count(pStmt)),
      m_bOwnStatement(bOwnStatement)
{
}

// The source's statement pointer is nulled so only this object finalises it; the source is left as
// an empty query whose calls raise.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& kOther) noexcept
    : m_pDB(kOther.m_pDB), m_pStmt(std::exchange(kOther.m_pStmt, nullptr)), m_bAtEnd(kOther.m_bAtEnd),
      m_iFieldCount(kOther.m_iFieldCount), m_bOwnStatement(kOther.m_bOwnStatement)
{
}

// The statement this object already holds is released first, swallowing errors because move
// assignment is noexcept.
CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& kOther) noexcept
{
    if (this != &kOther)
    {
        _FinalizeQuietly();
        m_pDB = kOther.m_pDB;
        m_pStmt = std::exchange(kOther.m_pStmt, nullptr);
        m_bAtEnd = kOther.m_bAtEnd;
        m_iFieldCount = kOther.m_iFieldCount;
        m_bOwnStatement = kOther.m_bOwnStatement;
    }
    return *this;
}

CppSQLite3Query::~CppSQLite3Query()
{
    _FinalizeQuietly();
}

// Used by the destructor and move assignment, which must not throw; a failing finalize is dropped
// silently.
void CppSQLite3Query::_FinalizeQuietly() noexcept
{
    try
    {
        Finalize();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

void CppSQLite3Query::_CheckStatement() const
{
    if (!m_pStmt)
        Raise(CPPSQLITE_ERROR, kNullStatement);
}

void CppSQLite3Query::_CheckIndex(int iIndex) const
{
    _CheckStatement();
    // Also covers an empty result set with no columns, where every index is rejected.
    if (iIndex < 0 || iIndex > m_iFieldCount - 1)
        Raise(CPPSQLITE_ERROR, kBadFieldIndex);
}

bool CppSQLite3Query::AtEnd()
{
    _CheckStatement();
    return m_bAtEnd;
}

// Once AtEnd is true the statement should not be stepped again; the caller checks AtEnd after each
// call.
void CppSQLite3Query::NextRow()
{
    _CheckStatement();
    const int iResult = sqlite3_step(m_pStmt);
    if (iResult == SQLITE_DONE)
    {
        m_bAtEnd = true;
        return;
    }
    if (iResult == SQLITE_ROW)
        return;
    // The exception is built before finalizing so it captures the connection's error text while
    // that text still describes this failure.
    CppSQLite3Exception kError(iResult, sqlite3_errmsg(m_pDB));
    if (m_bOwnStatement)
        sqlite3_finalize(m_pStmt);
    m_pStmt = nullptr;
    throw kError;
}

// A borrowed statement is left alone, so for queries made by CppSQLite3Statement this does nothing
// and the owner keeps the handle.
void CppSQLite3Query::Finalize()
{
    if (m_pStmt && m_bOwnStatement)
    {
        const int iResult = sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        if (iResult != SQLITE_OK)
            Raise(iResult, sqlite3_errmsg(m_pDB));
    }
}

int CppSQLite3Query::FieldCount()
{
    _CheckStatement();
    return m_iFieldCount;
}

// A linear, case-sensitive search over column names; the first match wins when names repeat, and a
// null name or no match raises.
int CppSQLite3Query::FieldIndex(const char* pcName)
{
    _CheckStatement();
    if (pcName)
    {
        for (int i = 0; i < m_iFieldCount; ++i)
        {
            const char* pcColumn = sqlite3_column_name(m_pStmt, i);
            if (pcColumn && std::strcmp(pcName, pcColumn) == 0)
                return i;
        }
    }
    Raise(CPPSQLITE_ERROR, kBadFieldName);
}

const char* CppSQLite3Query::FieldName(int iIndex)
{
    _CheckIndex(iIndex);
    return sqlite3_column_name(m_pStmt, iIndex);
}

const char* CppSQLite3Query::FieldDeclaredType(int iIndex)
{
    _CheckIndex(iIndex);
    return sqlite3_column_decltype(m_pStmt, iIndex);
}

int CppSQLite3Query::FieldType(int iIndex)
{
    _CheckIndex(iIndex);
    return sqlite3_column_type(m_pStmt, iIndex);
}

const char* CppSQLite3Query::FieldText(int iIndex)
{
    _CheckIndex(iIndex);
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, iIndex));
}

const char* CppSQLite3Query::FieldText(const char* pcName)
{
    return FieldText(FieldIndex(pcName));
}

// FieldType validates the index before sqlite3_column_int is used.
int CppSQLite3Query::FieldInt(int iIndex, int iNullValue)
{
    if (FieldType(iIndex) == SQLITE_NULL)
        return iNullValue;
    return sqlite3_column_int(m_pStmt, iIndex);
}

int CppSQLite3Query::FieldInt(const char* pcName, int iNullValue)
{
    return FieldInt(FieldIndex(pcName), iNullValue);
}

double CppSQLite3Query::FieldFloat(int iIndex, double dNullValue)
{
    if (FieldType(iIndex) == SQLITE_NULL)
        return dNullValue;
    return sqlite3_column_double(m_pStmt, iIndex);
}

double CppSQLite3Query::FieldFloat(const char* pcName, double dNullValue)
{
    return FieldFloat(FieldIndex(pcName), dNullValue);
}

// The returned text belongs to SQLite and stays valid only until the next step or finalize of this
// statement.
const char* CppSQLite3Query::FieldString(int iIndex, const char* pcNullValue)
{
    if (FieldType(iIndex) == SQLITE_NULL)
        return pcNullValue;
    return reinterpret_cast<const char*>(sqlite3_column_text(m_pStmt, iIndex));
}

const char* CppSQLite3Query::FieldString(const char* pcName, const char* pcNullValue)
{
    return FieldString(FieldIndex(pcName), pcNullValue);
}

// The length is written through iLength and 0 is reported for a NULL or empty value.
const unsigned char* CppSQLite3Query::FieldBlob(int iIndex, int& iLength)
{
    _CheckIndex(iIndex);
    // The blob first, then its size: asking for the size first may convert it.
    const unsigned char* pBlob = static_cast<const unsigned char*>(sqlite3_column_blob(m_pStmt, iIndex));
    iLength = sqlite3_column_bytes(m_pStmt, iIndex);
    return pBlob;
}

const unsigned char* CppSQLite3Query::FieldBlob(const char* pcName, int& iLength)
{
    return FieldBlob(FieldIndex(pcName), iLength);
}

// Via FieldType, so an invalid index raises instead of answering false.
bool CppSQLite3Query::FieldIsNull(int iIndex)
{
    return FieldType(iIndex) == SQLITE_NULL;
}

bool CppSQLite3Query::FieldIsNull(const char* pcName)
{
    return FieldIsNull(FieldIndex(pcName));
}

// ---------------------------------------------------------------------------

CppSQLite3Table::CppSQLite3Table(char** ppResults, int iRows, int iFields)
    : m_iFields(iFields), m_iRows(iRows), m_iCurrentRow(0), m_ppResults(ppResults)
{
}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& kOther) noexcept
    : m_iFields(kOther.m_iFields), m_iRows(kOther.m_iRows), m_iCurrentRow(kOther.m_iCurrentRow),
      m_ppResults(std::exchange(kOther.m_ppResults, nullptr))
{
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& kOther) noexcept
{
    if (this != &kOther)
    {
        Finalize();
        m_iFields = kOther.m_iFields;
        m_iRows = kOther.m_iRows;
        m_iCurrentRow = kOther.m_iCurrentRow;
        m_ppResults = std::exchange(kOther.m_ppResults, nullptr);
    }
    return *this;
}

CppSQLite3Table::~CppSQLite3Table()
{
    Finalize();
}

// Also safe to call repeatedly, because the pointer is nulled after freeing.
void CppSQLite3Table::Finalize()
{
    if (m_ppResults)
    {
        sqlite3_free_table(m_ppResults);
        m_ppResults = nullptr;
    }
}

void CppSQLite3Table::_CheckResults() const
{
    if (!m_ppResults)
        Raise(CPPSQLITE_ERROR, kNullResults);
}

// The first m_iFields entries of the result array are the column names, so the search only scans
// those.
int CppSQLite3Table::_IndexOf(const char* pcName) const
{
    _CheckResults();
    if (pcName)
    {
        for (int i = 0; i < m_iFields; ++i)
        {
            if (m_ppResults[i] && std::strcmp(pcName, m_ppResults[i]) == 0)
                return i;
        }
    }
    Raise(CPPSQLITE_ERROR, kBadFieldName);
}

int CppSQLite3Table::FieldCount()
{
    _CheckResults();
    return m_iFields;
}

int CppSQLite3Table::RowCount()
{
    _CheckResults();
    return m_iRows;
}

const char* CppSQLite3Table::FieldName(int iIndex)
{
    _CheckResults();
    if (iIndex < 0 || iIndex > m_iFields - 1)
        Raise(CPPSQLITE_ERROR, kBadFieldIndex);
    return m_ppResults[iIndex];
}

// Only this cursor moves; all rows are already in memory and can be visited in any order.
void CppSQLite3Table::SetRow(int iRow)
{
    _CheckResults();
    if (iRow < 0 || iRow > m_iRows - 1)
        Raise(CPPSQLITE_ERROR, kBadRowIndex);
    m_iCurrentRow = iRow;
}

const char* CppSQLite3Table::FieldText(int iIndex)
{
    _CheckResults();
    if (iIndex < 0 || iIndex > m_iFields - 1)
        Raise(CPPSQLITE_ERROR, kBadFieldIndex);
    // The result array is row-major after one header row of names: with 3 fields, row 0 column 2
    // is entry (0 + 1) * 3 + 2 = 5; 64-bit math keeps large tables from overflowing.
    return m_ppResults[(static_cast<int64_t>(m_iCurrentRow) + 1) * m_iFields + iIndex];
}

const char* CppSQLite3Table::FieldText(const char* pcName)
{
    return FieldText(_IndexOf(pcName));
}

// sqlite3_get_table gives a null pointer for SQL NULL, which selects iNullValue; other text goes
// through atoi, so non-numeric text yields 0.
int CppSQLite3Table::FieldInt(int iIndex, int iNullValue)
{
    const char* pcValue = FieldText(iIndex);
    return pcValue ? std::atoi(pcValue) : iNullValue;
}

int CppSQLite3Table::FieldInt(const char* pcName, int iNullValue)
{
    return FieldInt(_IndexOf(pcName), iNullValue);
}

double CppSQLite3Table::FieldFloat(int iIndex, double dNullValue)
{
    const char* pcValue = FieldText(iIndex);
    return pcValue ? std::atof(pcValue) : dNullValue;
}

double CppSQLite3Table::FieldFloat(const char* pcName, double dNullValue)
{
    return FieldFloat(_IndexOf(pcName), dNullValue);
}

const char* CppSQLite3Table::FieldString(int iIndex, const char* pcNullValue)
{
    const char* pcValue = FieldText(iIndex);
    return pcValue ? pcValue : pcNullValue;
}

const char* CppSQLite3Table::FieldString(const char* pcName, const char* pcNullValue)
{
    return FieldString(_IndexOf(pcName), pcNullValue);
}

bool CppSQLite3Table::FieldIsNull(int iIndex)
{
    // Relies on sqlite3_get_table storing SQL NULL as a null pointer.
    return FieldText(iIndex) == nullptr;
}

bool CppSQLite3Table::FieldIsNull(const char* pcName)
{
    return FieldIsNull(_IndexOf(pcName));
}

// ---------------------------------------------------------------------------

CppSQLite3Statement::CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pStmt) : m_pDB(pDB), m_pStmt(pStmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& kOther) noexcept
    : m_pDB(kOther.m_pDB), m_pStmt(std::exchange(kOther.m_pStmt, nullptr))
{
}

CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& kOther) noexcept
{
    if (this != &kOther)
    {
        // A statement left prepared here would keep the connection from closing.
        if (m_pStmt)
            sqlite3_finalize(m_pStmt);
        m_pDB = kOther.m_pDB;
        m_pStmt = std::exchange(kOther.m_pStmt, nullptr);
    }
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    try
    {
        Finalize();
    }
    catch (const CppSQLite3Exception&)
    {
    }
}

void CppSQLite3Statement::_CheckDB() const
{
    if (!m_pDB)
        Raise(CPPSQLITE_ERROR, kDatabaseNotOpen);
}

void CppSQLite3Statement::_CheckStatement() const
{
    if (!m_pStmt)
        Raise(CPPSQLITE_ERROR, kNullStatement);
}

// The change count is read before the reset, and the statement is always reset so it can be bound
// and run again.
int CppSQLite3Statement::ExecuteUpdate()
{
    _CheckDB();
    _CheckStatement();
    const int iResult = sqlite3_step(m_pStmt);
    if (iResult != SQLITE_DONE)
    {
        // The reset's result is used as the code because it repeats the error the step met.
        const int iReset = sqlite3_reset(m_pStmt);
        Raise(iReset, sqlite3_errmsg(m_pDB));
    }
    const int iChanges = sqlite3_changes(m_pDB);
    const int iReset = sqlite3_reset(m_pStmt);
    if (iReset != SQLITE_OK)
        Raise(iReset, sqlite3_errmsg(m_pDB));
    return iChanges;
}

// The returned query borrows m_pStmt; it must be gone or finished before this statement is reset,
// rebound or finalised.
CppSQLite3Query CppSQLite3Statement::ExecuteQuery()
{
    _CheckDB();
    _CheckStatement();
    const int iResult = sqlite3_step(m_pStmt);
    if (iResult == SQLITE_DONE)
        return CppSQLite3Query(m_pDB, m_pStmt, true, false);
    if (iResult == SQLITE_ROW)
        return CppSQLite3Query(m_pDB, m_pStmt, false, false);
    const int iReset = sqlite3_reset(m_pStmt);
    Raise(iReset, sqlite3_errmsg(m_pDB));
}

void CppSQLite3Statement::BindText(int iParam, const char* pcValue)
{
    _CheckStatement();
    // SQLITE_TRANSIENT makes SQLite copy the value, so the caller's buffer may be released right
    // after the bind; parameter numbers start at 1.
    const int iResult = sqlite3_bind_text(m_pStmt, iParam, pcValue, -1, SQLITE_TRANSIENT);
    if (iResult != SQLITE_OK)
        Raise(iResult, "Error binding string param");
}

void CppSQLite3Statement::BindInt(int iParam, int iValue)
{
    _CheckStatement();
    const int iResult = sqlite3_bind_int(m_pStmt, iParam, iValue);
    if (iResult != SQLITE_OK)
        Raise(iResult, "Error binding int param");
}

void CppSQLite3Statement::BindDouble(int iParam, double dValue)
{
    _CheckStatement();
    const int iResult = sqlite3_bind_double(m_pStmt, iParam, dValue);
    if (iResult != SQLITE_OK)
        Raise(iResult, "Error binding double param");
}

void CppSQLite3Statement::BindBlob(int iParam, const unsigned char* pBlob, int iLength)
{
    _CheckStatement();
    // Also copied, so pBlob need not outlive the call.
    const int iResult = sqlite3_bind_blob(m_pStmt, iParam, pBlob, iLength, SQLITE_TRANSIENT);
    if (iResult != SQLITE_OK)
        Raise(iResult, "Error binding blob param");
}

void CppSQLite3Statement::BindNull(int iParam)
{
    _CheckStatement();
    const int iResult = sqlite3_bind_null(m_pStmt, iParam);
    if (iResult != SQLITE_OK)
        Raise(iResult, "Error binding NULL param");
}

// An object with no statement is a no-op instead of an error.
void CppSQLite3Statement::Reset()
{
    if (m_pStmt)
    {
        const int iResult = sqlite3_reset(m_pStmt);
        if (iResult != SQLITE_OK)
            Raise(iResult, sqlite3_errmsg(m_pDB));
    }
}

void CppSQLite3Statement::Finalize()
{
    if (m_pStmt)
    {
        const int iResult = sqlite3_finalize(m_pStmt);
        m_pStmt = nullptr;
        if (iResult != SQLITE_OK)
            Raise(iResult, sqlite3_errmsg(m_pDB));
    }
}

// ---------------------------------------------------------------------------

CppSQLite3DB::~CppSQLite3DB()
{
    if (m_bOwnHandle)
        Close();
}

void CppSQLite3DB::_CheckDB() const
{
    if (!m_pDB)
        Raise(CPPSQLITE_ERROR, kDatabaseNotOpen);
}

// Any connection held before is closed, even one attached from elsewhere.
void CppSQLite3DB::Open(const char* pcFile)
{
    Close();
    // sqlite3_open can return a handle even on failure; it is read here for the error text.
    const int iResult = sqlite3_open(pcFile, &m_pDB);
    if (iResult != SQLITE_OK)
        Raise(iResult, m_pDB ? sqlite3_errmsg(m_pDB) : "");
    m_bOwnHandle = true;
    // Reapplies the stored timeout, so a value set before a reopen carries over to the new
    // connection.
    SetBusyTimeout(m_iBusyTimeoutMs);
}

bool CppSQLite3DB::IsAutoCommit() const
{
    return !m_pDB || sqlite3_get_autocommit(m_pDB) != 0;
}

// Close works regardless of m_bOwnHandle; only the destructor checks ownership.
void CppSQLite3DB::Close()
{
    if (m_pDB)
    {
        // A statement still held elsewhere would make a plain close fail and
        // leak the open file; this one closes once the last statement goes.
        sqlite3_close_v2(m_pDB);
        m_pDB = nullptr;
    }
}

bool CppSQLite3DB::HasTable(const char* pcTable)
{
    // The name is bound, never formatted into the text: any name is just a name.
    CppSQLite3Statement kStatement =
        Prepare("select count(*) from sqlite_master where type='table' and name=?");
    kStatement.BindText(1, pcTable ? pcTable : "");
    CppSQLite3Query kQuery = kStatement.ExecuteQuery();
    // count(*) always returns one row, so the AtEnd check only guards against a failed step that
    // still produced no row.
    return !kQuery.AtEnd() && kQuery.FieldInt(0, 0) > 0;
}

// Only the first failing statement's error ends the run; earlier statements in the text stay
// applied.
int CppSQLite3DB::ExecuteUpdate(const char* pcSQL)
{
    _CheckDB();
    if (sqlite3_exec(m_pDB, pcSQL, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 0;
    return sqlite3_changes(m_pDB);
}

int CppSQLite3DB::ExecuteUpdateChecked(const char* pcSQL)
{
    _CheckDB();
    char* pcError = nullptr;
    const int iResult = sqlite3_exec(m_pDB, pcSQL, nullptr, nullptr, &pcError);
    if (iResult != SQLITE_OK)
    {
        CppSQLite3Exception kError(iResult, pcError ? pcError : sqlite3_errmsg(m_pDB));
        sqlite3_free(pcError);
        throw kError;
    }
    return sqlite3_changes(m_pDB);
}

// SQLite text with no statement, such as only whitespace or a comment, compiles to OK with a null
// handle, which is passed through to the caller.
sqlite3_stmt* CppSQLite3DB::_Compile(const char* pcSQL)
{
    _CheckDB();
    sqlite3_stmt* pStmt = nullptr;
    // A null text is compiled as the empty string, giving a null handle rather than an error.
    const int iResult = sqlite3_prepare_v2(m_pDB, pcSQL ? pcSQL : "", -1, &pStmt, nullptr);
    if (iResult != SQLITE_OK)
        Raise(iResult, "");
    return pStmt;
}

// The returned query owns the statement and finalises it when it is destroyed.
CppSQLite3Query CppSQLite3DB::ExecuteQuery(const char* pcSQL)
{
    sqlite3_stmt* pStmt = _Compile(pcSQL);
    if (!pStmt) // a text without a statement
        Raise(CPPSQLITE_ERROR, kNullStatement);
    const int iResult = sqlite3_step(pStmt);
    if (iResult == SQLITE_DONE)
        return CppSQLite3Query(m_pDB, pStmt, true, true);
    if (iResult == SQLITE_ROW)
        return CppSQLite3Query(m_pDB, pStmt, false, true);
    // Finalizing returns the step's error code, so the statement is freed before the throw.
    CppSQLite3Exception kError(sqlite3_finalize(pStmt), sqlite3_errmsg(m_pDB));
    throw kError;
}

int CppSQLite3DB::ExecuteScalar(const char* pcSQL)
{
    CppSQLite3Query kQuery = ExecuteQuery(pcSQL);
    if (kQuery.AtEnd() || kQuery.FieldCount() < 1)
        Raise(CPPSQLITE_ERROR, kBadScalar);
    // A NULL value counts as 0 rather than reaching atoi as a null pointer.
    const char* pcValue = kQuery.FieldText(0);
    return pcValue ? std::atoi(pcValue) : 0;
}

// The whole result is copied into memory at once, unlike ExecuteQuery, which reads one row per
// step.
CppSQLite3Table CppSQLite3DB::QueryTable(const char* pcSQL)
{
    _CheckDB();
    char** ppResults = nullptr;
    int iRows = 0;
    int iFields = 0;
    char* pcError = nullptr;
    const int iResult = sqlite3_get_table(m_pDB, pcSQL, &ppResults, &iRows, &iFields, &pcError);
    if (iResult != SQLITE_OK)
    {
        if (ppResults)
            sqlite3_free_table(ppResults);
        // The error text came from sqlite3_get_table, so the exception is told to free it.
        throw CppSQLite3Exception(iResult, pcError, true);
    }
    return CppSQLite3Table(ppResults, iRows, iFields);
}

// The statement may hold a null handle for an empty text; its calls then raise "Null Virtual
// Machine pointer".
CppSQLite3Statement CppSQLite3DB::Prepare(const char* pcSQL)
{
    sqlite3_stmt* pStmt = _Compile(pcSQL);
    return CppSQLite3Statement(m_pDB, pStmt);
}

// Stored so Open can reapply it; a locked database is retried for up to this many milliseconds
// before SQLITE_BUSY is returned.
void CppSQLite3DB::SetBusyTimeout(int iMilliseconds)
{
    _CheckDB();
    m_iBusyTimeoutMs = iMilliseconds;
    sqlite3_busy_timeout(m_pDB, iMilliseconds);
}

int64_t CppSQLite3DB::LastRowId()
{
    _CheckDB();
    return sqlite3_last_insert_rowid(m_pDB);
}

// The handle is not owned, so the destructor will not close it.
void CppSQLite3DB::AttachHandle(sqlite3* pDB)
{
    Close();
    m_pDB = pDB;
    m_bOwnHandle = false;
}

// Forgets the handle without closing it and restores the default of owning whatever Open creates
// next.
void CppSQLite3DB::DetachHandle()
{
    m_pDB = nullptr;
    m_bOwnHandle = true;
}
