/*
 * Loads and saves collections of numbered, multi-dimensional tables of text cells in two forms: a
 * tokenized text form (.tab) and a compressed binary form (.btb). TUtTableListData holds one table
 * as a dimension array whose first slot is the count, plus all cells in one raw allocation where
 * only the first m_iMade are constructed. TUtTable owns the list of tables. Load picks the form by
 * extension and hands the open file to ReadText or ReadBinary, which append tables and stop at the
 * first bad one. Save first checks through _FindUnwritable that every cell survives the text form,
 * then writes either form and checks the stream for errors.
 */
#include "Utility/TUtTable.h"

#include "Utility/TUtFile.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTokenizer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
// The tokenizer returns each of these characters as a token of its own, which is how commas,
// comments, quotes, tabs and carriage returns are recognised below.
const char* const kTableSeparators = ",#\t\r\"";
// A keyword's position here is the number that _KeywordOf returns and _ExpectKeyword expects, so
// the order must not change.
const char* const kKeywords[] = {"TABLE:", ":", "#", "DIMENSION:", "RAWDATA:"};
const char* const kLoadError = "TUtTable: Load Table error !";

// A compressed table body read whole, walked in place.
class TableBody : public TUtFile
{
public:
    explicit TableBody(FILE* pFile) : TUtFile(pFile, MODE_BINARY | MODE_READ | MODE_COMPRESS, false) {}
    // Points past whatever the file has already consumed, so reading starts at the unread part of
    // the buffer; null and 0 when nothing was loaded.
    const uint8_t* Bytes() const { return m_pBuffer ? m_pBuffer + m_ulPosition : nullptr; }
    uint32_t Size() const { return m_pBuffer ? m_ulBufSize - m_ulPosition : 0; }
};

// Reads the body's fields with every length checked against what is left.
class BodyReader
{
public:
    BodyReader(const uint8_t* pBytes, uint32_t uSize) : m_pBytes(pBytes), m_uLeft(uSize) {}
    uint32_t Left() const { return m_uLeft; }
    // Leaves the position untouched when fewer than 4 bytes remain, so a failed read can still be
    // reported with the true remainder.
    bool U32(uint32_t& u)
    {
        if (m_uLeft < 4)
            return false;
        u = TUtGetU32(m_pBytes);
        Skip(4);
        return true;
    }
    const uint8_t* Bytes() const { return m_pBytes; }
    // Unchecked: callers pass only counts up to Left(), as MakeCells does after comparing the
    // length.
    void Skip(uint32_t n)
    {
        m_pBytes += n;
        m_uLeft -= n;
    }

private:
    const uint8_t* m_pBytes;
    uint32_t m_uLeft;
};

// Makes iCells cells in the raw storage from the body, each in one write of
// its memory; the count made, short of iCells when a length runs past the end.
int MakeCells(BodyReader& rIn, TUtString* pCells, int iCells)
{
    // A copy the cells' bytes cannot alias stays in registers.
    BodyReader in = rIn;
    int i = 0;
    for (; i < iCells; ++i)
    {
        uint32_t uLength = 0;
        // Example: a length of 10 with 6 bytes left stops here with i cells made and cell i never
        // constructed, which is why the count is returned.
        if (!in.U32(uLength) || uLength > in.Left())
            break;
        TUtString* pCell = new (pCells + i) TUtString;
        // The body holds at most MAX_BODY_SIZE bytes: a length fits an int.
        if (uLength)
            pCell->AssignText(reinterpret_cast<const char*>(in.Bytes()), int(uLength));
        in.Skip(uLength);
    }
    // The caller's reader moves past everything consumed, including when the count comes up short.
    rIn = in;
    return i;
}

// Whether the text's last byte is the first of a double-byte character.
bool EndsInLeadByte(const TUtString& sText)
{
    // Walks from the start because a byte of 0x80 or more is a lead byte only when it is not
    // itself a trail byte: 0x93 0x41 ends clear, 0x41 0x93 ends pending, and 0x93 0x93 is one
    // character that ends clear.
    bool bPending = false;
    for (int i = 0; i < sText.GetLength(); ++i)
        bPending = !bPending && static_cast<unsigned char>(sText.GetBuffer()[i]) >= 0x80;
    return bPending;
}

// Bytes from the position to the end; 0 when the stream cannot tell (a pipe).
int64_t BytesLeft(FILE* pFile)
{
    // The position is restored afterwards, so the tokenizer reads on from where it was.
    const long lAt = std::ftell(pFile);
    // A failed ftell or seek gives 0, which leaves only the fixed allowance in ReadText's cell
    // budget.
    if (lAt < 0 || std::fseek(pFile, 0, SEEK_END) != 0)
        return 0;
    const long lEnd = std::ftell(pFile);
    std::fseek(pFile, lAt, SEEK_SET);
    return lEnd > lAt ? int64_t(lEnd - lAt) : 0;
}

bool OpenTried(const TUtString& sPath, const char* pcMode, FILE*& rpFile)
{
    // The name passes through TUtResolveDataPath before opening, and the out-parameter is null on
    // failure.
    rpFile = std::fopen(TUtResolveDataPath(sPath).GetBuffer(), pcMode);
    return rpFile != nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// TUtTableListData

TUtTableListData::TUtTableListData()
    : m_iTableID(-1), m_piDimSizes(nullptr), m_iRowDataSize(0), m_pCells(nullptr), m_iMade(0)
{
}

TUtTableListData::~TUtTableListData()
{
    _Free();
}

void TUtTableListData::_Free()
{
    // Only the cells actually constructed are destroyed; the rest of the raw block holds no
    // objects, which ReadBinary relies on when it stops part way.
    for (int i = 0; i < m_iMade; ++i)
        m_pCells[i].~TUtString();
    ::operator delete(m_pCells);
    delete[] m_piDimSizes;
    m_pCells = nullptr;
    m_piDimSizes = nullptr;
    m_iMade = 0;
    m_iRowDataSize = 0;
}

bool TUtTableListData::SetDimensions(const int32_t* piSizes, int iCount)
{
    return _SetDimensions(piSizes, iCount, true);
}

bool TUtTableListData::_SetDimensions(const int32_t* piSizes, int iCount, bool bMakeCells)
{
    // Sizes are checked before _Free, so a rejected call leaves the existing table untouched.
    if (!piSizes || iCount < 1)
        return false;
    // Held at the limit + 1 at most, so the product cannot overflow; a later
    // size of 0 still makes it 0.
    int64_t iCells = 1;
    for (int d = 0; d < iCount; ++d)
    {
        if (piSizes[d] < 0)
            return false;
        // Example with a limit L: sizes L and 2 clamp to L + 1 and fail below, while sizes L, 2
        // and 0 end at 0 and pass as an empty table with no cell memory.
        iCells = std::min<int64_t>(iCells * piSizes[d], int64_t(MAX_CELLS) + 1);
    }
    if (iCells > MAX_CELLS)
        return false;
    _Free();
    // Slot 0 holds the count and the sizes follow, which is why GetDimSize reads slot d + 1.
    m_piDimSizes = new int32_t[size_t(iCount) + 1];
    m_piDimSizes[0] = iCount;
    std::memcpy(m_piDimSizes + 1, piSizes, sizeof(int32_t) * size_t(iCount));
    // One allocation for the table, not one per group of cells: the cells
    // lie in one run of memory, written once each as they are made.
    if (iCells > 0)
        m_pCells = static_cast<TUtString*>(::operator new(sizeof(TUtString) * size_t(iCells)));
    m_iRowDataSize = int(iCells);
    // ReadBinary passes false and constructs the cells itself from the body, counting them in
    // m_iMade.
    if (bMakeCells)
        for (; m_iMade < m_iRowDataSize; ++m_iMade)
            new (m_pCells + m_iMade) TUtString;
    return true;
}

TUtString* TUtTableListData::GetCell(int iIndex)
{
    // Bounds-checked against the cell count, so SetCell quietly ignores an index out of range.
    if (iIndex < 0 || iIndex >= m_iRowDataSize)
        return nullptr;
    return &m_pCells[iIndex];
}

const TUtString* TUtTableListData::GetCell(int iIndex) const
{
    // Shares the bounds check of the non-const overload and hands the cell out only as const.
    return const_cast<TUtTableListData*>(this)->GetCell(iIndex);
}

void TUtTableListData::SetCell(int iIndex, const TUtString& sText)
{
    if (TUtString* pCell = GetCell(iIndex))
        *pCell = sText;
}

int TUtTableListData::GetDimSize(int d) const
{
    if (d < 0 || d >= GetDimCount())
        return 0;
    // d counts from 0: GetDimSize(0) is the first size read from the file.
    return m_piDimSizes[d + 1];
}

// ---------------------------------------------------------------------------
// TUtTable: files

TUtTable::TUtTable()
    : m_Tables(false, false), m_pTokenizer(nullptr), m_iKeywordIndex(-1), m_iLastTableID(-1),
      m_iCellBudget(0), m_ucMsgMode(1)
{
}

TUtTable::~TUtTable()
{
    Clear();
}

void TUtTable::Clear()
{
    m_sFileName.Empty();
    // m_TableIDs is emptied only here, so IDs from an earlier ReadText still count as duplicates
    // until Clear runs.
    m_Tables.DeleteAll(false);
    m_TableIDs.clear();
    delete m_pTokenizer;
    m_pTokenizer = nullptr;
}

void TUtTable::AddTable(TUtTableListData* pTable)
{
    m_Tables.Append(pTable);
}

TUtTableListData* TUtTable::GetFirstTable()
{
    return static_cast<TUtTableListData*>(m_Tables.GetFirst());
}

TUtTableListData* TUtTable::GetNextTable()
{
    return static_cast<TUtTableListData*>(m_Tables.GetNext());
}

TUtTableListData* TUtTable::FindTable(int iTableID)
{
    for (TUtTableListData* p = GetFirstTable(); p; p = GetNextTable())
        if (p->GetTableID() == iTableID)
            return p;
    return nullptr;
}

void TUtTable::SetTableDirectory(const char* pcPath)
{
    // Stores the folder that ResolveName puts in front of bare file names for every load and save.
    TUtTablePath.Split(TUtString(pcPath), false);
}

TUtString TUtPlaceInFolder(const TUtPath& folder, const TUtString& sName)
{
    const TUtPath path(sName, true);
    // A name with its own drive or folder is kept as given; only a bare name such as "items.tab"
    // is placed in the folder.
    if (!path.GetDrive().IsEmpty() || !path.GetDirectory().IsEmpty())
        return sName;
    return folder.GetDirectoryPath() + sName;
}

TUtString TUtTable::ResolveName(const char* pcFileName)
{
    return TUtPlaceInFolder(TUtTablePath, TUtString(pcFileName));
}

void TUtTable::_Report(const char* pcTitle, const char* pcFormat, ...)
{
    char acText[4096];
    va_list args;
    va_start(args, pcFormat);
    std::vsnprintf(acText, sizeof acText, pcFormat, args);
    va_end(args);
    // The kind comes from the title: a title containing the lowercase word "warning", such as
    // "TUtTable: Load Table warning !", is logged as a warning and any other as an error. Text
    // longer than the 4096-byte buffer is cut short.
    const int iKind = std::strstr(pcTitle, "warning") ? TUT_REPORT_KIND_WARNING : TUT_REPORT_KIND_ERROR;
    TUtReport(m_ucMsgMode, iKind, pcTitle, "%s", acText);
}

bool TUtTable::Load(const char* pcFileName)
{
    const TUtString sPath = ResolveName(pcFileName);
    // Compared upper-cased, so "Items.Tab" and "items.TAB" both load as text.
    const TUtString sExtension = TUtPath(sPath, true).GetExtension().GetUpper();
    TUtString sTried = sPath;
    FILE* pFile = nullptr;
    bool bBinary = false;
    if (sExtension == "TAB")
        OpenTried(sPath, "r", pFile);
    else if (sExtension == "BTB")
    {
        bBinary = true;
        OpenTried(sPath, "rb", pFile);
    }
    else if (!sExtension.IsEmpty())
    {
        _Report("TUtTable: file format error !", "Table file - %s load error !\n", sPath.GetBuffer());
        return false;
    }
    else
    {
        // With no extension the binary form wins: "items" tries "items.btb" first and "items.tab"
        // only when that cannot be opened, and the report names the last path tried.
        sTried = sPath + ".btb";
        bBinary = OpenTried(sTried, "rb", pFile);
        if (!bBinary)
        {
            sTried = sPath + ".tab";
            OpenTried(sTried, "r", pFile);
        }
    }
    if (!pFile)
    {
        _Report("TUtTable: file not found!", "Table file - %s load error !\n", sTried.GetBuffer());
        return false;
    }
    // The name actually opened is kept for the readers' error messages.
    m_sFileName = sTried;
    // Load does not call Clear, so tables read here join any already held, and those read before a
    // failure stay in the list.
    const bool bOK = bBinary ? ReadBinary(pFile) : ReadText(pFile);
    std::fclose(pFile);
    return bOK;
}

bool TUtTable::Save(const char* pcFileName, bool bBinary)
{
    const TUtString sPath =
        TUtPath(ResolveName(pcFileName), true).GetPathNoExtension() + (bBinary ? ".btb" : ".tab");
    int iTableID = 0, iCell = 0;
    const char* pcWhy = "";
    // The text form is checked before the file is opened, so a refused save leaves an existing
    // file untouched; the binary form stores any bytes.
    if (!bBinary && _FindUnwritable(iTableID, iCell, pcWhy))
    {
        _Report("TUtTable: can't save as text !",
                "Table %d cell %d %s; the text form cannot keep it (file: %s)\n", iTableID, iCell, pcWhy,
                sPath.GetBuffer());
        return false;
    }
    FILE* pFile = std::fopen(TUtResolveDataPath(sPath).GetBuffer(), bBinary ? "wb" : "w");
    if (!pFile)
    {
        _Report("TUtTable: can't open file !", "Table file - %s save error !\n", sPath.GetBuffer());
        return false;
    }
    if (bBinary)
        WriteBinary(pFile);
    else
        WriteText(pFile);
    // A disk that refuses the bytes is a failed save, not a silent one.
    const bool bWritten = std::ferror(pFile) == 0;
    // fclose also flushes buffered output, so its failure counts as well.
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        _Report("TUtTable: can't open file !", "Table file - %s save error !\n", sPath.GetBuffer());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Text form: reading

int TUtTable::_Line() const
{
    return m_pTokenizer ? m_pTokenizer->GetLine(1) : 0;
}

int TUtTable::_KeywordOf(const TUtString& sToken, bool bQuoted) const
{
    // A quoted "Table:" is cell text, never a keyword.
    if (bQuoted)
        return -1;
    const TUtString sUpper = sToken.GetUpper();
    for (int k = 0; k < KEYWORD_COUNT; ++k)
        if (sUpper == kKeywords[k])
            return k;
    return -1;
}

int TUtTable::_ReadQuoted(TUtString& sToken)
{
    // A double quote right after a lead byte is that character's second byte.
    TUtString sPiece;
    bool bContinued = false;
    sToken.Empty();
    // Loops once for each quote met inside a double-byte character and joins the pieces with that
    // quote put back.
    for (;;)
    {
        sPiece.Empty();
        if (!m_pTokenizer->ReadUntil(sPiece, '"'))
        {
            _Report("TUtTable load error!",
                    "can't find the corresponding(2nd) reserved char - ' \" '. (Line:%d)%s\n", _Line(),
                    bContinued ? " " : "");
            return TOKEN_NO_QUOTE;
        }
        char cQuote;
        // Consumes the quote that ReadUntil stopped at.
        m_pTokenizer->ReadChar(cQuote);
        sToken += sPiece;
        // Example: a piece ending in bytes 0x41 0x93 ends on a lead byte, so the quote was that
        // character's trail byte; it is appended and reading continues to the next quote.
        if (!EndsInLeadByte(sPiece))
            break;
        sToken += '"';
        bContinued = true;
    }
    // A cell whose whole text is a comma is rejected here, matching _FindUnwritable's refusal to
    // save one.
    if (sToken == ",")
    {
        _Report("TUtTable load error!", "sorry, reserved char - ' \" '. (Line:%d) \n", _Line());
        return TOKEN_QUOTED_COMMA;
    }
    return TOKEN_OK;
}

int TUtTable::_ReadCellToken(TUtString& sToken, bool& bQuoted)
{
    bQuoted = false;
    for (;;)
    {
        if (!m_pTokenizer->NextToken(sToken))
            return TOKEN_END;
        // Tabs and carriage returns only separate tokens and never become cells.
        if (sToken == '\t' || sToken == '\r')
            continue;
        if (sToken == '#')
        {
            TUtString sComment;
            // Everything up to the line break is dropped, so a comment can follow any token.
            m_pTokenizer->ReadUntil(sComment, '\n');
            continue;
        }
        if (sToken == '"')
        {
            bQuoted = true;
            return _ReadQuoted(sToken);
        }
        const int iColon = sToken.FindChar(':');
        // A colon is allowed only as the last character: "Table:" and "Dimension:" pass, while
        // "Table:5" is refused and must be written "Table: 5".
        if (iColon >= 0 && iColon != sToken.GetLength() - 1)
        {
            _Report("TUtTable load error!",
                    "you must separate this token as two part - '%s'(location:see the next error message!) "
                    "(Line:%d)\n",
                    sToken.GetBuffer(), _Line());
            return TOKEN_COLON;
        }
        return TOKEN_OK;
    }
}

int TUtTable::_ExpectKeyword(int iKeyword)
{
    m_iKeywordIndex = iKeyword;
    TUtString sToken;
    bool bQuoted;
    for (;;)
    {
        // A failed read or the end of input returns 0, which ReadText takes as the end of the
        // file.
        if (_ReadCellToken(sToken, bQuoted) != TOKEN_OK)
            return 0;
        const int k = _KeywordOf(sToken, bQuoted);
        // Other tokens before the keyword are skipped without a message.
        if (k == iKeyword)
            return 1;
        // A different keyword first gives -1, so a table missing "Dimension:" is reported rather
        // than searched past.
        if (k >= 0)
        {
            _Report(
                kLoadError, "Unexpected token - %s when searching %s after tableID:%d, (file: %s, Line:%d)\n",
                sToken.GetBuffer(), kKeywords[iKeyword], m_iLastTableID, m_sFileName.GetBuffer(), _Line());
            return -1;
        }
    }
}

bool TUtTable::_ReadDimensions(TUtTableListData* pTable)
{
    TUtString sToken;
    bool bQuoted;
    if (_ReadCellToken(sToken, bQuoted) != TOKEN_OK)
    {
        _Report("TUtTable: Diamension without number !", "Diamension without number !\n");
        return false;
    }
    const int iCount = sToken.ToInt();
    if (iCount < 1)
    {
        _Report("TUtTable: Diamension with a invalid number !", "Diamension with a invalid number !\n");
        return false;
    }
    // The sizes grow with the text that holds them, never with the count alone.
    std::vector<int32_t> sizes;
    for (int d = 0; d < iCount; ++d)
    {
        // Each size must follow an unquoted comma: "Dimension: 2, 3, 4" reads the count 2 and then
        // the sizes 3 and 4.
        if (_ReadCellToken(sToken, bQuoted) != TOKEN_OK || bQuoted || sToken != "," ||
            _ReadCellToken(sToken, bQuoted) != TOKEN_OK)
        {
            _Report("TUtTable: Diamension format error !", "Diamension format error !\n");
            return false;
        }
        sizes.push_back(sToken.ToInt());
    }
    int64_t iCells = 1;
    for (int32_t iSize : sizes)
    {
        // The text form allows no size of 0, though SetDimensions would accept one.
        if (iSize < 1)
        {
            _Report(kLoadError, "Dimension size %d of table %d below 1. (file: %s, Line:%d)\n", iSize,
                    pTable->GetTableID(), m_sFileName.GetBuffer(), _Line());
            return false;
        }
        iCells = std::min<int64_t>(iCells * iSize, int64_t(TUtTableListData::MAX_CELLS) + 1);
    }
    if (iCells > TUtTableListData::MAX_CELLS)
    {
        _Report(kLoadError, "Table %d has more than %d cells. (file: %s, Line:%d)\n", pTable->GetTableID(),
                int(TUtTableListData::MAX_CELLS), m_sFileName.GetBuffer(), _Line());
        return false;
    }
    // The budget is TEXT_FREE_CELLS plus TEXT_CELLS_PER_BYTE for each byte of the file, shared by
    // all its tables, so a few bytes cannot declare a huge table.
    if (iCells > m_iCellBudget)
    {
        _Report(kLoadError,
                "Table %d declares %lld cells, more than its file's size allows (%lld left). (file: %s, "
                "Line:%d)\n",
                pTable->GetTableID(), static_cast<long long>(iCells), static_cast<long long>(m_iCellBudget),
                m_sFileName.GetBuffer(), _Line());
        return false;
    }
    if (!pTable->SetDimensions(sizes.data(), iCount))
        return false;
    // Taken from the budget only after SetDimensions succeeds.
    m_iCellBudget -= iCells;
    return true;
}

bool TUtTable::_PlaceCell(TUtTableListData* pTable, int i, const TUtString& sToken, bool bQuoted)
{
    // Example: for "RawData: ,x" the first token is a comma, so cell 0 stays empty and the comma
    // is read again as the separator before "x".
    if (!bQuoted && sToken == ',')
    {
        m_pTokenizer->PushBack(sToken); // an empty cell; the comma separates the next one
        return true;
    }
    // A keyword means this table's data has ended; it is put back so the caller's next
    // _ExpectKeyword finds it.
    if (_KeywordOf(sToken, bQuoted) >= 0)
    {
        m_pTokenizer->PushBack(sToken);
        return false;
    }
    pTable->SetCell(i, sToken);
    return true;
}

bool TUtTable::_ReadCells(TUtTableListData* pTable)
{
    const int iCells = pTable->GetCellCount();
    const int iID = pTable->GetTableID();
    const char* pcFile = m_sFileName.GetBuffer();
    TUtString sToken;
    bool bQuoted;

    if (_ReadCellToken(sToken, bQuoted) != TOKEN_OK)
    {
        _Report(kLoadError, "RawData without data ! (file: %s, Line:%d)\n", pcFile, _Line());
        return false;
    }
    if (!_PlaceCell(pTable, 0, sToken, bQuoted))
        return true; // no data at all: every cell stays empty

    for (int i = 1; i < iCells; ++i)
    {
        // The separating comma.
        const int iRead = _ReadCellToken(sToken, bQuoted);
        // A keyword where a separator belongs means fewer cells than declared and is an error,
        // while a keyword in a cell's place after a comma ends the data early and is accepted.
        if (iRead != TOKEN_OK || _KeywordOf(sToken, bQuoted) >= 0)
        {
            _Report(kLoadError, "Raw data size mismatch with dimension!(tID=%d,i=%d). (file: %s, Line:%d)\n",
                    iID, i, pcFile, _Line());
            return false;
        }
        if (bQuoted || !(sToken == ','))
        {
            _Report(kLoadError, "Rawdata format error!(tID=%d,i=%d). (file: %s, Line:%d)\n", iID, i, pcFile,
                    _Line());
            return false;
        }
        // The cell.
        switch (_ReadCellToken(sToken, bQuoted))
        {
        case TOKEN_OK:
            if (!_PlaceCell(pTable, i, sToken, bQuoted))
                return true; // the data ended early: the rest stays empty
            break;
        // The end of the file after a comma is accepted, with the remaining cells left empty.
        case TOKEN_END:
            return true;
        case TOKEN_NO_QUOTE:
            _Report("TUtTable: Load Table warning !",
                    "Can't find second quote token!(tID=%d,i=%d). (file: %s, Line:%d)\n", iID, i, pcFile,
                    _Line());
            return false;
        case TOKEN_QUOTED_COMMA:
            _Report("TUtTable: Load Table warning !",
                    "Find comma token in quoted token!(tID=%d,i=%d). (file: %s, Line:%d)\n", iID, i, pcFile,
                    _Line());
            return false;
        // The only other code _ReadCellToken returns is TOKEN_COLON.
        default:
            _Report("TUtTable: Load Table warning !",
                    "Find colon at the tail of token!(tID=%d,i=%d). (file: %s, Line:%d)\n", iID, i, pcFile,
                    _Line());
            return false;
        }
    }

    // After the last cell: a keyword or the end.
    const int iRead = _ReadCellToken(sToken, bQuoted);
    if (iRead == TOKEN_END)
        return true;
    if (iRead != TOKEN_OK)
    {
        _Report("TUtTable load error!", "error location after tID=%d,i=%d. (file: %s, Line:%d)\n", iID,
                iCells, pcFile, _Line());
        return false;
    }
    // A cell beyond the declared count is an error: with 2 cells declared, "RawData: a, b, c"
    // reads the comma after "b" here and reports a mismatch at i = 2.
    if (_KeywordOf(sToken, bQuoted) < 0)
    {
        _Report(kLoadError, "Raw data size mismatch with dimension!(tID=%d,i=%d). (file: %s, Line:%d)\n", iID,
                iCells, pcFile, _Line());
        return false;
    }
    // Put back for ReadText's next search for "Table:".
    m_pTokenizer->PushBack(sToken);
    return true;
}

bool TUtTable::_ReadTable(TUtTableListData* pTable)
{
    const char* pcFile = m_sFileName.GetBuffer();
    TUtString sToken;
    bool bQuoted;
    if (_ReadCellToken(sToken, bQuoted) != TOKEN_OK)
    {
        _Report(kLoadError, "Table without tableID! after table %d, (file: %s, Line:%d)\n", m_iLastTableID,
                pcFile, _Line());
        return false;
    }
    const int iID = sToken.ToInt();
    pTable->SetTableID(iID);
    if (!m_TableIDs.insert(iID).second)
    {
        _Report(kLoadError, "TableID duplicated(tID=%d) after table %d, (file: %s, Line:%d)\n", iID,
                m_iLastTableID, pcFile, _Line());
        return false;
    }
    // After the ID the order must be "Dimension:", the sizes, "RawData:", then the cells.
    if (_ExpectKeyword(KEYWORD_DIMENSION) != 1)
    {
        _Report(kLoadError, "No token 'Dimension:'!! after table %d, (file: %s, Line:%d)\n", m_iLastTableID,
                pcFile, _Line());
        return false;
    }
    if (!_ReadDimensions(pTable))
        return false;
    if (_ExpectKeyword(KEYWORD_RAWDATA) != 1)
    {
        _Report(kLoadError, "No token 'RawData:'!! after table %d (file: %s, Line:%d)\n", m_iLastTableID,
                pcFile, _Line());
        return false;
    }
    if (!_ReadCells(pTable))
    {
        _Report(kLoadError, "TableID: %d RawData load error !! (file: %s, Line:%d)\n", iID, pcFile, _Line());
        return false;
    }
    return true;
}

bool TUtTable::ReadText(FILE* pFile)
{
    // The budget is set once per file from its remaining size; a stream of unknown size gets only
    // TEXT_FREE_CELLS.
    m_iCellBudget = TEXT_FREE_CELLS + TEXT_CELLS_PER_BYTE * BytesLeft(pFile);
    delete m_pTokenizer;
    m_pTokenizer = new TUtTokenizer(pFile, kTableSeparators);
    bool bOK = true;
    for (;;)
    {
        // 1 starts a table and 0 is the normal end; -1 means another keyword stood where "Table:"
        // was expected, which fails the load.
        const int iFound = _ExpectKeyword(KEYWORD_TABLE);
        if (iFound != 1)
        {
            bOK = iFound == 0;
            break;
        }
        TUtTableListData* pTable = new TUtTableListData;
        if (!_ReadTable(pTable))
        {
            // The failed table is discarded, while the tables appended before it stay.
            delete pTable;
            bOK = false;
            break;
        }
        m_Tables.Append(pTable);
        m_iLastTableID = pTable->GetTableID();
    }
    // The tokenizer is freed here, so _Line gives 0 outside a read.
    m_iKeywordIndex = -1;
    delete m_pTokenizer;
    m_pTokenizer = nullptr;
    return bOK;
}

// ---------------------------------------------------------------------------
// Binary form

bool TUtTable::ReadBinary(FILE* pFile)
{
    const char* pcFile = m_sFileName.GetBuffer();
    TableBody body(pFile);
    if (!body.IsOpen())
    {
        _Report(kLoadError, "Table file - %s has no readable body !\n", pcFile);
        return false;
    }
    BodyReader in(body.Bytes(), body.Size());
    uint32_t uTables = 0;
    // The smallest table is 12 bytes: id, a count of 1 and one size.
    if (!in.U32(uTables) || uTables > in.Left() / 12)
    {
        _Report(kLoadError, "Table file - %s is damaged: table count %u does not fit its %u bytes !\n",
                pcFile, uTables, in.Left());
        return false;
    }
    const uint64_t kTooMany = uint64_t(TUtTableListData::MAX_CELLS) + 1;
    std::vector<int32_t> sizes;
    for (uint32_t t = 0; t < uTables; ++t)
    {
        uint32_t uID = 0, uDims = 0;
        // The dimension count is bounded by the bytes left, at 4 per size, before the vector is
        // sized from it.
        if (!in.U32(uID) || !in.U32(uDims) || uDims < 1 || uDims > in.Left() / 4)
        {
            _Report(kLoadError, "Table file - %s is damaged: table %u has a bad dimension count %u !\n",
                    pcFile, t, uDims);
            return false;
        }
        sizes.assign(uDims, 0);
        uint64_t uCells = 1;
        bool bNegative = false;
        for (uint32_t d = 0; d < uDims; ++d)
        {
            uint32_t uSize = 0;
            // Cannot fail, because uDims was checked against the bytes left.
            in.U32(uSize);
            sizes[d] = int32_t(uSize);
            // A size above INT32_MAX would turn negative as an int32_t and is rejected along with
            // its table.
            bNegative = bNegative || uSize > INT32_MAX;
            // Held at the limit + 1 at most, so the product cannot overflow.
            uCells = std::min<uint64_t>(uCells * uSize, kTooMany);
        }
        // Every cell holds at least its 4-byte length.
        if (bNegative || uCells > TUtTableListData::MAX_CELLS || uCells > in.Left() / 4)
        {
            _Report(kLoadError,
                    "Table file - %s is damaged: table %d declares too many cells for its %u bytes !\n",
                    pcFile, int32_t(uID), in.Left());
            return false;
        }
        TUtTableListData* pTable = new TUtTableListData;
        pTable->SetTableID(int32_t(uID));
        // A table that fails is deleted with the cells made.
        pTable->_SetDimensions(sizes.data(), int(uDims), false);
        const int iCells = pTable->GetCellCount();
        // m_iMade is set from the count actually built, so deleting a short table destroys only
        // those cells.
        pTable->m_iMade = MakeCells(in, pTable->m_pCells, iCells);
        if (pTable->m_iMade < iCells)
        {
            _Report(kLoadError, "Table file - %s is damaged: cell %d of table %d runs past the end !\n",
                    pcFile, pTable->m_iMade, pTable->GetTableID());
            delete pTable;
            return false;
        }
        m_Tables.Append(pTable);
        m_iLastTableID = pTable->GetTableID();
    }
    return true;
}

void TUtTable::WriteBinary(FILE* pFile)
{
    // The whole body is built in memory in the layout ReadBinary walks: the table count, then for
    // each table its ID, dimension count and sizes, then each cell as a length and its bytes. It
    // is then written once through TUtFile in compressed binary mode.
    std::vector<uint8_t> out;
    TUtAppendU32(out, uint32_t(m_Tables.GetCount()));
    for (TUtTableListData* pTable = GetFirstTable(); pTable; pTable = GetNextTable())
    {
        TUtAppendU32(out, uint32_t(pTable->GetTableID()));
        TUtAppendU32(out, uint32_t(pTable->GetDimCount()));
        for (int d = 0; d < pTable->GetDimCount(); ++d)
            TUtAppendU32(out, uint32_t(pTable->GetDimSize(d)));
        for (int i = 0; i < pTable->GetCellCount(); ++i)
        {
            const TUtString* pCell = pTable->GetCell(i);
            TUtAppendU32(out, uint32_t(pCell->GetLength()));
            out.insert(out.end(), pCell->GetBuffer(), pCell->GetBuffer() + pCell->GetLength());
        }
    }
    TUtFile file(pFile, TUtFile::MODE_BINARY | TUtFile::MODE_WRITE | TUtFile::MODE_COMPRESS, false);
    file.Write(out.data(), uint32_t(out.size()));
}

// ---------------------------------------------------------------------------
// Text form: writing

bool TUtTable::_FindUnwritable(int& iTableID, int& iCell, const char*& pcWhy)
{
    for (TUtTableListData* pTable = GetFirstTable(); pTable; pTable = GetNextTable())
    {
        iTableID = pTable->GetTableID();
        iCell = 0;
        // An empty table is refused because the writer would emit no "RawData:" line for it, and
        // the reader requires one.
        if (pTable->GetCellCount() == 0)
        {
            pcWhy = "does not exist (the table has no cells)";
            return true;
        }
        for (iCell = 0; iCell < pTable->GetCellCount(); ++iCell)
        {
            const TUtString* pCell = pTable->GetCell(iCell);
            // Each check mirrors a refusal in the text reader: a quote inside a cell would end it
            // early, and _ReadQuoted rejects a quoted lone comma.
            if (pCell->FindChar('"') >= 0)
            {
                pcWhy = "holds a double quote";
                return true;
            }
            if (*pCell == ",")
            {
                pcWhy = "is a lone comma";
                return true;
            }
            // The closing quote would be read as the second byte of the character.
            if (EndsInLeadByte(*pCell))
            {
                pcWhy = "ends inside a double-byte character";
                return true;
            }
        }
    }
    return false;
}

bool TUtTable::WriteText(FILE* pFile)
{
    int iTableID, iCell;
    const char* pcWhy;
    // Save has already run this check; repeating it here means a direct call writes nothing when
    // some cell is unwritable.
    if (_FindUnwritable(iTableID, iCell, pcWhy))
        return false;
    for (TUtTableListData* pTable = GetFirstTable(); pTable; pTable = GetNextTable())
    {
        std::fprintf(pFile, "Table: %d\n", pTable->GetTableID());
        const int iDims = pTable->GetDimCount();
        std::fprintf(pFile, "   Dimension: %d", iDims);
        for (int d = 0; d < iDims; ++d)
            std::fprintf(pFile, ",%d", pTable->GetDimSize(d));
        std::fputs("\n", pFile);
        for (int k = 1; k <= pTable->GetCellCount(); ++k)
        {
            // Every cell is written quoted, so commas, colons and keywords inside cells read back
            // as text.
            std::fputs(k == 1 ? "   RawData: \"" : ",\"", pFile);
            const TUtString* pCell = pTable->GetCell(k - 1);
            std::fwrite(pCell->GetBuffer(), 1, size_t(pCell->GetLength()), pFile);
            std::fputs("\"", pFile);
            // A line break for each trailing dimension whose running product divides k.
            int64_t iProduct = 1;
            // Example: sizes 2 and 3 give 6 cells; k = 3 breaks the line once for the last
            // dimension, and k = 6 breaks it twice because 6 is also the full product.
            for (int d = iDims - 1; d >= 0; --d)
            {
                iProduct *= pTable->GetDimSize(d);
                if (k % iProduct != 0)
                    break;
                std::fputs("\n           ", pFile);
            }
        }
        std::fputs("\n\n", pFile);
    }
    return true;
}
