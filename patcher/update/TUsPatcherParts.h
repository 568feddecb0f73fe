// Inner to the update run's sources (TUsPatcher*.cpp, one per job: connection,
// requests, wire dispatch, install, finish): what more than one of them uses.
#pragma once

#include "Utility/TUtString.h"

#include <string>

namespace TUsRun
{
const int kMajor = 1, kMinor = 2;
const char* const kProtocol = "1.2";

// The part behind the last separator.
inline TUtString FileNamePart(const TUtString& s)
{
    const std::string str = s.GetBuffer();
    const size_t i = str.find_last_of("/\\");
    return i == std::string::npos ? s : TUtString(str.substr(i + 1));
}
} // namespace TUsRun
