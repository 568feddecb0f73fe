// Opening the engine's data files. Data names files with '\' or '/' and in any
// letter case, as it was written for a case-blind file system; every file the
// engine opens goes through here.
#pragma once

#include <cstdio>
#include <string>

namespace Nx
{
// The path with '\' turned into '/', and each part that does not exist as
// written replaced by the entry of its folder that matches it without regard
// to case (the platform's data-name resolver). Parts that match nothing are
// kept as written.
std::string ResolveFilePath(const char* pcPath);

// Documents name files, so such a name is outside input: it must stay inside
// the data folder (the current folder), so no root, no drive or stream name
// and no ".." part. Either separator counts. False for a null path.
bool PathStaysInDataFolder(const char* pcPath);

// fopen of the resolved path; null for a null or empty path.
std::FILE* OpenFile(const char* pcPath, const char* pcMode);
} // namespace Nx
