// Shared by the memory stream tests: records every report the stream makes
// and shows a stream's bytes.
#pragma once

#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One report as the hook receives it. The two C strings are copied into std::string, so the record
// outlives the caller's buffers.
struct StreamReport
{
    int iMode, iKind;
    std::string sTitle, sText;

    bool operator==(const StreamReport& o) const
    {
        return iMode == o.iMode && iKind == o.iKind && sTitle == o.sTitle && sText == o.sText;
    }
};

// Lets gtest print a mismatched report in EXPECT_EQ failures as {mode, kind, "title", "text"}.
inline std::ostream& operator<<(std::ostream& os, const StreamReport& r)
{
    return os << "{" << r.iMode << ", " << r.iKind << ", \"" << r.sTitle << "\", \"" << r.sText << "\"}";
}

// Report kinds as the stream uses them.
inline StreamReport Warning(const char* pcTitle, const char* pcText)
{
    return {TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, pcText};
}
inline StreamReport LoggedError(const char* pcTitle, const char* pcText)
{
    return {TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, pcText};
}
inline StreamReport ShownError(const char* pcTitle, const char* pcText)
{
    return {TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, pcTitle, pcText};
}
// A plain line appended to the log.
inline StreamReport LogLine(const char* pcText)
{
    return {TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "", pcText};
}

// SetUp installs Record as the report hook and keeps the hook it replaced. TearDown puts that hook
// back, so each test leaves the hook as it found it.
class StreamReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Seen().clear();
        m_pfnOld = TUtSetReportHook(&Record);
    }
    void TearDown() override { TUtSetReportHook(m_pfnOld); }

    // One function-local vector is shared by every test of this fixture. SetUp clears it, so
    // reports from an earlier test never appear in the next.
    static std::vector<StreamReport>& Seen()
    {
        static std::vector<StreamReport> s_seen;
        return s_seen;
    }
    // The reports made since the last call.
    static std::vector<StreamReport> Reports()
    {
        std::vector<StreamReport> seen;
        // Swapping with an empty vector returns the collected reports and leaves Seen() empty, so
        // consecutive calls see separate batches.
        seen.swap(Seen());
        return seen;
    }

    static std::vector<uint8_t> Bytes(const TUtMemoryStream& s)
    {
        // Copies the first GetByteSize() bytes of the buffer so they can be compared with a byte
        // vector.
        return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetByteSize());
    }

private:
    static void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
    {
        Seen().push_back({iMode, iKind, pcTitle, pcText});
    }
    TUtReportHook m_pfnOld = nullptr;
};
