// A scratch folder per test, removed with everything in it afterwards (read-only
// entries included), and small helpers to put and get whole files.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class FileTestDir : public testing::Test
{
protected:
    void SetUp() override
    {
        char acTemplate[] = "/tmp/dv_files_XXXXXX";
        ASSERT_NE(::mkdtemp(acTemplate), nullptr);
        m_sDir = acTemplate;
    }

    void TearDown() override
    {
        // Give every folder its write bit back first so that removal can proceed.
        ::nftw(m_sDir.c_str(), &Unlock, 16, FTW_PHYS);
        ::nftw(m_sDir.c_str(), &Remove, 16, FTW_DEPTH | FTW_PHYS);
    }

    // dir/rel
    std::string P(const std::string& rel) const { return m_sDir + "/" + rel; }

    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    static std::string Get(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    static bool Exists(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0;
    }

    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
    }

    static bool MkDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

    std::string m_sDir;

private:
    static int Unlock(const char* path, const struct stat* st, int type, struct FTW*)
    {
        if (type == FTW_D || type == FTW_DNR)
            ::chmod(path, 0755);
        return 0;
    }
    static int Remove(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        return 0;
    }
};
