#include "basic/NxFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(ResolveFilePath, SeparatorsAndLetterCase)
{
    NxTest::TempDir dir;
    ::mkdir((dir / "config").c_str(), 0700);
    NxTest::WriteFile(dir / "config/font.ini", "x");
    struct Case
    {
        std::string sAsked, sResolved;
    };
    const Case cases[] = {
        {dir.Path() + "\\Config\\Font.ini", dir / "config/font.ini"},
        {dir.Path() + "/CONFIG/font.INI", dir / "config/font.ini"},
        {dir.Path() + "/config/./font.ini", dir / "config/./font.ini"},
        // A missing part and what follows it stay as written (a file to create).
        {dir.Path() + "\\Config\\New.ini", dir / "config/New.ini"},
        {dir.Path() + "/Missing/Sub/a.txt", dir / "Missing/Sub/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Nx::ResolveFilePath(c.sAsked.c_str()), c.sResolved) << c.sAsked;
    EXPECT_EQ(Nx::ResolveFilePath(nullptr), "");
    EXPECT_EQ(Nx::OpenFile("", "rb"), nullptr);

    std::FILE* pFile = Nx::OpenFile((dir.Path() + "\\CONFIG\\FONT.INI").c_str(), "rb");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    // Writing through a folder named in another case lands in that folder.
    pFile = Nx::OpenFile((dir.Path() + "\\Config\\written.txt").c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    EXPECT_TRUE(NxTest::FileExists(dir / "config/written.txt"));
}
