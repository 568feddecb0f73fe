// A synchronised text (element type code 3) with a maximum length in bytes.
// The value travels as the stream's string field; the definition adds the
// maximum length in 32 bits. Values longer than the maximum are cut from the
// right (a byte cut); the cuts of SetMaxLength and the constructors are
// silent, every other one is reported.
//
// Every modifying operation does nothing when CanModify is false and sets the
// previous value to the current one before it changes anything.
#pragma once

#include "Sync/TScElement.h"
#include "Utility/TUtString.h"

class TScString : public TScElement
{
public:
    // The largest maximum a received definition may give.
    static constexpr int32_t MAX_DEFINED_LENGTH = 1024;

    TScString(const char* pcText, int iMaxLength);
    TScString(const TUtString& sText, int iMaxLength);
    // Value and previous value of the other.
    TScString(const TScString& other, int iMaxLength);
    TScString(char c, int iMaxLength);
    TScString(const char* pcText, int iReserve, int iMaxLength);

    const TUtString& GetValue() const { return _m_sString; }
    const TUtString& GetPrevValue() const { return _m_sPrevString; }
    int32_t GetMaxLength() const { return m_iMaxLength; }

    // Stores the maximum and cuts the value to it (not a change).
    void SetMaxLength(int iMaxLength);
    // Unguarded: a differing text is taken, cut and counts as a change.
    void __SetValue(const TUtString& sText) { _SetValue(sText, false); }

    TScString& operator=(const char* pcText);
    TScString& operator=(const TUtString& sText);
    TScString& operator=(const TScString& other);
    // Appending a character always counts as a change; a text only when it is not empty.
    TScString& operator+=(char c);
    TScString& operator+=(const char* pcText);
    TScString& operator+=(const TUtString& sText);
    TScString& operator+=(const TScString& other);
    // Removes the first occurrence; a change when there was one.
    TScString& operator-=(const char* pcText);
    TScString& operator-=(const TUtString& sText);
    TScString& operator-=(const TScString& other);
    void Empty();
    // n >= 1 counts as a change, even when there was nothing to cut.
    void CutLeft(int n);
    void CutRight(int n);
    // Replaces every occurrence; with bDoubleByte a match never starts on the
    // second byte of a character. Returns the count.
    int ReplaceSubString(const TUtString& sFrom, const TUtString& sTo, bool bDoubleByte);
    int ReplaceChar(char cFrom, char cTo);
    void Reverse();
    // ASCII letters only; the byte after one with its top bit set is skipped.
    void MakeUpper();
    void MakeLower();

    int GetType() const override { return TYPE_STRING; }
    bool SerializeTo(TUtMemoryStream& stream) override;
    bool SerializeFrom(TUtMemoryStream& stream, bool bSkip) override;
    bool CopyValue(const TScElement* pOther) override;
    bool SerializeDefinitionTo(TUtMemoryStream& stream) override;
    bool SerializeDefinitionFrom(TUtMemoryStream& stream) override;
    bool IsChanged() const override { return _m_sString != _m_sPrevString; }
    void CommitSent() override { _m_sPrevString = _m_sString; }

private:
    // CanModify, then previous value := value; false when not allowed.
    bool _Begin();
    void _SetValue(const TUtString& sText, bool bReceived);
    void _Append(const TUtString& sText);
    void _Remove(const TUtString& sText);
    // Cuts to the maximum; pcTitle null cuts silently, bReceived only logs.
    void _Cut(const char* pcTitle, bool bReceived = false);

    TUtString _m_sString;
    TUtString _m_sPrevString;
    int32_t m_iMaxLength;
};
