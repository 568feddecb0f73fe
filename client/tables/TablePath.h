// The path of a table file in the table folder, which may come with or
// without its closing separator.
#pragma once

#include <string>

namespace Nx
{
inline std::string TableFilePath(const char* pcFolder, const char* pcFile)
{
    std::string s = pcFolder ? pcFolder : "";
    if (!s.empty() && s.back() != '/' && s.back() != '\\')
        s += '/';
    return s + pcFile;
}
} // namespace Nx
