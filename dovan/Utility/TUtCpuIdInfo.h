// The processor's identification from CPUID, read once on first use and
// answered by a numeric kind: vendor, a processor type code, feature flags
// and (for AMD processors) cache and address-translation descriptors. Its
// text (vendor, brand and measured clock) is the processor part of the crash
// report's system information.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class CpuIdInfo
{
public:
    // Vendor codes (kind 0).
    enum
    {
        VENDOR_OTHER = 0,
        VENDOR_AMD = 1,
        VENDOR_INTEL = 2,
        VENDOR_CYRIX = 3,
        VENDOR_CENTAUR = 4,
    };
    // Kinds whose answers were text addresses: GetValue answers 0 for them,
    // GetVendorText and GetBrandText give the texts.
    enum
    {
        KIND_VENDOR_TEXT = 2,
        KIND_BRAND_TEXT = 3,
        KIND_LAST = 57,
    };

    CpuIdInfo();
    ~CpuIdInfo() {}

    // Executes the leaves and fills the record: -1 without CPUID, otherwise
    // a value other than 0 and -1.
    int Read();
    // The answer of a kind (0 to 57; any other kind answers 0). Reads first
    // when the record has not been read.
    uint32_t GetValue(int iKind);

    // The 12 vendor characters and the brand text (empty without the leaves).
    const char* GetVendorText();
    const char* GetBrandText();

    // "CPU Vendor: <vendor>\r\nCPU type: <brand> <R>MHz", R the time-stamp
    // counter's ticks per second / 1048576, measured over half a second on
    // every call.
    TUtString GetText();
    // The same with a rate the caller measured.
    TUtString GetText(int64_t iTicksPerSecond);
    // The same into a buffer without allocating (the crash handler's form);
    // returns the length, cut to the buffer.
    int FormatText(int64_t iTicksPerSecond, char* pcBuffer, int iSize);

    // The type code of kind 1 for a vendor code, family and model.
    static uint32_t TypeCode(uint32_t uVendor, uint32_t uFamily, uint32_t uModel);

private:
    void _Ensure();
    uint32_t _Vendor() const;

    int32_t m_iStatus; // 0 not read, -1 no CPUID
    uint32_t m_uSignature;
    uint32_t m_uFeatures;
    uint32_t m_uExtFeatures;
    char m_acVendor[16];
    char m_acBrand[49]; // 48 bytes of the leaves and a terminator of our own
    uint32_t m_auLevel1[4];
    uint32_t m_auLevel2[4];
};
