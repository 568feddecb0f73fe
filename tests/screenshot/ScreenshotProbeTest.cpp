// The screenshot program's probe: one pixel of a PNG as RRGGBB, which ./run.sh
// compares with the window's background at the points the client logged. The
// samples in data/ are small PNGs of every colour layout with known pixels.
// And its save of a virtual screen's dump as PNG, with the areas it checks,
// and its check of the patcher window's bars on frames of a real chain.
#include "testkit/ChildProcess.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <sstream>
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

namespace
{
// A whole-number key of the patcher's sample configuration, as run.sh reads it
// ("Key = N;"); -1 when it is missing.
int ConfigKey(const std::string& sConfig, const std::string& sKey)
{
    const std::regex kLine("^" + sKey + " = ([0-9]+);$");
    std::istringstream in(sConfig);
    std::smatch kMatch;
    for (std::string sLine; std::getline(in, sLine);)
        if (std::regex_match(sLine, kMatch, kLine))
            return std::stoi(kMatch[1].str());
    return -1;
}

// The arguments ./run.sh gives the watch of the chain's screen: the colours of
// the built-in skin's bar pieces, and the two bars' areas in the patcher
// window centred on the 1024 x 768 screen.
std::vector<std::string> BarArguments(bool bColours)
{
    const std::string sConfig = dvtest::GetFile(DV_SOURCE_DIR "/tools/makeconfig/Updater.cfg");
    std::vector<std::string> vecArgs;
    if (bColours)
        for (const char* pcPiece : {"DefProgressBarBG_", "DefProgressBar_Chunk_", "DefProgressBar_ChunkLeft_",
                                    "DefProgressBar_ChunkRight_"})
        {
            vecArgs.push_back("--colours");
            vecArgs.push_back(DV_SOURCE_DIR "/data/skin/default.png");
            for (const char* pcKey : {"X", "Y", "W", "H"})
                vecArgs.push_back(std::to_string(ConfigKey(sConfig, std::string(pcPiece) + "Src_" + pcKey)));
        }
    const int iLeft = (1024 - ConfigKey(sConfig, "DefBackground_Src_W")) / 2;
    const int iTop = (768 - ConfigKey(sConfig, "DefBackground_Src_H")) / 2;
    for (const char* pcPanel : {"DefSubProgressBarPanel_", "DefProgressBarPanel_"})
    {
        const std::string sPanel = pcPanel;
        vecArgs.push_back(std::to_string(iLeft + ConfigKey(sConfig, sPanel + "X")));
        vecArgs.push_back(std::to_string(iTop + ConfigKey(sConfig, sPanel + "Y")));
        vecArgs.push_back(std::to_string(ConfigKey(sConfig, sPanel + "W")));
        vecArgs.push_back(std::to_string(ConfigKey(sConfig, sPanel + "H")));
    }
    return vecArgs;
}
} // namespace

// Two frames of a chain's screen, saved by the watch: the patcher window's
// last (both bars full) and the room's, whose walls lie where the bars were.
// Both have something drawn in the bars' areas, so the areas alone pass the
// room; in the bars' own colours only the patcher's frame passes.
TEST(ScreenshotSave, OnlyThePatchersFrameHasTheBarsInTheirOwnColours)
{
    dvtest::ScratchFolder kScratch("dv_bars");
    struct Case
    {
        const char* pcFrame;
        bool bColours;
        int iExit;
        const char* pcOutput;
    };
    const Case kCases[] = {
        {"patcher_frame.png", true, 0,
         "area 372,398 280x14: 3920 of 3920 pixels drawn, 3920 of its own colours\n"
         "area 372,434 280x14: 3920 of 3920 pixels drawn, 3908 of its own colours\n"},
        {"room_frame.png", true, 1,
         "area 372,398 280x14: 3864 of 3920 pixels drawn, 0 of its own colours\n"
         "area 372,434 280x14: 3808 of 3920 pixels drawn, 0 of its own colours\n"},
        // The areas alone cannot tell the room from the patcher's window.
        {"room_frame.png", false, 0,
         "area 372,398 280x14: 3864 of 3920 pixels drawn\narea 372,434 280x14: 3808 of 3920 pixels drawn\n"},
    };
    for (const Case& k : kCases)
    {
        SCOPED_TRACE(std::string(k.pcFrame) + (k.bColours ? " in the bars' colours" : " by the areas alone"));
        const std::string sPng = kScratch / "shot.png";
        std::vector<std::string> vecArgs = {ProbeSample(k.pcFrame), sPng};
        const std::vector<std::string> vecBars = BarArguments(k.bColours);
        vecArgs.insert(vecArgs.end(), vecBars.begin(), vecBars.end());
        const ProbeRun kRun = RunProbe(vecArgs);
        EXPECT_EQ(kRun.iExit, k.iExit);
        EXPECT_EQ(kRun.sOutput, k.pcOutput);
        // The frame is saved as it was read.
        EXPECT_EQ(RunProbe({"--probe", sPng, "380", "400"}).sOutput,
                  RunProbe({"--probe", ProbeSample(k.pcFrame), "380", "400"}).sOutput);
    }
}

// A colour rectangle that does not lie inside its picture, holds no opaque
// pixel or comes from no readable PNG refuses the run with status 2.
TEST(ScreenshotSave, RefusesColoursItCannotTake)
{
    dvtest::ScratchFolder kScratch("dv_bars");
    const std::string sSkin = DV_SOURCE_DIR "/data/skin/default.png";
    const std::string sFrame = ProbeSample("patcher_frame.png");
    const std::vector<std::vector<std::string>> kCases = {
        {"--colours", sSkin, "300", "162", "21", "14"}, // past the right edge
        {"--colours", sSkin, "200", "162", "4", "14"},  // the transparent gap between two pieces
        {"--colours", sSkin, "0", "162", "0", "14"},    // empty
        {"--colours", sSkin, "0", "162", "x", "14"},    // no number
        {"--colours", kScratch / "missing.png", "0", "0", "1", "1"},
    };
    for (std::vector<std::string> vecArgs : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(vecArgs));
        vecArgs.insert(vecArgs.begin(), {sFrame, kScratch / "shot.png"});
        vecArgs.insert(vecArgs.end(), {"372", "398", "280", "14"});
        const ProbeRun kRun = RunProbe(vecArgs);
        EXPECT_EQ(kRun.iExit, 2);
        EXPECT_EQ(kRun.sOutput, "");
    }
}
