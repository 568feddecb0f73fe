// The string class as a typed value of a file (Utility/TUtFormat.h): written as
// its bytes (binary: a u32 length first), read as a std::string is and then cut
// at its first zero byte. Apart from the format so that the format knows no
// string class.
#pragma once

#include "Utility/TUtFormat.h"
#include "Utility/TUtString.h"

#include <string>

// Leaves the string as it was when a text file has no word left; a binary
// string that cannot be read leaves it empty.
inline void TUtReadValue(TUtValueStream& file, TUtString& s, const char* pcTitle)
{
    std::string sBytes;
    if (file.IsBinary())
        TUtReadValue(file, sBytes, pcTitle);
    else if (!file._ReadWord(sBytes))
        return;
    s = sBytes.c_str(); // the text ends at its first zero byte
}

template <class File> TUtIfValueStream<File> operator<<(File& file, const TUtString& s)
{
    TUtWriteValue(file, s.GetBuffer(), static_cast<size_t>(s.GetLength()));
    return file;
}

template <class File> TUtIfValueStream<File> operator>>(File& file, TUtString& s)
{
    TUtReadValue(file, s, File::STRING_REPORT_TITLE);
    return file;
}
