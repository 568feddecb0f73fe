// A name space of its own for the shared objects (named locks, shared memory) a
// test makes: CTest runs every test as its own process, in parallel, and the
// programs a test starts inherit the name space through the environment.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace dvtest
{
class ScopedIpcNamespace
{
public:
    ScopedIpcNamespace()
    {
        if (const char* pc = std::getenv("DV_IPC_NAMESPACE"))
        {
            m_bHadOld = true;
            m_sOld = pc;
        }
        m_sSpace = "dvtest" + std::to_string(::getpid()) + "_" + std::to_string(++Counter()) + "_";
        ::setenv("DV_IPC_NAMESPACE", m_sSpace.c_str(), 1);
    }
    ~ScopedIpcNamespace()
    {
        if (m_bHadOld)
            ::setenv("DV_IPC_NAMESPACE", m_sOld.c_str(), 1);
        else
            ::unsetenv("DV_IPC_NAMESPACE");
    }
    ScopedIpcNamespace(const ScopedIpcNamespace&) = delete;
    ScopedIpcNamespace& operator=(const ScopedIpcNamespace&) = delete;

    const std::string& Space() const { return m_sSpace; }

private:
    static int& Counter()
    {
        static int s_i = 0;
        return s_i;
    }
    std::string m_sSpace;
    std::string m_sOld;
    bool m_bHadOld = false;
};
} // namespace dvtest
