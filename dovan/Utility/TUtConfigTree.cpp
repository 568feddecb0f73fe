// The access side of TUtConfiguration: lookups, cursors, edits, the copy and
// the stream form.
#include "Utility/TUtConfig.h"

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtStream.h"

#include <algorithm>

namespace
{
// Every report that Deserialize makes uses this one title.
const char* const kStreamTitle = "TUtConfiguration::Deserialize() error !";

// Values are joined with "," and no spaces, so {"a","","b"} gives "a,,b". An empty list and a list
// holding one empty value both give an empty string.
TUtString Joined(const TUtConfiguration::Values& values)
{
    TUtString sOut;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i)
            sOut += ',';
        sOut += values[i];
    }
    return sOut;
}

// The fewest bits a string of the stream form takes: its 11-bit length and
// the terminating zero byte.
const uint32_t kMinStringBits = TUtMemoryStream::m_iStrLenBitCnt + 8;
// Counts are written with 32 bits, so an entry takes at least one minimal string plus these bits.
const uint32_t kIntBits = 32;
} // namespace

// ---------------------------------------------------------------------------
// Lookup and change by label

const TUtString* TUtConfiguration::GetValue(const TUtString& sLabel) const
{
    // The label is first put in the same case form that AddLabel and SetValue store.
    Entries::const_iterator it = m_Entries.find(_Label(sLabel));
    // A label that is present but has no values answers the same as a missing label.
    if (it == m_Entries.end() || it->second.empty())
        return nullptr;
    // The pointer refers into the stored list, so removing the label or inserting into its list
    // can leave it dangling.
    return &it->second.front();
}

bool TUtConfiguration::GetValue(const TUtString& sLabel, TUtString& sOut) const
{
    const TUtString* pValue = GetValue(sLabel);
    if (!pValue)
        return false;
    sOut = *pValue;
    return true;
}

void TUtConfiguration::SetValue(const TUtString& sLabel, const TUtString& sValue)
{
    // operator[] creates a missing label with an empty list, so a new label ends up with exactly
    // one value; any values after the first are left untouched.
    Values& values = m_Entries[_Label(sLabel)];
    if (values.empty())
        values.push_back(sValue);
    else
        values.front() = sValue;
}

void TUtConfiguration::Remove(const TUtString& sLabel)
{
    // Removing a label that is not held does nothing.
    Entries::iterator it = m_Entries.find(_Label(sLabel));
    if (it == m_Entries.end())
        return;
    // Cursors on the removed entry go to the end rather than dangle.
    if (m_itLabel == it)
        m_itLabel = m_Entries.end();
    if (m_itEntry == it)
        m_itEntry = m_Entries.end();
    // Erasing from a map leaves the other iterators valid, so cursors on other entries keep
    // working.
    m_Entries.erase(it);
}

void TUtConfiguration::AddLabel(const TUtString& sLabel)
{
    // A missing label is created with no values, and an existing label keeps its values; neither
    // cursor moves.
    m_Entries[_Label(sLabel)];
}

// ---------------------------------------------------------------------------
// Label and value cursors

TUtConfiguration::Values* TUtConfiguration::_CurrentValues() const
{
    // Value lists are reached only through the label cursor, so every value call sees null when
    // that cursor is at the end.
    return m_itLabel == m_Entries.end() ? nullptr : &m_itLabel->second;
}

bool TUtConfiguration::SelectLabel(const TUtString& sLabel)
{
    // A missing label leaves the cursor at the end, so value calls then give null or -1 until
    // another label is selected.
    m_itLabel = m_Entries.find(_Label(sLabel));
    m_uValue = 0;
    return m_itLabel != m_Entries.end();
}

const TUtString* TUtConfiguration::FirstLabel()
{
    // Labels come in map order, sorted by label, not in file order.
    m_itLabel = m_Entries.begin();
    m_uValue = 0;
    return m_itLabel == m_Entries.end() ? nullptr : &m_itLabel->first;
}

const TUtString* TUtConfiguration::NextLabel()
{
    // At the end the cursor stays put instead of stepping past end().
    if (m_itLabel != m_Entries.end())
        ++m_itLabel;
    m_uValue = 0;
    return m_itLabel == m_Entries.end() ? nullptr : &m_itLabel->first;
}

const TUtString* TUtConfiguration::FirstValue()
{
    m_uValue = 0;
    return NextValue();
}

const TUtString* TUtConfiguration::NextValue()
{
    Values* pValues = _CurrentValues();
    if (!pValues || m_uValue >= pValues->size())
        return nullptr;
    // The post-increment makes m_uValue a count of the values returned, which CurrentValueIndex
    // turns back into an index.
    return &(*pValues)[m_uValue++];
}

int TUtConfiguration::ValueCount() const
{
    const Values* pValues = _CurrentValues();
    return pValues ? int(pValues->size()) : -1;
}

int TUtConfiguration::CurrentValueIndex() const
{
    const Values* pValues = _CurrentValues();
    if (!pValues)
        return -1;
    if (pValues->empty())
        return 0;
    // After two NextValue calls m_uValue is 2, which gives index 1; right after a select, 0 gives
    // -1. The min keeps the result inside the list after a seek to its end.
    return int(std::min(m_uValue, pValues->size())) - 1;
}

void TUtConfiguration::AppendValue(const TUtString& sValue)
{
    // When no label is selected the value is dropped without notice.
    if (Values* pValues = _CurrentValues())
        pValues->push_back(sValue);
}

void TUtConfiguration::SetValueAt(int iIndex, const TUtString& sValue)
{
    Values* pValues = _CurrentValues();
    if (!pValues || iIndex < 0)
        return;
    // Index 5 on a three-value list appends at position 3; no gaps are filled.
    if (size_t(iIndex) < pValues->size())
        (*pValues)[size_t(iIndex)] = sValue;
    else
        pValues->push_back(sValue);
}

void TUtConfiguration::InsertValueAt(int iIndex, const TUtString& sValue)
{
    Values* pValues = _CurrentValues();
    if (!pValues || iIndex < 0)
        return;
    // Later values shift up while the value cursor stays put: after reading index 1 (m_uValue 2),
    // inserting at 0 makes the next NextValue return that same value again.
    if (size_t(iIndex) < pValues->size())
        pValues->insert(pValues->begin() + iIndex, sValue);
    else
        pValues->push_back(sValue);
}

void TUtConfiguration::SeekValue(int iPosition)
{
    const Values* pValues = _CurrentValues();
    if (!pValues)
        return;
    // Negative positions become 0 and positions past the end become the size, so the next
    // NextValue returns the value at that position or null.
    m_uValue = iPosition < 0 ? 0 : std::min(size_t(iPosition), pValues->size());
}

bool TUtConfiguration::_LabelAndValues(const TUtString* pLabel, TUtString& sLabel, TUtString& sValues) const
{
    // A null label means the label cursor reached the end; otherwise m_itLabel is the entry that
    // pLabel names, because both come from FirstLabel or NextLabel.
    if (!pLabel)
        return false;
    sLabel = *pLabel;
    sValues = Joined(m_itLabel->second);
    return true;
}

bool TUtConfiguration::GetFirst(TUtString& sLabel, TUtString& sValues)
{
    // This shares and moves the label cursor, so it cannot be mixed with a FirstLabel/NextLabel
    // walk in progress.
    return _LabelAndValues(FirstLabel(), sLabel, sValues);
}

bool TUtConfiguration::GetNext(TUtString& sLabel, TUtString& sValues)
{
    return _LabelAndValues(NextLabel(), sLabel, sValues);
}

bool TUtConfiguration::FormatCurrentEntry(TUtString& sOut) const
{
    if (m_itLabel == m_Entries.end())
        return false;
    // Values are not quoted: label "ports" with 7001 and 7002 gives "ports = 7001,7002;".
    sOut = m_itLabel->first + " = " + Joined(m_itLabel->second) + ";";
    return true;
}

// ---------------------------------------------------------------------------
// The entry cursor

const TUtConfiguration::Values* TUtConfiguration::FirstEntry(TUtString& sLabel)
{
    // The entry cursor is separate from the label cursor, so both can walk at the same time.
    m_itEntry = m_Entries.begin();
    return NextEntry(sLabel);
}

const TUtConfiguration::Values* TUtConfiguration::NextEntry(TUtString& sLabel)
{
    if (m_itEntry == m_Entries.end())
        return nullptr;
    sLabel = m_itEntry->first;
    // The cursor is on the next entry by the time the current one is returned.
    return &(m_itEntry++)->second;
}

// ---------------------------------------------------------------------------
// Copy and the stream form

bool TUtConfiguration::Copy(TUtConfiguration& source, bool bWithSettings)
{
    // The settings are taken before the self check, so a self copy with settings leaves them as
    // they were.
    if (bWithSettings)
    {
        m_sFileName = source.m_sFileName;
        m_sPlainExtension = source.m_sPlainExtension;
        m_sCryptExtension = source.m_sCryptExtension;
        m_iKind = source.m_iKind;
    }
    // Returning here keeps the loop from appending each list to itself.
    if (&source == this)
        return true;
    // The source's label and value cursors move; this object's label cursor ends on the last label
    // copied.
    for (const TUtString* pLabel = source.FirstLabel(); pLabel; pLabel = source.NextLabel())
    {
        // Selecting after AddLabel points the cursor at the entry even when it already existed, so
        // the source's values go after the ones held. The label is re-cased by this object's
        // ignore-case setting.
        AddLabel(*pLabel);
        SelectLabel(*pLabel);
        for (const TUtString* pValue = source.FirstValue(); pValue; pValue = source.NextValue())
            AppendValue(*pValue);
    }
    return true;
}

void TUtConfiguration::Serialize(TUtStream& stream)
{
    // Checked mode is off for these writes and restored afterwards; Deserialize does the same, so
    // both sides work in the same mode.
    const bool bChecked = stream.GetCheckedMode();
    stream.SetCheckedMode(false);
    stream.WriteString(m_sFileName, 32);
    stream.WriteString(m_sPlainExtension, 32);
    stream.WriteString(m_sCryptExtension, 32);
    stream.WriteInt(m_iKind, 32);
    stream.WriteInt(LabelCount(), 32);
    // Serialize moves the label cursor, which ends at the end.
    for (const TUtString* pLabel = FirstLabel(); pLabel; pLabel = NextLabel())
    {
        stream.WriteString(*pLabel, 32);
        stream.WriteInt(ValueCount(), 32);
        for (const TUtString* pValue = FirstValue(); pValue; pValue = NextValue())
            stream.WriteString(*pValue, 32);
    }
    stream.SetCheckedMode(bChecked);
}

bool TUtConfiguration::Deserialize(TUtStream& stream)
{
    const bool bChecked = stream.GetCheckedMode();
    stream.SetCheckedMode(false);
    // A memory stream tells how many bits are left, which bounds every count.
    TUtMemoryStream* pMemory =
        stream.StreamType() == TUtStream::STREAM_MEMORY ? static_cast<TUtMemoryStream*>(&stream) : nullptr;
    // A negative count is always rejected, and any other count passes when the stream is not a
    // memory stream. The 64-bit product cannot wrap even when a count near two billion is
    // multiplied by the bits each item needs.
    auto fits = [pMemory](int iCount, uint32_t uBitsEach)
    {
        if (iCount < 0)
            return false;
        if (!pMemory)
            return true;
        const uint64_t uLeft = pMemory->GetBitsLeftToRead();
        return uint64_t(iCount) * uBitsEach <= uLeft;
    };

    bool bOK = false;
    TUtString sFileName, sPlain, sCrypt, sLabel, sValue;
    int iKind = 0, iEntries = 0, iValues = 0;
    int iEntry = 0;
    do
    {
        if (!stream.ReadString(sFileName, 32) || !stream.ReadString(sPlain, 32) ||
            !stream.ReadString(sCrypt, 32) || !stream.ReadInt(iKind, 32) || !stream.ReadInt(iEntries, 32))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kStreamTitle,
                      "configuration head cannot be read");
            break;
        }
        // The settings are kept as soon as the head is read, even if the entries fail later.
        m_sFileName = sFileName;
        m_sPlainExtension = sPlain;
        m_sCryptExtension = sCrypt;
        m_iKind = iKind;
        // Each entry needs at least a label string and a value count.
        if (!fits(iEntries, kMinStringBits + kIntBits))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kStreamTitle,
                      "entry count %d does not fit the stream", iEntries);
            break;
        }
        for (iEntry = 0; iEntry < iEntries; ++iEntry)
        {
            // -1 marks a label or count that failed to read, which chooses the shorter report
            // below.
            iValues = -1;
            if (!stream.ReadString(sLabel, 32) || !stream.ReadInt(iValues, 32) ||
                !fits(iValues, kMinStringBits))
                break;
            // Entries read before a failure stay in place; nothing is rolled back.
            AddLabel(sLabel);
            SelectLabel(sLabel);
            int v = 0;
            // Reading stops at the first failed value, and v then counts the values kept.
            for (; v < iValues && stream.ReadString(sValue, 32); ++v)
                AppendValue(sValue);
            if (v < iValues)
                break;
        }
        // This holds only when the entry loop left through a break.
        if (iEntry < iEntries)
        {
            // A negative count read from the stream also takes this branch.
            if (iValues < 0)
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kStreamTitle,
                          "entry %d of %d cannot be read", iEntry, iEntries);
            else
                TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kStreamTitle,
                          "entry %d of %d cannot be read (value count %d)", iEntry, iEntries, iValues);
            break;
        }
        bOK = true;
    } while (false);
    // The do-while(false) makes every break pass through here, so the mode is always restored.
    stream.SetCheckedMode(bChecked);
    return bOK;
}
