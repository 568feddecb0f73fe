// Records what the core library reports while a test runs, and restores the hook.
#pragma once

#include "Utility/TUtReport.h"

#include <string>
#include <vector>

struct FileReport
{
    int iMode, iKind;
    std::string sTitle, sText;
};

class FileReports
{
public:
    FileReports() : m_pfnOld(TUtSetReportHook(&Record)) { Seen().clear(); }
    ~FileReports() { TUtSetReportHook(m_pfnOld); }

    const std::vector<FileReport>& All() const { return Seen(); }
    size_t Count() const { return Seen().size(); }
    // The text of the last report, "" when none.
    std::string LastText() const { return Seen().empty() ? std::string() : Seen().back().sText; }
    void Clear() { Seen().clear(); }

private:
    static std::vector<FileReport>& Seen()
    {
        static std::vector<FileReport> s_seen;
        return s_seen;
    }
    static void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
    {
        Seen().push_back({iMode, iKind, pcTitle, pcText});
    }
    TUtReportHook m_pfnOld;
};
