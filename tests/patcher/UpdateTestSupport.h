// Helpers of the update client's tests: the update log lines, small files, and a
// loaded configuration's entries as a map.
#pragma once

#include "Utility/TUtConfig.h"
#include "update/TUsLog.h"

#include "PatcherTestSupport.h"

#include <map>
#include <string>
#include <vector>

// Collects the update client's log lines ("text", or "title|text" for errors and
// warnings) while it lives.
class UsLogRecorder
{
public:
    UsLogRecorder()
    {
        Lines().clear();
        m_pfnOld = TUsSetLogHook(&Record);
    }
    ~UsLogRecorder() { TUsSetLogHook(m_pfnOld); }
    UsLogRecorder(const UsLogRecorder&) = delete;
    UsLogRecorder& operator=(const UsLogRecorder&) = delete;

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
    const std::vector<std::string>& Get() const { return Lines(); }

private:
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> s_lines;
        return s_lines;
    }
    static void Record(int iKind, const char* pcTitle, const char* pcText)
    {
        Lines().push_back(iKind == 0 ? std::string(pcText) : std::string(pcTitle) + "|" + pcText);
    }
    TUsLogHook m_pfnOld;
};

// label -> first value of a plain configuration file; empty when it does not load.
inline std::map<std::string, std::string> Entries(const std::string& sPath, bool* pLoaded = nullptr)
{
    std::map<std::string, std::string> out;
    TUtConfiguration config(false);
    const bool bLoaded = config._Parse(sPath.c_str(), TUtConfiguration::KIND_NAMED, nullptr);
    if (pLoaded)
        *pLoaded = bLoaded;
    TUtString sLabel;
    for (const TUtConfiguration::Values* p = config.FirstEntry(sLabel); p; p = config.NextEntry(sLabel))
        out[sLabel.GetBuffer()] = p->empty() ? std::string() : std::string(p->front().GetBuffer());
    return out;
}

// A scratch folder that is the current folder, with a Put that makes folders.
class UpdateDir : public PatcherDir
{
protected:
    void Write(const std::string& sRelative, const std::string& sBytes)
    {
        std::string sPath = P(sRelative);
        for (size_t i = m_sDir.size() + 1; i < sPath.size(); ++i)
            if (sPath[i] == '/')
                MkDir(sPath.substr(0, i));
        Put(sPath, sBytes);
    }
};
