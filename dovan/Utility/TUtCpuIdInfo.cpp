/*
 * Reads the processor identification through plat::ReadCpuId on first use and keeps the vendor
 * text, signature, feature words, brand text and cache words. _Ensure runs Read from each
 * accessor, so the data is read once. GetValue turns a numeric kind into a vendor code, a type
 * code, a feature bit or a cache field. FormatText and GetText build a short summary, with a clock
 * rate taken from a tick count.
 */
#include "Utility/TUtCpuIdInfo.h"

#include "Utility/TUtTimer.h"

#include "platform/SafeText.h"
#include "platform/SystemFacts.h"

#include <cstring>

namespace
{
uint32_t Bit(uint32_t uWord, int iBit)
{
    return (uWord >> iBit) & 1;
}

// Bytes count from the low end: for 0x11223344, byte 1 is 0x33.
uint32_t ByteOfWord(uint32_t uWord, int iByte)
{
    return (uWord >> (8 * iByte)) & 0xFF;
}

// The four descriptor parts of a level-2 word: bits 28-31, 16-27, 12-15, 0-11.
uint32_t Level2Part(uint32_t uWord, int iPart)
{
    // For 0x12345678 the parts are 0x1, 0x234, 0x5 and 0x678.
    switch (iPart)
    {
    case 0:
        return uWord >> 28;
    case 1:
        return (uWord >> 16) & 0xFFF;
    case 2:
        return (uWord >> 12) & 0xF;
    default:
        return uWord & 0xFFF;
    }
}
} // namespace

// Status 0 means not yet read, and the zeroed buffers keep both texts terminated when Read stops
// early.
CpuIdInfo::CpuIdInfo()
    : m_iStatus(0), m_uSignature(0), m_uFeatures(0),
      m_uExtFeatures(0), m_acVendor{}, m_acBrand{}, m_auLevel1{}, m_auLevel2{}
{
}

int CpuIdInfo::Read()
{
    uint32_t r[4];
    // Only this failure gives -1. Every other exit gives a nonzero status, so _Ensure never reads
    // twice.
    if (!plat::ReadCpuId(0, r))
        return -1;
    // The vendor text is built from words 1, 3 and 2 in that order, and four zero bytes end it
    // after 12 characters.
    std::memcpy(m_acVendor, &r[1], 4);
    std::memcpy(m_acVendor + 4, &r[3], 4);
    std::memcpy(m_acVendor + 8, &r[2], 4);
    std::memset(m_acVendor + 12, 0, 4);
    if (r[0] == 0)
        return 1;
    plat::ReadCpuId(1, r);
    m_uSignature = r[0];
    m_uFeatures = r[3];
    plat::ReadCpuId(0x80000000u, r);
    const uint32_t uHighest = r[0];
    if (uHighest < 0x80000001u)
        return uHighest != 0 && uHighest != 0xFFFFFFFFu ? static_cast<int>(uHighest) : 1;
    if (uHighest >= 0x80000006u)
    {
        plat::ReadCpuId(0x80000006u, r);
        std::memcpy(m_auLevel2, r, sizeof(r));
    }
    if (uHighest >= 0x80000005u)
    {
        plat::ReadCpuId(0x80000005u, r);
        std::memcpy(m_auLevel1, r, sizeof(r));
    }
    if (uHighest >= 0x80000004u)
    {
        // Three queries of 16 bytes each fill 48 bytes of brand text, and byte 48 ends it.
        for (uint32_t i = 0; i < 3; ++i)
        {
            plat::ReadCpuId(0x80000002u + i, r);
            std::memcpy(m_acBrand + 16 * i, r, 16);
        }
        m_acBrand[48] = 0;
    }
    plat::ReadCpuId(0x80000001u, r);
    m_uExtFeatures = r[3];
    return 1;
}

void CpuIdInfo::_Ensure()
{
    if (m_iStatus == 0)
        m_iStatus = Read();
}

uint32_t CpuIdInfo::_Vendor() const
{
    // The vendor code is this table's index plus one, compared over exactly 12 bytes.
    static const char* const kNames[] = {"AuthenticAMD", "GenuineIntel", "CyrixInstead", "CentaurHauls"};
    for (uint32_t i = 0; i < 4; ++i)
        if (std::memcmp(m_acVendor, kNames[i], 12) == 0)
            return i + 1;
    return VENDOR_OTHER;
}

uint32_t CpuIdInfo::TypeCode(uint32_t uVendor, uint32_t uFamily, uint32_t uModel)
{
    // Gives 0 for anything the cases don't cover. For example, Intel family 4 model 3 gives
    // kFamily4[3] = 9, a model of 9 or above gives 0, and AMD family 5 model 6 gives 3.
    if (uVendor == VENDOR_AMD)
    {
        if (uFamily == 4)
            return 1;
        if (uFamily == 5)
            return uModel <= 3 ? 2 : uModel <= 7 ? 3 : uModel == 8 ? 4 : 5;
        if (uFamily == 6)
            return 6;
        return 0;
    }
    if (uVendor == VENDOR_INTEL)
    {
        if (uFamily == 4)
        {
            static const uint32_t kFamily4[9] = {7, 7, 8, 9, 10, 11, 0, 12, 13};
            return uModel < 9 ? kFamily4[uModel] : 0;
        }
        if (uFamily == 5)
            return uModel >= 1 && uModel <= 3 ? 14 : uModel == 4 ? 15 : 0;
        if (uFamily == 6)
        {
            static const uint32_t kFamily6[8] = {0, 16, 0, 17, 0, 17, 18, 19};
            return uModel < 8 ? kFamily6[uModel] : 0;
        }
    }
    return 0;
}

uint32_t CpuIdInfo::GetValue(int iKind)
{
    _Ensure();
    // A failed first query makes every kind 0.
    if (m_iStatus == -1)
        return 0;
    const uint32_t uVendor = _Vendor();
    // The family comes from bits 8-11 and the model from bits 4-7: signature 0x543 gives family 5,
    // model 4.
    const uint32_t uType = TypeCode(uVendor, (m_uSignature >> 8) & 0xF, (m_uSignature >> 4) & 0xF);
    const bool bAmd = uVendor == VENDOR_AMD;
    const bool bAmd6 = bAmd && uType == 6;
    if (iKind == 0)
        return uVendor;
    if (iKind == 1)
        return uType;
    if (iKind == KIND_VENDOR_TEXT || iKind == KIND_BRAND_TEXT)
        return 0; // an address does not fit: see GetVendorText and GetBrandText
    if (iKind == 4)
        return 1;
    // Kinds 5-14 are feature bits 0-9 and kinds 15-21 are bits 11-17, so bit 10 is skipped.
    if (iKind >= 5 && iKind <= 14)
        return Bit(m_uFeatures, iKind - 5);
    if (iKind >= 15 && iKind <= 21)
        return Bit(m_uFeatures, iKind - 15 + 11);
    switch (iKind)
    {
    case 22:
        // Set when either word has its bit set.
        return Bit(m_uFeatures, 25) | Bit(m_uExtFeatures, 22);
    case 23:
        return Bit(m_uFeatures, 23);
    case 24:
        return Bit(m_uFeatures, 24);
    case 25:
        return Bit(m_uExtFeatures, 30);
    case 26:
        return Bit(m_uExtFeatures, 31);
    case 27:
        return Bit(m_uExtFeatures, 22);
    case 28:
        return Bit(m_uFeatures, 25);
    case 29:
        // Every processor that reports SSE here runs its instructions: the
        // kernel has saved their registers since long before this system.
        return Bit(m_uFeatures, 25);
    default:
        break;
    }
    // The highest byte comes first: kind 30 reads byte 3 and kind 33 reads byte 0. Only the AMD
    // vendor gets a value, and kinds 34-37 also need type 6.
    if (iKind >= 30 && iKind <= 33)
        return bAmd ? ByteOfWord(m_auLevel1[1], 33 - iKind) : 0;
    if (iKind >= 34 && iKind <= 37)
        return bAmd6 ? ByteOfWord(m_auLevel1[0], 37 - iKind) : 0;
    if (iKind >= 38 && iKind <= 41)
        return bAmd ? ByteOfWord(m_auLevel1[2], 41 - iKind) : 0;
    if (iKind >= 42 && iKind <= 45)
        return bAmd ? ByteOfWord(m_auLevel1[3], 45 - iKind) : 0;
    // Kinds 46-49 split the third level-2 word into bits 16-31, 12-15, 8-11 and 0-7.
    if (iKind == 46)
        return bAmd ? m_auLevel2[2] >> 16 : 0;
    if (iKind == 47)
        return bAmd ? (m_auLevel2[2] >> 12) & 0xF : 0;
    if (iKind == 48)
        return bAmd ? (m_auLevel2[2] >> 8) & 0xF : 0;
    if (iKind == 49)
        return bAmd ? m_auLevel2[2] & 0xFF : 0;
    if (iKind >= 50 && iKind <= 53)
        return bAmd6 ? Level2Part(m_auLevel2[0], iKind - 50) : 0;
    if (iKind >= 54 && iKind <= 57)
        return bAmd6 ? Level2Part(m_auLevel2[1], iKind - 54) : 0;
    return 0;
}

const char* CpuIdInfo::GetVendorText()
{
    _Ensure();
    return m_acVendor;
}

const char* CpuIdInfo::GetBrandText()
{
    _Ensure();
    return m_acBrand;
}

int CpuIdInfo::FormatText(int64_t iTicksPerSecond, char* pcBuffer, int iSize)
{
    // A missing buffer or a size of zero or less gives 0 without reading the processor.
    if (!pcBuffer || iSize <= 0)
        return 0;
    _Ensure();
    plat::SafeText t(pcBuffer, static_cast<size_t>(iSize));
    t.Add("CPU Vendor: ").Add(m_acVendor).Add("\r\nCPU type: ").Add(m_acBrand).Add(" ");
    // The divisor is 1048576: 2,097,152,000 ticks per second prints as 2000MHz.
    t.AddSigned(iTicksPerSecond / 1048576).Add("MHz");
    return static_cast<int>(t.Length());
}

TUtString CpuIdInfo::GetText(int64_t iTicksPerSecond)
{
    char acText[128];
    FormatText(iTicksPerSecond, acText, sizeof(acText));
    return acText;
}

TUtString CpuIdInfo::GetText()
{
    // Starts at 0, so the summary shows 0MHz if Measure leaves it unchanged.
    int64_t iTicks = 0;
    TUtFastTimer::Measure(iTicks, 0.5f);
    return GetText(iTicks);
}
