/*
 * Keeps a text value in step across processes, capped at a byte length, and remembers the value it
 * had before the latest modification. Each local modifier first runs _Begin, which checks
 * CanModify and copies the current value into the previous one, then edits the text, cuts any
 * growth back to the maximum, and calls OnChanged only when something may have changed. IsChanged
 * compares the two copies, and CommitSent makes them equal again once the value has gone out.
 * Received values go through _SetValue, which skips CanModify, and reading definitions resets the
 * maximum.
 */
#include "Sync/TScString.h"

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace
{
// Warning titles for the cuts that are reported. A null title, as the constructors and
// SetMaxLength pass, makes _Cut silent.
constexpr const char* kSetTitle = "TScString::__SetValue() warning !";
constexpr const char* kAppendTitle = "TScString::+=() warning !";
constexpr const char* kReplaceTitle = "TScString::ReplaceSubString() warning !";
} // namespace

TScString::TScString(const char* pcText, int iMaxLength) : _m_sString(pcText), m_iMaxLength(iMaxLength)
{
    // A text longer than the maximum is shortened without a warning, and OnChanged is not called.
    _Cut(nullptr);
}

TScString::TScString(const TUtString& sText, int iMaxLength) : _m_sString(sText), m_iMaxLength(iMaxLength)
{
    _Cut(nullptr);
}

TScString::TScString(const TScString& other, int iMaxLength)
    : _m_sString(other._m_sString), _m_sPrevString(other._m_sPrevString), m_iMaxLength(iMaxLength)
{
    _Cut(nullptr);
}

TScString::TScString(char c, int iMaxLength) : _m_sString(c), m_iMaxLength(iMaxLength)
{
    _Cut(nullptr);
}

TScString::TScString(const char* pcText, int iReserve, int iMaxLength)
    : _m_sString(pcText, iReserve), m_iMaxLength(iMaxLength)
{
    _Cut(nullptr);
}

void TScString::SetMaxLength(int iMaxLength)
{
    m_iMaxLength = iMaxLength;
    _Cut(nullptr);
}

void TScString::_Cut(const char* pcTitle, bool bReceived)
{
    // A negative maximum acts as 0, so the whole text is cut. For example, a maximum of 4 and
    // "abcdef" (length 6) gives CutRight(2), which leaves "abcd".
    const int iMax = m_iMaxLength < 0 ? 0 : m_iMaxLength;
    if (_m_sString.GetLength() <= iMax)
        return;
    _m_sString.CutRight(_m_sString.GetLength() - iMax);
    if (pcTitle != nullptr)
        TUtReport(ReportMode(bReceived), TUT_REPORT_KIND_WARNING, pcTitle,
                  "_m_sString out of length, cut it out ! (elementID:%d)", GetElementID());
}

bool TScString::_Begin()
{
    if (!CanModify())
        return false;
    // The snapshot is taken before any edit, so IsChanged afterwards compares against the value as
    // it was just before this operation.
    _m_sPrevString = _m_sString;
    return true;
}

void TScString::_SetValue(const TUtString& sText, bool bReceived)
{
    // The previous value is taken before the comparison, so an equal text returns with IsChanged
    // false and no OnChanged call.
    _m_sPrevString = _m_sString;
    if (sText == _m_sString)
        return;
    _m_sString = sText;
    // bReceived only picks the report mode of the warning. A received value is cut the same way as
    // a local one.
    _Cut(kSetTitle, bReceived);
    OnChanged();
}

TScString& TScString::operator=(const char* pcText)
{
    return *this = TUtString(pcText);
}

TScString& TScString::operator=(const TUtString& sText)
{
    if (CanModify())
        _SetValue(sText, false);
    return *this;
}

TScString& TScString::operator=(const TScString& other)
{
    return *this = other._m_sString;
}

TScString& TScString::operator+=(char c)
{
    if (_Begin())
    {
        _m_sString += c;
        // The change is reported even when the cut removes the new character. For example, with a
        // maximum of 3, "abc" += 'd' becomes "abcd" and is cut back to "abc", yet OnChanged still
        // runs.
        _Cut(kAppendTitle);
        OnChanged();
    }
    return *this;
}

void TScString::_Append(const TUtString& sText)
{
    // An empty text returns after _Begin, so the snapshot has been refreshed but no change is
    // reported.
    if (!_Begin() || sText.IsEmpty())
        return;
    _m_sString += sText;
    _Cut(kAppendTitle);
    OnChanged();
}

TScString& TScString::operator+=(const char* pcText)
{
    _Append(TUtString(pcText));
    return *this;
}

TScString& TScString::operator+=(const TUtString& sText)
{
    _Append(sText);
    return *this;
}

TScString& TScString::operator+=(const TScString& other)
{
    _Append(other._m_sString);
    return *this;
}

void TScString::_Remove(const TUtString& sText)
{
    if (!_Begin())
        return;
    // Removal only shortens the text, so no cut is needed. Whether anything was removed is found
    // by comparing with the snapshot.
    _m_sString.RemoveFirst(sText);
    if (_m_sString != _m_sPrevString)
        OnChanged();
}

TScString& TScString::operator-=(const char* pcText)
{
    _Remove(TUtString(pcText));
    return *this;
}

TScString& TScString::operator-=(const TUtString& sText)
{
    _Remove(sText);
    return *this;
}

TScString& TScString::operator-=(const TScString& other)
{
    _Remove(other._m_sString);
    return *this;
}

void TScString::Empty()
{
    // Emptying a text that is already empty is not a change.
    if (!_Begin() || _m_sString.IsEmpty())
        return;
    _m_sString.Empty();
    OnChanged();
}

void TScString::CutLeft(int n)
{
    if (!_Begin() || n < 1)
        return;
    _m_sString.CutLeft(n);
    OnChanged();
}

void TScString::CutRight(int n)
{
    if (!_Begin() || n < 1)
        return;
    _m_sString.CutRight(n);
    OnChanged();
}

int TScString::ReplaceSubString(const TUtString& sFrom, const TUtString& sTo, bool bDoubleByte)
{
    if (!_Begin())
        return 0;
    int iCount = 0;
    if (!bDoubleByte)
    {
        // In the plain path, Replace supplies the count. In the double-byte path an empty sFrom
        // leaves the count at 0, so the search loop never runs on an empty pattern.
        iCount = _m_sString.Replace(sFrom, sTo);
    }
    else if (!sFrom.IsEmpty())
    {
        TUtString sResult;
        int iPos = 0, iHit;
        while ((iHit = _m_sString.Find(sFrom, true, iPos, true)) >= 0)
        {
            // The result is built from the untouched stretch before each hit plus sTo. For
            // example, "aXbXc" with sFrom "X" and sTo "YY" finds hits at 1 and 3, and the tail "c"
            // is added after the loop, giving "aYYbYYc" and a count of 2.
            sResult += _m_sString.Mid(iPos, iHit - iPos);
            sResult += sTo;
            iPos = iHit + sFrom.GetLength();
            ++iCount;
        }
        if (iCount > 0)
        {
            sResult += _m_sString.Mid(iPos, _m_sString.GetLength() - iPos);
            _m_sString = sResult;
        }
    }
    if (iCount > 0)
    {
        // Only replacing can make the text longer, so the cut and its warning come after a
        // successful replace.
        _Cut(kReplaceTitle);
        OnChanged();
    }
    return iCount;
}

int TScString::ReplaceChar(char cFrom, char cTo)
{
    if (!_Begin())
        return 0;
    // A character swap keeps the length, so no cut is done. The count returned by TUtString
    // decides whether this is a change.
    const int iCount = _m_sString.ReplaceChar(cFrom, cTo);
    if (iCount > 0)
        OnChanged();
    return iCount;
}

void TScString::Reverse()
{
    if (!_Begin())
        return;
    _m_sString.Reverse();
    // A palindrome reverses to itself, so the snapshot comparison decides whether this is a
    // change.
    if (_m_sString != _m_sPrevString)
        OnChanged();
}

void TScString::MakeUpper()
{
    if (_Begin() && _m_sString.MakeUpper() > 0)
        OnChanged();
}

void TScString::MakeLower()
{
    if (_Begin() && _m_sString.MakeLower() > 0)
        OnChanged();
}

bool TScString::SerializeTo(TUtMemoryStream& stream)
{
    return stream.WriteString(_m_sString);
}

bool TScString::SerializeFrom(TUtMemoryStream& stream, bool bSkip)
{
    TUtString sText;
    if (!stream.ReadString(sText))
        return false;
    if (!bSkip)
        _SetValue(sText, true);
    return true;
}

bool TScString::CopyValue(const TScElement* pOther)
{
    if (pOther == nullptr)
        return false;
    // When the types differ, nothing is copied and true is still returned. A matching value goes
    // through operator=, so CanModify applies.
    if (pOther->GetType() == GetType())
        *this = static_cast<const TScString*>(pOther)->_m_sString;
    return true;
}

bool TScString::SerializeDefinitionTo(TUtMemoryStream& stream)
{
    uint32_t uStart = 0;
    if (!_BeginDefinitionWrite(stream, uStart))
        return false;
    // The maximum follows the common head as a 32-bit int. The outcome is handed to
    // _EndDefinitionWrite along with the start position.
    const bool bOk = _WriteDefinitionHead(stream) && stream.WriteInt(m_iMaxLength, 32);
    return _EndDefinitionWrite(stream, uStart, bOk);
}

bool TScString::SerializeDefinitionFrom(TUtMemoryStream& stream)
{
    DefinitionHead head;
    int iMaxLength = 0;
    const bool bOk = _ReadDefinitionHead(stream, head) && stream.ReadInt(iMaxLength, 32);
    if (!_EndDefinitionRead(stream, bOk) ||
        !_CheckDefinition(head, 32,
                          iMaxLength < 0 || iMaxLength > MAX_DEFINED_LENGTH ? "maximum length outside 0..1024"
                                                                            : nullptr))
        return false;
    _TakeDefinitionHead(head);
    // The new maximum can shorten the current value, and that cut is silent.
    SetMaxLength(iMaxLength);
    return true;
}
