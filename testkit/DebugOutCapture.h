// Points debug_out at a scratch file while the object lives, so that a test can
// read the lines a component writes to the log; the console part stays quiet.
#pragma once

#include "Utility/TUtLog.h"
#include "testkit/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

class DebugOutCapture
{
public:
    DebugOutCapture() : m_sOld(debug_out.GetName())
    {
        char acTemplate[] = "/tmp/dv_debug_out_XXXXXX";
        const int fd = ::mkstemp(acTemplate);
        if (fd >= 0)
            ::close(fd);
        m_sBase = acTemplate;
        debug_out.SetName(TUtString(m_sBase.c_str()), false, false, true);
        debug_out.SetConsoleOutput(false);
    }
    ~DebugOutCapture()
    {
        debug_out.SetName(m_sOld, false, false, false);
        debug_out.SetConsoleOutput(true);
        // The log also writes files of its own beside the main one (its
        // error and warning copies): every file named after the base goes,
        // the base itself last, so that no other capture can take its name
        // while these are removed.
        namespace fs = std::filesystem;
        const fs::path kBase(m_sBase);
        const std::string sStem = kBase.filename().string();
        std::vector<fs::path> vecOwn;
        std::error_code kError;
        for (fs::directory_iterator it(kBase.parent_path(), kError), end; !kError && it != end;
             it.increment(kError))
            if (it->path() != kBase && it->path().filename().string().compare(0, sStem.size(), sStem) == 0)
                vecOwn.push_back(it->path());
        for (const fs::path& kPath : vecOwn)
            fs::remove(kPath, kError);
        std::remove(m_sBase.c_str());
    }
    DebugOutCapture(const DebugOutCapture&) = delete;
    DebugOutCapture& operator=(const DebugOutCapture&) = delete;

    // Everything written to the main file so far.
    std::string Text() const { return dvtest::GetFile(m_sBase + ".log"); }
    bool Contains(const std::string& s) const { return Text().find(s) != std::string::npos; }

private:
    TUtString m_sOld;
    std::string m_sBase;
};
