// makerelease SRC DIR: the release folder the local update server serves. The
// index rebuild walks SRC and writes DIR with update.log, nupdate.log (gzip) and
// version.log, and a gzip copy of every listed file under its own name (the files
// travel compressed, as the sample configuration's CompressMode 1 asks).
#include "Utility/TUtPath.h"
#include "update/TUsUpdateTool.h"

#include "platform/FileSystem.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: makerelease SOURCE_FOLDER RELEASE_FOLDER\n");
        return 2;
    }
    // Absolute before the current folder moves into the release.
    const std::string sCwd = plat::CurrentDirectory();
    auto absolute = [&](const char* pc) { return pc[0] == '/' ? std::string(pc) : sCwd + "/" + pc; };
    const std::string sSource = absolute(argv[1]), sRelease = absolute(argv[2]);
    if (!plat::IsDirectory(sSource.c_str()))
    {
        std::fprintf(stderr, "makerelease: %s is no folder\n", sSource.c_str());
        return 1;
    }
    if (!TUtCreateFile(TUtString(sRelease.c_str()), true) || plat::ChangeDirectory(sRelease.c_str()) != 0)
    {
        std::fprintf(stderr, "makerelease: can't make %s\n", sRelease.c_str());
        return 1;
    }
    TUsUpdateTool tool;
    tool.SetWorkingDir(sSource.c_str());
    tool.SetDestDir(sRelease.c_str());
    if (!tool.Update(false, true, false, TUtString(), TUtString(), false))
    {
        std::fprintf(stderr, "makerelease: the rebuild of %s failed\n", sSource.c_str());
        return 1;
    }
    std::printf("makerelease: %d files of %s in %s\n", tool.GetDoneCount(), sSource.c_str(),
                sRelease.c_str());
    return 0;
}
