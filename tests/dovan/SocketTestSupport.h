// Shared by the network tests: a recorder of report lines and waits on a
// socket's readiness (events, not timing).
#pragma once

#include "Network/TNwNetwork.h"
#include "Utility/TUtReport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdio>
#include <cstring>

#include <string>
#include <vector>

// Collects every report as "title|text" while it lives.
class ReportRecorder
{
public:
    ReportRecorder()
    {
        Lines().clear();
        m_pfnOld = TUtSetReportHook(&Record);
    }
    ~ReportRecorder() { TUtSetReportHook(m_pfnOld); }

    const std::vector<std::string>& Get() const { return Lines(); }
    void Clear() { Lines().clear(); }
    bool Has(const std::string& sLine) const
    {
        for (const auto& s : Lines())
            if (s == sLine)
                return true;
        return false;
    }
    bool HasText(const std::string& sPart) const
    {
        for (const auto& s : Lines())
            if (s.find(sPart) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static void Record(int, int, const char* pcTitle, const char* pcText)
    {
        Lines().push_back(std::string(pcTitle) + "|" + pcText);
    }
    TUtReportHook m_pfnOld;
};

// What is written to debug_out with << reaches the console (standard output);
// this holds it from construction to the first look.
class StdoutCapture
{
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    ~StdoutCapture() { Text(); }
    const std::string& Text()
    {
        if (!m_bDone)
        {
            std::fflush(stdout);
            m_sText = testing::internal::GetCapturedStdout();
            m_bDone = true;
        }
        return m_sText;
    }
    bool Has(const std::string& sPart) { return Text().find(sPart) != std::string::npos; }

private:
    bool m_bDone = false;
    std::string m_sText;
};

// Waits up to five seconds for an event on a handle; true when it came.
inline bool WaitFor(int iHandle, short nEvents)
{
    pollfd fd{iHandle, nEvents, 0};
    return ::poll(&fd, 1, 5000) > 0;
}

// Names resolved without the system's resolver: game.example has two
// addresses, localhost one, every other name none.
inline int& FakeLookups()
{
    static int s_iCount = 0;
    return s_iCount;
}

inline std::vector<uint32_t> FakeResolver(const char* pcName)
{
    ++FakeLookups();
    if (std::strcmp(pcName, "game.example") == 0)
        return {inet_addr("1.2.3.4"), inet_addr("5.6.7.8")};
    if (std::strcmp(pcName, "localhost") == 0)
        return {inet_addr("127.0.0.1")};
    return {};
}

class FakeNames
{
public:
    FakeNames() : m_pfnOld(TNwNetwork::SetResolver(&FakeResolver)) {}
    ~FakeNames() { TNwNetwork::SetResolver(m_pfnOld); }

private:
    TNwResolver m_pfnOld;
};
