// The market window on the panel bench, against a market system that records
// what the window asks of it: tabs laid out from the categories, pages of
// goods with their marks and captions, the goods tooltip, the settle-up
// dialog's count and money checks, the combine dialog and the purchase
// results.
#include "RoomPanelSupport.h"

#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIMarketDescPannel.h"
#include "lobbyui/MarketPanelHost.h"
#include "tables/MarketTables.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using Nx::CtUIMarket;
using Nx::market::CtCategoryInfo;
using Nx::market::CtCategoryInfoManager;
using Nx::market::CtGoodsInfo;

namespace MarketBench
{
// What the room answers the market window and what it heard.
struct MarketState
{
    // Every request the window sends to the host adds one string here, in order. TakeCalls empties
    // the list, so each expectation sees only the calls made since the last drain.
    std::vector<std::string> kCalls;
    // AttachMarket returns this value. Setting it to false makes CtUIMarket::Initialize fail,
    // which the no-market test relies on.
    bool bMarket = true;
    // When false, the money query returns false with both balances zeroed, and IsMainPlayerVIP is
    // false whatever bVip holds. This stands for a main player who has gone.
    bool bPlayer = true;
    // Read only through IsMainPlayerVIP, so it counts only while bPlayer is true.
    bool bVip = false;
    // The money balance. Pay-type-0 goods are settled against it, and it is shown in the window's
    // Remain_Money label.
    int32_t iMoney = 0;
    // The game-money balance. Pay-type-1 goods are settled against it, and it is shown in
    // Gold_Money.
    int32_t iGameMoney = 0;
    // Owns every goods the bench creates, keyed by id. GetGoods and the Goods helper look here,
    // and an id with no entry yields null.
    std::map<int, std::unique_ptr<CtGoodsInfo>> kGoods;
    // Bag contents, as item type id to count held. The combine dialog reads it through
    // GetItemCount, and a type with no entry counts as zero.
    std::map<uint32_t, int> kHeld;
    Nx::item::ItemInfoManager kInfo;
    // The window from the latest AttachMarket call. It is null again once the window detaches on
    // destruction.
    Nx::IMarketWindow* pWindow = nullptr;
};

// Answers the window's queries from a MarketState it refers to but does not own, so the state must
// outlive the host. The bench declares m_kState before m_pMarket, so the market and its host are
// destroyed first.
class RecordingMarketHost : public Nx::MarketPanelHost
{
public:
    explicit RecordingMarketHost(MarketState& rState) : m_rState(rState) {}
    bool AttachMarket(Nx::IMarketWindow* pWindow) override
    {
        // The window calls this with itself during Initialize and with null when it is destroyed.
        // The two cases are recorded as "attach" and "detach".
        Call(pWindow ? "attach" : "detach");
        m_rState.pWindow = pWindow;
        return m_rState.bMarket;
    }
    void OnGoodsListInitOK() override { Call("init ok"); }
    void OnSelectCategory(int iMain, int iSub, int iPage) override
    {
        Call("select " + std::to_string(iMain) + " " + std::to_string(iSub) + " " + std::to_string(iPage));
    }
    void ShowGoods(int iCategory, int iPage) override
    {
        Call("show " + std::to_string(iCategory) + " " + std::to_string(iPage));
    }
    // Records the request and always reports success. The outcome of a purchase is then fed in
    // separately through ShowBuyResult.
    bool BuyGoods(int iGoods, int iCount) override
    {
        Call("buy " + std::to_string(iGoods) + " " + std::to_string(iCount));
        return true;
    }
    CtGoodsInfo* GetGoods(int iGoods) override
    {
        auto it = m_rState.kGoods.find(iGoods);
        return it == m_rState.kGoods.end() ? nullptr : it->second.get();
    }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        // Without a player both outputs are set to 0 rather than left unset, so callers never read
        // stale values.
        iMoney = m_rState.bPlayer ? m_rState.iMoney : 0;
        iGameMoney = m_rState.bPlayer ? m_rState.iGameMoney : 0;
        return m_rState.bPlayer;
    }
    bool IsMainPlayerVIP() override { return m_rState.bPlayer && m_rState.bVip; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_rState.kInfo; }
    int GetItemCount(uint32_t uTID) override
    {
        auto it = m_rState.kHeld.find(uTID);
        return it == m_rState.kHeld.end() ? 0 : it->second;
    }
    void OpenUrl(int iUrlID) override { Call("url " + std::to_string(iUrlID)); }

private:
    void Call(const std::string& s) { m_rState.kCalls.push_back(s); }
    MarketState& m_rState;
};

// A texture for every path but the missing ones, the same one each time.
class IconTextures
{
public:
    // Caches one texture per path. Repeated requests for the same path return the same pointer,
    // which lets the tests compare textures by pointer. A path listed in m_kMissing yields null
    // instead, to simulate an icon that fails to load.
    Nx::ITexture* Get(const std::string& sPath)
    {
        if (m_kMissing.count(sPath))
            return nullptr;
        // operator[] creates an empty slot on the first request for a path, and the texture is
        // built into it only then.
        std::unique_ptr<PanelTest::BenchTexture>& p = m_kTextures[sPath];
        if (!p)
            p.reset(new PanelTest::BenchTexture(sPath));
        return p.get();
    }
    // Adds the "ui/icon/" prefix. The window asks for goods icons under this prefix, as the
    // missing-icon test shows by listing "ui/icon/gone.png" for an icon set as "gone.png".
    Nx::ITexture* Icon(const std::string& sName) { return Get("ui/icon/" + sName); }

    // Public so a test can mark a path as failing before the window asks for it.
    std::set<std::string> m_kMissing;

private:
    std::map<std::string, std::unique_ptr<PanelTest::BenchTexture>> m_kTextures;
};

class MarketPanelBench : public PanelTest::PanelBench
{
protected:
    // The order matters. Texts are loaded first, then the lobby UI is copied and the item types
    // are registered, and only then is the market built and initialized. The window is shown and
    // given half a second so its fade has finished before any alpha is checked.
    void SetUp() override
    {
        PanelBench::SetUp();
        // Texts with the placeholders the window fills; the rest read "T<id>".
        std::vector<ClientTest::TableRow> kRows = {
            {"2", "money"},          {"3", "game money"},         {"10103", "%1%/%2%"},
            {"10106", "%1% %2%"},    {"10116", "bought %1% %2%"}, {"10124", "short %1% %2%"},
            {"10204", "pocket %1%"}, {"10206", "left %1%"},       {"10301", "add %1%"}};
        // These ids are the captions, message-box texts and refusal texts that the tests compare
        // against in the "T<id>" form.
        for (int iID : {10107, 10108, 10109, 10110, 10111, 10112, 10113, 10114, 10115, 10125, 10207, 10209,
                        10210, 10211, 10212, 10213, 20091, 10601})
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        // 0 is passed through to LoadTable as given. A failure here stops SetUp before the market
        // is built.
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "markettext.tab", ClientTest::TableText(kRows)).c_str(), 0));
        CopyLobbyUI();
        // Item 1001 is what AddGoods names as every goods' target ("1001:1"), so settle-up shows
        // "Horn". The [CRLF] in its description makes the two paragraphs that the settle-up test
        // counts.
        PanelTest::AddItemType(m_kState.kInfo, 1001, "Horn", "loud[CRLF]one line", 1, "laba.png");
        PanelTest::AddItemType(m_kState.kInfo, 2001, "Rose", "red", 1, "rose.png");
        PanelTest::AddItemType(m_kState.kInfo, 2002, "Cake", "sweet", 1, "cake.png");
        // The icon loader captures this, so it relies on m_kIcons being declared before m_pMarket
        // and therefore outliving the market.
        m_pMarket.reset(new CtUIMarket(
            m_pUI.get(), std::unique_ptr<Nx::MarketPanelHost>(new RecordingMarketHost(m_kState)),
            [this](const std::string& sPath) { return m_kIcons.Get(sPath); }));
        ASSERT_TRUE(m_pMarket->Initialize()) << m_kReports.Dump();
        // Initialize must attach first and then report the goods list ready, with nothing else in
        // between.
        EXPECT_EQ((std::vector<std::string>{"attach", "init ok"}), TakeCalls());
        m_pMarket->GetWindow()->Show(0);
        Advance(0.5);
    }
    void TearDown() override
    {
        m_pMarket.reset();
        PanelBench::TearDown();
    }

    // Swapping with an empty vector returns the recorded calls and leaves the log empty in a
    // single step.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> k;
        k.swap(m_kState.kCalls);
        return k;
    }
    // A goods of the pay type at the unit price ("1:<price>"), on sale.
    CtGoodsInfo* AddGoods(int iID, int iPayType, const std::string& sPrice, int iFlags = 0,
                          const std::string& sDesc = "desc")
    {
        // Sets the same text for both normal and VIP prices, so VIP status never changes what
        // these goods cost unless a test overrides it.
        std::unique_ptr<CtGoodsInfo> p(new CtGoodsInfo(uint32_t(iID)));
        p->SetPayType(iPayType);
        p->SetNormalPriceText(TUtString(sPrice.c_str()));
        p->SetVipPriceText(TUtString(sPrice.c_str()));
        p->SetDestGoodsText("1001:1");
        p->SetRecommendFlags(iFlags);
        p->SetOnSale(true);
        p->SetName(TUtString(("goods" + std::to_string(iID)).c_str()));
        p->SetDesc(TUtString(sDesc.c_str()));
        p->SetIcon("laba.png");
        // Two pieces separated by [CRLF], which a cell's SellInfo area shows as two paragraphs.
        p->SetSellInfo("one[CRLF]two");
        CtGoodsInfo* pRaw = p.get();
        // Reusing an id replaces, and so destroys, the goods previously stored under it.
        m_kState.kGoods[iID] = std::move(p);
        return pRaw;
    }
    // The market's record of the goods, as it hands a result with it.
    const CtGoodsInfo* Goods(int iID) const
    {
        auto it = m_kState.kGoods.find(iID);
        return it == m_kState.kGoods.end() ? nullptr : it->second.get();
    }
    // In the tab test, both parent 0 and parent -1 place a category among the main tabs. The
    // position is the tab slot the category takes.
    static void AddCategory(CtCategoryInfoManager::CategoryMap& kMap, int iID, const char* pcTitle,
                            int iParent, int iPosition)
    {
        std::unique_ptr<CtCategoryInfo> p(new CtCategoryInfo(iID));
        p->SetTitle(pcTitle);
        p->SetParentID(iParent);
        p->SetPosition(iPosition);
        kMap[iID] = std::move(p);
    }
    // Shows these goods as page 1 of 1 of category 5.
    void ShowPage(const std::vector<CtGoodsInfo*>& kGoods)
    {
        // The arguments are category 5, page 1, page count 1, and the goods for the cells in
        // order.
        ASSERT_TRUE(m_pMarket->ShowGoods(5, 1, 1, kGoods));
        Advance(0.2);
    }
    Nx::UIButton* CellButton(int iCell, const char* pcName)
    {
        return m_pUI->FindButton(m_pMarket->GetCell(iCell), pcName);
    }
    // Shown as the next frame lays it out.
    bool Shown(Nx::UIArea* pArea)
    {
        // Update runs first so that the alpha reflects the layout of the next frame. A null area
        // counts as not shown.
        m_pUI->Update();
        return pArea && pArea->GetAlpha() > 0;
    }
    static bool Enabled(Nx::UIButton* pButton)
    {
        return pButton && (pButton->GetState() & Nx::UIButton::STATE_ENABLED) != 0;
    }
    std::string Label(Nx::UIArea* pIn, const char* pcName)
    {
        Nx::UILabel* p = m_pUI->FindLabel(pIn, pcName);
        return p ? p->GetText().c_str() : "<none>";
    }
    std::string Settle(const char* pcName) { return Label(m_pMarket->GetSettleUpWindow(), pcName); }
    std::string Combine(const char* pcName) { return Label(m_pMarket->GetCombineWindow(), pcName); }
    // The buy count as the settle-up input currently holds it, unparsed, so it can be empty.
    std::string BuyNum() { return m_pMarket->GetBuyNumInput()->GetText().c_str(); }
    // A left click (press and release) at the area's centre.
    void Click(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        const Nx::Vector2i at = Centre(pArea);
        Key(pArea, 240, true, at);
        Key(pArea, 240, false, at);
    }
    // The settle-up dialog of a goods shown in cell 0.
    void OpenSettleUp(CtGoodsInfo* pGoods)
    {
        // The goods goes in cell 0 of a one-page shelf, and its buy button opens the dialog.
        // Settle-up tests depend on this path rather than on calling the dialog directly.
        ShowPage({pGoods});
        Click(CellButton(0, "Btn_Buy"));
        Advance(0.2);
        ASSERT_TRUE(Shown(m_pMarket->GetSettleUpWindow())) << m_kReports.Dump();
    }
    // Casting through uint8_t keeps a char above 127 from sign-extending when it widens to the
    // 16-bit character.
    void Type(char c) { m_pMarket->GetBuyNumInput()->OnChar(uint16_t(uint8_t(c))); }
    // Every box must carry the same title. Only the contents are returned, and the list is cleared
    // so the next call starts fresh.
    std::vector<std::string> TakeBoxes()
    {
        std::vector<std::string> k;
        for (const Nx::MsgBoxRequest& b : m_pUI->m_kBoxes)
        {
            // The title is compared byte for byte, including its two leading spaces.
            EXPECT_EQ("  提示", b.sTitle);
            k.push_back(b.sContent);
        }
        m_pUI->m_kBoxes.clear();
        return k;
    }

    // Declared first so that it is destroyed last, after the market whose icon loader points at
    // it.
    IconTextures m_kIcons;
    MarketState m_kState;
    std::unique_ptr<CtUIMarket> m_pMarket;
};
} // namespace MarketBench

using MarketBench::MarketPanelBench;

TEST_F(MarketPanelBench, TabsFollowTheCategoryPositions)
{
    CtCategoryInfoManager::CategoryMap kMap;
    // Main tabs: Props (position 1) takes slot 1 and Gifts (position 2) takes slot 2. Under Props,
    // Daily takes sub slot 0 and Points takes sub slot 3. Roses sits under Gifts.
    AddCategory(kMap, 1, "Gifts", 0, 2);
    AddCategory(kMap, 2, "Props", -1, 1);
    AddCategory(kMap, 21, "Daily", 2, 0);
    AddCategory(kMap, 22, "Points", 2, 3);
    AddCategory(kMap, 11, "Roses", 1, 0);
    // Beyond the five main tabs: logged and left out.
    AddCategory(kMap, 9, "Lost", 0, 7);
    // Selects main slot 1, which is Props, and its sub slot 0.
    ASSERT_TRUE(m_pMarket->SelectTab(1, 0, kMap));
    Advance(0.2);
    EXPECT_TRUE(m_kReports.Has("CtUIMarket::SetTab() Warning!",
                               "category<9> has position 7 outside the 5 main tabs; skipped"))
        << m_kReports.Dump();
    // Only slots 1 and 2 hold categories. An empty slot reports category -1.
    for (int i = 0; i < CtUIMarket::MAX_MAIN_CATEGORY_SHOW_NUM; ++i)
        EXPECT_EQ(i == 1 || i == 2, Shown(m_pMarket->GetMainTab(i))) << i;
    EXPECT_STREQ("Gifts", m_pMarket->GetMainTab(2)->mLabel.GetText().c_str());
    EXPECT_EQ(1, m_pMarket->GetMainTabCategory(2));
    EXPECT_EQ(2, m_pMarket->GetMainTabCategory(1));
    EXPECT_EQ(-1, m_pMarket->GetMainTabCategory(0));
    // Sub-tabs follow the selected main tab, Props, whose children sit at positions 0 and 3.
    for (int i = 0; i < CtUIMarket::MAX_SUB_CATEGORY_SHOW_NUM; ++i)
        EXPECT_EQ(i == 0 || i == 3, Shown(m_pMarket->GetSubTab(i))) << i;
    EXPECT_EQ(22, m_pMarket->GetSubTabCategory(3));
    EXPECT_EQ(-1, m_pMarket->GetSubTabCategory(1));
    // The selected tabs look pressed and take no clicks; the others do.
    EXPECT_TRUE(m_pMarket->GetMainTab(1)->GetState() & Nx::UIButton::STATE_PRESSED);
    EXPECT_FALSE(m_pMarket->GetMainTab(1)->ReceivesEvents());
    EXPECT_FALSE(m_pMarket->GetMainTab(2)->GetState() & Nx::UIButton::STATE_PRESSED);
    EXPECT_TRUE(m_pMarket->GetMainTab(2)->ReceivesEvents());
    EXPECT_TRUE(m_pMarket->GetSubTab(0)->GetState() & Nx::UIButton::STATE_PRESSED);

    // Main tab 2 has one sub-category; tab 1's go.
    ASSERT_TRUE(m_pMarket->SelectTab(2, 0, kMap));
    Advance(0.2);
    for (int i = 0; i < CtUIMarket::MAX_SUB_CATEGORY_SHOW_NUM; ++i)
        EXPECT_EQ(i == 0, Shown(m_pMarket->GetSubTab(i))) << i;
    EXPECT_EQ(11, m_pMarket->GetSubTabCategory(0));
    // An empty main slot has no sub-tabs.
    ASSERT_TRUE(m_pMarket->SelectTab(4, 0, kMap));
    Advance(0.2);
    for (int i = 0; i < CtUIMarket::MAX_SUB_CATEGORY_SHOW_NUM; ++i)
        EXPECT_FALSE(Shown(m_pMarket->GetSubTab(i))) << i;
    // Slot 5 is past the five main tabs, and 8 is past the sub slots. Negative slots are refused
    // as well. None of these calls may succeed.
    for (auto slots :
         {std::make_pair(5, 0), std::make_pair(0, 8), std::make_pair(-1, 0), std::make_pair(0, -1)})
        EXPECT_FALSE(m_pMarket->SelectTab(slots.first, slots.second, kMap))
            << slots.first << " " << slots.second;

    // Clicks on the tabs ask the market system; a sub-tab under the selected main tab.
    ASSERT_TRUE(m_pMarket->SelectTab(1, 0, kMap));
    // Tab clicks report slots, not category ids. Main slot 2 gives "select 2 -1 1" with no sub
    // slot. Sub slot 3 under main slot 1 gives "select 1 3 1". Both ask for page 1.
    Click(m_pMarket->GetMainTab(2));
    Click(m_pMarket->GetSubTab(3));
    EXPECT_EQ((std::vector<std::string>{"select 2 -1 1", "select 1 3 1"}), TakeCalls());
}

TEST_F(MarketPanelBench, TenGoodsMakeTwoPagesAndAnEmptyShelfNone)
{
    std::vector<CtGoodsInfo*> kGoods;
    for (int i = 1; i <= 10; ++i)
        kGoods.push_back(AddGoods(i, 1, "1:10"));
    // Nine goods fill every cell, as page 1 of 2, so cell i holds goods i+1.
    ASSERT_TRUE(m_pMarket->ShowGoods(5, 1, 2, std::vector<CtGoodsInfo*>(kGoods.begin(), kGoods.begin() + 9)));
    Advance(0.2);
    for (int i = 0; i < CtUIMarket::CELL_COUNT; ++i)
    {
        EXPECT_TRUE(Shown(m_pMarket->GetCell(i))) << i;
        EXPECT_EQ(i + 1, m_pMarket->GetCellGoods(i));
    }
    EXPECT_EQ("goods4", Label(m_pMarket->GetCell(3), "Goods_Title"));
    // The [CRLF] in AddGoods' sell info yields two paragraphs.
    EXPECT_EQ(2u, m_pUI->FindTextArea(m_pMarket->GetCell(3), "SellInfo")->GetParagraphCount());
    EXPECT_STREQ("1/2", m_pMarket->GetPageLabel()->GetText().c_str());
    EXPECT_TRUE(Enabled(m_pMarket->GetNextPage()));
    EXPECT_FALSE(Enabled(m_pMarket->GetPrePage()));
    // The window does not page by itself. It asks the host for category 5, page 2.
    Click(m_pMarket->GetNextPage());
    EXPECT_EQ((std::vector<std::string>{"show 5 2"}), TakeCalls());

    // The last page holds only the tenth goods. The unused cells are hidden and report goods -1.
    ASSERT_TRUE(m_pMarket->ShowGoods(5, 2, 2, {kGoods[9]}));
    Advance(0.2);
    EXPECT_TRUE(Shown(m_pMarket->GetCell(0)));
    for (int i = 1; i < CtUIMarket::CELL_COUNT; ++i)
    {
        EXPECT_FALSE(Shown(m_pMarket->GetCell(i))) << i;
        EXPECT_EQ(-1, m_pMarket->GetCellGoods(i));
    }
    EXPECT_STREQ("2/2", m_pMarket->GetPageLabel()->GetText().c_str());
    EXPECT_TRUE(Enabled(m_pMarket->GetPrePage()));
    EXPECT_FALSE(Enabled(m_pMarket->GetNextPage()));
    Click(m_pMarket->GetPrePage());
    EXPECT_EQ((std::vector<std::string>{"show 5 1"}), TakeCalls());

    // An empty shelf: page 0 of 0, nothing to page to.
    ASSERT_TRUE(m_pMarket->ShowGoods(5, 1, 0, {}));
    Advance(0.2);
    EXPECT_STREQ("0/0", m_pMarket->GetPageLabel()->GetText().c_str());
    EXPECT_FALSE(Enabled(m_pMarket->GetPrePage()));
    EXPECT_FALSE(Enabled(m_pMarket->GetNextPage()));
    for (int i = 0; i < CtUIMarket::CELL_COUNT; ++i)
        EXPECT_FALSE(Shown(m_pMarket->GetCell(i))) << i;

    // A page beyond the shelf shows as its last page.
    ASSERT_TRUE(m_pMarket->ShowGoods(5, 4, 3, {}));
    EXPECT_STREQ("3/3", m_pMarket->GetPageLabel()->GetText().c_str());
    EXPECT_EQ(3, m_pMarket->GetCurrentPage());
    EXPECT_FALSE(Enabled(m_pMarket->GetNextPage()));
    // Ten goods do not fit one page.
    EXPECT_FALSE(m_pMarket->ShowGoods(5, 1, 1, kGoods));
}

TEST_F(MarketPanelBench, MarksFollowTheFlagsAndItemGoodsRecaptionEveryBuyButton)
{
    // Flags per cell: 1, 3, 2 and 0. Goods 4 has pay type 0, unlike the others.
    ShowPage({AddGoods(1, 1, "1:10", 1), AddGoods(2, 1, "1:10", 3), AddGoods(3, 1, "1:10", 2),
              AddGoods(4, 0, "1:10", 0)});
    Nx::ITexture* pHot = m_kIcons.Icon("market_icon_hot");
    Nx::ITexture* pNew = m_kIcons.Icon("market_icon_new");
    struct Case
    {
        int iCell;
        Nx::ITexture* pFirst;
        Nx::ITexture* pSecond;
    } const cases[] = {{0, pHot, nullptr}, {1, pNew, pHot}, {2, pNew, nullptr}, {3, nullptr, nullptr}};
    for (const Case& c : cases)
    {
        Nx::UIPicture* pFirst = m_pUI->FindPicture(m_pMarket->GetCell(c.iCell), "Recommend_1");
        Nx::UIPicture* pSecond = m_pUI->FindPicture(m_pMarket->GetCell(c.iCell), "Recommend_2");
        EXPECT_EQ(c.pFirst != nullptr, Shown(pFirst)) << c.iCell;
        EXPECT_EQ(c.pSecond != nullptr, Shown(pSecond)) << c.iCell;
        if (c.pFirst)
        {
            EXPECT_EQ(c.pFirst, pFirst->GetTexture()) << c.iCell;
        }
        if (c.pSecond)
        {
            EXPECT_EQ(c.pSecond, pSecond->GetTexture()) << c.iCell;
        }
    }
    // The cell picture uses the goods icon "laba.png" through the same "ui/icon/" lookup, so it is
    // the cached texture.
    EXPECT_EQ(m_kIcons.Icon("laba.png"),
              m_pUI->FindPicture(CellButton(0, "Btn_Goods_Img_Back"), "Goods_Image")->GetTexture());
    // Pay types 0 and 1 both give every buy button caption 10207, including the cells left empty.
    for (int i = 0; i < CtUIMarket::CELL_COUNT; ++i)
        EXPECT_STREQ("T10207", CellButton(i, "Btn_Buy")->mLabel.GetText().c_str()) << i;
    // One pay-type-2 goods on the page recaptions every button to 10213, including the pay-type-1
    // goods and the empty cells.
    ShowPage({AddGoods(5, 1, "1:10"), AddGoods(6, 2, "1001:1")});
    for (int i = 0; i < CtUIMarket::CELL_COUNT; ++i)
        EXPECT_STREQ("T10213", CellButton(i, "Btn_Buy")->mLabel.GetText().c_str()) << i;
}

TEST_F(MarketPanelBench, TheTooltipOpensBesideThePictureClearOfItsBuyButtonAndLeftNearTheRightEdge)
{
    // A description wide enough to reach past the right edge from the third column.
    const std::string sWide(40, 'w');
    // Forty characters make the tooltip wider than 320 pixels, as asserted below.
    CtGoodsInfo* pGoods = AddGoods(1, 1, "1:10", 0, sWide);
    // The same goods sits in the first and third cells, so the two placements differ only by cell
    // position.
    ShowPage({pGoods, AddGoods(2, 1, "1:10"), pGoods});
    Nx::CtUIMarketDescPannel* pDesc = m_pMarket->GetDescPanel();
    for (int iCell : {0, 2})
    {
        Nx::UIButton* pPicture = CellButton(iCell, "Btn_Goods_Img_Back");
        // The handler called with true opens the description for that cell's goods. With false,
        // further down, it closes it.
        ASSERT_TRUE(pPicture->mOnTooltip(pPicture, true));
        EXPECT_EQ(1, pDesc->GetShownGoodsID());
        const Nx::UIRegion& r = pPicture->mRegion;
        const float fCentre = (r.GetLeft() + r.GetRight()) / 2;
        const float fWidth = pDesc->GetWidth();
        const Nx::UIRegion& w = pDesc->GetDescWindow()->mRegion;
        ASSERT_GT(fWidth, 320.0f);
        if (iCell == 0)
        {
            // Right of the centre it would cover its cell's buy button, and
            // left of that button the screen has no room: it opens past it.
            const Nx::UIRegion& b = CellButton(iCell, "Btn_Buy")->mRegion;
            // The picture centre lies left of the buy button's right edge, so opening rightward
            // from the centre would overlap the button.
            ASSERT_LT(fCentre, b.GetRight());
            // Opening left of the button, 2 pixels clear, would leave less than 10 pixels to the
            // screen's left edge, so that side is rejected too.
            ASSERT_LT(b.GetLeft() - 2 - fWidth, 10.0f);
            EXPECT_FLOAT_EQ(b.GetRight() + 2, w.GetRelativeLeft().mAbsolute) << "opens past the buy button";
        }
        else
        {
            // Opening rightward from the centre would reach within 10 pixels of the 800-pixel
            // right edge, so the window flips to end at the centre.
            ASSERT_LE(800 - 10, fCentre + fWidth);
            EXPECT_FLOAT_EQ(fCentre - fWidth, w.GetRelativeLeft().mAbsolute) << "opens left of the centre";
        }
        // In both cases the window's top sits 2 pixels above the picture's bottom.
        EXPECT_FLOAT_EQ(r.GetBottom() - 2, w.GetRelativeTop().mAbsolute);
        Advance(0.5);
        EXPECT_TRUE(Shown(pDesc->GetDescWindow()));
        ASSERT_TRUE(pPicture->mOnTooltip(pPicture, false));
        Advance(0.5);
        EXPECT_FALSE(Shown(pDesc->GetDescWindow()));
    }
}

TEST_F(MarketPanelBench, PriceTextsCountInTenThousands)
{
    // Amounts split at ten thousand: the quotient, then 万, then the remainder only if it is
    // nonzero, with no zero padding. For example, 25000 gives 2 and 5000, 10001 gives 1 and 1, and
    // 20000 gives 2 alone. Below 10000 the number is printed plainly.
    const std::pair<int, const char*> cases[] = {{25000, "2万5000"}, {20000, "2万"},  {9999, "9999"},
                                                 {0, "0"},           {10001, "1万1"}, {120000, "12万"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, CtUIMarket::PriceText(c.first)) << c.first;
}

TEST_F(MarketPanelBench, TheSettleUpDialogShowsPriceBalanceAndRemainder)
{
    m_kState.iGameMoney = 50000;
    m_kState.iMoney = 7;
    // Pay type 1 at 25000 each against 50000 of game money. The captions take text 3, and the
    // remainder is 50000 − 1 × 25000 = 25000.
    OpenSettleUp(AddGoods(1, 1, "1:25000"));
    EXPECT_EQ(1, m_pMarket->GetDialogGoods());
    EXPECT_EQ("goods1", Settle("Goods_Title"));
    EXPECT_EQ("2万5000 game money", Settle("Price_Explain"));
    EXPECT_EQ("pocket game money", Settle("Money_In_Pocket_Title"));
    EXPECT_EQ("left game money", Settle("Remain_Money_Title"));
    EXPECT_EQ("50000", Settle("Money_In_Pocket"));
    EXPECT_EQ("1", BuyNum());
    EXPECT_EQ("25000", Settle("Total_Price"));
    EXPECT_EQ("25000", Settle("Remain_Money"));
    EXPECT_EQ("Horn", Settle("DestGoods_Info_Name"));
    EXPECT_EQ(2u, m_pUI->FindTextArea(m_pMarket->GetSettleUpWindow(), "DestGoods_Info")->GetParagraphCount());
    EXPECT_EQ(m_kIcons.Icon("laba.png"), m_pMarket->GetSettleImage()->GetTexture());
    EXPECT_TRUE(Enabled(m_pMarket->GetConfirmButton()));
    EXPECT_STREQ("T10207", m_pMarket->GetConfirmButton()->mLabel.GetText().c_str());
    // Centred on the 800 x 600 screen.
    const Nx::UIRegion& r = m_pMarket->GetSettleUpWindow()->mRegion;
    // The left offset is half of the screen width minus the dialog width.
    EXPECT_FLOAT_EQ(800 - (r.GetRelativeRight().mAbsolute - r.GetRelativeLeft().mAbsolute),
                    2 * r.GetRelativeLeft().mAbsolute);

    // Money goods are paid with the money balance.
    Click(m_pMarket->GetCancelButton());
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpWindow()));
    EXPECT_EQ(-1, m_pMarket->GetDialogGoods());
    // Pay type 0 at 5 against a money balance of 7 leaves 2.
    OpenSettleUp(AddGoods(2, 0, "1:5"));
    EXPECT_EQ("pocket money", Settle("Money_In_Pocket_Title"));
    EXPECT_EQ("7", Settle("Money_In_Pocket"));
    EXPECT_EQ("2", Settle("Remain_Money"));
}

TEST_F(MarketPanelBench, TheCountTakesDigitsOnlyAndStaysWithinOneToNinetyNine)
{
    m_kState.iGameMoney = 100000;
    OpenSettleUp(AddGoods(1, 1, "1:10"));
    // "1" with the caret behind it: typing 5 and 0 gives 150, kept at 99.
    Type('5');
    EXPECT_EQ("15", BuyNum());
    EXPECT_EQ("150", Settle("Total_Price"));
    Type('0');
    EXPECT_EQ("99", BuyNum());
    EXPECT_EQ("990", Settle("Total_Price"));
    EXPECT_EQ("99010", Settle("Remain_Money"));
    Type('x');
    EXPECT_EQ("99", BuyNum());

    struct Case
    {
        const char* pcStart;
        bool bAdd;
        const char* pcAfter;
    } const cases[] = {{"0", false, "0"}, {"99", true, "99"}, {"5", true, "6"},
                       {"5", false, "4"}, {"", true, "1"},    {"", false, "1"}};
    for (const Case& c : cases)
    {
        m_pMarket->GetBuyNumInput()->SetText(Nx::String(c.pcStart));
        Nx::UIButton* pButton = c.bAdd ? m_pMarket->GetAddButton() : m_pMarket->GetReduceButton();
        Key(pButton, 240, true, Centre(pButton));
        EXPECT_EQ(c.pcAfter, BuyNum()) << c.pcStart << (c.bAdd ? " +" : " -");
        EXPECT_EQ(std::to_string(10 * std::stoi(c.pcAfter)), Settle("Total_Price")) << c.pcStart;
    }
    // Emptied with Backspace: no total, the whole balance left.
    m_pMarket->GetBuyNumInput()->SetText(Nx::String(""));
    Key(m_pMarket->GetBuyNumInput(), 14, true, Centre(m_pMarket->GetBuyNumInput()));
    EXPECT_EQ("0", Settle("Total_Price"));
    EXPECT_EQ("100000", Settle("Remain_Money"));
}

TEST_F(MarketPanelBench, ConfirmChecksTheCountAndTheMoneyBeforeBuying)
{
    m_kState.iGameMoney = 500;
    // 300 each against 500. Adding one makes 2 × 300 = 600, which the balance cannot pay.
    OpenSettleUp(AddGoods(3, 1, "1:300"));
    Key(m_pMarket->GetAddButton(), 240, true, Centre(m_pMarket->GetAddButton()));
    ASSERT_EQ("2", BuyNum());
    // An unaffordable total replaces the remainder number with text 10107, coloured red.
    EXPECT_EQ("T10107", Settle("Remain_Money"));
    Nx::UILabel* pRemainder = m_pUI->FindLabel(m_pMarket->GetSettleUpWindow(), "Remain_Money");
    EXPECT_EQ(Nx::Vector3f(1, 0, 0), pRemainder->mColor);
    // Confirm refuses with box 10211 and sends nothing to the host.
    Click(m_pMarket->GetConfirmButton());
    EXPECT_EQ((std::vector<std::string>{"T10211"}), TakeBoxes());

    struct Case
    {
        const char* pcCount;
        const char* pcBox;
    } const cases[] = {{"0", "T10210"}, {"", "T10209"}};
    for (const Case& c : cases)
    {
        m_pMarket->GetBuyNumInput()->SetText(Nx::String(c.pcCount));
        Click(m_pMarket->GetConfirmButton());
        EXPECT_EQ((std::vector<std::string>{c.pcBox}), TakeBoxes()) << c.pcCount;
    }
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_TRUE(Shown(m_pMarket->GetSettleUpWindow()));

    // One goes: the purchase leaves, the button waits for the answer.
    m_pMarket->GetBuyNumInput()->SetText(Nx::String("1"));
    // With the count at 1 the purchase goes out. The confirm button is disabled and recaptioned
    // 10212 until a result arrives.
    Click(m_pMarket->GetConfirmButton());
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ((std::vector<std::string>{"buy 3 1"}), TakeCalls());
    EXPECT_FALSE(Enabled(m_pMarket->GetConfirmButton()));
    EXPECT_STREQ("T10212", m_pMarket->GetConfirmButton()->mLabel.GetText().c_str());
}

TEST_F(MarketPanelBench, ATypedDigitCountsBeforeConfirmReadsTheRemainder)
{
    // 1 costs 100 of 500; typing 9 makes 19, which the balance cannot pay.
    m_kState.iGameMoney = 500;
    OpenSettleUp(AddGoods(3, 1, "1:100"));
    // The typed digit turns the count into 19, and 19 × 100 = 1900 is over 500. Confirm must judge
    // by this updated count.
    Type('9');
    ASSERT_EQ("19", BuyNum());
    EXPECT_EQ("T10107", Settle("Remain_Money"));
    Click(m_pMarket->GetConfirmButton());
    EXPECT_EQ((std::vector<std::string>{"T10211"}), TakeBoxes());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(MarketPanelBench, ResultsCloseTheDialogOnSuccessAndExplainRefusals)
{
    m_kState.iGameMoney = 500;
    OpenSettleUp(AddGoods(3, 1, "1:100"));
    Click(m_pMarket->GetConfirmButton());
    ASSERT_EQ((std::vector<std::string>{"buy 3 1"}), TakeCalls());
    // Result code 4 is a refusal. It shows box 10108 and keeps the dialog open.
    m_pMarket->ShowBuyResult(4, 3, Goods(3), 1);
    EXPECT_EQ((std::vector<std::string>{"T10108"}), TakeBoxes());
    EXPECT_TRUE(Shown(m_pMarket->GetSettleUpWindow()));
    // The refusal gives the button back for another try.
    EXPECT_TRUE(Enabled(m_pMarket->GetConfirmButton()));
    EXPECT_STREQ("T10207", m_pMarket->GetConfirmButton()->mLabel.GetText().c_str());
    // Unlisted codes 7, 13 and 255 share text 10109 with code 2. Every refusal re-enables the
    // button.
    const std::pair<int, const char*> refusals[] = {
        {2, "T10109"}, {3, "T10110"},  {5, "T10125"},  {6, "T10111"},  {7, "T10109"},  {8, "T10112"},
        {9, "T10113"}, {10, "T10114"}, {11, "T10115"}, {12, "T20091"}, {13, "T10109"}, {255, "T10109"}};
    for (const auto& r : refusals)
    {
        Click(m_pMarket->GetConfirmButton());
        EXPECT_EQ((std::vector<std::string>{"buy 3 1"}), TakeCalls()) << r.first;
        EXPECT_FALSE(Enabled(m_pMarket->GetConfirmButton())) << r.first;
        m_pMarket->ShowBuyResult(r.first, 3, Goods(3), 1);
        EXPECT_EQ((std::vector<std::string>{r.second}), TakeBoxes()) << r.first;
        EXPECT_TRUE(Enabled(m_pMarket->GetConfirmButton())) << r.first;
    }
    Click(m_pMarket->GetConfirmButton());
    TakeCalls();
    // Code 1 fades text 10124, filled with the count passed in (2) and the goods name. The dialog
    // stays open and the button is usable.
    m_pMarket->ShowBuyResult(1, 3, Goods(3), 2);
    EXPECT_EQ((std::vector<std::string>{"short 2 goods3"}), m_pUI->m_kFades);
    EXPECT_TRUE(Shown(m_pMarket->GetSettleUpWindow()));
    EXPECT_TRUE(Enabled(m_pMarket->GetConfirmButton()));
    // Code 0 fades text 10116 and closes both the dialog and its frame, clearing the dialog goods.
    m_pMarket->ShowBuyResult(0, 3, Goods(3), 1);
    EXPECT_EQ("bought 1 goods3", m_pUI->m_kFades.back());
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpWindow()));
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpFrame()));
    EXPECT_EQ(-1, m_pMarket->GetDialogGoods());
    // A goods the market does not know: nothing to tell.
    m_pMarket->ShowBuyResult(0, 77, Goods(77), 1);
    EXPECT_EQ(2u, m_pUI->m_kFades.size());
    EXPECT_TRUE(TakeBoxes().empty());
    // Opened again, the button takes clicks.
    OpenSettleUp(m_kState.kGoods[3].get());
    EXPECT_TRUE(Enabled(m_pMarket->GetConfirmButton()));
}

TEST_F(MarketPanelBench, AMissingIconOrPlayerIsLoggedNotFatal)
{
    m_kState.iGameMoney = 500;
    m_kIcons.m_kMissing.insert("ui/icon/gone.png");
    CtGoodsInfo* pGoods = AddGoods(3, 1, "1:100");
    // "gone.png" resolves to a path marked missing, so the settle-up picture gets no texture. The
    // dialog still opens and the failure is logged.
    pGoods->SetIcon("gone.png");
    OpenSettleUp(pGoods);
    EXPECT_EQ(nullptr, m_pMarket->GetSettleImage()->GetTexture());
    EXPECT_TRUE(
        m_kReports.Has("CtUIMarket::ShowSettleUp Error!", "the icon <gone.png> of goods<3> does not load"))
        << m_kReports.Dump();

    // The player goes while the dialog is open: the count closes it.
    m_kState.bPlayer = false;
    // A typed digit re-reads the balances. With no player, the count change closes the dialog.
    Type('2');
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpWindow()));
    EXPECT_TRUE(m_kReports.Has("CtUIMarket::ChangeBuyNum Error", "no goods<3> or no main player"));
    // Without a player, the buy button no longer opens the dialog and logs why. No purchase
    // reaches the host.
    Click(CellButton(0, "Btn_Buy"));
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpWindow()));
    EXPECT_TRUE(m_kReports.Has("CtUIMarket::ShowSettleUp Error!", "no main player to pay"));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(MarketPanelBench, TheCombineDialogWeighsTheItemsHeld)
{
    // Costs 5 of item 1001, 1 of 2001 and 2 of 2002, turning them into one 2002. The bag holds 3,
    // 1 and 0 of these.
    CtGoodsInfo* pGoods = AddGoods(6, 2, "1001:5;2001:1;2002:2");
    pGoods->SetDestGoodsText("2002:1");
    pGoods->SetVipPriceText("1001:1");
    m_kState.kHeld = {{1001, 3}, {2001, 1}};
    ShowPage({pGoods});
    Click(CellButton(0, "Btn_Buy"));
    ASSERT_TRUE(Shown(m_pMarket->GetCombineFrame()));
    EXPECT_FALSE(Shown(m_pMarket->GetSettleUpFrame()));
    // Each row reads held/needed behind a colour tag. Short (3/5), met (1/1) and none held (0/2)
    // each get a different tag.
    EXPECT_EQ("[C1B152]3/5", Combine("Goods_Num1"));
    EXPECT_EQ("Horn", Combine("Goods_Name1"));
    EXPECT_EQ("[64D835]1/1", Combine("Goods_Num2"));
    EXPECT_EQ("[898989]0/2", Combine("Goods_Num3"));
    EXPECT_FALSE(Shown(m_pUI->FindLabel(m_pMarket->GetCombineWindow(), "Goods_Num4")));
    EXPECT_EQ("Cake", Combine("DestGoods_Name"));
    EXPECT_EQ("Cake", Combine("DestGoods_Info_Name"));
    // With any cost unmet, the button is both disabled and deaf to events.
    EXPECT_FALSE(Enabled(m_pMarket->GetCombineButton()));
    EXPECT_FALSE(m_pMarket->GetCombineButton()->ReceivesEvents());

    // A VIP pays the VIP list, which the bag holds.
    m_kState.bVip = true;
    // For a VIP the list is "1001:1", and the 3 held meet it, so there is one row and the button
    // opens.
    ASSERT_TRUE(m_pMarket->ShowCombine(pGoods));
    EXPECT_EQ("[64D835]3/1", Combine("Goods_Num1"));
    EXPECT_FALSE(Shown(m_pUI->FindLabel(m_pMarket->GetCombineWindow(), "Goods_Num2")));
    ASSERT_TRUE(Enabled(m_pMarket->GetCombineButton()));
    Click(m_pMarket->GetCombineButton());
    // Combining buys one and then closes the combine frame, leaving the button disabled.
    EXPECT_EQ((std::vector<std::string>{"buy 6 1"}), TakeCalls());
    EXPECT_FALSE(Shown(m_pMarket->GetCombineFrame()));
    EXPECT_FALSE(Enabled(m_pMarket->GetCombineButton()));

    // An item the table does not know, or more costs than rows: not offered.
    pGoods->SetVipPriceText("9999:1");
    EXPECT_FALSE(m_pMarket->ShowCombine(pGoods));
    pGoods->SetVipPriceText("1001:1;2001:1;2002:1;1001:2;2001:2");
    EXPECT_FALSE(m_pMarket->ShowCombine(pGoods));
    EXPECT_FALSE(Shown(m_pMarket->GetCombineFrame()));
}

TEST_F(MarketPanelBench, WindowButtonsReachTheRoom)
{
    m_kState.iMoney = 12;
    m_kState.iGameMoney = 34;
    // Opening the window asks for main slot 0, sub slot 0, page 1, and fills both balances: game
    // money in Gold_Money and money in Remain_Money.
    m_pMarket->ShowWindow(true);
    EXPECT_EQ((std::vector<std::string>{"select 0 0 1"}), TakeCalls());
    EXPECT_EQ("34", Label(m_pMarket->GetWindow(), "Gold_Money"));
    EXPECT_EQ("12", Label(m_pMarket->GetWindow(), "Remain_Money"));
    m_kState.iMoney = 13;
    // The balances are read again only when asked, so the label changes after this call, not when
    // the state changes.
    m_pMarket->RefreshMoney();
    EXPECT_EQ("13", Label(m_pMarket->GetWindow(), "Remain_Money"));
    // Combining is reached through main slot 3.
    m_pMarket->OpenCombining();
    EXPECT_EQ((std::vector<std::string>{"select 3 0 1"}), TakeCalls());
    // Recharge opens url 1 through the host.
    Click(m_pMarket->GetRecharge());
    EXPECT_EQ((std::vector<std::string>{"url 1"}), TakeCalls());
    // A right click does nothing.
    Key(m_pMarket->GetRecharge(), 241, false, Centre(m_pMarket->GetRecharge()));
    EXPECT_TRUE(TakeCalls().empty());
    Advance(0.5);
    // The close button fades the window out, so it is checked after another half second.
    Click(m_pMarket->GetCloseButton());
    Advance(0.5);
    EXPECT_FALSE(Shown(m_pMarket->GetWindow()));
    // The window lets go of the market system when it goes.
    m_pMarket.reset();
    EXPECT_EQ((std::vector<std::string>{"detach"}), TakeCalls());
    EXPECT_EQ(nullptr, m_kState.pWindow);
}

TEST_F(MarketPanelBench, WithoutAMarketSystemTheWindowIsNotBuilt)
{
    m_pMarket.reset();
    TakeCalls();
    // The host refuses the attach, so Initialize fails after "attach" and never reports the goods
    // list ready. This market is built without an icon loader.
    m_kState.bMarket = false;
    CtUIMarket kMarket(m_pUI.get(),
                       std::unique_ptr<Nx::MarketPanelHost>(new MarketBench::RecordingMarketHost(m_kState)));
    EXPECT_FALSE(kMarket.Initialize());
    EXPECT_EQ((std::vector<std::string>{"attach"}), TakeCalls());
}

namespace MarketBench
{
class GoodsDescBench : public MarketPanelBench
{
protected:
    Nx::CtUIMarketDescPannel& Desc() { return *m_pMarket->GetDescPanel(); }
    // The height of an area as laid out, taken from its relative top and bottom.
    static float Height(Nx::UIArea* pArea)
    {
        const Nx::UIRegion& r = pArea->mRegion;
        return r.GetRelativeBottom().mAbsolute - r.GetRelativeTop().mAbsolute;
    }
    // The font's 12 pixels by the area's line spacing, and one.
    static float LineHeight(Nx::UITextArea* pArea) { return 12 * pArea->GetLinespacing() + 1; }
};
} // namespace MarketBench

using MarketBench::GoodsDescBench;

TEST_F(GoodsDescBench, ParagraphsAndTheAdditionLineSizeTheWindow)
{
    // The margin: the title's offset from the window's edge as laid out.
    const float fMargin =
        Desc().GetTitleArea()->mRegion.GetLeft() - Desc().GetDescWindow()->mRegion.GetLeft();
    ASSERT_GT(fMargin, 0);
    // The empty paragraph between [CRLF][CRLF] is dropped, leaving two paragraphs, and the area's
    // height is two lines.
    CtGoodsInfo* pGoods = AddGoods(1, 1, "1:1", 0, "first[CRLF][CRLF]second");
    Desc().SetGoods(pGoods);
    Nx::UITextArea* pDescArea = Desc().GetDescArea();
    EXPECT_EQ(2u, pDescArea->GetParagraphCount());
    EXPECT_FLOAT_EQ(2 * LineHeight(pDescArea), Height(pDescArea));
    EXPECT_EQ(0u, Desc().GetAdditionArea()->GetParagraphCount());
    const Nx::UIRegion& d = pDescArea->mRegion;
    // The window height is the description's bottom plus a margin above and a margin below.
    EXPECT_FLOAT_EQ(d.GetRelativeBottom().mAbsolute + 2 * fMargin, Desc().GetHeight());
    // "goods1": 6 characters of 8 pixels from the area's left offset, and one.
    const float fTitleWidth = 6 * 8 + Desc().GetTitleArea()->mRegion.GetRelativeLeft().mAbsolute + 1;
    // The width comes from the title: "goods1" is 6 × 8 pixels, plus its left offset and one, plus
    // a margin on each side.
    EXPECT_FLOAT_EQ(fTitleWidth + 2 * fMargin, Desc().GetWidth());

    // With an addition value its line sits 5 pixels under the description.
    CtGoodsInfo* pAdded = AddGoods(2, 1, "1:1", 0, "first[CRLF][CRLF]second");
    // A nonzero addition value adds a line built from text 10301, here "add 30".
    pAdded->SetAdditionValue(30);
    Desc().SetGoods(pAdded);
    Nx::UITextArea* pAddition = Desc().GetAdditionArea();
    ASSERT_EQ(1u, pAddition->GetParagraphCount());
    EXPECT_STREQ("add 30", Nx::String(pAddition->mParagraphs[0].mText).c_str());
    EXPECT_FLOAT_EQ(d.GetRelativeBottom().mAbsolute + 5, pAddition->mRegion.GetRelativeTop().mAbsolute);
    // The addition line, not the description, now sets the window's bottom, and the description
    // window takes exactly this height.
    EXPECT_FLOAT_EQ(pAddition->mRegion.GetRelativeBottom().mAbsolute + 2 * fMargin, Desc().GetHeight());
    EXPECT_EQ(Desc().GetHeight(), Height(Desc().GetDescWindow()));
}

TEST_F(GoodsDescBench, TwentyPiecesAtMostAndTheSameGoodsChangesNothing)
{
    std::string sLong;
    // 25 pieces, "p0" to "p24", separated by [CRLF].
    for (int i = 0; i < 25; ++i)
        sLong += (i ? "[CRLF]p" : "p") + std::to_string(i);
    CtGoodsInfo* pGoods = AddGoods(1, 1, "1:1", 0, sLong);
    Desc().SetGoods(pGoods);
    // Only the first 20 pieces are kept, and the area is sized to 20 lines.
    EXPECT_EQ(20u, Desc().GetDescArea()->GetParagraphCount());
    EXPECT_FLOAT_EQ(20 * LineHeight(Desc().GetDescArea()), Height(Desc().GetDescArea()));

    const float fHeight = Desc().GetHeight();
    // The same goods set again keeps its earlier layout even though its description has changed.
    pGoods->SetDesc("one line");
    Desc().SetGoods(pGoods);
    EXPECT_EQ(20u, Desc().GetDescArea()->GetParagraphCount());
    EXPECT_EQ(fHeight, Desc().GetHeight());
    // Another goods is measured anew.
    Desc().SetGoods(AddGoods(2, 1, "1:1", 0, "one line"));
    EXPECT_EQ(1u, Desc().GetDescArea()->GetParagraphCount());
    EXPECT_LT(Desc().GetHeight(), fHeight);
}
