// Synchronised values: the elements a synchronised object is made of. Each
// writes its value in as few bits as its range allows, writes its definition
// so that a proxy can build the same element, knows whether the local side may
// change it, and tells its object of every effective change.
//
// Record body (SerializeAllTo): definition flag (1 bit), value flag (1 bit),
// then the definition, then the value. Definition: element id 32, level sign
// 1 (1 = positive), level magnitude 7, notify tag 16, send period 8, bit
// length 7, locked 1, auto clamp 1 (73 bits), then the kind's fields.
#pragma once

#include "Sync/TScBase.h"
#include "Utility/TUtList.h"
#include "Utility/TUtMemoryStream.h"

#include <cstdint>

class TScElement;

// What an element knows of the object it was added to (the sync object).
class TScElementOwner
{
public:
    virtual ~TScElementOwner() = default;
    virtual int32_t GetSyncRole() const = 0;
    virtual int32_t GetUploadLevel() const = 0;
    // Whether a proxy is connected to its owner through its connect stub;
    // false without a sync system.
    virtual bool IsConnectedThroughConnectStub() const = 0;
    // The change notice, in this order: the object's change count advances,
    // then its element-changed hook runs.
    virtual void AdvanceChangeCount() = 0;
    virtual void OnElementChanged(TScElement* pElement) = 0;
};

class TScElement : public TUtListData
{
public:
    // Type codes of the element-list format.
    enum
    {
        TYPE_INTEGER = 1,
        TYPE_FLOAT = 2,
        TYPE_STRING = 3,
        TYPE_LONGLONG = 4,
    };
    static constexpr uint16_t NO_NOTIFY_TAG = 0xFFFF;

    TScElement();
    ~TScElement() override;
    TScElement(const TScElement&) = delete;
    TScElement& operator=(const TScElement&) = delete;

    virtual int GetType() const = 0;
    // The value field. A reader that fails leaves the value unchanged; with
    // bSkip the field is consumed and dropped.
    virtual bool SerializeTo(TUtMemoryStream& stream) = 0;
    virtual bool SerializeFrom(TUtMemoryStream& stream, bool bSkip) = 0;
    // Takes the value of an element of the same kind through the guarded
    // setter; an element of another kind is left alone. False only for null.
    virtual bool CopyValue(const TScElement* pOther) = 0;
    // A failed write leaves the stream where the definition began. A received
    // definition is checked before any of it is taken.
    virtual bool SerializeDefinitionTo(TUtMemoryStream& stream) = 0;
    virtual bool SerializeDefinitionFrom(TUtMemoryStream& stream) = 0;
    virtual bool IsChanged() const = 0;
    virtual void CommitSent() = 0;

    // -99..99, never 0 (asserted): the magnitude is the importance, a
    // negative level may also be changed by a proxy.
    void SetSyncLevel(int iSyncLevel);
    int32_t GetSyncLevel() const { return m_iSyncLevel; }
    void SetBitLength(int iLen); // 0..255 (asserted)
    int32_t GetBitLength() const { return m_uBitLength; }
    void SetAutoClamp(bool bOn) { m_bAutoClamp = bOn; }
    bool GetAutoClamp() const { return m_bAutoClamp; }
    void SetLocked(bool bOn) { m_bLocked = bOn; }
    bool IsLocked() const { return m_bLocked; }
    void SetElementID(int32_t iID) { m_iElementID = iID; }
    int32_t GetElementID() const { return m_iElementID; }
    void SetNotifyTag(uint16_t uTag) { m_uNotifyTag = uTag; }
    uint16_t GetNotifyTag() const { return m_uNotifyTag; }
    void SetSendPeriod(uint8_t uPeriod) { m_uSendPeriod = uPeriod; }
    uint8_t GetSendPeriod() const { return m_uSendPeriod; }
    uint16_t GetChangeCount() const { return m_uChangeCount; }
    // Set by the object the element is added to.
    void SetOwner(TScElementOwner* pOwner) { m_pOwner = pOwner; }
    TScElementOwner* GetOwner() const { return m_pOwner; }

    // Whether a local change is accepted: never while locked; always without
    // an owner or on an owner; on a proxy only a negative level within the
    // object's upload level while it is connected.
    bool CanModify() const;
    // Advances the element's change count, then the owner's, then runs the
    // owner's element-changed hook.
    void OnChanged()
    {
        m_uChangeCount = TScNextChangeCount(m_uChangeCount);
        if (m_pOwner != nullptr)
        {
            m_pOwner->AdvanceChangeCount();
            m_pOwner->OnElementChanged(this);
        }
    }

    // One element record body; a failed write puts the stream back (position
    // and end) to where it began.
    bool SerializeAllTo(TUtMemoryStream& stream, bool bWithDefinition, bool bWithValue);
    bool SerializeAllFrom(TUtMemoryStream& stream);

    // A value field of up to 32 bits in the stream's current mode; plain
    // mode, the common case on the wire, reads the bits alone.
    static bool ReadField(TUtMemoryStream& stream, int& iField, uint32_t uBits)
    {
        if (stream.GetCheckedMode())
            return stream.ReadInt(iField, int(uBits));
        uint32_t uField = 0;
        if (!stream._ReadInt(uField, uBits))
            return false;
        iField = int(uField);
        return true;
    }

protected:
    // The definition's common fields, read before any of them is taken.
    struct DefinitionHead
    {
        int32_t iElementID = 0;
        int32_t iSyncLevel = 0;
        int32_t iNotifyTag = 0;
        int32_t iSendPeriod = 0;
        int32_t iBitLength = 0;
        bool bLocked = false;
        bool bAutoClamp = false;
    };

    // Clears the stream's error and fails when there was one; otherwise
    // remembers the position.
    static bool _BeginDefinitionWrite(TUtMemoryStream& stream, uint32_t& uStart);
    bool _WriteDefinitionHead(TUtMemoryStream& stream) const;
    // After the kind's fields: on a stream error (or bOk false) the position
    // goes back to uStart and the write fails.
    static bool _EndDefinitionWrite(TUtMemoryStream& stream, uint32_t uStart, bool bOk);
    // Clears the stream's error, then reads the common fields.
    static bool _ReadDefinitionHead(TUtMemoryStream& stream, DefinitionHead& head);
    // After the kind's fields: true when they were read and the stream shows
    // no error (the error is cleared).
    static bool _EndDefinitionRead(TUtMemoryStream& stream, bool bOk);
    // The common checks of a received definition: a level magnitude of 1..99
    // and a bit length within iWidth. pcWhy null means the kind's own check
    // passed. A refusal is logged and answers false.
    bool _CheckDefinition(const DefinitionHead& head, uint32_t uWidth, const char* pcWhy) const;
    void _TakeDefinitionHead(const DefinitionHead& head);

    // Value reports: shown for local mistakes, only logged for peer data.
    static int ReportMode(bool bReceived);

private:
    TScElementOwner* m_pOwner = nullptr;
    int32_t m_iElementID = 0;
    int32_t m_iSyncLevel = 99;
    uint16_t m_uNotifyTag = NO_NOTIFY_TAG;
    uint16_t m_uChangeCount = TSC_NO_CHANGE;
    uint8_t m_uSendPeriod = 1;
    uint8_t m_uBitLength = 32;
    bool m_bLocked = false;
    bool m_bAutoClamp = false;
};

// The range rules of a numeric assignment (previous value := value first).
// v is the wanted value in a type wide enough for any result. Equal to the
// value: nothing. Outside [min, max] (or NaN) with auto clamp off: pfnReport,
// then a local value is refused and a received one clamped; with auto clamp
// on it is clamped. A NaN is always refused. Answers whether the value
// changed (OnChanged is due), which a clamp back to the old value still is.
template <class T, class W, class Report>
inline bool TScApplyRange(T& val, T& prev, T min, T max, bool bAutoClamp, bool bReceived, W v,
                          Report pfnReport)
{
    prev = val;
    // The value itself always lies in its range, so equal values end here too.
    if (__builtin_expect(v >= W(min) && v <= W(max), 1))
    {
        if (v == W(val))
            return false;
        val = T(v);
        return true;
    }
    const bool bNaN = v != v;
    if (bNaN || !bAutoClamp)
    {
        pfnReport();
        if (bNaN || !bReceived)
            return false;
    }
    val = v < W(min) ? min : max;
    return true;
}

// What SetRange does with the value once the new bounds are stored: with
// bClamp the nearer bound goes through the guarded setter; a value still
// outside is reported (unless bClamp asked for the clamp) and brought inside
// by the unguarded one, so that it never stays outside its range.
template <class T, class Guarded, class Unguarded, class Report>
void TScKeepInRange(const T& val, T min, T max, bool bClamp, Guarded pfnGuarded, Unguarded pfnUnguarded,
                    Report pfnReport)
{
    if (bClamp)
    {
        if (val > max)
            pfnGuarded(max);
        else if (val < min)
            pfnGuarded(min);
    }
    if (val > max || val < min)
    {
        if (!bClamp)
            pfnReport();
        pfnUnguarded(val > max ? max : min);
    }
}
