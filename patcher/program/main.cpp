// The patcher program (Repair.exe; the launcher runs it as Updater.bin).
#include "app/PellorApp.h"

#include "Utility/TUtCrashReport.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    _TUtBugReport::Install(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    CPellorApp app;
    return app.Run(args);
}
