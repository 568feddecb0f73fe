// Thin owning wrapper over SQLite 3 for the client's local stores.
//
// Every SQLite object (connection, prepared statement, result table, text made
// by sqlite3_mprintf) belongs to exactly one wrapper object, which frees it in
// its destructor. Statements, queries and tables hand their object over by
// move; none of the classes can be copied, so nothing is finalised or closed
// twice. Every failure is raised as CppSQLite3Exception, whose message reads
// "<code name>[<code>]: <text>", e.g. "CPPSQLITE_ERROR[1000]: Database not open".
//
// Binary values are stored as text (CppSQLite3Blob): an offset byte, then the
// bytes shifted by it, with 0, 1 and 0x27 escaped as 01 01, 01 02 and 01 03, so
// the text holds neither a zero byte nor an apostrophe.
#pragma once

#include <cstdarg>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// Code of the wrapper's own errors.
constexpr int CPPSQLITE_ERROR = 1000;

class CppSQLite3Exception
{
public:
    // The message is formatted as "<code name>[<code>]: <pcMessage>"; with
    // bFreeMessage the given text (made by sqlite3_mprintf) is released.
    CppSQLite3Exception(int iCode, const char* pcMessage, bool bFreeMessage = false);
    CppSQLite3Exception(const CppSQLite3Exception& kOther);
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = delete;
    virtual ~CppSQLite3Exception();

    int Code() const { return m_iCode; }
    const char* Message() const { return m_pcMessage ? m_pcMessage : ""; }

    static const char* CodeName(int iCode);

private:
    int32_t m_iCode;
    char* m_pcMessage;
};

// A text formatted by SQLite's printf (which knows %q and %Q for quoting).
class CppSQLite3FormatBuffer
{
public:
    CppSQLite3FormatBuffer() = default;
    CppSQLite3FormatBuffer(const CppSQLite3FormatBuffer&) = delete;
    CppSQLite3FormatBuffer& operator=(const CppSQLite3FormatBuffer&) = delete;
    ~CppSQLite3FormatBuffer();

    const char* Format(const char* pcFormat, ...) __attribute__((format(printf, 2, 3)));
    void Clear();
    operator const char*() const { return m_pcText; }

private:
    char* m_pcText = nullptr;
};

// Writes the text form of n bytes to pOut (which holds 3 + (257 * n) / 254
// bytes) and answers its length without the terminating zero.
int CppSQLite3EncodeBinary(const unsigned char* pIn, int n, unsigned char* pOut);
// Decodes a zero-terminated text form into pOut (pOut may be pIn): the number
// of bytes, or -1 when the text is not a valid encoding.
int CppSQLite3DecodeBinary(const unsigned char* pIn, unsigned char* pOut);

class CppSQLite3Blob
{
public:
    CppSQLite3Blob() = default;
    CppSQLite3Blob(const CppSQLite3Blob&) = delete;
    CppSQLite3Blob& operator=(const CppSQLite3Blob&) = delete;
    ~CppSQLite3Blob();

    void SetBinary(const unsigned char* pBytes, int n);
    void SetEncoded(const unsigned char* pText);
    const unsigned char* GetEncoded();
    const unsigned char* GetBinary();
    int GetBinaryLength();
    // Room for n bytes of binary value and their text form; the bytes are the
    // caller's to fill.
    unsigned char* AllocBuffer(int n);
    void Clear();

private:
    unsigned char* m_pBuffer = nullptr;
    int32_t m_iBinaryLength = 0;
    int32_t m_iBufferLength = 0;
    int32_t m_iEncodedLength = 0;
    bool m_bEncoded = false;
};

class CppSQLite3Query
{
public:
    CppSQLite3Query() = default;
    CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pStmt, bool bAtEnd, bool bOwnStatement);
    CppSQLite3Query(CppSQLite3Query&& kOther) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& kOther) noexcept;
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool AtEnd();
    void NextRow();
    void Finalize();

    int FieldCount();
    int FieldIndex(const char* pcName);
    const char* FieldName(int iIndex);
    const char* FieldDeclaredType(int iIndex);
    int FieldType(int iIndex);

    const char* FieldText(int iIndex);
    const char* FieldText(const char* pcName);
    int FieldInt(int iIndex, int iNullValue = 0);
    int FieldInt(const char* pcName, int iNullValue = 0);
    double FieldFloat(int iIndex, double dNullValue = 0.0);
    double FieldFloat(const char* pcName, double dNullValue = 0.0);
    const char* FieldString(int iIndex, const char* pcNullValue = "");
    const char* FieldString(const char* pcName, const char* pcNullValue = "");
    const unsigned char* FieldBlob(int iIndex, int& iLength);
    const unsigned char* FieldBlob(const char* pcName, int& iLength);
    bool FieldIsNull(int iIndex);
    bool FieldIsNull(const char* pcName);

private:
    void _CheckStatement() const;
    void _CheckIndex(int iIndex) const;
    void _FinalizeQuietly() noexcept;

    sqlite3* m_pDB = nullptr;
    sqlite3_stmt* m_pStmt = nullptr;
    bool m_bAtEnd = true;
    int32_t m_iFieldCount = 0;
    bool m_bOwnStatement = false;
};

class CppSQLite3Table
{
public:
    CppSQLite3Table() = default;
    CppSQLite3Table(char** ppResults, int iRows, int iFields);
    CppSQLite3Table(CppSQLite3Table&& kOther) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table&& kOther) noexcept;
    CppSQLite3Table(const CppSQLite3Table&) = delete;
    CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
    virtual ~CppSQLite3Table();

    int FieldCount();
    int RowCount();
    const char* FieldName(int iIndex);
    void SetRow(int iRow);

    const char* FieldText(int iIndex);
    const char* FieldText(const char* pcName);
    int FieldInt(int iIndex, int iNullValue = 0);
    int FieldInt(const char* pcName, int iNullValue = 0);
    double FieldFloat(int iIndex, double dNullValue = 0.0);
    double FieldFloat(const char* pcName, double dNullValue = 0.0);
    const char* FieldString(int iIndex, const char* pcNullValue = "");
    const char* FieldString(const char* pcName, const char* pcNullValue = "");
    bool FieldIsNull(int iIndex);
    bool FieldIsNull(const char* pcName);

    void Finalize();

private:
    void _CheckResults() const;
    int _IndexOf(const char* pcName) const;

    int32_t m_iFields = 0;
    int32_t m_iRows = 0;
    int32_t m_iCurrentRow = 0;
    char** m_ppResults = nullptr;
};

class CppSQLite3Statement
{
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pStmt);
    CppSQLite3Statement(CppSQLite3Statement&& kOther) noexcept;
    // Finalises the statement this object held before taking the other's.
    CppSQLite3Statement& operator=(CppSQLite3Statement&& kOther) noexcept;
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    int ExecuteUpdate();
    // The query steps this statement without owning it: Reset before running
    // the statement again.
    CppSQLite3Query ExecuteQuery();

    void BindText(int iParam, const char* pcValue);
    void BindInt(int iParam, int iValue);
    void BindDouble(int iParam, double dValue);
    void BindBlob(int iParam, const unsigned char* pBlob, int iLength);
    void BindNull(int iParam);

    void Reset();
    void Finalize();

private:
    void _CheckDB() const;
    void _CheckStatement() const;

    sqlite3* m_pDB = nullptr;
    sqlite3_stmt* m_pStmt = nullptr;
};

class CppSQLite3DB
{
public:
    CppSQLite3DB() = default;
    // One object, one connection: a copy would close it twice.
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens or creates the file.
    void Open(const char* pcFile);
    void Close();
    bool IsOpen() const { return m_pDB != nullptr; }
    // False while a transaction is open.
    bool IsAutoCommit() const;

    bool HasTable(const char* pcTable);
    // Runs every statement of the text: the rows the last one changed, or 0
    // when a statement fails (nothing is raised then but "Database not open").
    int ExecuteUpdate(const char* pcSQL);
    // The same, but a failing statement raises with SQLite's code and text.
    int ExecuteUpdateChecked(const char* pcSQL);
    CppSQLite3Query ExecuteQuery(const char* pcSQL);
    // The first column of the first row as a number.
    int ExecuteScalar(const char* pcSQL);
    CppSQLite3Table QueryTable(const char* pcSQL);
    CppSQLite3Statement Prepare(const char* pcSQL);

    void SetBusyTimeout(int iMilliseconds);
    int64_t LastRowId();

    // Uses a connection made elsewhere without closing it.
    void AttachHandle(sqlite3* pDB);
    void DetachHandle();

private:
    void _CheckDB() const;
    sqlite3_stmt* _Compile(const char* pcSQL);

    sqlite3* m_pDB = nullptr;
    int32_t m_iBusyTimeoutMs = 60000;
    bool m_bOwnHandle = true;
};
