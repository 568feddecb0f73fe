// The registry key file's reader over arbitrary text.
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string out;
    plat::FindRegistryValue(text, "SOFTWARE\\Dv\\Game", "InstallPath", out);
    plat::FindRegistryValue(text, "", "x", out);
    return 0;
}
