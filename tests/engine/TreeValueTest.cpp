/*
 * Checks TreeValue against fixed expectations: guessing a type from text, conversions between the
 * typed getters, deep copies, the Print and ToString text forms, Parse of array blocks and
 * scalars, the binary write and read format including damaged input, and the matrix text helpers.
 * Three helpers in the anonymous namespace turn a value into its printed text, into hex of its
 * binary form, or back from bytes. Each helper wraps the call in a gtest expectation, so a failing
 * call is reported from inside the helper. Each test builds its own values, so the tests share no
 * state and need no order.
 */
#include "basic/NxTreeValue.h"

#include "MathSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using Nx::String;
using Nx::TreeValue;

namespace
{
// Prints at the given depth and expects success. The result is copied by Length() rather than read
// up to a terminator, so the multi-byte text in later cases compares byte for byte.
std::string Printed(const TreeValue& v, uint32_t uDepth = 0)
{
    String out;
    EXPECT_TRUE(v.Print(out, uDepth));
    return std::string(out.c_str(), out.Length());
}

// Writes into a fresh buffer and returns the NxTest::Hex form of it, the form the golden strings
// in BinaryFormsGolden are written in.
std::string Binary(const TreeValue& v)
{
    Nx::ByteBuffer b;
    v.WriteBinary(b);
    return NxTest::Hex(b.Data(), b.Size());
}

// ReadBinary advances p and lowers uLeft by reference, as ReadBinaryRefusesDamage shows. Here both
// are dropped, so trailing bytes go unchecked. On a mismatch with bExpectOk the input's hex is
// printed.
TreeValue FromBinary(const std::string& sBytes, bool bExpectOk = true)
{
    TreeValue v;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(sBytes.data());
    uint32_t uLeft = uint32_t(sBytes.size());
    EXPECT_EQ(v.ReadBinary(p, uLeft), bExpectOk) << NxTest::Hex(sBytes.data(), sBytes.size());
    return v;
}
} // namespace

TEST(TreeValue, GuessTypeTable)
{
    struct Case
    {
        const char* pcText;
        uint8_t uType;
        const char* pcAsText; // ToString of the stored value
    };
    // Worked cases: "70000 -1" keeps a Short2 but 70000 wraps to 70000 − 65536 = 4464;
    // "99999999999" stays an Int clamped to 2147483647; "0xff8000" has six digits and becomes a
    // Float3 with 0x80 = 128 and 128/255 ≈ 0.501961. A quoted string loses its quotes only when it
    // has content, so "\"\"" and a lone quote are kept as written.
    const Case cases[] = {
        {"", TreeValue::TYPE_NONE, ""},
        {"12", TreeValue::TYPE_INT, "12"},
        {"-3", TreeValue::TYPE_INT, "-3"},
        {"4000000000", TreeValue::TYPE_UINT, "4000000000"}, // an unsigned value as "%u" writes it
        {"99999999999", TreeValue::TYPE_INT, "2147483647"},
        {"-99999999999", TreeValue::TYPE_INT, "-2147483648"},
        {"1.5", TreeValue::TYPE_FLOAT, "1.500000"},
        {"1.5.2", TreeValue::TYPE_STRING, "1.5.2"},
        {"TRUE", TreeValue::TYPE_BOOL, "true"},
        {"false", TreeValue::TYPE_BOOL, "false"},
        {"1 2", TreeValue::TYPE_SHORT2, "1 2"},
        {"70000 -1", TreeValue::TYPE_SHORT2, "4464 -1"},
        {"1.0 2", TreeValue::TYPE_FLOAT2, "1.000000 2.000000"},
        {"1 2 3", TreeValue::TYPE_FLOAT3, "1.000000 2.000000 3.000000"},
        {"1 2 3 4", TreeValue::TYPE_FLOAT4, "1.000000 2.000000 3.000000 4.000000"},
        {"1 2 3 4 5", TreeValue::TYPE_USHORT, "1"},
        {"1 2 3 4 x", TreeValue::TYPE_STRING, "1 2 3 4 x"},
        {"abc", TreeValue::TYPE_STRING, "abc"},
        {"\"\"", TreeValue::TYPE_STRING, "\"\""},
        {"\"", TreeValue::TYPE_STRING, "\""},
        {"\"a b\"", TreeValue::TYPE_STRING, "a b"},
        {"0xff8000ff", TreeValue::TYPE_COLOR, "0xff8000ff"},
        {"0xff8000", TreeValue::TYPE_FLOAT3, "1.000000 0.501961 0.000000"},
        {"0xZZZZZZ", TreeValue::TYPE_INT, "0"},
        {"中文", TreeValue::TYPE_STRING, "中文"},
        {"a b c", TreeValue::TYPE_STRING, "a b c"},
    };
    // GuessType runs twice: with nullptr it only classifies, and with &v it also stores the value,
    // whose ToString is then compared. For empty text v stays unset and prints as "".
    for (const Case& c : cases)
    {
        TreeValue v;
        EXPECT_EQ(TreeValue::GuessType(String(c.pcText), nullptr), c.uType) << c.pcText;
        EXPECT_EQ(TreeValue::GuessType(String(c.pcText), &v), c.uType) << c.pcText;
        String sText;
        v.ToString(sText);
        EXPECT_STREQ(sText.c_str(), c.pcAsText) << c.pcText;
    }
    // Three numbers with three blanks: a direction turned into a rotation.
    TreeValue q;
    // Worked number: turning +Y onto (0,0,1) is a quarter turn about X, so x = sin(45°) =
    // sqrt(0.5) ≈ 0.7071.
    EXPECT_EQ(TreeValue::GuessType(String("0 0 1 "), &q), TreeValue::TYPE_FLOAT4);
    Nx::Quaternion rotation;
    ASSERT_TRUE(q.GetFloat4(rotation));
    EXPECT_NEAR(rotation.x, std::sqrt(0.5f), 1e-6f);
    Nx::Color4ub colour;
    TreeValue c;
    // The eight hex digits are read in r, g, b, a order: ff→255, 80→128, 00→0, ff→255.
    TreeValue::GuessType(String("0xff8000ff"), &c);
    ASSERT_TRUE(c.GetColor(colour));
    EXPECT_EQ(colour, Nx::Color4ub(255, 128, 0, 255));
}

TEST(TreeValue, GetterConversions)
{
    TreeValue v;
    int32_t i = 7;
    uint32_t u = 7;
    uint16_t s = 7;
    bool b = true;
    float f = 7;

    struct RoundCase
    {
        float f;
        int32_t i;
    };
    // Ties round to the even integer: 2.5 gives 2, 3.5 gives 4, and −1.5 gives −2.
    for (RoundCase r : {RoundCase{2.5f, 2}, RoundCase{3.5f, 4}, RoundCase{-1.5f, -2}})
    {
        v.SetFloat(r.f);
        ASSERT_TRUE(v.GetInt(i));
        EXPECT_EQ(i, r.i) << r.f;
    }
    // A float this close to zero reads as false, and so does NAN.
    v.SetFloat(0.0000005f);
    ASSERT_TRUE(v.GetBool(b));
    EXPECT_FALSE(b);
    v.SetFloat(NAN);
    ASSERT_TRUE(v.GetBool(b));
    EXPECT_FALSE(b);
    // The fraction is dropped and the result wraps rather than clamps: −70000 + 2·65536 = 61072.
    v.SetFloat(-70000.4f);
    ASSERT_TRUE(v.GetUShort(s));
    EXPECT_EQ(s, uint16_t(-70000));

    // The bits are reused as −1 for the Int getter. As a float, 4294967295 rounds to 2^32 =
    // 4294967296 because a float cannot hold it.
    v.SetUInt(0xFFFFFFFFu);
    ASSERT_TRUE(v.GetInt(i));
    EXPECT_EQ(i, -1);
    ASSERT_TRUE(v.GetFloat(f));
    EXPECT_EQ(f, 4294967296.0f);
    // −1 wraps to all ones for both the 32-bit and the 16-bit getters.
    v.SetInt(-1);
    ASSERT_TRUE(v.GetUInt(u));
    EXPECT_EQ(u, 0xFFFFFFFFu);
    ASSERT_TRUE(v.GetUShort(s));
    EXPECT_EQ(s, 0xFFFF);
    v.SetUShort(65535);
    ASSERT_TRUE(v.GetInt(i));
    EXPECT_EQ(i, 65535);
    ASSERT_TRUE(v.GetBool(b));
    EXPECT_TRUE(b);
    v.SetBool(true);
    ASSERT_TRUE(v.GetFloat(f));
    EXPECT_EQ(f, 1.0f);
    ASSERT_TRUE(v.GetUShort(s));
    EXPECT_EQ(s, 1);

    // Types that do not convert leave the output alone.
    v.SetString("12");
    // i is reset so that the next check proves a failed getter left it untouched.
    i = 7;
    EXPECT_FALSE(v.GetInt(i));
    EXPECT_EQ(i, 7);
    Nx::Vector2i v2(1, 1);
    EXPECT_FALSE(v.GetShort2(v2));
    // Float2 does not narrow to Short2, yet Short2 widens to Float2 below. A two-part value does
    // not read as Float3.
    v.SetFloat2(Nx::Vector2f(1, 2));
    EXPECT_FALSE(v.GetShort2(v2));
    v.SetShort2(Nx::Vector2i(3, -4));
    Nx::Vector2f f2;
    ASSERT_TRUE(v.GetFloat2(f2));
    EXPECT_EQ(f2.x, 3);
    EXPECT_EQ(f2.y, -4);
    Nx::Vector3f f3;
    EXPECT_FALSE(v.GetFloat3(f3));

    // Colours.
    v.SetColor(Nx::Color4ub(255, 0, 0, 255));
    Nx::Color4f c4;
    // Through Color4f, 255 comes back as 0.99999994, while GetColor3 below gives exactly 1.0, so
    // the two getters convert by different arithmetic.
    ASSERT_TRUE(v.GetColor4f(c4));
    EXPECT_EQ(c4.r, 0.99999994f);
    EXPECT_EQ(c4.a, 0.99999994f);
    EXPECT_EQ(c4.g, 0.0f);
    Nx::Color3f c3;
    ASSERT_TRUE(v.GetColor3(c3));
    EXPECT_EQ(c3.r, 1.0f);
    EXPECT_EQ(c3.g, 0.0f);
    // Each part is scaled to a byte and clamped: 0.5 → 128, 1.5 → 255, −1 → 0. Alpha becomes 255,
    // or 1.0 through Color4f.
    v.SetFloat3(Nx::Vector3f(0.5f, 1.5f, -1));
    Nx::Color4ub cub;
    ASSERT_TRUE(v.GetColor(cub));
    EXPECT_EQ(cub, Nx::Color4ub(128, 255, 0, 255));
    ASSERT_TRUE(v.GetColor4f(c4));
    EXPECT_EQ(c4.a, 1.0f);
    // A Float3 read as a rotation is the direction's rotation from +Y.
    v.SetFloat3(Nx::Vector3f(0, -1, 0));
    Nx::Quaternion q;
    ASSERT_TRUE(v.GetFloat4(q));
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 1e-6f);
    // GetColor3 takes the first three parts of a Float4, leaving b as exactly 0.3f.
    v.SetFloat4(Nx::Color4f(0.1f, 0.2f, 0.3f, 0.4f));
    ASSERT_TRUE(v.GetColor3(c3));
    EXPECT_EQ(c3.b, 0.3f);
}

TEST(TreeValue, IsSetAndCopies)
{
    TreeValue v;
    // An unset value, an empty string and an empty array all count as not set.
    EXPECT_FALSE(v.IsSet());
    v.SetString("");
    EXPECT_FALSE(v.IsSet());
    // Calling an array accessor turns the value into that array type even before anything is
    // pushed.
    v.IntArray();
    EXPECT_FALSE(v.IsSet());
    EXPECT_TRUE(v.IsArray());
    v.IntArray().Push(5);
    EXPECT_TRUE(v.IsSet());

    // The copy owns its own elements, so pushing to it leaves v at one element.
    TreeValue copy(v);
    copy.IntArray().Push(6);
    EXPECT_EQ(v.ArrayCount(), 1u) << "copies are deep";
    EXPECT_EQ(copy.ArrayCount(), 2u);
    // Asking v for a string array after it held ints gives a fresh array, so the copy sees only
    // "a".
    v.StringArray().Push(String("a"));
    copy = v;
    ASSERT_EQ(copy.StringArray().Count(), 1u);
    EXPECT_STREQ(copy.StringArray()[0].c_str(), "a");
    copy = TreeValue();
    EXPECT_EQ(copy.GetType(), TreeValue::TYPE_NONE);
    copy.SetInt(3);
    // Self-assignment must keep the value rather than clear it.
    copy = copy;
    int32_t i;
    EXPECT_TRUE(copy.GetInt(i));
    EXPECT_EQ(i, 3);
}

TEST(TreeValue, TextForms)
{
    TreeValue v;
    v.SetColor(Nx::Color4ub(1, 2, 3, 255));
    // Colours print as 0x followed by lowercase rrggbbaa.
    EXPECT_EQ(Printed(v), "0x010203ff");
    v.SetBool(true);
    String s;
    v.ToString(s);
    EXPECT_STREQ(s.c_str(), "true");
    v.SetString("中文 text");
    // Print wraps strings in quotes while ToString gives the bare text.
    EXPECT_EQ(Printed(v), "\"中文 text\"");
    v.ToString(s);
    EXPECT_STREQ(s.c_str(), "中文 text");
    v.SetUShort(65535);
    EXPECT_EQ(Printed(v), "65535");
    v.SetShort2(Nx::Vector2i(-1, 2));
    EXPECT_EQ(Printed(v), "-1 2");

    // Seventeen integers: sixteen on the first line, one on the second.
    TreeValue ints;
    for (int k = 0; k < 17; ++k)
        ints.IntArray().Push(k);
    // At depth 1 the braces get one tab and the elements two. Elements wrap after sixteen per
    // line, so 16 starts the second line.
    EXPECT_EQ(Printed(ints, 1), "Int[]\n\t{\n\t\t0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n\t\t16\n\t}");
    ints.ToString(s);
    // Arrays have no ToString form: the output is left empty.
    EXPECT_TRUE(s.IsEmpty());

    TreeValue strings;
    strings.StringArray().Push(String("a b"));
    strings.StringArray().Push(String(""));
    // Each string sits on its own quoted line, including the empty one.
    EXPECT_EQ(Printed(strings), "String[]\n{\n\t\"a b\"\n\t\"\"\n}");
    TreeValue floats;
    floats.Float2Array().Push(Nx::Vector2f(1, 2));
    EXPECT_EQ(Printed(floats), "Float2[]\n{\n\t1.000000 2.000000\n}");

    // The text form has no escape: strings with a double quote or a control
    // character are refused.
    TreeValue quoted;
    quoted.SetString("say \"hi\"");
    String out("keep");
    // A refused Print leaves the output as it was. Printing an unset value succeeds but adds
    // nothing.
    EXPECT_FALSE(quoted.Print(out, 0));
    EXPECT_STREQ(out.c_str(), "keep");
    quoted.SetString("two\nlines");
    EXPECT_FALSE(quoted.Print(out, 0));
    TreeValue badElement;
    badElement.StringArray().Push(String("x\"y"));
    EXPECT_FALSE(badElement.Print(out, 0));
    EXPECT_STREQ(out.c_str(), "keep");
    EXPECT_TRUE(TreeValue().Print(out, 0));
    EXPECT_STREQ(out.c_str(), "keep");
}

TEST(TreeValue, ParseArraysAndScalars)
{
    TreeValue v;
    ASSERT_TRUE(v.Parse(String("Float[]\n{\n\t1.5\n\t2\n}")));
    ASSERT_EQ(v.FloatArray().Count(), 2u);
    EXPECT_EQ(v.FloatArray()[0], 1.5f);
    EXPECT_EQ(v.FloatArray()[1], 2.0f);

    // Elements are split on whitespace across lines, and each word adds one element.
    ASSERT_TRUE(v.Parse(String("Int[]\n{\n 1 2 3\n -4 x\n}")));
    ASSERT_EQ(v.IntArray().Count(), 5u);
    EXPECT_EQ(v.IntArray()[3], -4);
    EXPECT_EQ(v.IntArray()[4], 0) << "a word that does not convert still adds an element";

    // Without a type word the first line decides.
    ASSERT_TRUE(v.Parse(String("[]\n{\n1 2 3\n4 5 6\n}")));
    EXPECT_EQ(v.GetType(), TreeValue::TYPE_FLOAT3 | TreeValue::TYPE_ARRAY);
    // An unknown type word also falls back to guessing. Here "true" makes a Bool array, in which
    // "no" reads as false.
    ASSERT_TRUE(v.Parse(String("Other[]\n{\ntrue\nno\n}")));
    ASSERT_EQ(v.BoolArray().Count(), 2u);
    EXPECT_TRUE(v.BoolArray()[0]);
    EXPECT_FALSE(v.BoolArray()[1]);

    // Quotes keep inner padding, and bare words are also taken as strings.
    ASSERT_TRUE(v.Parse(String("String[]\n{\n\t\"  padded  \"\n\t\"\"\n\t\"12\"\n\tbare\n}")));
    ASSERT_EQ(v.StringArray().Count(), 4u);
    EXPECT_STREQ(v.StringArray()[0].c_str(), "  padded  ");
    EXPECT_STREQ(v.StringArray()[1].c_str(), "");
    EXPECT_STREQ(v.StringArray()[2].c_str(), "12");
    EXPECT_STREQ(v.StringArray()[3].c_str(), "bare");

    // A colour element may be hex or four numbers, in r, g, b, a order.
    ASSERT_TRUE(v.Parse(String("Color[]\n{\n0xff000080\n1 2 3 4\n}")));
    ASSERT_EQ(v.ColorArray().Count(), 2u);
    EXPECT_EQ(v.ColorArray()[0], Nx::Color4ub(255, 0, 0, 128));
    EXPECT_EQ(v.ColorArray()[1], Nx::Color4ub(1, 2, 3, 4));
    // Three numbers in a Float4 array become a rotation as in GuessType, while four are taken as
    // they are.
    ASSERT_TRUE(v.Parse(String("Float4[]\n{\n0 0 1\n1 2 3 4\n}")));
    EXPECT_NEAR(v.Float4Array()[0].r, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(v.Float4Array()[1].a, 4.0f);
    // 70000 wraps to 4464 as a uint16_t.
    ASSERT_TRUE(v.Parse(String("UShort[]\n{\n70000 2\n}")));
    EXPECT_EQ(v.UShortArray()[0], uint16_t(70000));
    ASSERT_TRUE(v.Parse(String("Short2[]\n{\n1 -2\n}")));
    EXPECT_EQ(v.Short2Array()[0], Nx::Vector2i(1, -2));

    // Braces that enclose nothing are no array; an empty block fails.
    ASSERT_TRUE(v.Parse(String("Int[]{}")));
    EXPECT_EQ(v.GetType(), TreeValue::TYPE_STRING);
    EXPECT_STREQ(v.GetString()->c_str(), "Int[]{}");
    EXPECT_FALSE(v.Parse(String("Int[]{\n}")));
    EXPECT_FALSE(v.Parse(String("")));
    // "[]" after a control character is not an array mark.
    ASSERT_TRUE(v.Parse(String("ab\n[]{x}")));
    EXPECT_EQ(v.GetType(), TreeValue::TYPE_STRING);
    ASSERT_TRUE(v.Parse(String("12")));
    EXPECT_TRUE(v.IsInt());
}

// Pairs one value of each scalar type, plus a few arrays, with its expected bytes in hex. The
// empty string array still writes bytes of its own.
TEST(TreeValue, BinaryFormsGolden)
{
    struct Case
    {
        TreeValue value;
        const char* pcHex;
    };
    TreeValue none, b, i, u, us, s2, f, f2, f3, f4, c, str, ints, bools, strings, noStrings;
    b.SetBool(true);
    i.SetInt(-2);
    u.SetUInt(0x01020304);
    us.SetUShort(0xBEEF);
    s2.SetShort2(Nx::Vector2i(1, -1));
    f.SetFloat(1.0f);
    f2.SetFloat2(Nx::Vector2f(1, 2));
    f3.SetFloat3(Nx::Vector3f(1, 2, 3));
    f4.SetFloat4(Nx::Color4f(0, 0, 0, 1));
    c.SetColor(Nx::Color4ub(1, 2, 3, 4));
    str.SetString("ab");
    ints.IntArray().Push(1);
    ints.IntArray().Push(2);
    bools.BoolArray().Push(true);
    strings.StringArray().Push(String("x"));
    strings.StringArray().Push(String(""));
    noStrings.StringArray();
    const std::pair<const TreeValue*, const char*> cases[] = {
        {&none, "00"},
        {&b, "01 01"},
        {&i, "02 fe ff ff ff"},
        {&u, "03 04 03 02 01"},
        {&us, "04 ef be"},
        {&s2, "05 01 00 ff ff"},
        {&f, "06 00 00 80 3f"},
        {&f2, "07 00 00 80 3f 00 00 00 40"},
        {&f3, "08 00 00 80 3f 00 00 00 40 00 00 40 40"},
        {&f4, "09 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3f"},
        {&c, "0a 01 02 03 04"},
        {&str, "0b 02 61 62"},
        {&ints, "12 08 00 00 00 01 00 00 00 02 00 00 00"},
        {&bools, "11 01 00 00 00 01"},
        {&strings, "1b 03 00 00 00 01 78 00"},
        {&noStrings, "1b 00 00 00 00"},
    };
    // Each case is checked twice, directly and after a ReadBinary round trip, so the reader and
    // the writer must agree byte for byte.
    for (const auto& c : cases)
    {
        EXPECT_EQ(Binary(*c.first), c.second);
        // And back: the same bytes again.
        Nx::ByteBuffer buffer;
        c.first->WriteBinary(buffer);
        TreeValue back = FromBinary(std::string(reinterpret_cast<char*>(buffer.Data()), buffer.Size()));
        EXPECT_EQ(Binary(back), c.second);
    }
}

TEST(TreeValue, ReadBinaryRefusesDamage)
{
    // A well-formed three-element bool array. The check on element 2 shows that a non-zero byte
    // other than 1 still reads as true.
    TreeValue bools = FromBinary(std::string("\x11\x03\x00\x00\x00\x01\x00\x07", 8));
    ASSERT_EQ(bools.BoolArray().Count(), 3u);
    EXPECT_TRUE(bools.BoolArray()[2]) << "any non-zero byte is true";
    FromBinary(std::string("\x11\x04\x00\x00\x00\x01\x00\x07", 8), false); // longer than what is left
    FromBinary(std::string("\x12\x03\x00\x00\x00\x01\x00\x07", 8), false); // not whole elements
    FromBinary(std::string("\x02", 1), false);                             // nothing after the type
    FromBinary(std::string("\x02\x01\x00", 3), false);                     // short scalar
    FromBinary(std::string("\x0c\x00", 2), false);                         // unknown code
    FromBinary(std::string("\x10\x00", 2), false);                         // array of nothing
    FromBinary(std::string("\x21\x00", 2), false);                         // unknown flag
    FromBinary(std::string("\x0b\x05"
                           "abc",
                           5),
               false);                                         // string longer than left
    FromBinary(std::string("\x1b\xff\xff\xff\x7f", 5), false); // huge section
    // A string array whose last string does not fit keeps the ones before it,
    // and the whole section is consumed.
    TreeValue partial;
    std::string sBytes("\x1b\x05\x00\x00\x00\x01x\x05yz\x09", 11);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(sBytes.data());
    uint32_t uLeft = uint32_t(sBytes.size());
    // Reading succeeds, and p and uLeft move past the whole declared section, leaving only the
    // final byte.
    ASSERT_TRUE(partial.ReadBinary(p, uLeft));
    ASSERT_EQ(partial.StringArray().Count(), 1u);
    EXPECT_STREQ(partial.StringArray()[0].c_str(), "x");
    EXPECT_EQ(uLeft, 1u);
    EXPECT_EQ(*p, 0x09);
}

TEST(TreeValue, MatrixTextForms)
{
    Nx::Matrix44 m;
    for (int k = 0; k < 16; ++k)
        m.m[k] = float(k);
    String s("x ");
    // Appends after the existing "x ". For each k from 0 to 2 it writes m[k], m[k+4], m[k+8] and
    // m[k+12], which gives twelve numbers.
    Nx::AppendMatrix12(s, m);
    EXPECT_STREQ(s.c_str(),
                 "x 0.000000 4.000000 8.000000 12.000000 1.000000 5.000000 9.000000 13.000000 2.000000 "
                 "6.000000 10.000000 14.000000");
    // Replaces s. The last four numbers are m[3], m[7], m[11] and m[15]; 37 is the length of that
    // tail text.
    Nx::WriteMatrix16(s, m);
    EXPECT_EQ(std::string(s.c_str()).substr(s.Length() - 37), "3.000000 7.000000 11.000000 15.000000");
    Nx::Matrix44 back;
    ASSERT_TRUE(Nx::ReadMatrix16(s, back));
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(back.m[k], m.m[k]);
    Nx::Matrix44 twelve;
    // ReadMatrix12 accepts the sixteen-number text, and m[15] keeps the value the matrix was
    // constructed with.
    ASSERT_TRUE(Nx::ReadMatrix12(s, twelve));
    EXPECT_EQ(twelve.m[14], 14.0f);
    EXPECT_EQ(twelve.m[15], 1.0f) << "the fourth row stays";
    Nx::WriteMatrix12(s, m);
    // Twelve numbers are too few for ReadMatrix16, and three are too few for ReadMatrix12.
    EXPECT_FALSE(Nx::ReadMatrix16(s, back));
    EXPECT_FALSE(Nx::ReadMatrix12(String("1 2 3"), back));
}
