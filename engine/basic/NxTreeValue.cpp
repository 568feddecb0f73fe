/*
 * Holds one typed value for a tree node: a type byte whose low four bits name the element kind and
 * whose TYPE_ARRAY bit marks an array, plus a payload that stores a scalar directly or, through
 * Object and SetObject, a pointer to an owned String or Array. Setters and accessors switch the
 * type and free any owned object through Clear first; ForCode turns a code into its C++ element
 * type, so generic lambdas can cast, copy and free arrays. Getters convert between related scalar
 * kinds. Parse reads the text form, either an array block with a type word or a single value whose
 * type GuessType infers from its spaces and points, and Print writes it back. WriteBinary and
 * ReadBinary store the type byte and then the raw payload bytes, and the matrix helpers turn a
 * Matrix44 into 12 or 16 numbers and back.
 */
#include "basic/NxTreeValue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Nx
{
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "binary values are stored as they lie in memory");
static_assert(sizeof(bool) == 1, "bool elements are one byte");

namespace
{
// Carries a type into a generic lambda as decltype(tag)::Type without creating a value of it.
template <typename T> struct Tag
{
    typedef T Type;
};

// Calls f with a tag of the C++ type of a scalar code (String for strings).
template <typename F> void ForCode(uint8_t uCode, F f)
{
    // Codes not listed, TYPE_NONE among them, call nothing, so whatever f would do does not
    // happen; ArrayCount, for one, stays at 0.
    switch (uCode)
    {
    case TreeValue::TYPE_BOOL:
        f(Tag<bool>());
        break;
    case TreeValue::TYPE_INT:
        f(Tag<int32_t>());
        break;
    case TreeValue::TYPE_UINT:
        f(Tag<uint32_t>());
        break;
    case TreeValue::TYPE_USHORT:
        f(Tag<uint16_t>());
        break;
    case TreeValue::TYPE_SHORT2:
        f(Tag<Vector2i>());
        break;
    case TreeValue::TYPE_FLOAT:
        f(Tag<float>());
        break;
    case TreeValue::TYPE_FLOAT2:
        f(Tag<Vector2f>());
        break;
    case TreeValue::TYPE_FLOAT3:
        f(Tag<Vector3f>());
        break;
    case TreeValue::TYPE_FLOAT4:
        f(Tag<Color4f>());
        break;
    case TreeValue::TYPE_COLOR:
        f(Tag<Color4ub>());
        break;
    case TreeValue::TYPE_STRING:
        f(Tag<String>());
        break;
    default:
        break;
    }
}

// Bytes of one element of a code (strings have none).
uint32_t ElementSize(uint8_t uCode)
{
    // Gives the scalar payload bytes and the array element stride of the binary form; codes from
    // 12 up give 0.
    static const uint8_t s_auSizes[12] = {0, 1, 4, 4, 2, 4, 4, 8, 12, 16, 4, 0};
    return uCode < 12 ? s_auSizes[uCode] : 0;
}

// Type words of the text form, indexed by code; index 0 has none.
const char* const s_apcWords[12] = {nullptr, "Bool",   "Int",    "UInt",   "UShort", "Short2",
                                    "Float", "Float2", "Float3", "Float4", "Color",  "String"};

// The text of one scalar element held in memory.
void AppendScalarText(String& out, uint8_t uCode, const void* p)
{
    switch (uCode)
    {
    case TreeValue::TYPE_BOOL:
        // The bool payload is one byte, so it is read as uint8_t.
        out.Append(*static_cast<const uint8_t*>(p) ? "true" : "false");
        break;
    case TreeValue::TYPE_INT:
        out.AppendFormat("%d", *static_cast<const int32_t*>(p));
        break;
    case TreeValue::TYPE_UINT:
        out.AppendFormat("%u", *static_cast<const uint32_t*>(p));
        break;
    case TreeValue::TYPE_USHORT:
        out.AppendFormat("%u", unsigned(*static_cast<const uint16_t*>(p)));
        break;
    case TreeValue::TYPE_SHORT2:
    {
        const Vector2i& v = *static_cast<const Vector2i*>(p);
        out.AppendFormat("%d %d", int(v.x), int(v.y));
        break;
    }
    case TreeValue::TYPE_FLOAT:
        // "%f" writes a point and six decimals for finite values, so 0.5 becomes "0.500000", which
        // GuessType reads back as a Float and not as an Int.
        out.AppendFormat("%f", double(*static_cast<const float*>(p)));
        break;
    case TreeValue::TYPE_FLOAT2:
    {
        const float* f = static_cast<const float*>(p);
        out.AppendFormat("%f %f", double(f[0]), double(f[1]));
        break;
    }
    case TreeValue::TYPE_FLOAT3:
    {
        const float* f = static_cast<const float*>(p);
        out.AppendFormat("%f %f %f", double(f[0]), double(f[1]), double(f[2]));
        break;
    }
    case TreeValue::TYPE_FLOAT4:
    {
        const float* f = static_cast<const float*>(p);
        out.AppendFormat("%f %f %f %f", double(f[0]), double(f[1]), double(f[2]), double(f[3]));
        break;
    }
    case TreeValue::TYPE_COLOR:
    {
        const Color4ub& c = *static_cast<const Color4ub*>(p);
        // "%2x" pads each byte with a space, and the loop turns those spaces into zeros: r = 5, g
        // = 255, b = 0, a = 16 gives "0x 5ff 010" and then "0x05ff0010".
        String sColor(0, "0x%2x%2x%2x%2x", unsigned(c.r), unsigned(c.g), unsigned(c.b), unsigned(c.a));
        for (uint32_t i = 0; i < sColor.Length(); ++i)
            if (*sColor.At(i) == ' ')
                *sColor.At(i) = '0';
        out.Append(sColor);
        break;
    }
    case TreeValue::TYPE_STRING:
        // Appended without quotes; Print adds them.
        out.Append(*static_cast<const String*>(p));
        break;
    default:
        break;
    }
}

// "%d" as the C library reads it, with values written by "%u" (up to
// 4294967295) kept as the same 32 bits instead of overflowing.
bool ScanInt32(const char* pcText, int32_t& iOut, const char** ppcEnd = nullptr)
{
    char* pcEnd;
    errno = 0;
    // Parsed as 64 bits so that values up to UINT32_MAX keep their bits: "4294967295" gives -1,
    // "-5000000000" is clamped to INT32_MIN, and "9999999999" is clamped to UINT32_MAX and so also
    // gives -1.
    long long llValue = std::strtoll(pcText, &pcEnd, 10);
    if (pcEnd == pcText)
        return false;
    if (llValue < INT32_MIN)
        llValue = INT32_MIN;
    if (llValue > int64_t(UINT32_MAX))
        llValue = int64_t(UINT32_MAX);
    iOut = int32_t(uint32_t(uint64_t(llValue)));
    // pcEnd lets ScanShort2 read the second number from where the first ended.
    if (ppcEnd)
        *ppcEnd = pcEnd;
    return true;
}

// "%u": the low 32 bits of the number, as the C library keeps them.
bool ScanUInt32(const char* pcText, uint32_t& uOut)
{
    int32_t i;
    if (!ScanInt32(pcText, i))
        return false;
    // Example: "-1" gives 4294967295.
    uOut = uint32_t(i);
    return true;
}

// "%d %d" with each value's low 16 bits.
bool ScanShort2(const char* pcText, Vector2i& out)
{
    int32_t x, y;
    const char* pcNext;
    if (!ScanInt32(pcText, x, &pcNext) || !ScanInt32(pcNext, y))
        return false;
    // Each number keeps its low 16 bits: "70000 -1" gives x = 4464 and y = -1.
    out = Vector2i(int16_t(uint16_t(uint32_t(x))), int16_t(uint16_t(uint32_t(y))));
    return true;
}

// "0x%x" of a colour: r, g, b, a from the most significant byte down.
bool ScanHexColor(const char* pcText, Color4ub& out)
{
    unsigned uValue;
    if (std::sscanf(pcText, "0x%x", &uValue) != 1)
        return false;
    // Example: "0x11223344" gives r = 0x11, g = 0x22, b = 0x33 and a = 0x44, the order in which
    // AppendScalarText writes them.
    out = Color4ub(uint8_t(uValue >> 24), uint8_t(uValue >> 16), uint8_t(uValue >> 8), uint8_t(uValue));
    return true;
}

// "%u %u %u %u" (each kept to its low byte), else "0x%x".
bool ScanColor(const char* pcText, Color4ub& out)
{
    unsigned r, g, b, a;
    // The decimal form is tried first; "300 0 0 0" keeps the low byte, so r = 44.
    if (std::sscanf(pcText, "%u %u %u %u", &r, &g, &b, &a) == 4)
    {
        out = Color4ub(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a));
        return true;
    }
    return ScanHexColor(pcText, out);
}

// Four floats; three are a direction turned into the rotation from +Y.
int ScanFloat4(const char* pcText, Quaternion& out)
{
    float x, y, z, w;
    // Returns how many floats were read; with fewer than three, out is left as it was, and callers
    // treat that as a failure.
    int iCount = std::sscanf(pcText, "%f %f %f %f", &x, &y, &z, &w);
    if (iCount == 4)
        out = Quaternion(x, y, z, w);
    else if (iCount == 3)
        out.SetFromDirection(Vector3f(x, y, z));
    return iCount;
}
} // namespace

// ---------------------------------------------------------------- storage

TreeValue::TreeValue(const TreeValue& other) : TreeValue()
{
    *this = other;
}

void TreeValue::Clear()
{
    // The owned object is freed through its exact type; for arrays ForCode supplies the element
    // type, so the destructor of the right Array<T> runs.
    if (m_uType == TYPE_STRING)
        delete static_cast<String*>(Object());
    else if (IsArray())
    {
        void* pArray = Object();
        ForCode(uint8_t(m_uType & 0x0F),
                [pArray](auto tag) { delete static_cast<Array<typename decltype(tag)::Type>*>(pArray); });
    }
    m_uType = TYPE_NONE;
    // Zeroing the payload also clears the stored pointer, so a second Clear frees nothing.
    std::memset(m_acPayload, 0, sizeof(m_acPayload));
}

TreeValue& TreeValue::operator=(const TreeValue& other)
{
    // Without this check Clear would free the object that is about to be copied.
    if (&other == this)
        return *this;
    Clear();
    if (other.m_uType == TYPE_NONE)
        return *this;
    // StringValue creates a new String here, so this value owns its own string rather than sharing
    // the pointer of other.
    if (other.m_uType == TYPE_STRING)
        StringValue() = *static_cast<const String*>(other.Object());
    else if (other.IsArray())
    {
        uint8_t uCode = uint8_t(other.m_uType & 0x0F);
        const void* pSource = other.Object();
        ForCode(uCode,
                [this, uCode, pSource](auto tag)
                {
                    typedef typename decltype(tag)::Type T;
                    // ArrayOf creates a new array with the same element type, and the elements are
                    // then copied into it.
                    ArrayOf<T>(uCode).CopyFrom(*static_cast<const Array<T>*>(pSource));
                });
    }
    else
    {
        m_uType = other.m_uType;
        // A scalar lives entirely in the payload, so copying the bytes copies the value.
        std::memcpy(m_acPayload, other.m_acPayload, sizeof(m_acPayload));
    }
    return *this;
}

bool TreeValue::IsSet() const
{
    if (m_uType == TYPE_NONE)
        return false;
    // An empty array or string counts as unset, so WriteText writes the name with no "= …".
    if (IsArray())
        return ArrayCount() != 0;
    if (m_uType == TYPE_STRING)
        return static_cast<const String*>(Object())->IsNotEmpty();
    return true;
}

uint32_t TreeValue::ArrayCount() const
{
    // 0 for scalars and unset values; for arrays ForCode supplies the element type, so the count
    // can be read.
    if (!IsArray())
        return 0;
    uint32_t uCount = 0;
    const void* pArray = Object();
    ForCode(uint8_t(m_uType & 0x0F), [&uCount, pArray](auto tag)
            { uCount = static_cast<const Array<typename decltype(tag)::Type>*>(pArray)->Count(); });
    return uCount;
}

template <typename T> void TreeValue::SetScalar(uint8_t uType, const T& value)
{
    // Clear runs only when the type changes, freeing an owned string or array before the payload
    // is overwritten; setting the same scalar type again only replaces the bytes.
    if (m_uType != uType)
    {
        Clear();
        m_uType = uType;
    }
    std::memcpy(m_acPayload, static_cast<const void*>(&value), sizeof(T));
}

void TreeValue::SetBool(bool b)
{
    // Stored as 0 or 1 in one byte.
    SetScalar(TYPE_BOOL, uint8_t(b ? 1 : 0));
}
void TreeValue::SetInt(int32_t i)
{
    SetScalar(TYPE_INT, i);
}
void TreeValue::SetUInt(uint32_t u)
{
    SetScalar(TYPE_UINT, u);
}
void TreeValue::SetUShort(uint16_t u)
{
    SetScalar(TYPE_USHORT, u);
}
void TreeValue::SetShort2(const Vector2i& v)
{
    SetScalar(TYPE_SHORT2, v);
}
void TreeValue::SetFloat(float f)
{
    SetScalar(TYPE_FLOAT, f);
}
void TreeValue::SetFloat2(const Vector2f& v)
{
    SetScalar(TYPE_FLOAT2, v);
}
void TreeValue::SetFloat3(const Vector3f& v)
{
    SetScalar(TYPE_FLOAT3, v);
}
// A Quaternion and a Color4f are both stored as TYPE_FLOAT4 in their four floats, so GetFloat4 and
// GetColor4f can read the same bytes back as either.
void TreeValue::SetFloat4(const Quaternion& q)
{
    SetScalar(TYPE_FLOAT4, q);
}
void TreeValue::SetFloat4(const Color4f& c)
{
    SetScalar(TYPE_FLOAT4, c);
}
void TreeValue::SetColor(const Color4ub& c)
{
    SetScalar(TYPE_COLOR, c);
}

String& TreeValue::StringValue()
{
    // Any other kind of value is discarded and replaced by an empty string; an existing string is
    // returned as it is.
    if (m_uType != TYPE_STRING)
    {
        Clear();
        m_uType = TYPE_STRING;
        SetObject(new String());
    }
    return *static_cast<String*>(Object());
}

void TreeValue::SetString(const String& s)
{
    StringValue() = s;
}

void TreeValue::SetString(const char* pc)
{
    StringValue() = pc;
}

template <typename T> Array<T>& TreeValue::ArrayOf(uint8_t uCode)
{
    uint8_t uType = uint8_t(uCode | TYPE_ARRAY);
    // Same rule as StringValue: another type or element code is discarded for an empty array,
    // while the same one returns the existing array, so repeated calls keep appending to it.
    if (m_uType != uType)
    {
        Clear();
        m_uType = uType;
        SetObject(new Array<T>());
    }
    return *static_cast<Array<T>*>(Object());
}

Array<bool>& TreeValue::BoolArray()
{
    return ArrayOf<bool>(TYPE_BOOL);
}
Array<int32_t>& TreeValue::IntArray()
{
    return ArrayOf<int32_t>(TYPE_INT);
}
Array<uint32_t>& TreeValue::UIntArray()
{
    return ArrayOf<uint32_t>(TYPE_UINT);
}
Array<uint16_t>& TreeValue::UShortArray()
{
    return ArrayOf<uint16_t>(TYPE_USHORT);
}
Array<Vector2i>& TreeValue::Short2Array()
{
    return ArrayOf<Vector2i>(TYPE_SHORT2);
}
Array<float>& TreeValue::FloatArray()
{
    return ArrayOf<float>(TYPE_FLOAT);
}
Array<Vector2f>& TreeValue::Float2Array()
{
    return ArrayOf<Vector2f>(TYPE_FLOAT2);
}
Array<Vector3f>& TreeValue::Float3Array()
{
    return ArrayOf<Vector3f>(TYPE_FLOAT3);
}
Array<Color4f>& TreeValue::Float4Array()
{
    return ArrayOf<Color4f>(TYPE_FLOAT4);
}
Array<Color4ub>& TreeValue::ColorArray()
{
    return ArrayOf<Color4ub>(TYPE_COLOR);
}
Array<String>& TreeValue::StringArray()
{
    return ArrayOf<String>(TYPE_STRING);
}

// ---------------------------------------------------------------- getters

bool TreeValue::GetBool(bool& out) const
{
    switch (m_uType)
    {
    case TYPE_BOOL:
        out = Scalar<uint8_t>() != 0;
        return true;
    case TYPE_INT:
        out = Scalar<int32_t>() != 0;
        return true;
    case TYPE_UINT:
        out = Scalar<uint32_t>() != 0;
        return true;
    case TYPE_USHORT:
        out = Scalar<uint16_t>() > 0;
        return true;
    case TYPE_FLOAT:
        // A float within 0.000001 of zero counts as false, 0.0000005 for example.
        out = FloatAbs(Scalar<float>()) > 0.000001f;
        return true;
    default:
        return false;
    }
}

bool TreeValue::GetInt(int32_t& out) const
{
    switch (m_uType)
    {
    case TYPE_INT:
        out = Scalar<int32_t>();
        return true;
    case TYPE_BOOL:
        out = Scalar<uint8_t>() ? 1 : 0;
        return true;
    case TYPE_UINT:
        // The bits are reinterpreted: 3000000000 gives -1294967296.
        out = int32_t(Scalar<uint32_t>());
        return true;
    case TYPE_USHORT:
        out = Scalar<uint16_t>();
        return true;
    case TYPE_FLOAT:
        out = RoundToInt(Scalar<float>());
        return true;
    default:
        return false;
    }
}

bool TreeValue::GetUInt(uint32_t& out) const
{
    switch (m_uType)
    {
    case TYPE_UINT:
        out = Scalar<uint32_t>();
        return true;
    case TYPE_BOOL:
        out = Scalar<uint8_t>() ? 1 : 0;
        return true;
    case TYPE_INT:
        // The bits are reinterpreted: -1 gives 4294967295.
        out = uint32_t(Scalar<int32_t>());
        return true;
    case TYPE_USHORT:
        out = Scalar<uint16_t>();
        return true;
    case TYPE_FLOAT:
        out = uint32_t(RoundToInt(Scalar<float>()));
        return true;
    default:
        return false;
    }
}

bool TreeValue::GetUShort(uint16_t& out) const
{
    uint32_t u;
    if (m_uType == TYPE_USHORT)
    {
        out = Scalar<uint16_t>();
        return true;
    }
    if (!GetUInt(u))
        return false;
    // Keeps the low 16 bits of what GetUInt gives: 70000 gives 4464, and an Int of -1 gives 65535.
    out = uint16_t(u);
    return true;
}

bool TreeValue::GetShort2(Vector2i& out) const
{
    // Short2 is read from no other kind.
    if (m_uType != TYPE_SHORT2)
        return false;
    out = Scalar<Vector2i>();
    return true;
}

bool TreeValue::GetFloat(float& out) const
{
    switch (m_uType)
    {
    case TYPE_FLOAT:
        out = Scalar<float>();
        return true;
    case TYPE_BOOL:
        out = Scalar<uint8_t>() ? 1.0f : 0.0f;
        return true;
    case TYPE_INT:
        out = float(Scalar<int32_t>());
        return true;
    case TYPE_UINT:
        out = float(Scalar<uint32_t>());
        return true;
    case TYPE_USHORT:
        out = float(Scalar<uint16_t>());
        return true;
    default:
        return false;
    }
}

bool TreeValue::GetFloat2(Vector2f& out) const
{
    if (m_uType == TYPE_FLOAT2)
    {
        out = Scalar<Vector2f>();
        return true;
    }
    if (m_uType == TYPE_SHORT2)
    {
        // Each short becomes a float.
        out = Vector2f(Scalar<Vector2i>());
        return true;
    }
    return false;
}

bool TreeValue::GetFloat3(Vector3f& out) const
{
    // Only a stored Float3 is given; a Float4 is not narrowed.
    if (m_uType != TYPE_FLOAT3)
        return false;
    out = Scalar<Vector3f>();
    return true;
}

bool TreeValue::GetColor3(Color3f& out) const
{
    if (m_uType == TYPE_FLOAT3 || m_uType == TYPE_FLOAT4)
    {
        Color4f c = Scalar<Color4f>(); // the first three floats either way
        out = Color3f(c.r, c.g, c.b);
        return true;
    }
    if (m_uType == TYPE_COLOR)
    {
        Color4ub c = Scalar<Color4ub>();
        out = Color3f(ByteToUnit(c.r), ByteToUnit(c.g), ByteToUnit(c.b));
        return true;
    }
    return false;
}

bool TreeValue::GetFloat4(Quaternion& out) const
{
    if (m_uType == TYPE_FLOAT4)
    {
        out = Scalar<Quaternion>();
        return true;
    }
    if (m_uType == TYPE_FLOAT3)
    {
        // A stored Float3 is taken as a direction and turned into a rotation.
        out.SetFromDirection(Scalar<Vector3f>());
        return true;
    }
    return false;
}

bool TreeValue::GetColor4f(Color4f& out) const
{
    switch (m_uType)
    {
    case TYPE_FLOAT4:
        out = Scalar<Color4f>();
        return true;
    case TYPE_FLOAT3:
    {
        Vector3f v = Scalar<Vector3f>();
        // A Float3 becomes a colour with alpha 1.
        out = Color4f(v.x, v.y, v.z, 1.0f);
        return true;
    }
    case TYPE_COLOR:
    {
        // One float step below 1/255, not clamped: 255 gives 0.99999994.
        const float k = 0.003921568393707275f;
        Color4ub c = Scalar<Color4ub>();
        out = Color4f(c.r * k, c.g * k, c.b * k, c.a * k);
        return true;
    }
    default:
        return false;
    }
}

bool TreeValue::GetColor(Color4ub& out) const
{
    switch (m_uType)
    {
    case TYPE_COLOR:
        out = Scalar<Color4ub>();
        return true;
    case TYPE_FLOAT3:
    {
        Vector3f v = Scalar<Vector3f>();
        out = Color4ub(Color4f(v.x, v.y, v.z, 1.0f));
        return true;
    }
    case TYPE_FLOAT4:
        out = Color4ub(Scalar<Color4f>());
        return true;
    default:
        return false;
    }
}

const String* TreeValue::GetString() const
{
    // No conversion: only a string value gives a pointer, and the string stays owned by this
    // value.
    return m_uType == TYPE_STRING ? static_cast<const String*>(Object()) : nullptr;
}

const char* TreeValue::TypeWord(uint8_t uCode)
{
    // Codes from 12 up, and code 0, give null.
    return uCode < 12 ? s_apcWords[uCode] : nullptr;
}

// ---------------------------------------------------------------- text forms

void TreeValue::ToString(String& out) const
{
    out.Clear();
    // Arrays and unset values give an empty string; strings come back without quotes, unlike in
    // Print.
    if (m_uType == TYPE_NONE || IsArray())
        return;
    if (m_uType == TYPE_STRING)
        out = *static_cast<const String*>(Object());
    else
        AppendScalarText(out, m_uType, m_acPayload);
}

bool TreeValue::IsTextSafe(const String& s)
{
    for (uint32_t i = 0; i < s.Length(); ++i)
    {
        uint8_t c = uint8_t(s.CharAt(i));
        // Any byte below 32 is refused, the tab among them, as is the double quote that would end
        // the quoted string early.
        if (c == '"' || c < 32)
            return false;
    }
    return true;
}

bool TreeValue::Print(String& out, uint32_t uDepth) const
{
    // An unset value prints nothing and still succeeds.
    if (!IsSet())
        return true;
    if (m_uType == TYPE_STRING)
    {
        const String& s = *static_cast<const String*>(Object());
        if (!IsTextSafe(s))
            return false;
        out.Append("\"").Append(s).Append("\"");
        return true;
    }
    if (!IsArray())
    {
        AppendScalarText(out, m_uType, m_acPayload);
        return true;
    }

    uint8_t uCode = uint8_t(m_uType & 0x0F);
    String sIndent;
    for (uint32_t i = 0; i < uDepth; ++i)
        sIndent.AppendChar('\t');
    String sText;
    // Example for an Int array at depth 1: the text begins "Int[]\n\t{\n", right after "name = "
    // on the name's line.
    sText.Append(TypeWord(uCode)).Append("[]\n").Append(sIndent).Append("{\n");
    bool bOk = true;
    const void* pArray = Object();
    ForCode(uCode,
            [&](auto tag)
            {
                typedef typename decltype(tag)::Type T;
                const Array<T>& array = *static_cast<const Array<T>*>(pArray);
                // Int, UInt and UShort elements go 16 to a line with single spaces between them,
                // and other kinds go one to a line; 20 ints give a line of 16 and a line of 4.
                bool bRuns = uCode == TYPE_INT || uCode == TYPE_UINT || uCode == TYPE_USHORT;
                for (uint32_t i = 0; i < array.Count(); ++i)
                {
                    if (!bRuns || i % 16 == 0)
                        sText.Append(sIndent).AppendChar('\t');
                    else
                        sText.AppendChar(' ');
                    if constexpr (std::is_same<T, String>::value)
                    {
                        if (!IsTextSafe(array[i]))
                            bOk = false;
                        // Each string element is quoted so that AppendElementLine can strip the
                        // quotes again.
                        sText.AppendChar('"').Append(array[i]).AppendChar('"');
                    }
                    else
                        AppendScalarText(sText, uCode, array.ElementAt(i));
                    if (!bRuns || (i + 1) % 16 == 0 || i + 1 == array.Count())
                        sText.AppendChar('\n');
                }
            });
    // One unprintable string element abandons the array; out is still untouched because sText is
    // built apart from it.
    if (!bOk)
        return false;
    sText.Append(sIndent).AppendChar('}');
    out.Append(sText);
    return true;
}

namespace
{
// The steps of TreeValue::GuessType: each stores what it recognises in the
// target when there is one and answers its type.
uint8_t GuessString(const String& text, TreeValue* pTarget)
{
    // A null pTarget means only the type is wanted, as ParseArray asks for the first line of a
    // block.
    if (pTarget)
        pTarget->SetString(text);
    return TreeValue::TYPE_STRING;
}

// "0x" and more than five digits: a colour, or a packed RGB read as three
// floats. TYPE_NONE when it is neither, and the text is read as a number.
uint8_t GuessHex(const char* pc, uint32_t uLen, TreeValue* pTarget)
{
    // Ten bytes or more, as in "0x11223344", are read as a colour.
    if (uLen > 9)
    {
        Color4ub c;
        if (!ScanColor(pc, c))
            return TreeValue::TYPE_NONE;
        if (pTarget)
            pTarget->SetColor(c);
        return TreeValue::TYPE_COLOR;
    }
    Vector3f v;
    unsigned uValue;
    bool bRead = std::sscanf(pc, "%f %f %f", &v.x, &v.y, &v.z) == 3;
    // Example: "0xff8000" does not give three floats, so it is read as hex and gives (1, 128/255,
    // 0).
    if (!bRead && std::sscanf(pc, "0x%x", &uValue) == 1)
    {
        v = Vector3f(float((uValue >> 16) & 0xFF) / 255.0f, float((uValue >> 8) & 0xFF) / 255.0f,
                     float(uValue & 0xFF) / 255.0f);
        bRead = true;
    }
    if (!bRead)
        return TreeValue::TYPE_NONE;
    if (pTarget)
        pTarget->SetFloat3(v);
    return TreeValue::TYPE_FLOAT3;
}

// "%d"; a number above the Int range that fits 32 bits (an unsigned value as
// the text form writes it) is read as UInt, not overflowed.
uint8_t GuessInteger(const String& text, TreeValue* pTarget)
{
    const char* pc = text.c_str();
    char* pcEnd;
    long long llValue = std::strtoll(pc, &pcEnd, 10);
    // Without digits the word is a string, "hello" for example; text after a number is ignored, so
    // "12abc" is an Int of 12.
    if (pcEnd == pc)
        return GuessString(text, pTarget);
    // "3000000000" becomes a UInt, while "5000000000" becomes an Int clamped to INT32_MAX.
    if (llValue > INT32_MAX && llValue <= int64_t(UINT32_MAX))
    {
        if (pTarget)
            pTarget->SetUInt(uint32_t(llValue));
        return TreeValue::TYPE_UINT;
    }
    if (pTarget)
        pTarget->SetInt(llValue > INT32_MAX ? INT32_MAX : llValue < INT32_MIN ? INT32_MIN : int32_t(llValue));
    return TreeValue::TYPE_INT;
}

// One word without a point: a bool, a hexadecimal colour or vector, an integer.
uint8_t GuessWord(const String& text, TreeValue* pTarget)
{
    const char* pc = text.c_str();
    const uint32_t uLen = text.Length();
    // Case is ignored, so "TRUE" is a bool.
    if (text.IsEqualNoCase("true") || text.IsEqualNoCase("false"))
    {
        if (pTarget)
            pTarget->SetBool(text.IsEqualNoCase("true"));
        return TreeValue::TYPE_BOOL;
    }
    // Needs more than seven bytes; a shorter "0xff" goes to GuessInteger, where base 10 reads only
    // the "0" and gives an Int of 0.
    if (uLen > 7 && pc[0] == '0' && pc[1] == 'x')
    {
        uint8_t uType = GuessHex(pc, uLen, pTarget);
        if (uType != TreeValue::TYPE_NONE)
            return uType;
    }
    return GuessInteger(text, pTarget);
}

// One word with points: a float when there is exactly one.
uint8_t GuessFloat(const String& text, uint32_t uPoints, TreeValue* pTarget)
{
    float f;
    // "1.5" is a Float, while "1.2.3" has two points and stays a string.
    if (uPoints != 1 || std::sscanf(text.c_str(), "%f", &f) != 1)
        return GuessString(text, pTarget);
    if (pTarget)
        pTarget->SetFloat(f);
    return TreeValue::TYPE_FLOAT;
}

// Two words: two shorts without points, else two floats.
uint8_t GuessPair(const String& text, uint32_t uPoints, TreeValue* pTarget)
{
    const char* pc = text.c_str();
    // Example: "3 4" gives a Short2 and "0.5 1" gives a Float2.
    if (uPoints == 0)
    {
        Vector2i v;
        if (!ScanShort2(pc, v))
            return GuessString(text, pTarget);
        if (pTarget)
            pTarget->SetShort2(v);
        return TreeValue::TYPE_SHORT2;
    }
    Vector2f v;
    if (std::sscanf(pc, "%f %f", &v.x, &v.y) != 2)
        return GuessString(text, pTarget);
    if (pTarget)
        pTarget->SetFloat2(v);
    return TreeValue::TYPE_FLOAT2;
}

uint8_t GuessTriple(const String& text, TreeValue* pTarget)
{
    Vector3f v;
    if (std::sscanf(text.c_str(), "%f %f %f", &v.x, &v.y, &v.z) != 3)
        return GuessString(text, pTarget);
    if (pTarget)
        pTarget->SetFloat3(v);
    return TreeValue::TYPE_FLOAT3;
}

// Four words; three are enough.
uint8_t GuessQuad(const String& text, TreeValue* pTarget)
{
    Quaternion q;
    // Example: "0 1 0 x" gives three numbers and becomes the rotation for the direction (0, 1, 0).
    if (ScanFloat4(text.c_str(), q) < 3)
        return GuessString(text, pTarget);
    if (pTarget)
        pTarget->SetFloat4(q);
    return TreeValue::TYPE_FLOAT4;
}

// More words, digits and blanks only: the first number as a UShort.
uint8_t GuessUShort(const String& text, TreeValue* pTarget)
{
    const char* pc = text.c_str();
    // A sign or a letter anywhere makes a string, as in "1 2 3 4 -5".
    for (uint32_t i = 0; i < text.Length(); ++i)
        if (!IsAsciiDigit(uint8_t(pc[i])) && pc[i] != ' ' && pc[i] != '\t')
            return GuessString(text, pTarget);
    uint32_t u;
    if (!ScanUInt32(pc, u))
        return GuessString(text, pTarget);
    if (pTarget)
        pTarget->SetUShort(uint16_t(u));
    return TreeValue::TYPE_USHORT;
}
} // namespace

uint8_t TreeValue::GuessType(const String& text, TreeValue* pTarget)
{
    const uint32_t uLen = text.Length();
    if (text.IsEmpty())
        return TYPE_NONE;
    const char* pc = text.c_str();
    // A value in quotes is a string without its quotes; a text of fewer than three bytes, such as
    // a lone quote, is kept as written.
    if (pc[0] == '"' && pc[uLen - 1] == '"')
    {
        if (uLen < 3)
            return GuessString(text, pTarget);
        String sInside;
        text.SubString(sInside, 1, uLen - 1);
        return GuessString(sInside, pTarget);
    }
    // Only spaces count as separators, not tabs; the number of spaces picks the shape, and points
    // tell floats from integers.
    uint32_t uBlanks = 0, uPoints = 0;
    for (uint32_t i = 0; i < uLen; ++i)
    {
        uBlanks += pc[i] == ' ';
        uPoints += pc[i] == '.';
    }
    switch (uBlanks)
    {
    case 0:
        return uPoints == 0 ? GuessWord(text, pTarget) : GuessFloat(text, uPoints, pTarget);
    case 1:
        return GuessPair(text, uPoints, pTarget);
    case 2:
        return GuessTriple(text, pTarget);
    case 3:
        return GuessQuad(text, pTarget);
    default:
        return GuessUShort(text, pTarget);
    }
}

bool TreeValue::Parse(const String& text)
{
    // Starts from an empty value, so ArrayOf in ParseArray appends to a new array.
    Clear();
    const uint32_t uLen = text.Length();
    const char* pc = text.c_str();
    // The array form is tried only when the text ends in '}', as the output of ReadBlockValue
    // does.
    if (uLen > 3 && pc[uLen - 1] == '}')
    {
        // "[]" before the first control character marks an array form.
        uint32_t uMark = String::END;
        for (uint32_t i = 0; i < uLen && uint8_t(pc[i]) >= 32; i += text.CharUnitsAt(i))
        {
            if (pc[i] == '[' && i + 1 < uLen && pc[i + 1] == ']')
            {
                uMark = i;
                break;
            }
        }
        if (uMark != String::END)
        {
            uint8_t uElement = TYPE_NONE;
            // A missing or unknown type word leaves uElement as TYPE_NONE, and ParseArray then
            // guesses it.
            if (uMark > 0)
            {
                String sWord;
                text.NextWord(sWord, 0, uMark);
                for (uint8_t uCode = TYPE_BOOL; uCode <= TYPE_STRING; ++uCode)
                    if (sWord.IsEqualNoCase(TypeWord(uCode)))
                        uElement = uCode;
            }
            // Skips the blanks after "[]" to reach the '{'; "Int[]{}" has nothing between its
            // braces, so it falls through and GuessType stores it as the string "Int[]{}".
            uint32_t uBrace = uMark + 2;
            while (uBrace < uLen && IsBlankChar(uint8_t(pc[uBrace])))
                ++uBrace;
            // Braces that enclose nothing at all make no array.
            if (uBrace < uLen && pc[uBrace] == '{' && uBrace + 1 < uLen - 1)
                return ParseArray(text, uBrace, uLen - 1, uElement);
        }
    }
    // GuessType gives TYPE_NONE only for empty text, since anything it cannot recognise becomes a
    // string.
    return GuessType(text, this) != TYPE_NONE;
}

bool TreeValue::ParseArray(const String& text, uint32_t uBrace, uint32_t uClose, uint8_t uElement)
{
    String sLine;
    uint32_t uPos = uBrace + 1;
    for (;;)
    {
        // Lines are taken only up to uClose, so the final brace is never read as an element.
        uPos = text.NextLine(sLine, uPos, uClose);
        if (sLine.IsEmpty())
            break;
        if (uElement == TYPE_NONE)
        {
            // Guessed from the first line only and kept for every later line; an untyped first
            // line "1 2 3 4 5" makes the whole array UShort.
            uElement = GuessType(sLine, nullptr);
            if (uElement == TYPE_NONE)
                return false;
        }
        if (!AppendElementLine(sLine, uElement))
            return false;
    }
    // A block with no element lines leaves the value unset, and Parse fails.
    return m_uType != TYPE_NONE;
}

bool TreeValue::AppendElementLine(const String& sLine, uint8_t uElement)
{
    const char* pc = sLine.c_str();
    // Every kind except the integer kinds takes one element per line.
    switch (uElement)
    {
    case TYPE_BOOL:
    {
        bool b;
        sLine.ToBool(b);
        BoolArray().Push(b);
        break;
    }
    case TYPE_INT:
    case TYPE_UINT:
    case TYPE_USHORT:
        AppendWholeNumbers(sLine, uElement);
        break;
    case TYPE_SHORT2:
    {
        Vector2i v;
        ScanShort2(pc, v);
        Short2Array().Push(v);
        break;
    }
    case TYPE_FLOAT:
    {
        // A line that does not scan still adds an element, 0; the vector kinds below push a
        // default vector in the same way.
        float f = 0;
        std::sscanf(pc, "%f", &f);
        FloatArray().Push(f);
        break;
    }
    case TYPE_FLOAT2:
    {
        Vector2f v;
        if (std::sscanf(pc, "%f %f", &v.x, &v.y) != 2)
            v = Vector2f();
        Float2Array().Push(v);
        break;
    }
    case TYPE_FLOAT3:
    {
        Vector3f v;
        if (std::sscanf(pc, "%f %f %f", &v.x, &v.y, &v.z) != 3)
            v = Vector3f();
        Float3Array().Push(v);
        break;
    }
    case TYPE_FLOAT4:
    {
        Quaternion q;
        // Three numbers give a rotation from a direction, as in GuessQuad; the quaternion's four
        // floats are then stored as a Color4f, the element type of Float4 arrays.
        if (ScanFloat4(pc, q) < 3)
            q = Quaternion();
        Float4Array().Push(Color4f(q.x, q.y, q.z, q.w));
        break;
    }
    case TYPE_COLOR:
    {
        Color4ub c;
        ScanColor(pc, c);
        ColorArray().Push(c);
        break;
    }
    case TYPE_STRING:
    {
        String sElement;
        // Quotes at both ends are removed; otherwise the whole line is the string.
        if (sLine.Length() >= 2 && pc[0] == '"' && pc[sLine.Length() - 1] == '"')
            sLine.SubString(sElement, 1, sLine.Length() - 1);
        else
            sElement = sLine;
        StringArray().Push(sElement);
        break;
    }
    default:
        return false;
    }
    return true;
}

void TreeValue::AppendWholeNumbers(const String& sLine, uint8_t uElement)
{
    String sWord;
    // NextWord returns the position after each word, and the loop ends on an empty word.
    for (uint32_t uWord = sLine.NextWord(sWord, 0); sWord.IsNotEmpty(); uWord = sLine.NextWord(sWord, uWord))
    {
        // A word that does not convert still adds an element, 0.
        int32_t i = 0;
        uint32_t u = 0;
        uint16_t s = 0;
        if (uElement == TYPE_INT)
        {
            sWord.ToInt(i);
            IntArray().Push(i);
        }
        else if (uElement == TYPE_UINT)
        {
            sWord.ToUInt(u);
            UIntArray().Push(u);
        }
        else
        {
            // UShort elements are converted by ToUInt16.
            sWord.ToUInt16(s);
            UShortArray().Push(s);
        }
    }
}

// ---------------------------------------------------------------- binary form

void TreeValue::WriteBinary(ByteBuffer& buffer) const
{
    // The type byte comes first in every case; TYPE_NONE is that byte alone.
    buffer.WriteU8(m_uType);
    if (m_uType == TYPE_NONE)
        return;
    uint8_t uCode = uint8_t(m_uType & 0x0F);
    if (!IsArray())
    {
        // A scalar other than a string writes ElementSize bytes of the payload, as they lie in
        // memory.
        if (uCode == TYPE_STRING)
            buffer.WriteString(*static_cast<const String*>(Object()));
        else
            buffer.WriteBytes(m_acPayload, ElementSize(uCode));
        return;
    }
    const void* pArray = Object();
    if (uCode == TYPE_STRING)
    {
        // The section's length goes in front once the strings are written.
        const Array<String>& strings = *static_cast<const Array<String>*>(pArray);
        uint32_t uAt = buffer.Size();
        buffer.WriteU32(0);
        for (const String& s : strings)
            buffer.WriteString(s);
        uint32_t uLength = buffer.Size() - uAt - 4;
        // The pointer is taken after all the strings are written, so it points into the buffer as
        // it stands then; the length is stored little-endian.
        uint8_t* p = buffer.Data() + uAt;
        for (int i = 0; i < 4; ++i)
            p[i] = uint8_t(uLength >> (8 * i));
        return;
    }
    ForCode(uCode,
            [&](auto tag)
            {
                typedef typename decltype(tag)::Type T;
                if constexpr (!std::is_same<T, String>::value)
                {
                    const Array<T>& array = *static_cast<const Array<T>*>(pArray);
                    // For other arrays: a u32 byte length, the count times ElementSize, then the
                    // raw elements.
                    buffer.WriteU32(array.Count() * ElementSize(uCode));
                    buffer.WriteBytes(array.Data(), array.Count() * ElementSize(uCode));
                }
            });
}

bool TreeValue::ReadBinary(const uint8_t*& p, uint32_t& uLeft)
{
    uint8_t uType;
    if (!ByteBuffer::ReadU8(p, uLeft, uType))
        return false;
    if (uType == TYPE_NONE)
    {
        // TYPE_NONE reads nothing more and empties the value.
        Clear();
        return true;
    }
    // Every other type needs at least one more byte.
    if (uLeft == 0)
        return false;
    uint8_t uCode = uint8_t(uType & 0x0F);
    // Bits 0xE0 must be clear, and the code must be neither TYPE_NONE nor above TYPE_STRING.
    if ((uType & 0xE0) != 0 || uCode == TYPE_NONE || uCode > TYPE_STRING)
        return false;

    if (!(uType & TYPE_ARRAY))
    {
        if (uCode == TYPE_STRING)
        {
            String s;
            if (!ByteBuffer::ReadString(p, uLeft, s))
                return false;
            SetString(s);
            return true;
        }
        // Read into a local buffer first; the value is cleared and replaced only after the bytes
        // arrive, so a short read leaves it unchanged.
        uint8_t acPayload[16];
        if (!ByteBuffer::ReadBytes(p, uLeft, acPayload, ElementSize(uCode)))
            return false;
        // Any non-zero byte becomes 1, so the stored bool is only ever 0 or 1.
        if (uCode == TYPE_BOOL)
            acPayload[0] = acPayload[0] != 0;
        Clear();
        m_uType = uType;
        std::memcpy(m_acPayload, acPayload, ElementSize(uCode));
        return true;
    }

    uint32_t uLength;
    // The section may not be longer than the bytes left, which keeps the string section and the
    // bool loop inside the input.
    if (!ByteBuffer::ReadU32(p, uLeft, uLength) || uLength > uLeft)
        return false;
    if (uCode == TYPE_STRING)
    {
        Array<String>& strings = StringArray();
        strings.Clear();
        const uint8_t* pSection = p;
        uint32_t uSection = uLength;
        String s;
        // Strings are read from a separate cursor over the section until it is used up or a string
        // fails to read; the strings read so far are kept.
        while (uSection > 0 && ByteBuffer::ReadString(pSection, uSection, s))
            strings.Push(s);
        // The whole section is consumed, so what follows stays in step.
        p += uLength;
        uLeft -= uLength;
        return true;
    }
    uint32_t uSize = ElementSize(uCode);
    // A length that is not a whole number of elements is refused, a length of 6 for 4-byte
    // elements for example.
    if (uLength % uSize != 0)
        return false;
    bool bOk = true;
    ForCode(uCode,
            [&](auto tag)
            {
                typedef typename decltype(tag)::Type T;
                if constexpr (!std::is_same<T, String>::value)
                {
                    Array<T>& array = ArrayOf<T>(uCode);
                    array.Clear();
                    // The array is sized first and then filled straight from the input bytes.
                    array.Resize(uLength / uSize);
                    if constexpr (std::is_same<T, bool>::value)
                    {
                        // Any non-zero byte is true; a bool holds only 0 or 1.
                        for (uint32_t i = 0; i < uLength; ++i)
                            array[i] = p[i] != 0;
                        p += uLength;
                        uLeft -= uLength;
                    }
                    else
                        bOk = ByteBuffer::ReadBytes(p, uLeft, array.Data(), uLength);
                }
            });
    return bOk;
}

// ---------------------------------------------------------------- matrices

namespace
{
// Where the first 12 numbers go: number i below 12 is stored in m.m[s_aiRows12[i]].
const int s_aiRows12[12] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14};

void AppendMatrix(String& out, const Matrix44& m, int iCount)
{
    for (int i = 0; i < iCount; ++i)
    {
        // Numbers 12 to 15 go to m.m[3], m.m[7], m.m[11] and m.m[15] (3 + 4 × (i − 12)).
        int k = i < 12 ? s_aiRows12[i] : 3 + 4 * (i - 12);
        // Single spaces between the numbers, none before the first.
        out.AppendFormat(i ? " %f" : "%f", double(m.m[k]));
    }
}

bool ReadMatrix(const String& text, Matrix44& m, int iCount)
{
    float af[16];
    int iRead = iCount == 12
                    ? std::sscanf(text.c_str(), "%f %f %f %f %f %f %f %f %f %f %f %f", &af[0], &af[1], &af[2],
                                  &af[3], &af[4], &af[5], &af[6], &af[7], &af[8], &af[9], &af[10], &af[11])
                    : std::sscanf(text.c_str(), "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f", &af[0],
                                  &af[1], &af[2], &af[3], &af[4], &af[5], &af[6], &af[7], &af[8], &af[9],
                                  &af[10], &af[11], &af[12], &af[13], &af[14], &af[15]);
    // Too few numbers fail without touching m, and numbers beyond iCount are ignored.
    if (iRead != iCount)
        return false;
    // With 12 numbers, the entries of m outside s_aiRows12 keep their earlier values.
    for (int i = 0; i < iCount; ++i)
        m.m[i < 12 ? s_aiRows12[i] : 3 + 4 * (i - 12)] = af[i];
    return true;
}
} // namespace

void AppendMatrix12(String& out, const Matrix44& m)
{
    AppendMatrix(out, m, 12);
}
void WriteMatrix12(String& out, const Matrix44& m)
{
    // The Write forms clear out first, while the Append forms add to it.
    out.Clear();
    AppendMatrix(out, m, 12);
}
bool ReadMatrix12(const String& text, Matrix44& m)
{
    return ReadMatrix(text, m, 12);
}
void AppendMatrix16(String& out, const Matrix44& m)
{
    AppendMatrix(out, m, 16);
}
void WriteMatrix16(String& out, const Matrix44& m)
{
    out.Clear();
    AppendMatrix(out, m, 16);
}
bool ReadMatrix16(const String& text, Matrix44& m)
{
    return ReadMatrix(text, m, 16);
}
} // namespace Nx
