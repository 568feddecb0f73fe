// Shared by the message tests: a recorder of the reports made meanwhile, and
// bit strings in stream order ('0'/'1' per bit, stream bit 0 first; a value
// of n bits appears least significant bit first).
#pragma once

#include "Utility/TUtMemoryStream.h"
#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

// Records every report while it lives; nothing reaches the logs.
using MsgReport = FileReport;
using MsgReportRecorder = FileReports;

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
