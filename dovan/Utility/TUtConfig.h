// Configuration files: labels, each with an ordered list of text values.
//
// Plain text form (".cfg", or any other extension):
//   # a comment runs to the end of its line
//   server = "127.0.0.1", 7000;     # quoted or bare values, commas, tabs or blanks
//   ports  = 7001 7002
//            7003;                  # a list may run over several lines
//   empty  = ,;                     # a label with no value ('a = ;' is one empty value)
// The first definition of a label wins, also across loads (a duplicate is
// reported). There are no escapes: a value cannot hold a double quote in this form.
//
// Enciphered form (".bcc"): the same entries cut into pieces, each a u32
// little-endian length and its bytes, through TUtCryptFile: per entry the label,
// " = ", then per value an opening quote, the value, a closing quote and ","
// (";\n" after the last). A label without values is written with three empty
// pieces and ";\n". The key comes from the caller or, when none is given, from
// the label "config.bcc.key" of the install's config/keys.cfg. The cipher hides
// the text; it does not protect secrets.
//
// Names without a folder are taken in the configuration folder TUtConfigPath.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>

class TUtStream;
class TUtTableListData;
class TUtTokenizer;

class TUtConfiguration
{
public:
    typedef std::deque<TUtString> Values;
    typedef std::map<TUtString, Values> Entries;

    // The form of the file behind the file name.
    enum
    {
        KIND_NAMED = 0, // plain text under its own name
        KIND_PLAIN = 1, // plain text with the plain extension
        KIND_CRYPT = 2, // enciphered with the enciphered extension
    };

    // The label of config/keys.cfg that holds the key of the enciphered form.
    static const char* CryptKeyLabel() { return "config.bcc.key"; }

    explicit TUtConfiguration(bool bIgnoreCase = false);
    ~TUtConfiguration();
    TUtConfiguration(const TUtConfiguration&) = delete;
    TUtConfiguration& operator=(const TUtConfiguration&) = delete;

    // Removes every entry; file name, extensions and kind stay.
    void Clear();

    // Loads a file, adding to the entries held; the extension chooses the form
    // (a bare name tries name.bcc, then name.cfg, then the name itself). A null
    // key means the key of config/keys.cfg.
    bool _Parse(const char* pcName, const TUtString* pKey = nullptr);
    // Loads a file in the given form.
    bool _Parse(const char* pcName, int iKind, const TUtString* pKey);
    bool ParseFile(FILE* pFile);
    bool ParseText(const TUtString& sText);
    // Every cell of the table as plain text, in cell order.
    bool ParseCells(TUtTableListData* pTable);
    bool ParseCryptFile(const char* pcName, const TUtString* pKey);

    // Creates (or truncates) an empty file of the form the extension selects
    // and makes it the file name and kind.
    bool Create(const char* pcName);
    bool Save(const TUtString* pKey = nullptr);
    // Kind 0 writes the name as given, 1 the name with ".cfg", 2 with ".bcc",
    // whatever its extension; another kind fails without writing.
    bool SaveAs(const char* pcName, int iKind, const TUtString* pKey = nullptr);

    const TUtString& GetFileName() const { return m_sFileName; }
    int GetKind() const { return m_iKind; }
    bool IsIgnoreCase() const { return m_bIgnoreCase; }
    const TUtString& GetPlainExtension() const { return m_sPlainExtension; }
    const TUtString& GetCryptExtension() const { return m_sCryptExtension; }

    // Lookup and change by label (upper-cased first with ignore case).
    // The first value, or null when the label is absent or has no value.
    const TUtString* GetValue(const TUtString& sLabel) const;
    bool GetValue(const TUtString& sLabel, TUtString& sOut) const;
    // Replaces the first value (adds one to an empty list); a new label gets the value alone.
    void SetValue(const TUtString& sLabel, const TUtString& sValue);
    void Remove(const TUtString& sLabel);
    void AddLabel(const TUtString& sLabel);
    int LabelCount() const { return int(m_Entries.size()); }

    // The label and value cursors.
    bool SelectLabel(const TUtString& sLabel);
    const TUtString* FirstLabel();
    const TUtString* NextLabel();
    // FirstValue then NextValue until null yields every value once.
    const TUtString* FirstValue();
    const TUtString* NextValue();
    // -1 when the label cursor is at the end.
    int ValueCount() const;
    // The index of the value returned last; -1 when none was returned since the
    // cursor was put on a non-empty list (or at the end), 0 for an empty list.
    int CurrentValueIndex() const;
    void AppendValue(const TUtString& sValue);
    // Beyond the last value: appended; a negative index does nothing.
    void SetValueAt(int iIndex, const TUtString& sValue);
    void InsertValueAt(int iIndex, const TUtString& sValue);
    // The value cursor to that position of the entry (or its end).
    void SeekValue(int iPosition);
    // The label and its values joined by ",".
    bool GetFirst(TUtString& sLabel, TUtString& sValues);
    bool GetNext(TUtString& sLabel, TUtString& sValues);
    // "label = v1,v2;"
    bool FormatCurrentEntry(TUtString& sOut) const;

    // The entry cursor.
    const Values* FirstEntry(TUtString& sLabel);
    const Values* NextEntry(TUtString& sLabel);

    // Adds the source's entries (and with withSettings its file name,
    // extensions and kind); a label in both keeps its values, then the source's.
    bool Copy(TUtConfiguration& source, bool bWithSettings);
    // The stream form, untyped: file name, both extensions, kind, the entry
    // count, then per entry the label, its value count and its values.
    void Serialize(TUtStream& stream);
    // Reads the stream form; read labels that exist get the values appended.
    // Counts are checked against what the stream holds, and reading stops at
    // the first failed read (reported, false).
    bool Deserialize(TUtStream& stream);

private:
    bool __Parse(TUtTokenizer& tokenizer);
    // Stores a parsed entry unless the label is held (then the duplicate report).
    void _Store(TUtString sLabel, Values& values, int iLine);
    TUtString _Label(const TUtString& sLabel) const { return m_bIgnoreCase ? sLabel.GetUpper() : sLabel; }
    // A name without drive and folder, in the configuration folder.
    static TUtString _Absolute(const char* pcName);
    bool _IsExtension(const TUtString& sName, const TUtString& sExtension) const;
    // The caller's key, or the one of config/keys.cfg; false (reported, naming
    // the file and the label) when there is none.
    bool _CryptKey(const TUtString* pKey, const TUtString& sFile, const char* pcTitle, TUtString& sKey) const;
    void _ReportLoadFailure(const TUtString& sName) const;
    Values* _CurrentValues() const;
    bool _LabelAndValues(const TUtString* pLabel, TUtString& sLabel, TUtString& sValues) const;

    bool m_bIgnoreCase;
    TUtString m_sFileName;
    TUtString m_sPlainExtension;
    TUtString m_sCryptExtension;
    int32_t m_iKind;
    Entries::iterator m_itLabel;
    size_t m_uValue; // position in the value list under the label cursor
    Entries m_Entries;
    Entries::iterator m_itEntry;
};
