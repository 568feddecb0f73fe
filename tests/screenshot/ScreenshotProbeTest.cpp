// The screenshot program's probe: one pixel of a PNG as RRGGBB, which ./run.sh
// compares with the window's background at the points the client logged. The
// samples in data/ are small PNGs of every colour layout with known pixels.
#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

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
