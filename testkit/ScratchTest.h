// A test fixture with a scratch folder of its own (see ScratchFolder.h) and
// small helpers to put and get whole files in it.
#pragma once

#include "testkit/ScratchFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ScratchTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pScratch.reset(new dvtest::ScratchFolder("dv_files"));
        ASSERT_FALSE(m_pScratch->Path().empty()) << "no scratch folder in " << dvtest::TempRoot();
        m_sDir = m_pScratch->Path();
    }

    void TearDown() override { m_pScratch.reset(); }

    // dir/rel
    std::string P(const std::string& rel) const { return m_sDir + "/" + rel; }

    static void Put(const std::string& path, const std::string& bytes) { dvtest::PutFile(path, bytes); }
    static std::string Get(const std::string& path) { return dvtest::GetFile(path); }
    static bool Exists(const std::string& path) { return dvtest::PathExists(path); }

    static unsigned Mode(const std::string& path)
    {
        struct stat st;
        return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0xFFFFFFFFu;
    }

    static bool MkDir(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

    std::string m_sDir;

private:
    std::unique_ptr<dvtest::ScratchFolder> m_pScratch;
};
