// Helpers shared by the engine tests.
#pragma once

#include "basic/NxLog.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <ftw.h>

namespace NxTest
{
// A fresh folder under /tmp, removed with everything in it at the end of the scope.
class TempDir
{
public:
    TempDir()
    {
        char acTemplate[] = "/tmp/nxtest_XXXXXX";
        const char* pc = mkdtemp(acTemplate);
        m_sPath = pc ? pc : "/tmp";
    }
    ~TempDir() { nftw(m_sPath.c_str(), &RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }
    const std::string& Path() const { return m_sPath; }
    std::string operator/(const std::string& sName) const { return m_sPath + "/" + sName; }

private:
    static int RemoveOne(const char* pcPath, const struct stat*, int, struct FTW*)
    {
        return ::remove(pcPath);
    }
    std::string m_sPath;
};

inline void WriteFile(const std::string& sPath, const std::string& sBytes)
{
    std::ofstream out(sPath, std::ios::binary);
    out << sBytes;
}

inline std::string ReadFile(const std::string& sPath)
{
    std::ifstream in(sPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool FileExists(const std::string& sPath)
{
    struct stat st;
    return ::stat(sPath.c_str(), &st) == 0;
}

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
