// Plain configuration files as they lie in the configuration folder: the bytes
// are the file, read through the file-reading _Parse by its bare name, by its
// name and in the named form. Each read gives what the same bytes give from
// memory (ParseFile), entries and result alike, and a second read of the file
// into the same configuration changes no entry (the first definition wins).
#include "config_same.h"

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    ConfigQuietReports();
    if (size > 65536)
        return 0;
    FILE* pIn = fmemopen(const_cast<uint8_t*>(pData), size ? size : 1, "r");
    if (!pIn)
        return 0;
    TUtConfiguration memory;
    const bool bMemory = size ? memory.ParseFile(pIn) : memory.ParseText("");
    std::fclose(pIn);

    const std::string sFile = ConfigScratch("cfg");
    const std::string sBare = sFile.substr(0, sFile.size() - 4);
    FILE* pOut = std::fopen(sFile.c_str(), "wb");
    ConfigCheck(pOut && std::fwrite(pData, 1, size, pOut) == size);
    std::fclose(pOut);

    TUtConfiguration bare, named, kind;
    ConfigCheck(bare._Parse(sBare.c_str()) == bMemory);
    ConfigCheck(named._Parse(sFile.c_str()) == bMemory);
    ConfigCheck(kind._Parse(sFile.c_str(), TUtConfiguration::KIND_NAMED, nullptr) == bMemory);
    ConfigCheck(bare.GetFileName() == sFile.c_str() && bare.GetKind() == TUtConfiguration::KIND_PLAIN);
    ConfigCheckSame(memory, bare);
    ConfigCheckSame(memory, named);
    ConfigCheckSame(memory, kind);
    bare._Parse(sBare.c_str());
    ConfigCheckSame(memory, bare);
    std::remove(sFile.c_str());
    return 0;
}
