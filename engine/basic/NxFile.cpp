#include "basic/NxFile.h"

#include "platform/FileSystem.h"

#include <cstring>

namespace Nx
{
// One resolver for every data name of the system, so the engine and the core
// library find the same file for the same name.
std::string ResolveFilePath(const char* pcPath)
{
    return plat::ResolveDataPath(pcPath ? pcPath : "");
}

bool PathStaysInDataFolder(const char* pcPath)
{
    if (!pcPath || pcPath[0] == '/' || pcPath[0] == '\\' || std::strchr(pcPath, ':'))
        return false;
    for (const char* pc = pcPath; *pc;)
    {
        const size_t uPart = std::strcspn(pc, "/\\");
        if (uPart == 2 && pc[0] == '.' && pc[1] == '.')
            return false;
        pc += uPart;
        if (*pc)
            ++pc;
    }
    return true;
}

std::FILE* OpenFile(const char* pcPath, const char* pcMode)
{
    if (!pcPath || !*pcPath || !pcMode)
        return nullptr;
    return std::fopen(ResolveFilePath(pcPath).c_str(), pcMode);
}
} // namespace Nx
