// The process's working folder changed for a scope: the folder it had is
// taken back when the object goes, so also when an assertion leaves early.
#pragma once

#include <unistd.h>

#include <climits>
#include <string>

namespace dvtest
{
class WorkingFolder
{
public:
    // Changes to the folder; Entered() says whether it could.
    explicit WorkingFolder(const std::string& sFolder)
    {
        char ac[PATH_MAX];
        if (::getcwd(ac, sizeof ac) != nullptr)
            m_sOld = ac;
        m_bEntered = !m_sOld.empty() && ::chdir(sFolder.c_str()) == 0;
    }
    ~WorkingFolder()
    {
        if (m_bEntered && ::chdir(m_sOld.c_str()) != 0)
            m_bEntered = false;
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool Entered() const { return m_bEntered; }
    // The folder the process had before.
    const std::string& Previous() const { return m_sOld; }

private:
    std::string m_sOld;
    bool m_bEntered = false;
};
} // namespace dvtest
