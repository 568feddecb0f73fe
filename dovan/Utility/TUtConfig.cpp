/*
 * Loads and saves labelled configuration entries, each label holding a list of string values, in a
 * plain text form read by a tokenizer or an enciphered form made of length-prefixed pieces. _Parse
 * chooses the form from the file's extension, or tries the enciphered name and then the plain one
 * when there is none. It records the file name and kind, so that Save can write back to the same
 * place in the same form. Both readers fill m_Entries, and a label already present keeps its first
 * values. SaveAs writes the entries in a layout that either reader turns back into the same labels
 * and value lists.
 */
#include "Utility/TUtConfig.h"

#include "Utility/TUtCryptFile.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtLog.h"
#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtTable.h"
#include "Utility/TUtTokenizer.h"
#include "platform/KeyFile.h"

#include <string>

namespace
{
// Given to the tokenizer in this order: = ; # " , tab.
const char* const kSeparators = "=;#\",\t";
const char* const kParseTitle = "TUtConfiguration::__Parse() error !";
const char* const kLoadTitle = "TUtConfiguration::_Parse() error !";
const char* const kCryptTitle = "TUtConfiguration::ParseCryptFile() error !";
const char* const kSaveTitle = "TUtConfiguration::SaveAs() error !";
// Marks the last value of a label in both forms. SaveAs writes it after the final value, and the
// enciphered reader stops collecting values at the piece equal to it.
const char* const kValueEnd = ";\n";

// An enciphered file read piece by piece; every length is checked against the
// bytes left before anything is read for it.
class CryptPieces : public TUtCryptFile
{
public:
    // m_uSize is 0 when the file did not open. A size of 0xFFFFFFFF makes every ReadPiece fail, so
    // no piece is ever trusted against it.
    CryptPieces(const TUtString& sKey, const TUtString& sPath)
        : TUtCryptFile(sKey, sPath, MODE_BINARY | MODE_READ), m_uSize(IsOpen() ? GetFileSize() : 0),
          m_uRead(0)
    {
    }

    enum Result
    {
        PIECE_OK,
        PIECE_END, // nothing left before the piece
        PIECE_BAD, // cut short, or a length the file cannot hold
    };

    // A piece is a 4-byte length, read with TUtGetU32, followed by that many bytes. The length is
    // checked against the bytes left before the buffer is allocated. For example, with a size of
    // 100 and 40 bytes taken, a length of 70 gives PIECE_BAD and reads nothing more.
    Result ReadPiece(TUtString& sPiece)
    {
        uint8_t ac[4];
        const uint32_t uGot = _Take(ac, 4);
        // No bytes at all at a piece boundary is a clean end; one to three bytes means the file
        // was cut short.
        if (uGot == 0)
            return PIECE_END;
        if (uGot != 4)
            return PIECE_BAD;
        const uint32_t uLength = TUtGetU32(ac);
        if (m_uSize == 0xFFFFFFFFu || uLength > m_uSize - m_uRead)
            return PIECE_BAD;
        std::string sBytes(uLength, '\0');
        // An empty piece reads nothing and yields an empty string.
        if (uLength && _Take(&sBytes[0], uLength) != uLength)
            return PIECE_BAD;
        sPiece = TUtString(sBytes);
        return PIECE_OK;
    }

private:
    // The file is read from its start, so the bytes taken tell the position.
    uint32_t _Take(void* pBuffer, uint32_t uSize)
    {
        const uint32_t uGot = TUtCryptFile::Read(pBuffer, uSize);
        m_uRead += uGot;
        return uGot;
    }

    uint32_t m_uSize;
    uint32_t m_uRead;
};

// The output of SaveAs: plain characters, or one enciphered piece per call.
class EntryWriter
{
public:
    // In piece mode each Put goes through operator<< as a piece of its own, even when it is empty;
    // the enciphered layout of a label without values depends on those empty pieces. In plain
    // mode, empty strings write nothing.
    EntryWriter(TUtFile& file, bool bPieces) : m_File(file), m_bPieces(bPieces) {}
    void Put(const TUtString& s)
    {
        if (m_bPieces)
            m_File << s;
        else if (s.GetLength())
            m_File.Write(s.GetBuffer(), uint32_t(s.GetLength()));
    }

private:
    TUtFile& m_File;
    bool m_bPieces;
};

// Only tests whether the resolved path opens in the mode and closes it at once; _Parse uses it to
// prefer the enciphered file over the plain one.
bool CanOpen(const TUtString& sPath, const char* pcMode)
{
    FILE* pFile = std::fopen(TUtResolveDataPath(sPath).GetBuffer(), pcMode);
    if (!pFile)
        return false;
    std::fclose(pFile);
    return true;
}
} // namespace

TUtConfiguration::TUtConfiguration(bool bIgnoreCase)
    : m_bIgnoreCase(bIgnoreCase), m_sPlainExtension("cfg"), m_sCryptExtension("bcc"), m_iKind(KIND_PLAIN),
      m_uValue(0)
{
    // Both iterators point into m_Entries, so they start at its end and Clear puts them back there
    // after emptying it.
    m_itLabel = m_Entries.end();
    m_itEntry = m_Entries.end();
}

TUtConfiguration::~TUtConfiguration() {}

void TUtConfiguration::Clear()
{
    m_Entries.clear();
    m_itLabel = m_Entries.end();
    m_itEntry = m_Entries.end();
    m_uValue = 0;
}

TUtString TUtConfiguration::_Absolute(const char* pcName)
{
    return TUtPlaceInFolder(TUtConfigPath, TUtString(pcName));
}

bool TUtConfiguration::_IsExtension(const TUtString& sName, const TUtString& sExtension) const
{
    return TUtPath(sName, true).GetExtension().GetUpper() == sExtension.GetUpper();
}

// The key comes from pKey when given, otherwise from the key file under CryptKeyLabel(). A failed
// read or an empty value is reported with the key file's path and fails the call.
bool TUtConfiguration::_CryptKey(const TUtString* pKey, const TUtString& sFile, const char* pcTitle,
                                 TUtString& sKey) const
{
    if (pKey)
    {
        sKey = *pKey;
        return true;
    }
    std::string sText;
    const plat::KeyResult result = plat::ReadKeyText(CryptKeyLabel(), sText);
    if (!result || sText.empty())
    {
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle,
                  "no key for the enciphered file %s: label \"%s\" of %s: %s", sFile.GetBuffer(),
                  CryptKeyLabel(), plat::GetKeyFilePath().c_str(),
                  result ? "empty value" : result.sMessage.c_str());
        return false;
    }
    sKey = TUtString(sText);
    return true;
}

void TUtConfiguration::_ReportLoadFailure(const TUtString& sName) const
{
    TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kLoadTitle, "load file - %s fail !",
              sName.GetBuffer());
}

// ---------------------------------------------------------------------------
// Parsing the plain form

void TUtConfiguration::_Store(TUtString sLabel, Values& values, int iLine)
{
    if (m_bIgnoreCase)
        sLabel.MakeUpper();
    // A repeated label keeps its first values; the later ones stay in the caller's list and are
    // only logged. With m_bIgnoreCase set, labels that differ only in case count as repeats.
    if (m_Entries.count(sLabel))
    {
        debug_out << "\n************************************ ERROR *************************************\n";
        debug_out << "****** " << m_sFileName << " , line :" << iLine << " ******\n";
        debug_out << "****** Duplicate label: " << sLabel << "****** Memory leak is expected ******\n";
        return;
    }
    // The swap moves the strings in without copying them.
    m_Entries[sLabel].swap(values);
}

// Reads entries of the form label=values; where tabs are skipped, '#' comments run to the end of
// the line, and commas separate values. Quoted values may hold separators: A=1,"x;y"; stores A
// with "1" and "x;y". The call returns true when input ends between entries, and false on a
// missing '=', a missing value or a bad quote.
bool TUtConfiguration::__Parse(TUtTokenizer& tokenizer)
{
    TUtString sLabel, sToken, sIgnored;
    for (;;)
    {
        if (!tokenizer.NextToken(sLabel))
            return true;
        if (sLabel == '#')
        {
            tokenizer.ReadUntil(sIgnored, '\n');
            continue;
        }
        if (sLabel == '\t')
            continue;
        if (!tokenizer.NextToken(sToken) || !(sToken == '='))
        {
            debug_out << "TUtConfiguration::__Parse(), parse error,"
                      << ("missing '=' after label " + sLabel + "\n");
            return false;
        }
        if (!tokenizer.NextToken(sToken))
        {
            debug_out << "TUtConfiguration::__Parse(), parse error,"
                      << ("cannot find parameter after " + sLabel + " = \n");
            return false;
        }

        Values values;
        // A=; stores one empty value, not an empty list.
        if (sToken == ';')
            values.push_back(TUtString());
        else
        {
            for (;;)
            {
                if (sToken == '\t')
                {
                    if (!tokenizer.NextToken(sToken))
                    {
                        debug_out << "TUtConfiguration::__Parse(), parse error,"
                                  << ("cannot find parameter after " + sLabel + " = \n");
                        return false;
                    }
                    continue;
                }
                if (sToken == ';')
                    break;
                if (sToken == '"')
                {
                    TUtString sValue;
                    tokenizer.ReadUntil(sValue, '"');
                    values.push_back(sValue);
                    char cQuote;
                    // Consumes the closing quote that ReadUntil stopped at.
                    tokenizer.ReadChar(cQuote);
                    TUtString sAfter;
                    if (!tokenizer.NextToken(sAfter))
                    {
                        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kParseTitle,
                                  "can't retrieve token after '\"'(Label:%s)", sLabel.GetBuffer());
                        return false;
                    }
                    // Only a tab, comma or semicolon may follow a closing quote. The token is
                    // pushed back so that the loop handles it like any other.
                    if (!(sAfter == '\t') && !(sAfter == ',') && !(sAfter == ';'))
                    {
                        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kParseTitle,
                                  "the parameter content can't have the symbol - '\"'(Label:%s)",
                                  sLabel.GetBuffer());
                        return false;
                    }
                    tokenizer.PushBack(sAfter);
                }
                else if (sToken == '#')
                    tokenizer.ReadUntil(sIgnored, '\n');
                else if (!(sToken == ','))
                    values.push_back(sToken);
                // Input that ends without a ';' simply closes the value list, and the entry is
                // still stored.
                if (!tokenizer.NextToken(sToken))
                    break;
            }
        }
        // The tokenizer's line is used only by the repeated-label message.
        _Store(sLabel, values, tokenizer.GetLine(0));
    }
}

bool TUtConfiguration::ParseFile(FILE* pFile)
{
    TUtTokenizer tokenizer(pFile, kSeparators);
    return __Parse(tokenizer);
}

bool TUtConfiguration::ParseText(const TUtString& sText)
{
    TUtTokenizer tokenizer(sText, kSeparators);
    return __Parse(tokenizer);
}

// A null or empty table fails. Each cell is parsed as text into the same entries, and the call
// stops at the first cell that fails, keeping the entries from earlier cells.
bool TUtConfiguration::ParseCells(TUtTableListData* pTable)
{
    if (!pTable || pTable->GetCellCount() == 0)
        return false;
    for (int i = 0; i < pTable->GetCellCount(); ++i)
        if (!ParseText(*pTable->GetCell(i)))
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The enciphered form

bool TUtConfiguration::ParseCryptFile(const char* pcName, const TUtString* pKey)
{
    const TUtString sName(pcName);
    TUtString sKey;
    if (!_CryptKey(pKey, sName, kCryptTitle, sKey))
        return false;
    CryptPieces file(sKey, sName);
    if (!file.IsOpen())
        return false;
    TUtString sLabel, sSeparator, sOpen, sValue, sClose, sEnd;
    for (;;)
    {
        // An entry is a label piece and a separator piece whose content is ignored. Each value
        // follows as four pieces: opening, value, closing and end. An end equal to kValueEnd
        // closes the label, which matches what SaveAs writes through EntryWriter.
        CryptPieces::Result eRead = file.ReadPiece(sLabel);
        if (eRead == CryptPieces::PIECE_END)
            return true;
        Values values;
        if (eRead == CryptPieces::PIECE_OK)
            eRead = file.ReadPiece(sSeparator);
        for (bool bFirst = true; eRead == CryptPieces::PIECE_OK; bFirst = false)
        {
            if ((eRead = file.ReadPiece(sOpen)) != CryptPieces::PIECE_OK ||
                (eRead = file.ReadPiece(sValue)) != CryptPieces::PIECE_OK ||
                (eRead = file.ReadPiece(sClose)) != CryptPieces::PIECE_OK ||
                (eRead = file.ReadPiece(sEnd)) != CryptPieces::PIECE_OK)
                break;
            // Three empty pieces before the end mark: a label without values.
            const bool bNoValue =
                bFirst && sEnd == kValueEnd && sOpen.IsEmpty() && sValue.IsEmpty() && sClose.IsEmpty();
            if (!bNoValue)
                values.push_back(sValue);
            if (sEnd == kValueEnd)
                break;
        }
        // A piece cut short, an impossible length, or the file ending inside an entry all fail the
        // whole load. The entries read before it stay in m_Entries.
        if (eRead != CryptPieces::PIECE_OK)
        {
            TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, kCryptTitle,
                      "file %s is damaged or was written with another key", sName.GetBuffer());
            return false;
        }
        if (m_bIgnoreCase)
            sLabel.MakeUpper();
        // Unlike the plain reader, a repeated label is dropped here without any message.
        if (!m_Entries.count(sLabel))
            m_Entries[sLabel].swap(values);
    }
}

// ---------------------------------------------------------------------------
// Loading and saving

bool TUtConfiguration::_Parse(const char* pcName, const TUtString* pKey)
{
    // Extensions are compared without case. A .cfg or .bcc name is read in that form, and any
    // other extension is read as plain text under KIND_NAMED. With no extension, name.bcc is tried
    // first, then name.cfg, then the bare name as KIND_NAMED.
    if (!pcName || !*pcName)
        return false;
    const TUtString sName = _Absolute(pcName);
    const TUtString sExtension = TUtPath(sName, true).GetExtension();
    bool bOK;
    if (!sExtension.IsEmpty() && _IsExtension(sName, m_sPlainExtension))
    {
        FILE* pFile = std::fopen(TUtResolveDataPath(sName).GetBuffer(), "r");
        if (!pFile)
            return false;
        m_sFileName = sName;
        bOK = ParseFile(pFile);
        std::fclose(pFile);
        m_iKind = KIND_PLAIN;
    }
    else if (!sExtension.IsEmpty() && _IsExtension(sName, m_sCryptExtension))
    {
        if (!CanOpen(sName, "rb"))
            return false;
        m_sFileName = sName;
        bOK = ParseCryptFile(TUtResolveDataPath(sName).GetBuffer(), pKey);
        m_iKind = KIND_CRYPT;
    }
    else if (!sExtension.IsEmpty())
        return _Parse(sName.GetBuffer(), KIND_NAMED, nullptr);
    else
    {
        const TUtString sCrypt = sName + "." + m_sCryptExtension;
        const TUtString sPlain = sName + "." + m_sPlainExtension;
        FILE* pFile = nullptr;
        if (CanOpen(sCrypt, "rb"))
        {
            m_sFileName = sCrypt;
            bOK = ParseCryptFile(TUtResolveDataPath(sCrypt).GetBuffer(), pKey);
            m_iKind = KIND_CRYPT;
        }
        else if ((pFile = std::fopen(TUtResolveDataPath(sPlain).GetBuffer(), "rb")) != nullptr)
        {
            m_sFileName = sPlain;
            bOK = ParseFile(pFile);
            std::fclose(pFile);
            m_iKind = KIND_PLAIN;
        }
        else
            return _Parse(sName.GetBuffer(), KIND_NAMED, nullptr);
    }
    // Only a file that opened but failed to parse is reported. A file that cannot be opened
    // returns false with no report.
    if (!bOK)
        _ReportLoadFailure(sName);
    return bOK;
}

bool TUtConfiguration::_Parse(const char* pcName, int iKind, const TUtString* pKey)
{
    // iKind must lie between KIND_NAMED and KIND_CRYPT. The file opened here is read directly only
    // for the text kinds; ParseCryptFile opens the path itself.
    if (!pcName || !*pcName || iKind < KIND_NAMED || iKind > KIND_CRYPT)
        return false;
    const TUtString sName = _Absolute(pcName);
    const TUtString sPath = TUtResolveDataPath(sName);
    FILE* pFile = std::fopen(sPath.GetBuffer(), "r");
    if (!pFile)
        return false;
    // When the name has no extension, m_sFileName takes the extension its kind implies, so Save
    // later names the file the way SaveAs would.
    const bool bNoExtension = TUtPath(sName, true).GetExtension().IsEmpty();
    m_sFileName = sName;
    bool bOK;
    if (iKind == KIND_CRYPT)
    {
        if (bNoExtension)
            m_sFileName += "." + m_sCryptExtension;
        bOK = ParseCryptFile(sPath.GetBuffer(), pKey);
    }
    else
    {
        if (iKind == KIND_PLAIN && bNoExtension)
            m_sFileName += "." + m_sPlainExtension;
        bOK = ParseFile(pFile);
    }
    m_iKind = iKind;
    std::fclose(pFile);
    if (!bOK)
        _ReportLoadFailure(sName);
    return bOK;
}

// Creates or truncates an empty file and records its name and kind, leaving the entries untouched.
// No extension means .cfg and KIND_PLAIN, .bcc opens in binary mode as KIND_CRYPT, and any other
// extension is KIND_NAMED.
bool TUtConfiguration::Create(const char* pcName)
{
    if (!pcName || !*pcName)
        return false;
    TUtString sName = _Absolute(pcName);
    const char* pcMode = "w";
    int iKind = KIND_NAMED;
    if (TUtPath(sName, true).GetExtension().IsEmpty())
    {
        sName += "." + m_sPlainExtension;
        iKind = KIND_PLAIN;
    }
    else if (_IsExtension(sName, m_sPlainExtension))
        iKind = KIND_PLAIN;
    else if (_IsExtension(sName, m_sCryptExtension))
    {
        pcMode = "wb";
        iKind = KIND_CRYPT;
    }
    FILE* pFile = std::fopen(TUtResolveDataPath(sName).GetBuffer(), pcMode);
    if (!pFile)
        return false;
    std::fclose(pFile);
    m_sFileName = sName;
    m_iKind = iKind;
    return true;
}

bool TUtConfiguration::Save(const TUtString* pKey)
{
    return SaveAs(m_sFileName.GetBuffer(), m_iKind, pKey);
}

// The plain and enciphered kinds replace the name's extension with theirs, while KIND_NAMED writes
// under the name as given. An entry A with values "1" and "x" becomes A = "1","x"; on its own
// line; the enciphered form writes the same strings as separate pieces.
bool TUtConfiguration::SaveAs(const char* pcName, int iKind, const TUtString* pKey)
{
    if (!pcName || !*pcName)
        return false;
    if (iKind < KIND_NAMED || iKind > KIND_CRYPT)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kSaveTitle, "unknown kind %d, %s not written",
                  iKind, pcName);
        return false;
    }
    TUtString sPath = _Absolute(pcName);
    if (iKind == KIND_PLAIN)
        sPath = TUtPath(sPath, true).GetPathNoExtension() + "." + m_sPlainExtension;
    else if (iKind == KIND_CRYPT)
        sPath = TUtPath(sPath, true).GetPathNoExtension() + "." + m_sCryptExtension;

    TUtString sKey;
    if (iKind == KIND_CRYPT && !_CryptKey(pKey, sPath, kSaveTitle, sKey))
        return false;
    // The file object is owned here and deleted on every path after it is made.
    TUtFile* pFile = iKind == KIND_CRYPT ? new TUtCryptFile(sKey, sPath, TUtFile::MODE_WRITE)
                                         : new TUtFile(sPath, TUtFile::MODE_WRITE);
    if (!pFile->IsOpen())
    {
        delete pFile;
        return false;
    }
    EntryWriter out(*pFile, iKind == KIND_CRYPT);
    const TUtString sQuote("\""), sComma(","), sEnd(kValueEnd), sEquals(" = "), sNothing;
    TUtString sLabel;
    for (const Values* pValues = FirstEntry(sLabel); pValues; pValues = NextEntry(sLabel))
    {
        out.Put(sLabel);
        out.Put(sEquals);
        if (pValues->empty())
        {
            // Read back as a label without values by either reader.
            if (iKind == KIND_CRYPT)
            {
                out.Put(sNothing);
                out.Put(sNothing);
                out.Put(sNothing);
            }
            else
                out.Put(sComma);
            out.Put(sEnd);
        }
        for (size_t i = 0; i < pValues->size(); ++i)
        {
            out.Put(sQuote);
            out.Put((*pValues)[i]);
            out.Put(sQuote);
            out.Put(i + 1 < pValues->size() ? sComma : sEnd);
        }
    }
    delete pFile;
    return true;
}
