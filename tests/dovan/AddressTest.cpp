#include "Network/TDsAddress.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtMemoryStream.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class Address : public testing::Test
{
protected:
    void SetUp() override { TNwNetwork::Initialize(); }
    FakeNames m_names;

    // Lookups show as numbered lines on standard output.
    static int LookupsIn(const std::string& sOut)
    {
        int n = 0;
        for (size_t i = sOut.find(">>>>ip1:"); i != std::string::npos; i = sOut.find(">>>>ip1:", i + 1))
            ++n;
        return n;
    }
};
} // namespace

TEST_F(Address, TextForms)
{
    // A default address has an empty host and both ports at 65535, so its address field shows
    // question marks.
    EXPECT_EQ(TDsAddress().ToString(), ":?.?.?.?:65535");
    EXPECT_FALSE(TDsAddress().IsAssigned(false));

    testing::internal::CaptureStdout();
    TDsAddress quad("10.0.0.1", 8000, 9000);
    // A dotted-quad host leaves the middle field empty and needs no lookup; the second port
    // follows "#" only when it is assigned.
    EXPECT_EQ(quad.ToString(), "10.0.0.1::8000#9000");
    EXPECT_EQ(quad.GetIP(), "10.0.0.1");
    EXPECT_EQ(LookupsIn(testing::internal::GetCapturedStdout()), 0);

    TDsAddress single("10.0.0.1", 8000, TDsAddress::UNASSIGNED_PORT);
    EXPECT_EQ(single.ToString(), "10.0.0.1::8000");
    // IsAssigned(true) also requires the second port; an unassigned first port fails both forms.
    EXPECT_TRUE(single.IsAssigned(false));
    EXPECT_FALSE(single.IsAssigned(true));
    EXPECT_TRUE(quad.IsAssigned(true));

    TDsAddress noPort("10.0.0.1", TDsAddress::UNASSIGNED_PORT, 9000);
    EXPECT_FALSE(noPort.IsAssigned(false));
}

TEST_F(Address, NamesResolveOnceAndAgainAfterAssignment)
{
    testing::internal::CaptureStdout();
    TDsAddress named("game.example", 80, TDsAddress::UNASSIGNED_PORT);
    EXPECT_EQ(named.ToString(), "game.example:1.2.3.4:80");
    EXPECT_EQ(named.GetIP(), "1.2.3.4"); // the first of its addresses
    EXPECT_TRUE(named.IsAssigned(false));
    std::string sOut = testing::internal::GetCapturedStdout();
    EXPECT_EQ(LookupsIn(sOut), 1);
    EXPECT_NE(sOut.find(">>>>>>>>>>>>>>>>ip1:1.2.3.4\n>>>>>>>>>>>>>>>>ip2:5.6.7.8\n"), std::string::npos)
        << sOut;

    // A name and the dotted quad it resolves to are the same address.
    TDsAddress quad("1.2.3.4", 80, 7);
    testing::internal::CaptureStdout();
    // Equal compares the resolved address and the port; with true it also compares the second
    // ports, here unassigned against 7. No lookup runs, because named keeps its resolution.
    EXPECT_TRUE(named.Equal(quad, false));
    EXPECT_FALSE(named.Equal(quad, true));
    EXPECT_FALSE(named.Equal(TDsAddress("1.2.3.4", 81, TDsAddress::UNASSIGNED_PORT), false));
    EXPECT_EQ(LookupsIn(testing::internal::GetCapturedStdout()), 0);

    TDsAddress copy;
    copy = named;
    testing::internal::CaptureStdout();
    // The copy resolves once on its first GetIP and keeps the result for the second.
    EXPECT_EQ(copy.GetIP(), "1.2.3.4");
    EXPECT_EQ(copy.GetIP(), "1.2.3.4");
    EXPECT_EQ(LookupsIn(testing::internal::GetCapturedStdout()), 1);
}

TEST_F(Address, UnresolvedNameShowsQuestionMarksAndIsNotAssigned)
{
    testing::internal::CaptureStdout();
    TDsAddress lost("unknown.example", 80, TDsAddress::UNASSIGNED_PORT);
    EXPECT_EQ(lost.ToString(), "unknown.example:?.?.?.?:80");
    EXPECT_FALSE(lost.IsAssigned(false));
    // No retry until the address is assigned again.
    int iLookups = FakeLookups();
    // A failed lookup stays failed: GetIP neither retries nor counts a lookup until the assignment
    // below starts exactly one new one.
    EXPECT_TRUE(lost.GetIP().IsEmpty());
    EXPECT_EQ(FakeLookups(), iLookups);
    lost = TDsAddress("unknown.example", 80, TDsAddress::UNASSIGNED_PORT);
    EXPECT_TRUE(lost.GetIP().IsEmpty());
    EXPECT_EQ(FakeLookups(), iLookups + 1);
    // Ends the capture begun above; the output is not checked.
    testing::internal::GetCapturedStdout();
}

TEST_F(Address, StringToIPAndBack)
{
    const struct
    {
        const char* pcText;
        uint32_t nIP;
    } cases[] = {
        {"192.168.0.1", 0xC0A80001u},
        {" 10 . 0 . 0 . 1 ", 0x0A000001u}, // blanks are skipped
        {"1.2.3", 0u},
        {"1.2.3.", 0u},
        {"", 0u},
        {"1.2.3.4.5", 0x01020304u},               // the rest is ignored
        {"1.300.0.0", (1u << 24) | (300u << 16)}, // no range check
        {"255.255.255.255", 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDsAddress::StringToIP(c.pcText), c.nIP) << '"' << c.pcText << '"';

    EXPECT_EQ(TDsAddress::IPToString(0xC0A80001u), "192.168.0.1");
    EXPECT_EQ(TDsAddress::IPToString(0xFFFFFFFFu), "255.255.255.255");
    EXPECT_EQ(TDsAddress::IPToString(0), "0.0.0.0");
}

TEST_F(Address, WireFormGoldenBytesAndResolveAfterRead)
{
    TUtMemoryStream out(64);
    TDsAddress a("10.0.0.1", 8000, 9000);
    ASSERT_TRUE(a.SerializeTo(out));
    const std::vector<uint8_t> golden = {0x09, 0x00, '1',  '0',  '.',  '0',  '.', '0',
                                         '.',  '1',  0x00, 0x40, 0x1F, 0x28, 0x23};
    // The sizes are compared first, so the byte comparison reads only bytes the stream wrote.
    ASSERT_EQ(out.GetByteSize(), golden.size());
    EXPECT_EQ(std::vector<uint8_t>(out.GetBuffer(), out.GetBuffer() + golden.size()), golden);

    // Typed, as inside a message: every field carries its tag and end mark.
    TUtMemoryStream typed(64);
    typed.SetCheckedMode(true);
    ASSERT_TRUE(TDsAddress("game.example", 80, TDsAddress::UNASSIGNED_PORT).SerializeTo(typed));
    // Rewound to read back what was just written.
    typed.SetBitPos(0);
    TDsAddress b;
    ASSERT_TRUE(b.SerializeFrom(typed));
    EXPECT_EQ(b.GetHost(), "game.example");
    EXPECT_EQ(b.GetPort(), 80);
    EXPECT_EQ(b.GetSecondPort(), 65535);

    testing::internal::CaptureStdout();
    EXPECT_EQ(b.GetIP(), "1.2.3.4");
    typed.SetBitPos(0);
    ASSERT_TRUE(b.SerializeFrom(typed));
    EXPECT_EQ(b.GetIP(), "1.2.3.4");
    // Each read resets the resolution, so the GetIP after it looks the name up once: two lookups
    // in all.
    EXPECT_EQ(LookupsIn(testing::internal::GetCapturedStdout()), 2);

    // A truncated form fails.
    TUtMemoryStream cut(out.GetBuffer(), 12, 0, 12 * 8);
    TDsAddress c;
    EXPECT_FALSE(c.SerializeFrom(cut));
}

TEST_F(Address, NullAddressIsOneDefaultAddress)
{
    TDsAddress& a = TDsAddress::GetNullAddress();
    // One shared instance: both calls return the same object.
    EXPECT_EQ(&a, &TDsAddress::GetNullAddress());
    EXPECT_TRUE(a.GetHost().IsEmpty());
    EXPECT_EQ(a.GetPort(), 65535);
    EXPECT_FALSE(a.IsAssigned(false));
}
