// Shared by the message tests: a recorder of the reports made meanwhile, and
// bit strings in stream order ('0'/'1' per bit, stream bit 0 first; a value
// of n bits appears least significant bit first).
#pragma once

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

struct MsgReport
{
    int iMode, iKind;
    std::string sTitle, sText;
};

// Records every report while it lives; nothing reaches the logs.
class MsgReportRecorder
{
public:
    MsgReportRecorder()
    {
        Seen().clear();
        m_pfnOld = TUtSetReportHook(&Record);
    }
    ~MsgReportRecorder() { TUtSetReportHook(m_pfnOld); }
    MsgReportRecorder(const MsgReportRecorder&) = delete;
    MsgReportRecorder& operator=(const MsgReportRecorder&) = delete;

    const std::vector<MsgReport>& Reports() const { return Seen(); }
    void Clear() { Seen().clear(); }
    // Whether a report with this title and text was made (kind -1: any kind).
    bool Has(const std::string& sTitle, const std::string& sText, int iKind = -1, int iMode = -1) const
    {
        for (const MsgReport& r : Seen())
            if (r.sTitle == sTitle && r.sText == sText && (iKind < 0 || r.iKind == iKind) &&
                (iMode < 0 || r.iMode == iMode))
                return true;
        return false;
    }
    std::string Dump() const
    {
        std::string s;
        for (const MsgReport& r : Seen())
            s += "[" + std::to_string(r.iMode) + "," + std::to_string(r.iKind) + "] " + r.sTitle + " | " +
                 r.sText + "\n";
        return s;
    }

private:
    static std::vector<MsgReport>& Seen()
    {
        static std::vector<MsgReport> s_seen;
        return s_seen;
    }
    static void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
    {
        Seen().push_back({iMode, iKind, pcTitle ? pcTitle : "", pcText ? pcText : ""});
    }
    TUtReportHook m_pfnOld = nullptr;
};

// The stream's bits from 0 to its size.
inline std::string StreamBits(const TUtMemoryStream& s)
{
    std::string out;
    for (uint32_t i = 0; i < s.GetBitSize(); ++i)
        out += (s.GetBuffer()[i / 8] >> (i % 8)) & 1 ? '1' : '0';
    return out;
}

// A value of n bits, least significant bit first.
inline std::string Field(uint64_t uValue, int iBits)
{
    std::string out;
    for (int i = 0; i < iBits; ++i)
        out += (uValue >> i) & 1 ? '1' : '0';
    return out;
}

// A typed integer: tag 0 in 3 bits, the bit count in 7, the value, end mark 6 in 3.
inline std::string TypedField(uint64_t uValue, int iBits)
{
    return Field(0, 3) + Field(uint64_t(iBits), 7) + Field(uValue, iBits) + Field(6, 3);
}

// Fill bits up to the next byte boundary after sPrefix.
inline std::string FillTo8(const std::string& sPrefix)
{
    return std::string((8 - sPrefix.size() % 8) % 8, '0');
}

inline std::string Fields(std::initializer_list<std::pair<uint64_t, int>> fields)
{
    std::string out;
    for (const auto& f : fields)
        out += Field(f.first, f.second);
    return out;
}
