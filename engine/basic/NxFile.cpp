#include "basic/NxFile.h"

#include "platform/FileSystem.h"

namespace Nx
{
// One resolver for every data name of the system, so the engine and the core
// library find the same file for the same name.
std::string ResolveFilePath(const char* pcPath)
{
    return plat::ResolveDataPath(pcPath ? pcPath : "");
}

std::FILE* OpenFile(const char* pcPath, const char* pcMode)
{
    if (!pcPath || !*pcPath || !pcMode)
        return nullptr;
    return std::fopen(ResolveFilePath(pcPath).c_str(), pcMode);
}
} // namespace Nx
