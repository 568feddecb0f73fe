// The screenshot program's probe: one pixel of a PNG as RRGGBB, which ./run.sh
// compares with the window's background at the points the client logged. The
// samples in data/ are small PNGs of every colour layout with known pixels.
// And its save of a virtual screen's dump as PNG, with the areas it checks.
#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct ProbeRun
{
    int iExit;
    std::string sOutput;
};

ProbeRun RunProbe(const std::vector<std::string>& vecArgs)
{
    dvtest::ChildProcess kChild;
    if (!kChild.Start(DV_SCREENSHOT_PATH, vecArgs, nullptr))
        return {dvtest::ChildProcess::NOT_STARTED, ""};
    const int iExit = kChild.Finish(30000);
    return {iExit, kChild.Output()};
}

std::string ProbeSample(const char* pcName)
{
    return std::string(DV_TEST_DATA_DIR) + "/" + pcName;
}

TEST(ScreenshotProbe, PrintsThePixelOfEveryColourLayout)
{
    struct Case
    {
        const char* pcFile;
        const char* pcX;
        const char* pcY;
        const char* pcColour;
    };
    const Case kCases[] = {
        {"rgb_3x2.png", "0", "0", "FF0000\n"},
        {"rgb_3x2.png", "2", "0", "0000FF\n"},
        {"rgb_3x2.png", "0", "1", "123456\n"},
        {"rgb_3x2.png", "1", "1", "ABCDEF\n"},
        {"rgb_3x2.png", "2", "1", "000000\n"},
        // Alpha is left out, and the colour is not premultiplied by it.
        {"rgba_2x2.png", "0", "0", "102030\n"},
        {"rgba_2x2.png", "1", "0", "405060\n"},
        {"rgba_2x2.png", "0", "1", "FEDCBA\n"},
        {"rgba_2x2.png", "1", "1", "010203\n"},
        // Grey gives its level in all three channels.
        {"grey_2x1.png", "0", "0", "000000\n"},
        {"grey_2x1.png", "1", "0", "7F7F7F\n"},
        // A palette's entry, not its index.
        {"palette_2x1.png", "0", "0", "C0FFEE\n"},
        {"palette_2x1.png", "1", "0", "112233\n"},
    };
    for (const Case& k : kCases)
    {
        SCOPED_TRACE(std::string(k.pcFile) + " at " + k.pcX + "," + k.pcY);
        const ProbeRun kRun = RunProbe({"--probe", ProbeSample(k.pcFile), k.pcX, k.pcY});
        EXPECT_EQ(kRun.iExit, 0);
        EXPECT_EQ(kRun.sOutput, k.pcColour);
    }
}

// A point off the picture, a damaged or missing file and bad arguments end
// with status 2 and no colour on standard output (the reason goes to the error
// output): run.sh never reads a made-up colour.
TEST(ScreenshotProbe, RefusesBadInputWithStatusTwo)
{
    dvtest::ScratchFolder kScratch("dv_probe");
    const std::string sWhole = dvtest::GetFile(ProbeSample("rgb_3x2.png"));
    ASSERT_FALSE(sWhole.empty());
    ASSERT_TRUE(dvtest::PutFile(kScratch / "cut.png", sWhole.substr(0, sWhole.size() - 12)));
    ASSERT_TRUE(dvtest::PutFile(kScratch / "text.png", "RRGGBB\n"));
    const std::string sRgb = ProbeSample("rgb_3x2.png");
    const std::vector<std::vector<std::string>> kCases = {
        {"--probe", sRgb, "3", "0"},
        {"--probe", sRgb, "0", "2"},
        {"--probe", sRgb, "-1", "0"},
        {"--probe", sRgb, "0", "-1"},
        {"--probe", sRgb, "1x", "0"},
        {"--probe", sRgb, "", "0"},
        {"--probe", sRgb, "0"},
        {"--probe", sRgb, "0", "0", "0"},
        {"--probe", kScratch / "cut.png", "0", "0"},
        {"--probe", kScratch / "text.png", "0", "0"},
        {"--probe", kScratch / "missing.png", "0", "0"},
    };
    for (const std::vector<std::string>& vecArgs : kCases)
    {
        std::string sTrace;
        for (const std::string& s : vecArgs)
            sTrace += "'" + s + "' ";
        SCOPED_TRACE(sTrace);
        const ProbeRun kRun = RunProbe(vecArgs);
        EXPECT_EQ(kRun.iExit, 2);
        EXPECT_EQ(kRun.sOutput, "");
    }
}
} // namespace

namespace
{
// A window dump as a virtual X server keeps its screen: the header's 25
// big-endian words, no colour entries, then 32-bit pixels 0x00RRGGBB in the
// server's (here little-endian) byte order. A grey background with a red
// block at 2,1 of 3x2 pixels.
std::string DumpWithBlock(int iWidth, int iHeight)
{
    uint32_t auHeader[25] = {};
    auHeader[0] = 100;                   // header size
    auHeader[1] = 7;                     // version
    auHeader[2] = 2;                     // ZPixmap
    auHeader[3] = 24;                    // depth
    auHeader[4] = uint32_t(iWidth);      // width
    auHeader[5] = uint32_t(iHeight);     // height
    auHeader[7] = 0;                     // byte order: little-endian
    auHeader[11] = 32;                   // bits per pixel
    auHeader[12] = uint32_t(iWidth) * 4; // bytes per line
    auHeader[14] = 0xFF0000;             // red mask
    auHeader[15] = 0x00FF00;             // green mask
    auHeader[16] = 0x0000FF;             // blue mask
    std::string s;
    for (uint32_t u : auHeader)
        for (int iShift = 24; iShift >= 0; iShift -= 8)
            s += char((u >> iShift) & 0xFF);
    for (int y = 0; y < iHeight; ++y)
        for (int x = 0; x < iWidth; ++x)
        {
            const bool bBlock = x >= 2 && x < 5 && y >= 1 && y < 3;
            const uint32_t uPixel = bBlock ? 0xFF0000 : 0x404040;
            for (int iShift = 0; iShift < 32; iShift += 8)
                s += char((uPixel >> iShift) & 0xFF);
        }
    return s;
}
} // namespace

// A frame is saved in every case below; the status says whether the areas
// asked for were drawn, and asking for none is not a failure.
TEST(ScreenshotSave, StatusSaysWhetherTheAreasAskedForAreDrawn)
{
    dvtest::ScratchFolder kScratch("dv_shot");
    ASSERT_TRUE(dvtest::PutFile(kScratch / "screen.xwd", DumpWithBlock(8, 4)));
    struct Case
    {
        std::vector<std::string> vecAreas;
        int iExit;
        std::string sOutput;
    };
    const Case kCases[] = {
        {{}, 0, ""},
        {{"2", "1", "3", "2"}, 0, "area 2,1 3x2: 6 of 6 pixels drawn\n"},
        {{"6", "0", "2", "2"}, 1, "area 6,0 2x2: 0 of 4 pixels drawn\n"},
        {{"2", "1", "3", "2", "6", "0", "2", "2"},
         1,
         "area 2,1 3x2: 6 of 6 pixels drawn\narea 6,0 2x2: 0 of 4 pixels drawn\n"},
    };
    for (const Case& k : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(k.vecAreas));
        const std::string sPng = kScratch / "shot.png";
        std::remove(sPng.c_str());
        std::vector<std::string> vecArgs = {kScratch / "screen.xwd", sPng};
        vecArgs.insert(vecArgs.end(), k.vecAreas.begin(), k.vecAreas.end());
        const ProbeRun kRun = RunProbe(vecArgs);
        EXPECT_EQ(kRun.iExit, k.iExit);
        EXPECT_EQ(kRun.sOutput, k.sOutput);
        // The saved picture holds the dump's pixels.
        EXPECT_EQ(RunProbe({"--probe", sPng, "3", "2"}).sOutput, "FF0000\n");
        EXPECT_EQ(RunProbe({"--probe", sPng, "0", "0"}).sOutput, "404040\n");
    }
}
