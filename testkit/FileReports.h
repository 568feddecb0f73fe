// Records what the core library reports while a test runs (nothing reaches
// the logs meanwhile), and restores the hook.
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
    // Whether a report with this title and text was made (kind or mode -1: any).
    bool Has(const std::string& sTitle, const std::string& sText, int iKind = -1, int iMode = -1) const
    {
        for (const FileReport& r : Seen())
            if (r.sTitle == sTitle && r.sText == sText && (iKind < 0 || r.iKind == iKind) &&
                (iMode < 0 || r.iMode == iMode))
                return true;
        return false;
    }
    // Every report as "[mode,kind] title | text" lines, for a failure's message.
    std::string Dump() const
    {
        std::string s;
        for (const FileReport& r : Seen())
            s += "[" + std::to_string(r.iMode) + "," + std::to_string(r.iKind) + "] " + r.sTitle + " | " +
                 r.sText + "\n";
        return s;
    }

private:
    static std::vector<FileReport>& Seen()
    {
        static std::vector<FileReport> s_seen;
        return s_seen;
    }
    static void Record(int iMode, int iKind, const char* pcTitle, const char* pcText)
    {
        Seen().push_back({iMode, iKind, pcTitle ? pcTitle : "", pcText ? pcText : ""});
    }
    TUtReportHook m_pfnOld;
};
