// The whole-file helpers every test reads its results with: a file comes back
// byte for byte whatever its size against the read's block, and one that
// cannot be read comes back empty.
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = char((i * 131 + i / 251) & 0xFF); // NULs and high bytes included
    return s;
}
} // namespace

TEST(ScratchFiles, GetFileReturnsEveryByteAtAnySize)
{
    dvtest::ScratchFolder dir("dv_scratchfiles");
    ASSERT_FALSE(dir.Path().empty());
    for (size_t n :
         {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 * 65536 + 17)})
    {
        SCOPED_TRACE(n);
        const std::string bytes = Pattern(n);
        ASSERT_TRUE(dvtest::PutFile(dir / "f.bin", bytes));
        EXPECT_EQ(dvtest::GetFile(dir / "f.bin"), bytes);
    }
}

TEST(ScratchFiles, GetFileOfWhatCannotBeReadIsEmpty)
{
    dvtest::ScratchFolder dir("dv_scratchfiles");
    EXPECT_EQ(dvtest::GetFile(dir / "missing"), "");
    EXPECT_EQ(dvtest::GetFile(dir.Path()), ""); // a folder
}

TEST(ScratchFiles, GetFileReadsFilesThatReportNoSize)
{
    // /proc files say they are empty; the chain tests read process names there.
    const std::string text = dvtest::GetFile("/proc/self/status");
    EXPECT_EQ(text.compare(0, 5, "Name:"), 0) << text;
    EXPECT_NE(text.find("\nPid:"), std::string::npos);
}
