// Bytes from a file as a shortcut reads them (a program entry and an Internet
// shortcut). What loads must save and load back as the same record.
#include "shell/ShellLink.h"
#include "testkit/MemoryFile.h"
#include "testkit/QuietReports.h"

#include <cstdint>

namespace
{
bool Same(const CShellLinkInfo& a, const CShellLinkInfo& b)
{
    return a.m_strTarget == b.m_strTarget && a.m_strArguments == b.m_strArguments &&
           a.m_strDescription == b.m_strDescription && a.m_wHotKey == b.m_wHotKey &&
           a.m_strIconLocation == b.m_strIconLocation && a.m_nIconIndex == b.m_nIconIndex &&
           a.m_nShowCmd == b.m_nShowCmd && a.m_strWorkingDirectory == b.m_strWorkingDirectory;
}

template <class Link> void RoundTrip(const dvtest::MemoryFile& source)
{
    Link link;
    if (!link.Load(source.Name()))
        return;
    dvtest::MemoryFile saved(nullptr, 0);
    if (!link.Save(saved.Name()))
        return;
    Link back;
    if (!back.Load(saved.Name()) || !Same(link, back))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static bool s_bQuiet = dvtest::SilenceReports();
    (void)s_bQuiet;

    dvtest::MemoryFile source(pData, size);
    if (!source.IsOpen())
        return 0;
    RoundTrip<CShellLinkFile>(source);
    RoundTrip<CUrlLinkFile>(source);
    return 0;
}
