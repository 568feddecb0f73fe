// Helpers shared by the engine tests.
#pragma once

#include "basic/NxLog.h"
#include "testkit/ScratchFolder.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace NxTest
{
// A fresh scratch folder, removed with everything in it at the end of the scope.
class TempDir : public dvtest::ScratchFolder
{
public:
    TempDir() : ScratchFolder("nxtest") {}
};

inline void WriteFile(const std::string& sPath, const std::string& sBytes)
{
    dvtest::PutFile(sPath, sBytes);
}

inline std::string ReadFile(const std::string& sPath)
{
    return dvtest::GetFile(sPath);
}

// How often sPart occurs in sText (overlaps counted).
inline size_t Occurrences(const std::string& sText, const std::string& sPart)
{
    size_t n = 0;
    for (size_t i = sText.find(sPart); !sPart.empty() && i != std::string::npos; i = sText.find(sPart, i + 1))
        ++n;
    return n;
}

inline bool FileExists(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0;
}

// Names of resources and template files are data names: relative to the data
// folder, the current folder while the test runs.
class InDataFolder
{
public:
    explicit InDataFolder(const std::string& sFolder) : m_kFolder(sFolder)
    {
        EXPECT_TRUE(m_kFolder.Entered());
    }

private:
    dvtest::WorkingFolder m_kFolder;
};

// Sends the engine log to a file of the test's own for the scope, and reads it.
class LogCapture
{
public:
    LogCapture() : m_sPath(m_dir / "engine.rep") { Nx::LogOpen(m_sPath.c_str()); }
    ~LogCapture() { Nx::LogOpen("engine_test.rep"); }
    std::string Text() const { return ReadFile(m_sPath); }

private:
    TempDir m_dir;
    std::string m_sPath;
};

// Hex text of bytes, "0a ff ...", for golden comparisons.
inline std::string Hex(const void* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i)
    {
        if (i)
            s += ' ';
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}
} // namespace NxTest
