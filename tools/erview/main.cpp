// erview <file.er>...: prints the report of each call-stack file that a crash
// left behind. Frames of the crashed program show as module+0xoffset, which
// addr2line -e <module> <offset> turns into a function and a source line.
#include "Utility/TUtCrashReport.h"
#include "Utility/TUtLog.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: erview <file.er>...\n");
        return 2;
    }
    // The viewer writes no log files of its own; refusals go to the terminal.
    debug_out.SetFileOutput(false, true);
    debug_out.SetDisplayHandler(nullptr);
    int iStatus = 0;
    for (int i = 1; i < argc; ++i)
    {
        TUtString sTitle, sReport;
        if (!_TUtBugReport::MakeFileReport(argv[i], sTitle, sReport))
        {
            iStatus = 1;
            continue;
        }
        std::printf("%s\n%s\n", sTitle.GetBuffer(), sReport.GetBuffer());
    }
    return iStatus;
}
