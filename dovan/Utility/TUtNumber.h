// Number values: one number (or a set of flags) whose main job is its text.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class TUtNumber
{
public:
    virtual ~TUtNumber() {}
    virtual TUtString ToString() const = 0;
};

class TUtInteger : public TUtNumber
{
public:
    explicit TUtInteger(int32_t iValue = 0) : m_iValue(iValue) {}
    int32_t GetValue() const { return m_iValue; }
    // "%d".
    TUtString ToString() const override;
    // "%d" with '0' put in front until it has width characters, before a
    // minus sign too: -5 with width 4 is "00-5".
    TUtString ToString(int iWidth) const;
    // The value in radix 2 to 36, lower-case letters; only radix 10 shows a
    // sign, the others show the 32-bit pattern. Empty for another radix.
    TUtString ToStringRadix(int iRadix) const;

private:
    int32_t m_iValue;
};

// A 32-bit value, as the system's long is on every platform.
class TUtLong : public TUtNumber
{
public:
    explicit TUtLong(int32_t iValue = 0) : m_iValue(iValue) {}
    int32_t GetValue() const { return m_iValue; }
    TUtString ToString() const override;
    TUtString ToString(int iWidth) const;

private:
    int32_t m_iValue;
};

class TUtLongLong : public TUtNumber
{
public:
    explicit TUtLongLong(int64_t iValue = 0) : m_iValue(iValue) {}
    // Parsed with TUtString::ToInt64 ("0x10" is 16).
    explicit TUtLongLong(const TUtString& sText) : m_iValue(sText.ToInt64()) {}
    int64_t GetValue() const { return m_iValue; }
    TUtString ToString() const override;
    TUtString ToString(int iWidth) const;

private:
    int64_t m_iValue;
};

class TUtFloat : public TUtNumber
{
public:
    explicit TUtFloat(float fValue = 0) : m_fValue(fValue) {}
    // 0 for an empty text, otherwise strtod rounded to float.
    explicit TUtFloat(const TUtString& sText);
    float GetValue() const { return m_fValue; }
    // "%f".
    TUtString ToString() const override;
    // The value (as double) through a printf format with one floating
    // conversion ("%.2f"); "%f" for NULL. Any other format is a caller's
    // mistake and fails an assertion.
    TUtString ToString(const char* pcFormat) const;

private:
    float m_fValue;
};

class TUtDouble : public TUtNumber
{
public:
    explicit TUtDouble(double dValue = 0) : m_dValue(dValue) {}
    // strtod.
    explicit TUtDouble(const TUtString& sText);
    double GetValue() const { return m_dValue; }
    // "%e".
    TUtString ToString() const override;
    // As TUtFloat::ToString(const char*), "%e" for NULL.
    TUtString ToString(const char* pcFormat) const;

private:
    double m_dValue;
};

// A fixed set of flags, four to each 32-bit word (flag i is bit i % 4 of word i / 4).
class TUtFlag : public TUtNumber
{
public:
    // count < 1 gives an empty set.
    explicit TUtFlag(int32_t iCount);
    TUtFlag(const TUtFlag& other);
    TUtFlag& operator=(const TUtFlag& other);
    ~TUtFlag() override;

    int32_t GetCount() const { return m_iCount; }
    // Nothing outside 0..count-1.
    void Set(int32_t iIndex, bool bOn);
    // False outside 0..count-1.
    bool Test(int32_t iIndex) const;
    // '1' or '0' per flag, the highest index first; empty for an empty set.
    TUtString ToString() const override;

private:
    int32_t m_iCount;
    uint32_t* m_puWords;
};
