// The light-block expansion of shader sources from untrusted text: the first
// byte picks the light count (0 to 8), the rest is the source (up to a NUL). Whether a text
// expands never depends on the light count; for one light the text comes back
// as it was; a refused text leaves the output alone; the output grows at most
// in proportion to the light count.
#include "basic/NxLog.h"
#include "gl/NxGLShader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
bool Expand(const Nx::String& sText, uint32_t uLights, Nx::String& sOut)
{
    sOut = "untouched";
    bool bOk = Nx::GLShader::ExpandLightBlocks(sText, uLights, "fuzz", sOut);
    if (!bOk && std::strcmp(sOut.c_str(), "untouched") != 0)
        __builtin_trap();
    return bOk;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static bool s_bQuiet = Nx::LogOpen(nullptr); // no log file for the fuzzer
    (void)s_bQuiet;
    if (uSize == 0 || uSize > 64 * 1024)
        return 0;
    const uint32_t uLights = pData[0] % 9;
    const Nx::String sText(reinterpret_cast<const char*>(pData + 1), uint32_t(uSize - 1));
    Nx::String sNone, sOne, sMany;
    const bool bNone = Expand(sText, 0, sNone);
    const bool bOne = Expand(sText, 1, sOne);
    const bool bMany = Expand(sText, uLights, sMany);
    if (bNone != bOne || bOne != bMany)
        __builtin_trap();
    if (!bOne)
        return 0;
    // The text counts up to its first NUL, as the compiler reads it.
    if (std::strcmp(sOne.c_str(), sText.c_str()) != 0)
        __builtin_trap();
    // Each copy is the block with "[0]" (3 bytes) turned into "[i]" (at most 3).
    const uint64_t uLength = std::strlen(sText.c_str());
    if (std::strlen(sNone.c_str()) > uLength || std::strlen(sMany.c_str()) > uLength * (uLights + 1))
        __builtin_trap();
    return 0;
}
