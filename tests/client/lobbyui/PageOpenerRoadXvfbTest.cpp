// The room's web-page buttons (the market's recharge, the award window's
// identity, binding and position) in a whole client drawing for real (Mesa
// under Xvfb) against the local platform server over 127.0.0.1, clicked with
// the mouse while the desktop cannot open a page: an "xdg-open" on PATH that
// finds no way ("no method available", status 3) or none on PATH at all.
// The player is told in the notice box; a page that opens shows no box. The
// frame with the recharge's box is saved as page_not_opened.png in the
// folder the test program started in.
#include "RoomRoadXvfb.h"

#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIRoom.h"
#include "lobbyui/MarketPanelHost.h"

#include "platform/UrlOpener.h"

#include "testkit/ScratchFolder.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// alice (Bee, player 5) has an amulet (item 1003, an award to accept) in
// slot 0 of her bag.
const char* const kPageRoadScenario = "SERVERMANAGERID = 3;\n"
                                      "GAMEBASEID = 9;\n"
                                      "COMMUNITYID = 4;\n"
                                      "ACCOUNTS = alice, 1001;\n"
                                      "REGIONS = 6, 8, \"Plaza\", \"scene/plaza.scn\";\n"
                                      "PLAYERS = 5, 1001, \"Bee\", 12, 1, 0, 0, 500, 70, 1001;\n"
                                      "ITEMBAGS = 1001, 0, 24;\n"
                                      "ITEMS = 1001, 0, 0, 1003, 1;\n"
                                      "ENTERRESULTS = 8, 0;\n";
// Text 20093 of the sample text table, in the panels' notice box: it names
// the folder the client logs in (its settings script's "log/", under the
// lobby folder it runs in).
const char* const kNotOpenedBox = "  提示: 网页无法打开！原因见安装目录下 lobby/log 文件夹中客户端的日志。";

class PageOpenerRoadXvfb : public ClientXvfbTest::RoomRoadXvfb
{
protected:
    void SetUp() override
    {
        m_bRealMarket = true;
        RoomRoadXvfb::SetUp();
        if (const char* pc = std::getenv("PATH"))
            m_sPath = pc;
        // The desktop's opener by its name, found on PATH.
        plat::SetUrlOpenerProgram("");
    }
    void TearDown() override
    {
        ::setenv("PATH", m_sPath.c_str(), 1);
        RoomRoadXvfb::TearDown();
    }
    const char* Scenario() const override { return kPageRoadScenario; }
    const char* ScenarioName() const override { return "pageroad.cfg"; }
    void InstallPanels(Nx::CtUISystem& kUI) override
    {
        RoomRoadXvfb::InstallPanels(kUI);
        Nx::InstallMarketPanels(kUI);
    }

    Nx::CtUIMarket* Market() { return RoomPanel<Nx::CtUIMarket>(Nx::CtUIRoom::MARKET); }
    Nx::CtUIItemBag* Bag() { return RoomPanel<Nx::CtUIItemBag>(Nx::CtUIRoom::ITEM_BAG); }

    // PATH holds only a folder whose "xdg-open" records the address and ends
    // with the status (none: the folder is empty).
    void UseOpener(const char* pcName, int iStatus)
    {
        const std::string sFolder = m_kDir / pcName;
        std::filesystem::create_directories(sFolder);
        if (iStatus >= 0)
        {
            const std::string sOpener = sFolder + "/xdg-open";
            PutText(sOpener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (m_kDir / "opened") + "'\n[ " +
                                 std::to_string(iStatus) +
                                 " -eq 0 ] || echo 'xdg-open: no method available' >&2\nexit " +
                                 std::to_string(iStatus) + "\n");
            ASSERT_EQ(0, ::chmod(sOpener.c_str(), 0755));
        }
        ::setenv("PATH", sFolder.c_str(), 1);
    }
    static void PutText(const std::string& sPath, const std::string& sText)
    {
        ASSERT_TRUE(dvtest::PutFile(sPath, sText)) << sPath;
    }
    std::string Opened()
    {
        return std::filesystem::exists(m_kDir / "opened") ? dvtest::GetFile(m_kDir / "opened") : "";
    }

    // Clicks the button and waits for the opener's end to be told: the box
    // it should bring, or none after the opener has ended.
    void ClickAndExpect(Nx::UIButton* pButton, const char* pcWhat, bool bBox, const std::string& sOpened)
    {
        SCOPED_TRACE(pcWhat);
        ASSERT_NE(nullptr, pButton);
        ASSERT_TRUE(ShownBoxes().empty());
        const std::string sBefore = Opened();
        PushClick(Centre(pButton));
        if (bBox)
        {
            ASSERT_TRUE(RoundsUntil([&] { return !ShownBoxes().empty(); }, 600)) << Dump();
            EXPECT_EQ(std::vector<std::string>{kNotOpenedBox}, ShownBoxes());
        }
        else
        {
            ASSERT_TRUE(RoundsUntil([&] { return Opened() != sBefore && plat::ReapUrlOpeners() == 0; }, 600));
            Rounds(20);
            EXPECT_TRUE(ShownBoxes().empty());
        }
        EXPECT_EQ(sBefore + sOpened, Opened());
    }
    // The box answered with its OK button.
    void CloseBox()
    {
        Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
        ASSERT_NE(nullptr, pBox);
        PushClick(Centre(pBox->GetButton(0)));
        ASSERT_TRUE(RoundsUntil([&] { return ShownBoxes().empty(); }, 300)) << Dump();
        Rounds(5);
    }

    // Pixels of the area dark enough to be writing, in the open frame.
    static int DarkPixels(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        int iCount = 0;
        for (int y = int(r.GetTop()); y < int(r.GetBottom()); ++y)
            for (int x = int(r.GetLeft()); x < int(r.GetRight()); ++x)
            {
                const std::array<int, 3> k = PixelAt(x, y);
                iCount += k[0] + k[1] + k[2] < 300 ? 1 : 0;
            }
        return iCount;
    }

    std::string m_sPath;
};
} // namespace

TEST_F(PageOpenerRoadXvfb, APageTheDesktopCannotOpenIsToldInABox)
{
    ASSERT_NO_FATAL_FAILURE(LogInAndEnter("alice", 5, 1001));
    ASSERT_TRUE(RoundsUntil(
        [this]
        {
            return Region() && Market() && Market()->GetWindow() && Bag() && Bag()->GetBag() &&
                   Bag()->GetBag()->GetItems().count(0) != 0;
        },
        600))
        << Dump();

    // The market's recharge: an opener without a way, none at all, one that opens.
    Nx::CtUIMarket* pMarket = Market();
    pMarket->OpenMarket();
    Rounds(30);
    ASSERT_NO_FATAL_FAILURE(UseOpener("noway", 3));
    ASSERT_NO_FATAL_FAILURE(
        ClickAndExpect(pMarket->GetRecharge(), "no way to open", true, "http://www.example.com/\n"));
    Rounds(20);
    OpenFrame();
    EXPECT_TRUE(SaveFrameAs("page_not_opened.png"));
    Nx::CtUIMsgBox* pBox = UI().GetCommonWidgets().GetMsgBox(0);
    // Its blue notice icon, and dark writing on its light ground.
    const std::array<int, 3> kIcon = MeanColour(pBox->GetIcon());
    EXPECT_GT(kIcon[2], kIcon[0] + 80) << "the box's icon is drawn: " << kIcon[0] << " " << kIcon[2];
    EXPECT_GT(DarkPixels(pBox->GetContent()), 300) << "the box's text is drawn";
    CloseFrame();
    ASSERT_NO_FATAL_FAILURE(CloseBox());
    OpenFrame();
    const std::array<int, 3> kNoIcon = MeanColour(pBox->GetIcon());
    EXPECT_LT(kNoIcon[2], kNoIcon[0] + 40) << "the box is gone: " << kNoIcon[0] << " " << kNoIcon[2];
    CloseFrame();

    ASSERT_NO_FATAL_FAILURE(UseOpener("none", -1));
    ASSERT_NO_FATAL_FAILURE(ClickAndExpect(pMarket->GetRecharge(), "no opener", true, ""));
    ASSERT_NO_FATAL_FAILURE(CloseBox());

    ASSERT_NO_FATAL_FAILURE(UseOpener("opens", 0));
    ASSERT_NO_FATAL_FAILURE(
        ClickAndExpect(pMarket->GetRecharge(), "an opener that opens", false, "http://www.example.com/\n"));
    pMarket->ShowWindow(false);
    Rounds(30);

    // The award window of the amulet: its three page buttons.
    Nx::CtUIItemBag* pBag = Bag();
    pBag->GetWindow()->Show(0);
    Rounds(10);
    PushClick(Centre(pBag->GetSlot(0)), SDL_BUTTON_RIGHT);
    Rounds(10);
    Nx::UIButton* pAccept = UI().FindButton(pBag->GetWindow(), "Slot_AcceptAwardBtn");
    ASSERT_NE(nullptr, pAccept);
    ASSERT_TRUE(RoundsUntil([&] { return pAccept->GetAlpha() > 0.99f; }, 100)) << Dump();
    PushClick(Centre(pAccept));
    ASSERT_TRUE(RoundsUntil([&] { return pBag->GetAwardFrame()->mRegion.GetRelativeAlpha() > 0.99f; }, 100))
        << Dump();
    ASSERT_NO_FATAL_FAILURE(UseOpener("noway", 3));
    const struct
    {
        const char* pcButton;
        const char* pcUrl;
    } akButtons[] = {
        {"IndentityInfo_Button", "http://www.example.com/item/info\n"},
        {"BindInfo_Button", "http://www.example.com/item/info\n"},
        {"ItemPosition_Button", "http://www.example.com/item/where\n"},
    };
    for (const auto& k : akButtons)
    {
        ASSERT_NO_FATAL_FAILURE(
            ClickAndExpect(UI().FindButton(pBag->GetAwardFrame(), k.pcButton), k.pcButton, true, k.pcUrl));
        ASSERT_NO_FATAL_FAILURE(CloseBox());
    }
}
