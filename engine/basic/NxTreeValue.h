// The typed value of a property-document node: a scalar (bool, integers, a
// pair of shorts, one to four floats, a colour, a string) or an array of one
// of them. Getters convert between compatible types; the value has a binary
// form (".bcs" documents), a text form (text documents) and a plain text
// conversion of scalars.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxByteBuffer.h"
#include "basic/NxMatrix.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class TreeValue
{
public:
    // Type codes; TYPE_ARRAY marks an array of the code.
    enum : uint8_t
    {
        TYPE_NONE = 0,
        TYPE_BOOL = 1,
        TYPE_INT = 2,
        TYPE_UINT = 3,
        TYPE_USHORT = 4,
        TYPE_SHORT2 = 5,
        TYPE_FLOAT = 6,
        TYPE_FLOAT2 = 7,
        TYPE_FLOAT3 = 8,
        TYPE_FLOAT4 = 9,
        TYPE_COLOR = 10,
        TYPE_STRING = 11,
        TYPE_ARRAY = 0x10,
    };

    TreeValue() : m_uType(TYPE_NONE) { std::memset(m_acPayload, 0, sizeof(m_acPayload)); }
    TreeValue(const TreeValue& other);
    ~TreeValue() { Clear(); }
    TreeValue& operator=(const TreeValue& other);

    void Clear();
    uint8_t GetType() const { return m_uType; }
    // Set, and for strings and arrays not empty.
    bool IsSet() const;
    bool IsArray() const { return (m_uType & TYPE_ARRAY) != 0; }
    bool IsBool() const { return m_uType == TYPE_BOOL; }
    bool IsInt() const { return m_uType == TYPE_INT; }
    bool IsUInt() const { return m_uType == TYPE_UINT; }
    bool IsUShort() const { return m_uType == TYPE_USHORT; }
    bool IsShort2() const { return m_uType == TYPE_SHORT2; }
    bool IsFloat() const { return m_uType == TYPE_FLOAT; }
    bool IsFloat2() const { return m_uType == TYPE_FLOAT2; }
    bool IsFloat3() const { return m_uType == TYPE_FLOAT3; }
    bool IsFloat4() const { return m_uType == TYPE_FLOAT4; }
    bool IsColor() const { return m_uType == TYPE_COLOR; }
    bool IsString() const { return m_uType == TYPE_STRING; }

    void SetBool(bool b);
    void SetInt(int32_t i);
    void SetUInt(uint32_t u);
    void SetUShort(uint16_t u);
    void SetShort2(const Vector2i& v);
    void SetFloat(float f);
    void SetFloat2(const Vector2f& v);
    void SetFloat3(const Vector3f& v);
    void SetFloat4(const Quaternion& q);
    void SetFloat4(const Color4f& c);
    void SetColor(const Color4ub& c);
    void SetString(const String& s);
    void SetString(const char* pc);
    // The owned string, made (empty) when the value is not a string.
    String& StringValue();

    // The owned array, made (empty) when the value is not that array type.
    Array<bool>& BoolArray();
    Array<int32_t>& IntArray();
    Array<uint32_t>& UIntArray();
    Array<uint16_t>& UShortArray();
    Array<Vector2i>& Short2Array();
    Array<float>& FloatArray();
    Array<Vector2f>& Float2Array();
    Array<Vector3f>& Float3Array();
    Array<Color4f>& Float4Array();
    Array<Color4ub>& ColorArray();
    Array<String>& StringArray();
    // The array's element count; 0 for a scalar.
    uint32_t ArrayCount() const;

    // True with out set when the type converts; false with out untouched.
    bool GetBool(bool& out) const;
    bool GetInt(int32_t& out) const;
    bool GetUInt(uint32_t& out) const;
    bool GetUShort(uint16_t& out) const;
    bool GetShort2(Vector2i& out) const;
    bool GetFloat(float& out) const;
    bool GetFloat2(Vector2f& out) const;
    bool GetFloat3(Vector3f& out) const;
    bool GetColor3(Color3f& out) const;
    bool GetFloat4(Quaternion& out) const;
    bool GetColor4f(Color4f& out) const;
    bool GetColor(Color4ub& out) const;
    // The string of a string value, or null.
    const String* GetString() const;

    // The text of a scalar; empty for an array or no value.
    void ToString(String& out) const;
    void WriteBinary(ByteBuffer& buffer) const;
    // Replaces this value with one binary value; false on malformed or short input.
    bool ReadBinary(const uint8_t*& p, uint32_t& uLeft);
    // Appends the text form at the given depth; an unset value appends nothing.
    // False, appending nothing, for a string the text form cannot carry (a
    // double quote or a control character: the text form has no escape).
    bool Print(String& out, uint32_t uDepth) const;
    // Replaces this value with the one the text form denotes.
    bool Parse(const String& text);
    // The type an untyped literal denotes, storing the value in the target when given.
    static uint8_t GuessType(const String& text, TreeValue* pTarget);

    // Whether a string can be written in the text form and read back.
    static bool IsTextSafe(const String& s);

    // The type words, "Bool" to "String" (null for other codes).
    static const char* TypeWord(uint8_t uCode);

private:
    template <typename T> T Scalar() const
    {
        static_assert(sizeof(T) <= sizeof(m_acPayload), "payload");
        T value;
        std::memcpy(static_cast<void*>(&value), m_acPayload, sizeof(T));
        return value;
    }
    template <typename T> void SetScalar(uint8_t uType, const T& value);
    template <typename T> Array<T>& ArrayOf(uint8_t uCode);
    void* Object() const
    {
        void* p;
        std::memcpy(&p, m_acPayload, sizeof(p));
        return p;
    }
    void SetObject(void* p) { std::memcpy(m_acPayload, &p, sizeof(p)); }
    bool ParseArray(const String& text, uint32_t uBrace, uint32_t uClose, uint8_t uElement);
    // The steps of ParseArray: one line's elements appended to the array of
    // that element type (false for a type arrays do not hold), and one line of
    // whole numbers, each word an element (0 for a word that does not convert).
    bool AppendElementLine(const String& sLine, uint8_t uElement);
    void AppendWholeNumbers(const String& sLine, uint8_t uElement);

    alignas(8) uint8_t m_acPayload[16];
    uint8_t m_uType;
};

// A value owns its string or array through a pointer: it moves bitwise, and a
// zeroed value has no value.
NX_BITWISE_MOVABLE(TreeValue);

// Matrices as text: twelve numbers (elements 0, 4, 8, 12, 1, 5, 9, 13, 2, 6,
// 10, 14) or all sixteen (then 3, 7, 11, 15). Append adds to the text, Write
// replaces it; Read succeeds when exactly that many numbers convert.
void AppendMatrix12(String& out, const Matrix44& m);
void WriteMatrix12(String& out, const Matrix44& m);
bool ReadMatrix12(const String& text, Matrix44& m);
void AppendMatrix16(String& out, const Matrix44& m);
void WriteMatrix16(String& out, const Matrix44& m);
bool ReadMatrix16(const String& text, Matrix44& m);
} // namespace Nx
