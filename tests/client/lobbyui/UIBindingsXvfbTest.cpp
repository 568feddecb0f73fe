// A stage script drives the real UI (Mesa under Xvfb) through the UI script
// package: it loads a layout, writes a label in red and moves its frame;
// the frame read back shows the red text at the new place and nothing at
// the old. The frame is saved as uibindings_caption.png in the working
// folder the test program started in.
#include "BareLua.h"
#include "ClientXvfb.h"

#include "script/CtScript.h"

#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <fstream>
#include <memory>
#include <string>

namespace
{
using Nx::Color4ub;

const char* const kCaptionLayout = "//NxA\n\nRoot\n{\n\tLayout\n\t{\n"
                                   "\t\tFrame = \"Caption Frame\"\n\t\t{\n"
                                   "\t\t\tLeft = 0 40\n\t\t\tTop = 0 40\n\t\t\tRight = 0 240\n"
                                   "\t\t\tBottom = 0 80\n"
                                   "\t\t\tLabel = \"Caption\"\n\t\t\t{\n"
                                   "\t\t\t\tFont = \"Global 15\"\n\t\t\t\tColor = 1 1 1\n"
                                   "\t\t\t\tText = \"waiting\"\n"
                                   "\t\t\t}\n\t\t}\n\t}\n}\n";

// Strongly red pixels in a rectangle of the frame read back.
class UIBindingsXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    int RedPixels(int iLeft, int iTop, int iRight, int iBottom)
    {
        int iRed = 0;
        for (int y = iTop; y < iBottom; ++y)
            for (int x = iLeft; x < iRight; ++x)
            {
                const Color4ub c = Pixel(x, y);
                iRed += c.r > 150 && c.g < 90 && c.b < 90;
            }
        return iRed;
    }
    int BrightPixels(int iLeft, int iTop, int iRight, int iBottom)
    {
        int iBright = 0;
        for (int y = iTop; y < iBottom; ++y)
            for (int x = iLeft; x < iRight; ++x)
            {
                const Color4ub c = Pixel(x, y);
                iBright += c.r + c.g + c.b > 300;
            }
        return iBright;
    }
    void BeforeRelease() override { m_pScript.reset(); }

    std::unique_ptr<Nx::CtScript> m_pScript;
};

TEST_F(UIBindingsXvfb, AScriptWritesRedTextAndMovesItsFrame)
{
    std::ofstream("ui/caption.cs", std::ios::binary) << kCaptionLayout;
    m_pScript.reset(new Nx::CtScript);
    lua_State* L = m_pScript->GetLuaState();
    tolua_pushusertype(L, &UI(), "CtUISystem");
    lua_setglobal(L, "uis");
    ASSERT_EQ("true", ClientTest::BareLua::RunIn(L, "return uis:LoadLayout('ui/caption')"));
    Frames(3);
    OpenFrame();
    EXPECT_GT(BrightPixels(40, 40, 240, 80), 20) << "the white caption where the layout put it";
    CloseFrame();

    ASSERT_EQ("", ClientTest::BareLua::RunIn(L, "local f = uis:FindFrame(nil, 'Caption Frame') "
                                                "local l = uis:FindLabel(f, 'Caption') "
                                                "l:SetText('RED CAPTION') l:SetColor(255) "
                                                "f:MoveTo(300, 200, 0)"));
    Frames(3);
    Nx::UIFrame* pFrame = UI().FindFrame(nullptr, "Caption Frame");
    ASSERT_NE(nullptr, pFrame);
    EXPECT_FLOAT_EQ(300, pFrame->mRegion.GetLeft());
    EXPECT_FLOAT_EQ(200, pFrame->mRegion.GetTop());
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(StartFolder() + "/uibindings_caption.png"));
    EXPECT_GT(RedPixels(300, 200, 500, 240), 40) << "red text at the new place";
    EXPECT_EQ(0, RedPixels(40, 40, 240, 80)) << "nothing left at the old";
    EXPECT_EQ(0, BrightPixels(40, 40, 240, 80));
    CloseFrame();
}
} // namespace
