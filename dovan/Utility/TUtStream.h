// The serialisation interface: every message, synchronised value and nested
// block is written into and read back from a TUtStream. TUtMemoryStream packs
// the values into bits; TUtStringStream keeps them as text items.
#pragma once

class TUtString;

class TUtStream
{
public:
    enum
    {
        STREAM_MEMORY = 1,
        STREAM_STRING = 2,
    };

    // Last-error codes.
    enum
    {
        ERROR_NONE = 0,
        ERROR_OVERFLOW = 1,      // a field or block does not fit the capacity, or a read runs past it
        ERROR_STRING_CUT = 3,    // a string longer than the limit was cut
        ERROR_STRING_LENGTH = 4, // the length field of a string read does not match its text
        ERROR_VALUE_RANGE = 5,   // the bit count is not sufficient or not allowed for the value
    };

    explicit TUtStream(int iStreamType) : m_iStreamType(iStreamType) {}
    virtual ~TUtStream() = default;

    TUtStream(const TUtStream&) = delete;
    TUtStream& operator=(const TUtStream&) = delete;

    virtual void Reset() = 0;
    virtual bool WriteLongLong(const long long& llValue, int iBits) = 0;
    virtual bool WriteBool(bool bValue) = 0;
    // iWidth is a size hint of the callers (32 throughout); it never changes the encoding.
    virtual bool WriteString(const TUtString& sText, int iWidth = 32) = 0;
    virtual bool WriteInt(int iValue, int iBits) = 0;
    virtual bool WriteFloat(float fValue, int iBits) = 0;
    virtual bool ReadLongLong(long long& llValue, int iBits) = 0;
    virtual bool ReadBool(bool& bValue) = 0;
    virtual bool ReadString(TUtString& sText, int iWidth = 32) = 0;
    virtual bool ReadInt(int& iValue, int iBits) = 0;
    virtual bool ReadFloat(float& fValue, int iBits) = 0;

    int StreamType() const { return m_iStreamType; }

    // Typed mode frames every value with its type tag, bit count and end mark.
    void SetCheckedMode(bool bOn) { m_bChecked = bOn; }
    bool GetCheckedMode() const { return m_bChecked; }

    // Stores the code; with bLog the warning "TUtSream::SetLastError" is reported too.
    void SetLastError(int iCode, bool bLog);
    // The last error; bClear resets it to 0 after reading.
    int GetErrorState(bool bClear);

private:
    int m_iStreamType;
    bool m_bChecked = false;
    int m_iLastError = ERROR_NONE;
};
