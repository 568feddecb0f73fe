// The sample image files of the shared decoder (the seeds of its fuzz target,
// fuzz/imaging/corpus/image_file/), for the property tests of the decoder and
// of its callers. Needs DV_SOURCE_DIR (tests, benchmarks and fuzz targets).
#pragma once

#include "testkit/ScratchFolder.h"

#include <dirent.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace dvtest
{
inline std::string ImageSampleFolder()
{
    return std::string(DV_SOURCE_DIR) + "/fuzz/imaging/corpus/image_file";
}

// Every sample as (name, bytes), by name.
inline std::vector<std::pair<std::string, std::string>> ImageSamples()
{
    std::vector<std::pair<std::string, std::string>> samples;
    const std::string sFolder = ImageSampleFolder();
    if (DIR* pDir = opendir(sFolder.c_str()))
    {
        while (dirent* p = readdir(pDir))
            if (p->d_name[0] != '.')
                samples.emplace_back(p->d_name, GetFile(sFolder + "/" + p->d_name));
        closedir(pDir);
    }
    std::sort(samples.begin(), samples.end());
    return samples;
}

// The lengths a sample is cut to for a caller's test: the whole file, every
// 61st byte back from it, and every length of the last 64.
inline std::vector<size_t> SampleCuts(size_t nSize)
{
    std::vector<size_t> cuts;
    for (size_t n = nSize; n > 0; n = n > 64 ? n - 61 : n - 1)
        cuts.push_back(n);
    return cuts;
}
} // namespace dvtest
