#include "Utility/TUtCpuIdInfo.h"

#include "SystemInfoFakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The leaf-0 registers of a vendor text (EBX, EDX, ECX hold its three parts).
std::vector<uint32_t> VendorLeaf(uint32_t uHighest, const char* pcVendor)
{
    uint32_t b, d, c;
    std::memcpy(&b, pcVendor, 4);
    std::memcpy(&d, pcVendor + 4, 4);
    std::memcpy(&c, pcVendor + 8, 4);
    return {uHighest, b, c, d};
}

uint32_t Signature(uint32_t uFamily, uint32_t uModel, uint32_t uStepping = 1)
{
    return (uFamily << 8) | (uModel << 4) | uStepping;
}

// A processor with the given vendor, family and model, every extended leaf
// up to uHighestExtended, and a brand text.
void SetProcessor(fake::Machine& m, const char* pcVendor, uint32_t uFamily, uint32_t uModel,
                  uint32_t uHighestExtended = 0x80000008u)
{
    m.leaves.clear();
    m.leaves[0] = VendorLeaf(0xD, pcVendor);
    m.leaves[1] = {Signature(uFamily, uModel), 0, 0, 0x02000001u | (1u << 23)}; // SSE, MMX, FPU
    m.leaves[0x80000000u] = {uHighestExtended, 0, 0, 0};
    m.leaves[0x80000001u] = {0, 0, 0, (1u << 22) | (1u << 31)};
    const char acBrand[49] = "Test Processor Model 7 @ 2.00GHz                ";
    for (uint32_t i = 0; i < 3; ++i)
    {
        std::vector<uint32_t> r(4);
        std::memcpy(r.data(), acBrand + 16 * i, 16);
        m.leaves[0x80000002u + i] = r;
    }
    m.leaves[0x80000005u] = {0x11223344u, 0x55667788u, 0x99AABBCCu, 0xDDEEFF00u};
    m.leaves[0x80000006u] = {0x9ABCDEF1u, 0x12345678u, 0x0200A1B2u, 0};
}
} // namespace

TEST(CpuIdInfo, TypeCodesByVendorFamilyAndModel)
{
    struct Case
    {
        uint32_t uVendor, uFamily, uModelFrom, uModelTo, uType;
    } cases[] = {
        {1, 4, 0, 15, 1}, {1, 5, 0, 3, 2},  {1, 5, 4, 7, 3},  {1, 5, 8, 8, 4},   {1, 5, 9, 15, 5},
        {1, 6, 0, 15, 6}, {2, 4, 0, 1, 7},  {2, 4, 2, 2, 8},  {2, 4, 3, 3, 9},   {2, 4, 4, 4, 10},
        {2, 4, 5, 5, 11}, {2, 4, 6, 6, 0},  {2, 4, 7, 7, 12}, {2, 4, 8, 8, 13},  {2, 4, 9, 15, 0},
        {2, 5, 0, 0, 0},  {2, 5, 1, 3, 14}, {2, 5, 4, 4, 15}, {2, 5, 5, 15, 0},  {2, 6, 0, 0, 0},
        {2, 6, 1, 1, 16}, {2, 6, 2, 2, 0},  {2, 6, 3, 3, 17}, {2, 6, 4, 4, 0},   {2, 6, 5, 5, 17},
        {2, 6, 6, 6, 18}, {2, 6, 7, 7, 19}, {2, 6, 8, 15, 0}, {2, 15, 0, 15, 0}, {1, 15, 0, 15, 0},
        {3, 5, 0, 15, 0}, {0, 6, 7, 7, 0},
    };
    for (const Case& c : cases)
        for (uint32_t uModel = c.uModelFrom; uModel <= c.uModelTo; ++uModel)
            EXPECT_EQ(CpuIdInfo::TypeCode(c.uVendor, c.uFamily, uModel), c.uType)
                << c.uVendor << " " << c.uFamily << " " << uModel;
}

TEST(CpuIdInfo, DecodesVendorTypeAndFeaturesOnce)
{
    fake::FakeMachine m;
    SetProcessor(m, "GenuineIntel", 6, 7);
    CpuIdInfo k;
    EXPECT_EQ(m.cpuidCalls, 0); // nothing before the first use
    EXPECT_EQ(k.GetValue(0), 2u);
    EXPECT_EQ(k.GetValue(1), 19u);
    const int iCalls = m.cpuidCalls;
    EXPECT_STREQ(k.GetVendorText(), "GenuineIntel");
    EXPECT_STREQ(k.GetBrandText(), "Test Processor Model 7 @ 2.00GHz                ");
    EXPECT_EQ(k.GetValue(CpuIdInfo::KIND_VENDOR_TEXT), 0u);
    EXPECT_EQ(k.GetValue(CpuIdInfo::KIND_BRAND_TEXT), 0u);
    EXPECT_EQ(k.GetValue(4), 1u);
    EXPECT_EQ(k.GetValue(5), 1u);  // bit 0
    EXPECT_EQ(k.GetValue(6), 0u);  // bit 1
    EXPECT_EQ(k.GetValue(23), 1u); // bit 23
    EXPECT_EQ(k.GetValue(22), 1u); // bit 25 of the features
    EXPECT_EQ(k.GetValue(27), 1u); // bit 22 of the extended features
    EXPECT_EQ(k.GetValue(26), 1u); // bit 31 of the extended features
    EXPECT_EQ(k.GetValue(25), 0u);
    EXPECT_EQ(k.GetValue(28), 1u);
    EXPECT_EQ(k.GetValue(29), 1u);
    // The descriptors belong to one vendor only; unknown kinds answer 0.
    for (int iKind = 30; iKind <= 57; ++iKind)
        EXPECT_EQ(k.GetValue(iKind), 0u) << iKind;
    EXPECT_EQ(k.GetValue(58), 0u);
    EXPECT_EQ(k.GetValue(-1), 0u);
    EXPECT_EQ(m.cpuidCalls, iCalls); // read once

    CpuIdInfo kModel2;
    SetProcessor(m, "GenuineIntel", 6, 2);
    EXPECT_EQ(kModel2.GetValue(1), 0u);
}

TEST(CpuIdInfo, AmdDescriptors)
{
    fake::FakeMachine m;
    SetProcessor(m, "AuthenticAMD", 6, 3);
    CpuIdInfo k;
    EXPECT_EQ(k.GetValue(0), 1u);
    EXPECT_EQ(k.GetValue(1), 6u);
    // Level-1 EBX, EAX, ECX, EDX bytes from the highest.
    const uint32_t auExpected[] = {0x55, 0x66, 0x77, 0x88, 0x11, 0x22, 0x33, 0x44,
                                   0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x00};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(k.GetValue(30 + i), auExpected[i]) << 30 + i;
    EXPECT_EQ(k.GetValue(46), 0x0200u);
    EXPECT_EQ(k.GetValue(47), 0xAu);
    EXPECT_EQ(k.GetValue(48), 0x1u);
    EXPECT_EQ(k.GetValue(49), 0xB2u);
    EXPECT_EQ(k.GetValue(50), 0x9u);
    EXPECT_EQ(k.GetValue(51), 0xABCu);
    EXPECT_EQ(k.GetValue(52), 0xDu);
    EXPECT_EQ(k.GetValue(53), 0xEF1u);
    EXPECT_EQ(k.GetValue(54), 0x1u);
    EXPECT_EQ(k.GetValue(55), 0x234u);
    EXPECT_EQ(k.GetValue(56), 0x5u);
    EXPECT_EQ(k.GetValue(57), 0x678u);

    // Type 5: the kinds marked for type 6 answer 0, the others still answer.
    SetProcessor(m, "AuthenticAMD", 5, 9);
    CpuIdInfo kType5;
    EXPECT_EQ(kType5.GetValue(1), 5u);
    EXPECT_EQ(kType5.GetValue(34), 0u);
    EXPECT_EQ(kType5.GetValue(50), 0u);
    EXPECT_EQ(kType5.GetValue(30), 0x55u);
    EXPECT_EQ(kType5.GetValue(49), 0xB2u);

    // Highest extended leaf 0x80000004: the brand is read, the descriptors
    // stay zero.
    SetProcessor(m, "AuthenticAMD", 6, 3, 0x80000004u);
    CpuIdInfo kShort;
    EXPECT_STREQ(kShort.GetBrandText(), "Test Processor Model 7 @ 2.00GHz                ");
    EXPECT_EQ(kShort.GetValue(30), 0u);
    EXPECT_EQ(kShort.GetValue(57), 0u);
    EXPECT_EQ(kShort.GetValue(27), 1u);
}

TEST(CpuIdInfo, WithoutExtendedLeavesOrWithoutCpuId)
{
    fake::FakeMachine m;
    SetProcessor(m, "CyrixInstead", 5, 2, 0x80000000u);
    CpuIdInfo k;
    EXPECT_EQ(k.GetValue(0), 3u);
    EXPECT_STREQ(k.GetBrandText(), "");
    EXPECT_EQ(k.GetValue(27), 0u); // the extended features stay zero
    EXPECT_EQ(k.GetValue(5), 1u);
    // The highest extended leaf is the answer then: neither 0 nor -1.
    EXPECT_EQ(static_cast<uint32_t>(k.Read()), 0x80000000u);

    m.cpuidOk = false;
    CpuIdInfo kNone;
    EXPECT_EQ(kNone.Read(), -1);
    for (int iKind = 0; iKind <= 58; ++iKind)
        EXPECT_EQ(kNone.GetValue(iKind), 0u) << iKind;
    EXPECT_STREQ(kNone.GetText(0).GetBuffer(), "CPU Vendor: \r\nCPU type:  0MHz");
}

TEST(CpuIdInfo, TextDividesTheRateBy2To20)
{
    fake::FakeMachine m;
    SetProcessor(m, "GenuineIntel", 6, 7);
    CpuIdInfo k;
    EXPECT_STREQ(
        k.GetText(2000000000).GetBuffer(),
        "CPU Vendor: GenuineIntel\r\nCPU type: Test Processor Model 7 @ 2.00GHz                 1907MHz");
    char acText[128];
    const int iLength = k.FormatText(1048575, acText, sizeof(acText));
    EXPECT_EQ(iLength, static_cast<int>(std::strlen(acText)));
    EXPECT_NE(std::strstr(acText, " 0MHz"), nullptr);
}

TEST(CpuIdInfo, TheRealProcessor)
{
    CpuIdInfo k;
#if defined(__x86_64__) || defined(__i386__)
    EXPECT_NE(k.Read(), -1);
    EXPECT_EQ(std::strlen(k.GetVendorText()), 12u);
    EXPECT_EQ(k.GetValue(28), 1u); // every x86-64 processor has SSE
#endif
    // The one measured text of the suite: half a second.
    TUtString sText = k.GetText();
    EXPECT_EQ(sText.Find("CPU Vendor: "), 0);
    EXPECT_GT(sText.Find("MHz"), 0);
    EXPECT_EQ(sText.Find(" 0MHz"), -1) << sText.GetBuffer();
}
