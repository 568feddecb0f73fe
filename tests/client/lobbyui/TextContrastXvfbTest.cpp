// Every panel of the install's lobby documents drawn for real (Mesa under
// Xvfb) with the texts the panels write into them: the sample tables' goods,
// items and categories, a mailbox of several rows, the goods and item tooltips
// and the notices over the bag. Each text shown is drawn once with and once
// without its text; the pixels that change are its glyphs. Their contrast
// against what lies under them must reach 3:1 (a text with a dark edge, its
// letters against that rim too), a button's caption must lie inside its button
// with a margin, a one-line text must fit its width whole, a notice must leave
// the window titles under it alone and the mail button's count must lie inside
// its border. No text shown may be a document's quoting (a bare "") or open on
// the separator of an empty name, every button in a window's title bar carries
// its caption, and the columns of a list row keep apart. Every fault is listed
// by panel and widget (texts as the UI holds them, GBK). The market with its
// tooltip, the bag with its description, the mailbox, the write-mail form with
// its count box, the mail count and the private-chat window are saved as
// textcontrast_*.png in the folder the test program started in. The second
// suite takes the chat window with the client's own lines, the system-prompt
// window with its rows, the bag's selection marker over its slot and the bag's
// counts over their icons; the third, the chat's channel list and its input's
// history opened, their entries drawn as the text that opened them is.
#include "ChatTestSupport.h"
#include "ClientXvfb.h"
#include "FriendPanelSupport.h"
#include "ItemTestSupport.h"
#include "RoomPanelSupport.h"

#include "features/CtChatSystem.h"
#include "features/CtUserDB.h"
#include "lobbyui/CtUIChat.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUISystemPrompt.h"

#include "lobbyui/CtUIItemDescPannel.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIMarketDescPannel.h"
#include "lobbyui/MarketPanelHost.h"
#include "tables/ItemInfo.h"
#include "tables/MarketTables.h"

#include "Utility/TUtTime.h"
#include "basic/NxKeyCodes.h"
#include "font/NxIFont.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUIWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Nx::UIArea;

const char* const kSampleTables = DV_INSTALL_DIR "/table";
// The least contrast of a text against its ground, and the room a caption
// keeps inside its button's border.
const double kLeastContrast = 3.0;
const int kCaptionMargin = 3;
// The least blank between the writing of two neighbouring columns of a row.
const int kColumnGap = 6;

// WCAG relative luminance of an sRGB pixel.
double TextLuminance(const uint8_t* p)
{
    double l = 0;
    const double aWeights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i)
    {
        const double c = p[i] / 255.0;
        l += aWeights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
}

double ContrastRatio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The market as the room answers it: the sample tables' goods, a player
// with money, no purchases.
class SampleGoodsHost : public Nx::MarketPanelHost
{
public:
    SampleGoodsHost(Nx::market::CtGoodsInfoManager& rGoods, const Nx::item::ItemInfoManager& kInfo)
        : m_rGoods(rGoods), m_kInfo(kInfo)
    {
    }
    bool AttachMarket(Nx::IMarketWindow*) override { return true; }
    void OnGoodsListInitOK() override {}
    void OnSelectCategory(int, int, int) override {}
    void ShowGoods(int, int) override {}
    bool BuyGoods(int, int) override { return false; }
    Nx::market::CtGoodsInfo* GetGoods(int iID) override { return m_rGoods.GetGoods(uint32_t(iID)); }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        iMoney = 12500;
        iGameMoney = 880;
        return true;
    }
    bool IsMainPlayerVIP() override { return false; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_kInfo; }
    int GetItemCount(uint32_t) override { return m_iHeld; }
    // How many of each item the player holds.
    int m_iHeld = 2;
    void OpenUrl(int) override {}

private:
    Nx::market::CtGoodsInfoManager& m_rGoods;
    const Nx::item::ItemInfoManager& m_kInfo;
};

// A text as it is drawn: a line (label, caption, title) or a text area.
struct ShownText
{
    std::string sName;
    Nx::UITextLine* pLine = nullptr;
    Nx::UITextArea* pArea = nullptr;
    UIArea* pButton = nullptr; // the button a caption lies in
    bool bTitle = false;
    // Every text it shows: a line's, each paragraph of an area.
    std::vector<std::string> Wording() const
    {
        std::vector<std::string> k;
        if (pLine)
            k.push_back(pLine->GetText().c_str());
        else
            for (uint32_t i = 0; i < pArea->mParagraphs.Count(); ++i)
                k.push_back(Nx::String(pArea->mParagraphs[i].mText).c_str());
        return k;
    }
    const Nx::UIRegion& Region() const
    {
        return pButton ? pButton->mRegion : pLine ? pLine->mRegion : pArea->mRegion;
    }
};

class TextContrastXvfb : public ClientXvfbTest::ClientXvfb
{
protected:
    // The sample text table: the captions the panels write (the buy
    // buttons', the dialogs').
    void SetUp() override
    {
        ClientXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_texts.LoadTable((std::string(kSampleTables) + "/text.tab").c_str(), 0));
    }
    void BeforeRelease() override
    {
        m_pItemDesc.reset();
        m_pMail.reset();
        m_pMarket.reset();
    }

    // The open frame, top row first, RGBA.
    std::vector<uint8_t> Grab()
    {
        std::vector<uint8_t> k(size_t(m_iWidth) * size_t(m_iHeight) * 4);
        Nx::gl.glReadPixels(0, 0, m_iWidth, m_iHeight, GL_RGBA, GL_UNSIGNED_BYTE, k.data());
        return k;
    }
    const uint8_t* At(const std::vector<uint8_t>& k, int x, int y) const
    {
        return &k[(size_t(m_iHeight - 1 - y) * size_t(m_iWidth) + size_t(x)) * 4];
    }
    std::vector<uint8_t> Drawn()
    {
        OpenFrame();
        std::vector<uint8_t> k = Grab();
        CloseFrame();
        return k;
    }
    void Save(const std::string& sName)
    {
        OpenFrame();
        EXPECT_TRUE(SaveScreenshot(StartFolder() + "/textcontrast_" + sName + ".png"));
        CloseFrame();
    }

    void HideAll()
    {
        for (uint32_t i = 0; i < UI().GetAreaCount(); ++i)
            UI().GetAreaAt(i)->SetAlpha(0.0f, 0.0f);
    }
    void Show(UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        pArea->SetAlpha(1.0f, 0.0f);
        UI().BringToFront(pArea);
    }
    UIArea* Top(const char* pcName)
    {
        UIArea* p = static_cast<Nx::UIRoot&>(UI()).FindArea(Nx::String(pcName), false);
        EXPECT_NE(nullptr, p) << pcName;
        return p;
    }

    // The texts shown under the area, in drawing order.
    void Collect(UIArea* pArea, std::vector<ShownText>& kTexts)
    {
        if (!pArea->mRegion.IsVisible())
            return;
        const std::string sName = pArea->mName.c_str();
        if (pArea->IsOfClass(Nx::UIWindow::TypeName()))
        {
            auto* pWindow = static_cast<Nx::UIWindow*>(pArea);
            if (pWindow->mTitlebarHeight > 0 && !pWindow->mTitle.GetText().IsEmpty())
            {
                ShownText k;
                k.sName = sName + " (title)";
                k.pLine = &pWindow->mTitle;
                k.bTitle = true;
                kTexts.push_back(k);
            }
        }
        if (pArea->IsOfClass(Nx::UIButton::TypeName()))
        {
            auto* pButton = static_cast<Nx::UIButton*>(pArea);
            if (!pButton->mLabel.GetText().IsEmpty())
            {
                ShownText k;
                k.sName = sName;
                k.pLine = &pButton->mLabel;
                k.pButton = pButton;
                kTexts.push_back(k);
            }
        }
        else if (pArea->IsOfClass(Nx::UITextLine::TypeName()))
        {
            auto* pLine = static_cast<Nx::UITextLine*>(pArea);
            if (!pLine->GetText().IsEmpty())
            {
                ShownText k;
                k.sName = sName;
                k.pLine = pLine;
                kTexts.push_back(k);
            }
        }
        else if (pArea->IsOfClass(Nx::UITextArea::TypeName()))
        {
            auto* pText = static_cast<Nx::UITextArea*>(pArea);
            if (pText->GetParagraphCount() > 0)
            {
                ShownText k;
                k.sName = sName;
                k.pArea = pText;
                kTexts.push_back(k);
            }
        }
        for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
            if (UIArea* pChild = pArea->GetChildAt(i))
                Collect(pChild, kTexts);
    }

    // Empty labels get a sample as wide as they hold, empty text areas two
    // white paragraphs, as the panels write them.
    void Fill(UIArea* pArea)
    {
        if (pArea->mRegion.GetRelativeAlpha() <= 0.0f)
            return;
        if (pArea->IsOfClass(Nx::UILabel::TypeName()) && !pArea->IsOfClass(Nx::UIInput::TypeName()))
        {
            auto* pLabel = static_cast<Nx::UILabel*>(pArea);
            if (pLabel->GetText().IsEmpty() && pLabel->GetFont())
                pLabel->SetText(Nx::String(Fitting(pLabel->GetFont(), pLabel->mRegion.GetWidth()).c_str()));
        }
        else if (pArea->IsOfClass(Nx::UITextArea::TypeName()))
        {
            auto* pText = static_cast<Nx::UITextArea*>(pArea);
            if (pText->GetParagraphCount() == 0)
            {
                pText->AddParagraph(Nx::String("全服广播一条消息"), nullptr, Nx::Vector3f(1, 1, 1), false);
                pText->AddParagraph(Nx::String("输牌不扣积分"), nullptr, Nx::Vector3f(1, 1, 1), false);
            }
        }
        for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
            if (UIArea* pChild = pArea->GetChildAt(i))
                Fill(pChild);
    }
    static std::string Fitting(Nx::IFont* pFont, float fWidth)
    {
        static const char* const apSamples[] = {"小喇叭五个 双倍积分卡", "小喇叭五个", "12500", "88", "8"};
        for (const char* pc : apSamples)
            if (TextWidth(pFont, pc) <= fWidth - 2)
                return pc;
        return "";
    }
    static float TextWidth(Nx::IFont* pFont, const std::string& s, bool bSkipTags = false)
    {
        Nx::WString sWide;
        Nx::ConvertToWide(s.c_str(), uint32_t(s.size()), sWide);
        return pFont->GetWidth(sWide, 0, sWide.Length(), bSkipTags);
    }

    // Each text shown on screen measured against its own absence; faults
    // are added as "panel: widget: what".
    void Measure(const std::string& sPanel, const std::vector<UIArea*>& kRoots)
    {
        Frames(3);
        std::vector<ShownText> kTexts;
        for (UIArea* pRoot : kRoots)
        {
            Collect(pRoot, kTexts);
            TopButtons(sPanel, pRoot);
        }
        m_iMeasured += int(kTexts.size());
        for (const ShownText& k : kTexts)
            for (const std::string& s : k.Wording())
            {
                const std::string sWho = sPanel + ": " + k.sName + " \"" + s + "\": ";
                if (s.find("\"\"") != std::string::npos)
                    m_kFaults.push_back(sWho + "a document's quoting shown as text");
                if (!s.empty() && s[0] == ':')
                    m_kFaults.push_back(sWho + "opens on the separator of an empty name");
            }
        const std::vector<uint8_t> kWith = Drawn();
        for (const ShownText& k : kTexts)
        {
            // Drawn without this one text.
            Nx::String sKept;
            float fAlpha = 1;
            if (k.pLine)
            {
                sKept = k.pLine->GetText();
                k.pLine->SetText(Nx::String(""));
            }
            else
            {
                fAlpha = k.pArea->mRegion.GetRelativeAlpha();
                k.pArea->SetAlpha(0.0f, 0.0f);
            }
            const std::vector<uint8_t> kWithout = Drawn();
            if (k.pLine)
                k.pLine->SetText(sKept);
            else
                k.pArea->SetAlpha(fAlpha, 0.0f);

            const std::string sWho = sPanel + ": " + k.sName + " \"" + Text(k) + "\": ";
            const Nx::UIRegion& r = k.Region();
            const int iPad = 8;
            const int x0 = std::max(0, int(r.GetLeft()) - iPad), y0 = std::max(0, int(r.GetTop()) - iPad);
            const int x1 = std::min(m_iWidth, int(r.GetRight()) + iPad);
            const int y1 = std::min(m_iHeight, int(r.GetBottom()) + iPad);
            std::vector<double> kRatios;
            int iLeft = m_iWidth, iTop = m_iHeight, iRight = -1, iBottom = -1;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const uint8_t* a = At(kWith, x, y);
                    const uint8_t* b = At(kWithout, x, y);
                    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 40)
                        continue;
                    kRatios.push_back(ContrastRatio(TextLuminance(a), TextLuminance(b)));
                    iLeft = std::min(iLeft, x);
                    iRight = std::max(iRight, x + 1);
                    iTop = std::min(iTop, y);
                    iBottom = std::max(iBottom, y + 1);
                }
            if (k.pLine)
                m_kGlyphs[k.pLine] = {iLeft, iTop, iRight, iBottom};
            if (kRatios.size() < 6)
            {
                m_kFaults.push_back(sWho + "not seen (covered, or the colour of its ground)");
                continue;
            }
            // The glyphs' cores, not their blended edges.
            std::sort(kRatios.begin(), kRatios.end());
            const double fRatio = kRatios[kRatios.size() * 9 / 10];
            if (fRatio < kLeastContrast)
                m_kFaults.push_back(sWho + "contrast " + Fixed(fRatio) + ":1");
            if (k.pLine && (k.pLine->mShadow || k.pLine->mOutline))
                EdgeOfInk(sWho, *k.pLine, kWith, kWithout, x0, y0, x1, y1);
            if (k.pButton)
            {
                const int m = kCaptionMargin;
                std::vector<std::string> kOver;
                const auto Over = [&](const char* pcSide, float f)
                {
                    if (f > 0)
                        kOver.push_back(std::string(pcSide) + " " + Fixed(f));
                };
                Over("left", r.GetLeft() + m - float(iLeft));
                Over("top", r.GetTop() + m - float(iTop));
                Over("right", float(iRight) - (r.GetRight() - m));
                Over("bottom", float(iBottom) - (r.GetBottom() - m));
                for (const std::string& s : kOver)
                    m_kFaults.push_back(sWho + "caption past its button's margin at the " + s + " px");
            }
            if (k.pLine && !k.bTitle && k.pLine->GetFont())
            {
                const float fNeed = TextWidth(k.pLine->GetFont(), Text(k), true);
                const float fHas = k.pLine->mRegion.GetWidth();
                if (fNeed > fHas)
                    m_kFaults.push_back(sWho + "cut: needs " + Fixed(fNeed) + " px, has " + Fixed(fHas));
            }
        }
    }
    // A text drawn with a dark edge (shadow, outline) has that edge among
    // its changed pixels, which reach 3:1 against the ground however its
    // letters fare: its ink (the pixels in its own colour) must also stand
    // out from what lies around it as drawn, its ground where no edge
    // covers it. Half the ink's rim at least must reach the least contrast.
    void EdgeOfInk(const std::string& sWho, const Nx::UITextLine& rLine, const std::vector<uint8_t>& kWith,
                   const std::vector<uint8_t>& kWithout, int x0, int y0, int x1, int y1)
    {
        const uint8_t aInk[3] = {Nx::UIColorByte(rLine.mColor.x), Nx::UIColorByte(rLine.mColor.y),
                                 Nx::UIColorByte(rLine.mColor.z)};
        const auto IsInk = [&](int x, int y)
        {
            const uint8_t* a = At(kWith, x, y);
            const uint8_t* b = At(kWithout, x, y);
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) >= 40 &&
                   std::abs(a[0] - aInk[0]) + std::abs(a[1] - aInk[1]) + std::abs(a[2] - aInk[2]) <= 30;
        };
        std::vector<double> kRim;
        const double fInk = TextLuminance(aInk);
        for (int y = y0 + 1; y < y1 - 1; ++y)
            for (int x = x0 + 1; x < x1 - 1; ++x)
            {
                bool bNext = false;
                for (int dy = -1; dy <= 1 && !bNext; ++dy)
                    for (int dx = -1; dx <= 1 && !bNext; ++dx)
                        bNext = IsInk(x + dx, y + dy);
                if (bNext && !IsInk(x, y))
                    kRim.push_back(ContrastRatio(fInk, TextLuminance(At(kWith, x, y))));
            }
        if (kRim.size() < 6)
            return;
        std::sort(kRim.begin(), kRim.end());
        const double fRim = kRim[kRim.size() / 2];
        if (fRim < kLeastContrast)
            m_kFaults.push_back(sWho + "letters against their rim " + Fixed(fRim) + ":1");
    }

    // Each button along the top of a window under the area (its X, in the
    // first rows under the title bar) carries its caption, as every
    // window's X does.
    void TopButtons(const std::string& sPanel, UIArea* pArea)
    {
        if (!pArea->mRegion.IsVisible())
            return;
        if (pArea->IsOfClass(Nx::UIWindow::TypeName()))
        {
            auto* pWindow = static_cast<Nx::UIWindow*>(pArea);
            const float fBar = pWindow->mRegion.GetTop() + 2.0f * float(pWindow->mTitlebarHeight);
            for (uint32_t i = 0; i < pWindow->GetChildCount(); ++i)
            {
                UIArea* pChild = pWindow->GetChildAt(i);
                if (pChild && pChild->mRegion.IsVisible() && pChild->IsOfClass(Nx::UIButton::TypeName()) &&
                    pChild->GetChildCount() == 0 && pChild->mRegion.GetBottom() <= fBar &&
                    static_cast<Nx::UIButton*>(pChild)->mLabel.GetText().IsEmpty())
                    m_kFaults.push_back(sPanel + ": " + pChild->mName.c_str() +
                                        ": a button along the window's top without a caption");
            }
        }
        for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
            if (UIArea* pChild = pArea->GetChildAt(i))
                TopButtons(sPanel, pChild);
    }

    // The writing of the row's labels, as last measured, column by column:
    // two neighbours on one line keep a blank between them.
    void ColumnsApart(const std::string& sPanel, UIArea* pRow)
    {
        std::vector<std::pair<std::array<int, 4>, std::string>> kColumns;
        for (uint32_t i = 0; i < pRow->GetChildCount(); ++i)
        {
            UIArea* pChild = pRow->GetChildAt(i);
            auto it = pChild ? m_kGlyphs.find(static_cast<const Nx::UITextLine*>(pChild)) : m_kGlyphs.end();
            if (it != m_kGlyphs.end() && it->second[2] > it->second[0])
                kColumns.push_back({it->second, pChild->mName.c_str()});
        }
        std::sort(kColumns.begin(), kColumns.end());
        for (size_t i = 1; i < kColumns.size(); ++i)
        {
            const std::array<int, 4>& a = kColumns[i - 1].first;
            const std::array<int, 4>& b = kColumns[i].first;
            const int iGap = b[0] - a[2];
            if (a[1] < b[3] && b[1] < a[3] && iGap < kColumnGap)
                m_kFaults.push_back(sPanel + ": " + kColumns[i - 1].second + " and " + kColumns[i].second +
                                    " touch: " + std::to_string(iGap) + " px apart");
        }
    }

    static std::string Text(const ShownText& k)
    {
        if (k.pLine)
            return k.pLine->GetText().c_str();
        return Nx::String(k.pArea->mParagraphs[0].mText).c_str();
    }
    static std::string Fixed(double f)
    {
        std::ostringstream s;
        s.precision(f < 10 ? 2 : 3);
        s << f;
        return s.str();
    }

    // Each top-level area of the document alone, filled.
    void EachPanelOf(const char* pcLayout, const std::vector<std::string>& kSkipped = {})
    {
        const uint32_t uBefore = UI().GetAreaCount();
        ASSERT_TRUE(UI().LoadLayout(pcLayout)) << pcLayout;
        std::vector<UIArea*> kNew;
        for (uint32_t i = uBefore; i < UI().GetAreaCount(); ++i)
            kNew.push_back(UI().GetAreaAt(i));
        for (UIArea* pArea : kNew)
        {
            const std::string sName = pArea->mName.c_str();
            if (std::find(kSkipped.begin(), kSkipped.end(), sName) != kSkipped.end())
                continue;
            HideAll();
            Fill(pArea);
            Show(pArea);
            Measure(std::string(pcLayout) + "/" + sName, {pArea});
        }
    }

    std::string Faults() const
    {
        std::string s;
        for (const std::string& k : m_kFaults)
            s += "  " + k + "\n";
        return s;
    }

    std::vector<std::string> m_kFaults;
    int m_iMeasured = 0;
    // Where each line's writing was drawn: left, top, right, bottom.
    std::map<const Nx::UITextLine*, std::array<int, 4>> m_kGlyphs;
    Nx::item::ItemInfoManager m_kItems;
    Nx::market::CtCategoryInfoManager m_kCategories{kSampleTables};
    Nx::market::CtGoodsInfoManager m_kGoods{&m_kCategories};
    std::unique_ptr<Nx::CtUIMarket> m_pMarket;
    SampleGoodsHost* m_pHost = nullptr; // the market's
    std::unique_ptr<Nx::CtUIMail> m_pMail;
    std::unique_ptr<Nx::CtUIItemDescPannel> m_pItemDesc;
    PanelTest::MailRecord m_kMailRecord;
};
} // namespace

// The documents' panels as they open, then the market, the bag, the
// mailbox and the notices as their panels fill them.
TEST_F(TextContrastXvfb, EveryTextReadsOnItsGroundAndEveryCaptionSitsInItsButton)
{
    ASSERT_TRUE(m_kItems.LoadItemContext(kSampleTables));
    ASSERT_TRUE(m_kCategories.LoadAllCategories());
    ASSERT_TRUE(m_kGoods.LoadAllGoods(kSampleTables));

    // The documents' own panels; the market, bag and mail windows come with
    // their panels below.
    EachPanelOf("ui/login");
    EachPanelOf("ui/lobby");
    EachPanelOf("ui/room");
    EachPanelOf("ui/friends");
    EachPanelOf("ui/reward");
    EachPanelOf("ui/tooltip");
    // The mail button's count of twelve: its digits inside the button's
    // border, whole.
    {
        Nx::UIButton* pMail = UI().FindButton(Top("ToolTip_Window"), "mail_bt");
        ASSERT_NE(nullptr, pMail);
        UIArea* pNum = pMail->FindChild(Nx::String("Num"), false);
        ASSERT_NE(nullptr, pNum);
        HideAll();
        Show(Top("ToolTip_Window"));
        for (const auto& kDigit : {std::make_pair("Tens", "one"), std::make_pair("Units", "two")})
        {
            auto* pDigit = static_cast<Nx::UISubPicture*>(pNum->FindChild(Nx::String(kDigit.first), false));
            ASSERT_NE(nullptr, pDigit);
            pDigit->SetFace(Nx::String(kDigit.second), true);
            Frames(3);
            const Nx::UIRegion& d = pDigit->mRegion;
            const Nx::UIRegion& b = pMail->mRegion;
            const int m = kCaptionMargin - 1;
            if (d.GetLeft() < b.GetLeft() + m || d.GetTop() < b.GetTop() + m ||
                d.GetRight() > b.GetRight() - m || d.GetBottom() > b.GetBottom() - m)
                m_kFaults.push_back(std::string("ui/tooltip/ToolTip_Window: mail_bt's count digit ") +
                                    kDigit.first + " at " + Fixed(d.GetLeft()) + "," + Fixed(d.GetTop()) +
                                    " " + Fixed(d.GetRight()) + "," + Fixed(d.GetBottom()) +
                                    " on its button's border");
        }
        Save("mail_count");
    }
    EachPanelOf("ui/private_chat_dialog");
    Save("private_chat");
    EachPanelOf("ui/lobby_common_widgets");
    EachPanelOf("ui/item_bag", {"Item_Info_Show_Wnd"});
    ASSERT_TRUE(UI().LoadLayout("ui/bank_layout"));
    for (const char* pcPage :
         {"Savings Frame", "Getmoney Frame", "Changeaccouts Frame", "Changepassword Frame"})
    {
        HideAll();
        UIArea* pBank = Top("Bank_Window");
        ASSERT_NE(nullptr, pBank);
        for (const char* pcEach :
             {"Savings Frame", "Getmoney Frame", "Changeaccouts Frame", "Changepassword Frame"})
            UI().FindFrame(pBank, pcEach)->SetAlpha(pcEach == pcPage ? 1.0f : 0.0f, 0.0f);
        Fill(pBank);
        Show(pBank);
        Measure(std::string("ui/bank_layout/") + pcPage, {pBank});
    }

    // The market on the sample tables: its tabs, a page of goods, the goods
    // tooltip over the first cell, the settle-up and combine dialogs.
    HideAll();
    m_pHost = new SampleGoodsHost(m_kGoods, m_kItems);
    m_pMarket.reset(new Nx::CtUIMarket(&UI(), std::unique_ptr<Nx::MarketPanelHost>(m_pHost)));
    ASSERT_TRUE(m_pMarket->Initialize());
    m_pMarket->OpenMarket();
    const auto ShowShelf = [&](int iMain, int iSub)
    {
        ASSERT_TRUE(m_pMarket->SelectTab(iMain, iSub, m_kCategories.GetCategoryMap()));
        const int iCategory = m_pMarket->GetSubTabCategory(iSub);
        int iPages = 1;
        ASSERT_TRUE(
            m_pMarket->ShowGoods(iCategory, 1, 1, m_kGoods.GetLocalShelfGoodsList(iCategory, 1, iPages)));
    };
    ShowShelf(0, 0);
    Frames(30);
    Measure("market", {m_pMarket->GetWindow()});
    Nx::UIButton* pPicture = UI().FindButton(m_pMarket->GetCell(0), "Btn_Goods_Img_Back");
    ASSERT_NE(nullptr, pPicture);
    const Nx::Vector2i kOver(int16_t((pPicture->mRegion.GetLeft() + pPicture->mRegion.GetRight()) / 2),
                             int16_t((pPicture->mRegion.GetTop() + pPicture->mRegion.GetBottom()) / 2));
    const Nx::Vector2i kStill(0, 0);
    UI().OnMouseMove(&kOver, &kStill);
    Frames(100);
    UIArea* pTip = Top("Goods_Tooltip_Wnd");
    ASSERT_NE(nullptr, pTip);
    ASSERT_GT(pTip->GetAlpha(), 0.9f) << "the goods tooltip shows over the picture";
    Save("market_tooltip");
    Measure("market with the goods tooltip", {m_pMarket->GetWindow(), pTip});
    const Nx::Vector2i kAway(2, 2);
    UI().OnMouseMove(&kAway, &kStill);
    Frames(40);
    // Each shown cell's tooltip leaves that cell's buy button in sight.
    for (int i = 0; i < 9; ++i)
    {
        Nx::UIFrame* pCell = m_pMarket->GetCell(i);
        Nx::UIButton* pGoods = pCell ? UI().FindButton(pCell, "Btn_Goods_Img_Back") : nullptr;
        Nx::UIButton* pBuy = pCell ? UI().FindButton(pCell, "Btn_Buy") : nullptr;
        if (!pGoods || !pBuy || pCell->GetAlpha() < 0.5f)
            continue;
        const Nx::UIRegion& g = pGoods->mRegion;
        const Nx::Vector2i kOn(int16_t((g.GetLeft() + g.GetRight()) / 2),
                               int16_t((g.GetTop() + g.GetBottom()) / 2));
        UI().OnMouseMove(&kOn, &kStill);
        Frames(100);
        const Nx::UIRegion& t = pTip->mRegion;
        const Nx::UIRegion& b = pBuy->mRegion;
        if (pTip->GetAlpha() > 0.5f && t.GetLeft() < b.GetRight() && b.GetLeft() < t.GetRight() &&
            t.GetTop() < b.GetBottom() && b.GetTop() < t.GetBottom())
            m_kFaults.push_back("market: the goods tooltip of cell " + std::to_string(i) +
                                " lies over its buy button");
        UI().OnMouseMove(&kAway, &kStill);
        Frames(40);
    }
    ShowShelf(3, 0);
    Frames(10);
    Save("market_combining");
    Measure("market on the combining tab", {m_pMarket->GetWindow()});
    ShowShelf(0, 0);
    ASSERT_TRUE(m_pMarket->ShowSettleUp(m_kGoods.GetGoods(1)));
    Frames(30);
    Measure("market's settle-up dialog", {Top("Settle_Up_Frame")});
    m_pMarket->ShowSettleUpWindow(false);
    // The combine dialog's counts in each of their colours: none held,
    // fewer than needed, enough.
    Nx::market::CtGoodsInfo* pCombined = m_kGoods.GetGoods(5);
    ASSERT_NE(nullptr, pCombined);
    for (int iHeld : {0, 1, 2})
    {
        m_pHost->m_iHeld = iHeld;
        ASSERT_TRUE(m_pMarket->ShowCombine(pCombined));
        Frames(30);
        if (iHeld == 0)
            Save("market_combine");
        Measure("market's combine dialog, " + std::to_string(iHeld) + " of each item held",
                {Top("Combin_Frame")});
        Top("Combin_Frame")->SetAlpha(0.0f, 0.0f);
    }

    // The bag with the horn chosen: its name and description in the window,
    // its tooltip beside the first slot; the scrolling and fading notices
    // over it.
    HideAll();
    UIArea* pBag = Top("Item_Bag_Window");
    ASSERT_NE(nullptr, pBag);
    const Nx::item::ItemDetailInfo* pHorn = m_kItems.GetItemInfo(1001);
    const Nx::item::ItemDetailInfo* pAmulet = m_kItems.GetItemInfo(1003);
    ASSERT_TRUE(pHorn && pAmulet);
    UI().FindLabel(pBag, "Item_Name")->SetText(Nx::String(pHorn->Name.c_str()));
    Nx::CtUIItemDescPannel::FillParagraphs(UI().FindTextArea(pBag, "Item_Info"),
                                           pHorn->Text2 + "[CRLF]" + pAmulet->Text2);
    Fill(pBag);
    Show(pBag);
    m_pItemDesc.reset(new Nx::CtUIItemDescPannel(&UI(), m_kItems));
    ASSERT_TRUE(m_pItemDesc->Initialize());
    m_pItemDesc->SetItemData(1003);
    Nx::UIButton* pSlot = UI().FindButton(pBag, "Slot");
    ASSERT_NE(nullptr, pSlot);
    Frames(3);
    m_pItemDesc->ShowAt(pSlot->mRegion.GetRight() + 4, pSlot->mRegion.GetTop());
    Frames(30);
    Save("bag");
    Measure("bag with the item tooltip", {pBag, Top("Item_Info_Show_Wnd")});
    Top("Item_Info_Show_Wnd")->SetAlpha(0.0f, 0.0f);

    // The award box as the bag fills it for the cake: the description's
    // paragraphs are written white, as the bag's own description's are.
    HideAll();
    UIArea* pAward = Top("AcceptAward_Frame");
    const Nx::item::ItemDetailInfo* pCake = m_kItems.GetItemInfo(2002);
    ASSERT_TRUE(pAward && pCake);
    UI().FindLabel(pAward, "ItemName")->SetText(Nx::String(pCake->Name.c_str()));
    UI().FindLabel(pAward, "AcceptAward_Way")->SetText(Nx::String(pCake->Text6.c_str()));
    UI().FindLabel(pAward, "ExchangeGold")->SetText(Nx::String("兑换1金币"));
    Nx::CtUIItemDescPannel::FillParagraphs(UI().FindTextArea(pAward, "AcceptAwardDescription"), pCake->Text7);
    Fill(pAward);
    Show(pAward);
    Frames(3);
    Save("award");
    Measure("bag's award box", {pAward});

    // The notices shown over the bag leave its title bar as it was.
    Frames(3);
    const int iBarLeft = int(pBag->mRegion.GetLeft()), iBarRight = int(pBag->mRegion.GetRight());
    const int iBarTop = int(pBag->mRegion.GetTop());
    const int iBarBottom = iBarTop + static_cast<Nx::UIWindow*>(pBag)->mTitlebarHeight;
    const std::vector<uint8_t> kAlone = Drawn();
    UIArea* pScroll = Top("Common_Widget_Hor_ScrollMsg_Frame");
    UIArea* pFade = Top("Common_Widget_Uppder_Fade_Msg_Frame");
    ASSERT_TRUE(pScroll && pFade);
    UIArea* pShell = UI().FindFrame(pScroll, "FrmScrollShell_Temp");
    ASSERT_NE(nullptr, pShell);
    pShell->SetAlpha(1.0f, 0.0f);
    Nx::UILabel* pScrolling = UI().FindLabel(pShell, "LabContent");
    pScrolling->SetText(Nx::String("恭喜获得小喇叭五个"));
    // The notice's shell as wide as its text, as the scrolling panel makes it.
    pShell->mRegion.SetRight(0, pShell->mRegion.GetRelativeLeft().mAbsolute +
                                    TextWidth(pScrolling->GetFont(), pScrolling->GetText().c_str()) + 4);
    for (const char* pcLine : {"Frm_Content1", "Frm_Content2", "Frm_Content3"})
    {
        UIArea* pLine = UI().FindFrame(pFade, pcLine);
        pLine->SetAlpha(1.0f, 0.0f);
        UI().FindLabel(pLine, "LabContent")->SetText(Nx::String("获得了小喇叭"));
    }
    Show(pScroll);
    Show(pFade);
    Frames(3);
    Save("bag_notices");
    const std::vector<uint8_t> kNoticed = Drawn();
    int iChanged = 0;
    for (int y = iBarTop; y < iBarBottom; ++y)
        for (int x = iBarLeft; x < iBarRight; ++x)
            iChanged += std::equal(At(kAlone, x, y), At(kAlone, x, y) + 3, At(kNoticed, x, y)) ? 0 : 1;
    if (iChanged > 0)
        m_kFaults.push_back("bag with the notices: Item_Bag_Window (title bar): " + std::to_string(iChanged) +
                            " pixels drawn over by a notice");
    Measure("notices over the bag", {pBag, pScroll, pFade});

    // The mailbox with six mails, read and unread, one row hovered.
    HideAll();
    m_pMail.reset(new Nx::CtUIMail(&UI(), std::unique_ptr<Nx::MailPanelHost>(
                                              new PanelTest::RecordingMailHost(m_kMailRecord, m_kItems))));
    ASSERT_TRUE(m_pMail->Initialize());
    ASSERT_TRUE(m_pMail->InitMailListFace());
    Nx::IMailPanel::MailList kMails;
    const char* const apSenders[] = {"系统", "小红", "阿明", "老王", "系统", "小李"};
    for (int i = 1; i <= 6; ++i)
    {
        Nx::mail::CMailDetails& k = kMails[i];
        k.m_iMailID = i;
        k.m_bRead = i % 2 == 0;
        k.m_strSenderName = apSenders[i - 1];
        k.m_cMailType = uint8_t(3);
        k.m_strSubject = "比赛奖励 第" + std::to_string(i) + "名";
        k.m_strSendTime = "2026-12-0" + std::to_string(i) + " 10:45:30";
        k.m_iDaysLeft = i == 1 ? 1 : 15;
        k.m_strText = "恭喜你在比赛中获得第" + std::to_string(i) + "名，奖品已随信附上。";
    }
    m_pMail->SetMailList(kMails);
    m_pMail->UpdateRecvedMailList();
    m_pMail->SwapMailShow();
    Frames(30);
    Save("mailbox");
    Measure("mailbox", {m_pMail->GetListWindow()});
    ASSERT_FALSE(m_pMail->GetRows().empty());
    for (size_t i = 0; i < m_pMail->GetRows().size(); ++i)
        ColumnsApart("mailbox row " + std::to_string(i), m_pMail->GetRows()[i]);
    m_pMail->InitReadMailWindowContent(kMails[1]);
    Show(m_pMail->GetReadWindow());
    Frames(30);
    Measure("read-mail window", {m_pMail->GetReadWindow()});
    HideAll();
    m_pMail->ShowWriteMailWindow(true, "小红");
    Fill(m_pMail->GetWriteWindow());
    Frames(30);
    Save("write_mail");
    Measure("write-mail window", {m_pMail->GetWriteWindow()});
    // The count box opens over the form and leaves its captions readable.
    m_pMail->ShowSetItemNumWindow(true, 5);
    Frames(30);
    Save("write_mail_count");
    Measure("write-mail window with its count box",
            {m_pMail->GetWriteWindow(), Top("Write_Mail_Set_Item_Num_Frame")});

    EXPECT_GT(m_iMeasured, 100);
    EXPECT_TRUE(m_kFaults.empty()) << m_kFaults.size() << " texts fail:\n" << Faults();
}

namespace
{
int64_t g_iTextPromptNow = 0;
int64_t TextPromptNow()
{
    return g_iTextPromptNow;
}

// The room's main player, muted until the test lets him speak.
class TextMutedPlayer : public ChatTest::ChatPlayer
{
public:
    TextMutedPlayer() : ChatPlayer(5, "Bee") {}
    bool IsBufferShutup(int) const override { return bMuted; }
    bool IsBufferGodbless(int) const override { return false; }
    bool bMuted = true;
};

// A room where the main player's match chats and no one else is known.
class TextOwnLinesRoom : public Nx::ChatPanelRoom
{
public:
    TextOwnLinesRoom(Nx::chat::SCtChatSystem& rChat, Nx::Player& rMain) : m_rChat(rChat), m_rMain(rMain) {}
    Nx::chat::SCtChatSystem* GetChatSystem() override { return &m_rChat; }
    Nx::Player* GetMainPlayer() override { return &m_rMain; }
    Nx::Player* GetPlayer(int) override { return nullptr; }
    bool MatchAllowsChat(int) override { return true; }
    void CallOnPlayerTalkInDesk(int, const char*) override {}

private:
    Nx::chat::SCtChatSystem& m_rChat;
    Nx::Player& m_rMain;
};

class TextWindowsXvfb : public TextContrastXvfb
{
protected:
    void BeforeRelease() override
    {
        m_pChat.reset();
        m_pPrompts.reset();
        TextContrastXvfb::BeforeRelease();
    }

    Nx::chat::SCtChatSystem m_kChatSystem{Nx::chat::ChatRoomAccess()};
    TextMutedPlayer m_kMain;
    std::unique_ptr<Nx::CtUIChat> m_pChat;
    // Outlives the prompt panel, which keeps its rows in it.
    std::unique_ptr<CtUserDB> m_pDB;
    std::shared_ptr<FriendPanelTest::RecordingFriendHost::Shared> m_pFriends =
        std::make_shared<FriendPanelTest::RecordingFriendHost::Shared>();
    std::unique_ptr<Nx::CtUISystemPrompt> m_pPrompts;
};
} // namespace

// The chat window with the lines the client writes itself, the system
// prompts with their times, and the bag's selection marker over its slot.
TEST_F(TextWindowsXvfb, OwnChatLinesPromptTimesAndTheBagsMarkerRead)
{
    // Muted, then two lines within a second: the chat says so itself.
    ASSERT_TRUE(UI().LoadLayout("ui/room"));
    m_pChat.reset(new Nx::CtUIChat(&UI(), std::make_unique<TextOwnLinesRoom>(m_kChatSystem, m_kMain)));
    ASSERT_TRUE(m_pChat->Initialize());
    EXPECT_FALSE(m_pChat->SendChatMsg("hello"));
    m_kMain.bMuted = false;
    m_pChat->SendChatMsg("one");
    m_pChat->SendChatMsg("two");
    ASSERT_EQ(2, m_pChat->GetParagraphCount(Nx::CtUIChat::CHANNEL_GENERAL));
    HideAll();
    Show(m_pChat->GetFrame());
    Frames(3);
    Save("chat_own_lines");
    Measure("chat with the client's own lines", {m_pChat->GetFrame()});

    // Two prompts of the widest time the window writes (two-digit month,
    // day, hour, minute and second).
    std::filesystem::create_directories(m_scratch / "db");
    m_pDB.reset(new CtUserDB(m_scratch / "db"));
    ASSERT_TRUE(m_pDB->Initialize("ann"));
    m_pFriends->pUserDB = m_pDB.get();
    ASSERT_TRUE(UI().LoadLayout("ui/friends"));
    m_pPrompts.reset(
        new Nx::CtUISystemPrompt(&UI(), std::make_unique<FriendPanelTest::RecordingFriendHost>(m_pFriends)));
    ASSERT_TRUE(m_pPrompts->Initialize());
    std::tm kWhen = {};
    ASSERT_NE(nullptr, strptime("2026-12-16 10:45:38", "%Y-%m-%d %H:%M:%S", &kWhen));
    kWhen.tm_isdst = -1;
    g_iTextPromptNow = int64_t(std::mktime(&kWhen));
    const TUtTimeSource pfnWas = TUtSetTimeSource(&TextPromptNow);
    m_pPrompts->AddPrompt("小红请求加您为好友。", "小红请求加您为好友。");
    g_iTextPromptNow += 11;
    m_pPrompts->AddPrompt("阿明请求加您为好友。", "阿明请求加您为好友。");
    TUtSetTimeSource(pfnWas);
    HideAll();
    m_pPrompts->Refresh();
    Frames(3);
    Save("system_prompt");
    Measure("system-prompt window", {m_pPrompts->GetWindow()});
    for (int i = 0; i < 2; ++i)
    {
        Nx::CtUIListItemEx* pRow = m_pPrompts->GetList()->GetItemCtrlAt(i);
        ASSERT_NE(nullptr, pRow);
        ColumnsApart("system-prompt row " + std::to_string(i), pRow->GetWidget());
    }

    // The marker where the bag puts it, on the slot it selects: its ring
    // against the slot's frame it covers.
    ASSERT_TRUE(UI().LoadLayout("ui/item_bag"));
    HideAll();
    auto* pBag = static_cast<Nx::UIWindow*>(Top("Item_Bag_Window"));
    ASSERT_NE(nullptr, pBag);
    Show(pBag);
    Nx::UIButton* pSlot = UI().FindButton(pBag, "Slot");
    Nx::UISubPicture* pMarker = UI().FindSubPicture(pBag, "Slot_SelectState");
    ASSERT_TRUE(pSlot && pMarker);
    pMarker->SetAlpha(0.0f, 0.0f);
    Frames(3);
    const std::vector<uint8_t> kBare = Drawn();
    pMarker->SetAlpha(1.0f, 0.0f);
    pBag->BringToFront(pMarker);
    Frames(3);
    const Nx::UIRegion& s = pSlot->mRegion;
    ASSERT_EQ(s.GetLeft(), pMarker->mRegion.GetLeft());
    ASSERT_EQ(s.GetTop(), pMarker->mRegion.GetTop());
    ASSERT_EQ(s.GetRight(), pMarker->mRegion.GetRight());
    ASSERT_EQ(s.GetBottom(), pMarker->mRegion.GetBottom());
    const std::vector<uint8_t> kMarked = Drawn();
    Save("bag_marker");
    // The frame: the slot's outer two rows and columns of pixels.
    const int iFrame = 2;
    std::vector<double> kRatios;
    for (int y = int(s.GetTop()); y < int(s.GetBottom()); ++y)
        for (int x = int(s.GetLeft()); x < int(s.GetRight()); ++x)
            if (x < int(s.GetLeft()) + iFrame || y < int(s.GetTop()) + iFrame ||
                x >= int(s.GetRight()) - iFrame || y >= int(s.GetBottom()) - iFrame)
                kRatios.push_back(
                    ContrastRatio(TextLuminance(At(kMarked, x, y)), TextLuminance(At(kBare, x, y))));
    ASSERT_FALSE(kRatios.empty());
    std::sort(kRatios.begin(), kRatios.end());
    const double fMarker = kRatios[kRatios.size() / 2];
    if (fMarker < kLeastContrast)
        m_kFaults.push_back("bag: Slot_SelectState over the slot's frame: contrast " + Fixed(fMarker) + ":1");

    EXPECT_GT(m_iMeasured, 4);
    EXPECT_TRUE(m_kFaults.empty()) << m_kFaults.size() << " faults:\n" << Faults();
}

namespace
{
class DropDownXvfb : public TextWindowsXvfb
{
protected:
    // The room's chat alone on the screen.
    void ShowChat()
    {
        ASSERT_TRUE(UI().LoadLayout("ui/room"));
        m_pChat.reset(new Nx::CtUIChat(&UI(), std::make_unique<TextOwnLinesRoom>(m_kChatSystem, m_kMain)));
        ASSERT_TRUE(m_pChat->Initialize());
        HideAll();
        Show(m_pChat->GetFrame());
    }
    // How much ink a dark text line lays down: each pixel near it darkened
    // by its drawing counts by the share of its ground it covers, so the
    // measure holds on grounds of different shades.
    double InkOf(Nx::UITextLine* pLine)
    {
        Frames(3);
        const std::vector<uint8_t> kWith = Drawn();
        const Nx::String sKept = pLine->GetText();
        pLine->SetText(Nx::String(""));
        const std::vector<uint8_t> kWithout = Drawn();
        pLine->SetText(sKept);
        const Nx::UIRegion& r = pLine->mRegion;
        double fInk = 0;
        for (int y = std::max(0, int(r.GetTop()) - 4); y < std::min(m_iHeight, int(r.GetBottom()) + 4); ++y)
            for (int x = std::max(0, int(r.GetLeft()) - 4); x < std::min(m_iWidth, int(r.GetRight()) + 4);
                 ++x)
            {
                const uint8_t* a = At(kWith, x, y);
                const uint8_t* b = At(kWithout, x, y);
                const double fGround = double(b[0] + b[1] + b[2]);
                if (fGround > 0)
                    fInk += std::max(0.0, (fGround - double(a[0] + a[1] + a[2])) / fGround);
            }
        return fInk;
    }
};
} // namespace

// The channel list opened from the chat: each entry is drawn as the same
// word on the list's own caption is, once, with nothing heavier about it.
TEST_F(DropDownXvfb, ChannelListEntriesAreDrawnLikeTheListsCaption)
{
    ASSERT_NO_FATAL_FAILURE(ShowChat());
    Nx::UIList* pList = m_pChat->GetChannelList();
    const std::string sGeneral = pList->GetText().c_str();
    ASSERT_FALSE(sGeneral.empty());
    const double fCaption = InkOf(&pList->mLabel);
    ASSERT_GT(fCaption, 20.0) << "the caption \"" << sGeneral << "\" is drawn";

    // Opened as a click opens it.
    pList->SetState(Nx::UIButton::STATE_PRESSED, true);
    Frames(30);
    Nx::UIContext* pContext = UI().GetContextMenu(false);
    ASSERT_NE(nullptr, pContext);
    ASSERT_GT(pContext->GetAlpha(), 0.9f);
    OpenFrame();
    EXPECT_TRUE(SaveScreenshot(StartFolder() + "/textcontrast_channel_list.png"));
    CloseFrame();
    ASSERT_EQ(4u, pContext->GetEntryCount());
    Nx::UILabel* pEntry = pContext->GetEntryLabel(0);
    ASSERT_NE(nullptr, pEntry);
    ASSERT_EQ(sGeneral, pEntry->GetText().c_str());
    // Drawn once, as the caption is: a second draw over itself, even a
    // pixel off, lays down half as much ink again.
    const double fEntry = InkOf(pEntry);
    EXPECT_LT(std::abs(fEntry - fCaption), 0.1 * fCaption)
        << "the entry \"" << sGeneral << "\" lays down " << fEntry << " pixels' worth of ink, its caption "
        << fCaption;
    pList->SetState(Nx::UIButton::STATE_PRESSED, false);
}

// The chat input's history, opened by a click on its line: its entry is
// drawn as the same word on the line is.
TEST_F(DropDownXvfb, InputHistoryEntriesAreDrawnLikeTheInputsLine)
{
    ASSERT_NO_FATAL_FAILURE(ShowChat());
    const std::string sWord = "综合";
    Nx::UIInput* pInput = m_pChat->GetInput();
    pInput->SetMaxHistorySize(4);
    pInput->AddToHistory(Nx::String(sWord.c_str()));
    pInput->SetText(Nx::String(sWord.c_str()));
    const double fLine = InkOf(&pInput->GetLine());
    ASSERT_GT(fLine, 20.0) << "the input's line \"" << sWord << "\" is drawn";
    pInput->SetText(Nx::String(""));
    // The input opens the root's context but leaves its making to others.
    Nx::UIContext* pContext = UI().GetContextMenu(true);
    ASSERT_NE(nullptr, pContext);
    Nx::Vector2i kOnLine(int16_t(pInput->GetLine().mRegion.GetLeft() + 4),
                         int16_t(pInput->GetLine().mRegion.GetTop() + 4));
    pInput->GetLine().mOnKey(&pInput->GetLine(), &kOnLine, Nx::KEY_MOUSE_LEFT, false);
    Frames(30);
    ASSERT_GT(pContext->GetAlpha(), 0.9f) << "the history opens";
    ASSERT_EQ(1u, pContext->GetEntryCount());
    const double fHistory = InkOf(pContext->GetEntryLabel(0));
    EXPECT_LT(std::abs(fHistory - fLine), 0.1 * fLine)
        << "the history's \"" << sWord << "\" lays down " << fHistory << " pixels' worth of ink, the line "
        << fLine;
}

// The bag's counts as the bag writes them over its icons, the yellow and
// the pink among them: each count reads against the icon under it.
TEST_F(TextWindowsXvfb, BagCountsReadOnTheirIcons)
{
    PanelTest::RoomState kRoom;
    ASSERT_TRUE(kRoom.kInfo.LoadItemContext(kSampleTables));
    Nx::CtUIItemBag kBag(&UI(), std::make_unique<PanelTest::RecordingRoomHost>(kRoom));
    ASSERT_TRUE(kBag.Initialize());
    PanelTest::RecordingItemRequests kRequests(kRoom);
    Nx::item::CtPackage kPackage(&kRequests, kRoom.kInfo);
    kPackage.AddBag(0, "bag", 8, 8, 24);
    // The amulet's yellow, the cake's pink, the horn's red, a gift's green
    // and the double card's blue, with counts of one and two figures.
    const std::pair<uint32_t, uint32_t> kItems[] = {{1003, 5}, {2002, 12}, {1001, 8}, {3001, 3}, {1002, 99}};
    uint16_t wSlot = 0;
    for (const auto& k : kItems)
    {
        const Nx::item::ItemData kItem = ClientTest::Item(k.first, wSlot++, k.second);
        ASSERT_TRUE(kPackage.GetBag(0)->ImportItem(&kItem));
    }
    kPackage.GetBag(0)->Redraw();
    HideAll();
    Show(kBag.GetWindow());
    Frames(3);
    Save("bag_counts");
    std::vector<UIArea*> kSlots;
    for (int i = 0; i < int(wSlot); ++i)
        kSlots.push_back(kBag.GetSlot(i));
    Measure("bag's counts", kSlots);
    EXPECT_EQ(int(wSlot), m_iMeasured);
    EXPECT_TRUE(m_kFaults.empty()) << m_kFaults.size() << " faults:\n" << Faults();
}
