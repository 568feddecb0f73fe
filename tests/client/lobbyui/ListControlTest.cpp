// The two list controls on the panel bench. The first: rows cloned from the
// template under the row container, their geometry, reused row buttons, the
// selection and releasing. The extended one: item controls from the
// template's height, failures of a document that lacks a piece, the fill
// and the empty rows, the slider, the wheel, the top after removals, the
// selection, clicks and double clicks, the pool and the header.
#include "PanelBench.h"

#include "lobbyui/CtUIList.h"
#include "lobbyui/CtUIListEx.h"

#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUIWindow.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Nx::CtUIList;
using Nx::CtUIListEx;
using Nx::CtUIListItem;
using Nx::CtUIListItemEx;
using Nx::UIArea;
using Nx::UIRegion;
using PanelTest::PanelBench;

std::string ListDocument(const std::string& sAreas)
{
    return "//NxA\nRoot\n{\n\tLayout\n\t{\n" + sAreas + "\t}\n}\n";
}

// ---- the first list control

// A list as its one subclass in the client uses it: its own frame, the
// template "RowTemplate" in the row container, rows counted as they go.
class CountedRow : public CtUIListItem
{
public:
    // The counter belongs to the fixture and is bumped in the destructor, so a test can tell how
    // many rows the list really deleted. The fixture declares its counter before the list, so the
    // list and its rows are destroyed first and the counter outlives every row.
    CountedRow(int iIndex, CtUIList* pList, int& rGone) : CtUIListItem(iIndex, pList), m_rGone(rGone) {}
    ~CountedRow() override { ++m_rGone; }

private:
    int& m_rGone;
};

class BoxList : public CtUIList
{
public:
    BoxList(Nx::CtUISystem* pOwner, int& rGone) : CtUIList(pOwner), m_rGone(rGone) {}
    // The container is found before the template is looked up inside it, and a missing container
    // fails without building rows. ClearRows runs before CreateRows, so a second Initialize drops
    // the previous rows; the second Initialize test expects exactly five deletions. LayoutRows
    // then places the rows that CreateRows made.
    bool Initialize() override
    {
        FindFrame();
        FindCtrl();
        FindSelection();
        if (!m_pCtrl)
            return false;
        // The template is searched for only under the container, not under the whole frame.
        m_pTemplate = m_pOwner->FindButton(m_pCtrl, "RowTemplate");
        SetPageSize(5);
        ClearRows();
        CreateRows(GetPageSize());
        LayoutRows();
        return true;
    }
    // The frame is looked up from the root (null parent) by the name the box document gives it.
    void FindFrame() override { m_pFrame = m_pOwner->FindFrame(nullptr, "ListBox"); }
    // Every row is a CountedRow sharing the fixture's counter, and it is initialised before it is
    // handed over. Ownership passes to the list through the returned pointer.
    std::unique_ptr<CtUIListItem> CreateItem(int iIndex) override
    {
        std::unique_ptr<CtUIListItem> pRow(new CountedRow(iIndex, this, m_rGone));
        pRow->Initialize();
        return pRow;
    }
    // With m_bKeys set, each index is its own key. Otherwise the base mapping is used, which the
    // selection cases below treat as key 0 for every index.
    int KeyOfIndex(int i) override { return m_bKeys ? i : CtUIList::KeyOfIndex(i); }

    int& m_rGone;
    // This flag is public so the selection test can switch key schemes between cases without
    // rebuilding the list.
    bool m_bKeys = false;
};

// The box frame is 200 by 200 pixels at (100, 100). Its container holds the template, with a
// "Name" label, and the "Button Selected" sub-picture, both at alpha 0. With bItem1, a childless
// "Item1" button is added so that row 1 can find an existing widget by name.
std::string BoxDocument(bool bItem1)
{
    std::string s = "\t\tFrame = \"ListBox\"\n\t\t{\n\t\t\tLeft = 0 100\n\t\t\tTop = 0 100\n"
                    "\t\t\tRight = 0 300\n\t\t\tBottom = 0 300\n"
                    "\t\t\tFrame = \"FrameCtrl\"\n\t\t\t{\n"
                    "\t\t\t\tButton = \"RowTemplate\"\n\t\t\t\t{\n"
                    "\t\t\t\t\tLeft = 0.05 2\n\t\t\t\t\tTop = 0.1 4\n\t\t\t\t\tRight = 0.95 -2\n"
                    "\t\t\t\t\tBottom = 0.3 24\n\t\t\t\t\tAlpha = 0\n"
                    "\t\t\t\t\tLabel = \"Name\"\n\t\t\t\t\t{\n\t\t\t\t\t}\n\t\t\t\t}\n"
                    "\t\t\t\tSubPicture = \"Button Selected\"\n\t\t\t\t{\n\t\t\t\t\tAlpha = 0\n\t\t\t\t}\n";
    if (bItem1)
        s += "\t\t\t\tButton = \"Item1\"\n\t\t\t\t{\n\t\t\t\t}\n";
    return s + "\t\t\t}\n\t\t}\n";
}

class ListControl : public PanelBench
{
protected:
    // The list is rebuilt on each call and gets the fixture's deletion counter. The bench's UI
    // owns the widgets that the document creates.
    void LoadBox(bool bItem1 = false)
    {
        PutDocument("ui/box.cs", ListDocument(BoxDocument(bItem1)));
        ASSERT_TRUE(m_pUI->LoadLayout("ui/box"));
        m_pList.reset(new BoxList(m_pUI.get(), m_iGone));
        ASSERT_TRUE(m_pList->Initialize());
    }
    // The tolerances absorb float error from adding the template's height repeatedly: 1e-5 on the
    // fraction and 1e-4 on the pixels.
    static bool SameAnchor(const Nx::UIAnchor& a, float fFraction, float fPixels)
    {
        return std::fabs(a.mRelative - fFraction) < 1e-5f && std::fabs(a.mAbsolute - fPixels) < 1e-4f;
    }
    // The list goes first, so its rows are deleted while the bench's UI and the counter still
    // exist.
    void TearDown() override
    {
        m_pList.reset();
        PanelBench::TearDown();
    }
    int m_iGone = 0;
    std::unique_ptr<BoxList> m_pList;
};

// Each row's anchors come from the template's: left and right are copied, and the height is (0.3 +
// 24) - (0.1 + 4) = 0.2 of the container plus 20 pixels. So row i runs from i * (0.2, 20) to (i +
// 1) * (0.2, 20), and the first row starts at the container's top rather than at the template's
// own top.
TEST_F(ListControl, RowsAreCopiesOfTheTemplateStackedUnderTheContainer)
{
    LoadBox();
    ASSERT_EQ(5, m_pList->GetRowCount());
    UIArea* pCtrl = m_pList->GetCtrl();
    ASSERT_NE(nullptr, pCtrl);
    for (int i = 0; i < 5; ++i)
    {
        CtUIListItem* pRow = m_pList->GetRow(i);
        ASSERT_NE(nullptr, pRow);
        EXPECT_EQ(i, pRow->GetIndex());
        // Row names are "Item" followed by the index, and the "Name" label shows that the clone
        // took the template's children along.
        EXPECT_EQ("Item" + std::to_string(i), std::string(pRow->GetName().c_str()));
        EXPECT_EQ(pCtrl, pRow->GetWidget()->GetParent());
        EXPECT_NE(nullptr, m_pUI->FindLabel(pRow->GetWidget(), "Name"))
            << "the template's children came along";
        // Each as tall as the template, from the container's top.
        const UIRegion& r = pRow->GetWidget()->mRegion;
        EXPECT_TRUE(SameAnchor(r.mLeft, 0.05f, 2));
        EXPECT_TRUE(SameAnchor(r.mRight, 0.95f, -2));
        EXPECT_TRUE(SameAnchor(r.mTop, 0.2f * float(i), 20.0f * float(i))) << i;
        EXPECT_TRUE(SameAnchor(r.mBottom, 0.2f * float(i + 1), 20.0f * float(i + 1))) << i;
    }
    const UIRegion& kRow2 = m_pList->GetRow(2)->GetWidget()->mRegion;
    EXPECT_TRUE(SameAnchor(kRow2.mTop, 0.4f, 40));
    EXPECT_TRUE(SameAnchor(kRow2.mBottom, 0.6f, 60));
    // The rows run from 0 to 4. A negative index, one just past the end, or a large one all give
    // null instead of failing.
    for (int i : {-1, 5, 1000})
        EXPECT_EQ(nullptr, m_pList->GetRow(i)) << i;
    // The template, the selection and five rows.
    EXPECT_EQ(7u, pCtrl->GetChildCount());
}

// Row 1 takes over the document's "Item1" button instead of cloning, so the container still holds
// 7 children. The test expects the reused button to carry a "Name" label, although the document
// gives it no children.
TEST_F(ListControl, AnExistingRowButtonIsReused)
{
    LoadBox(true);
    Nx::UIButton* pOld = m_pUI->FindButton(m_pList->GetCtrl(), "Item1");
    ASSERT_NE(nullptr, pOld);
    EXPECT_EQ(pOld, m_pList->GetRow(1)->GetWidget());
    EXPECT_EQ(7u, m_pList->GetCtrl()->GetChildCount());
    EXPECT_NE(nullptr, m_pUI->FindLabel(pOld, "Name"));
}

// Each case stores row 3 under iStored, so a shown selection must cover row 3: 3 * (0.2, 20) to 4
// * (0.2, 20), that is 0.6/60 to 0.8/80. The selected index being above the first shown row hides
// it even when a row exists.
TEST_F(ListControl, TheSelectionGoesOverTheRowOfTheSelectedKeyOrHides)
{
    LoadBox();
    Nx::UISubPicture* pSelection = m_pList->GetSelection();
    ASSERT_NE(nullptr, pSelection);
    struct Case
    {
        int iFirst;
        int iSelected;
        bool bKeys;  // keys are the indexes (else the base's key 0)
        int iStored; // the key a row is stored under, -1: none
        bool bShown;
    } aCases[] = {
        {3, 2, false, 0, false},  // above the first row shown
        {0, 2, false, 0, true},   // the base's key 0: the row under key 0
        {0, 2, false, -1, false}, // no row under key 0
        {0, -1, false, 0, false}, // nothing selected
        {0, 2, true, 2, true},    // a subclass's keys
    };
    for (const Case& c : aCases)
    {
        // Clearing the keyed rows first stops a row stored by an earlier case from leaking into
        // this one.
        m_pList->ClearItems();
        if (c.iStored >= 0)
            m_pList->SetItem(c.iStored, m_pList->GetRow(3));
        m_pList->m_bKeys = c.bKeys;
        m_pList->SetFirstRow(c.iFirst);
        m_pList->SetSelectedIndex(c.iSelected);
        // The alpha is preset to the opposite of the expected value, so the check passes only if
        // UpdateSelection actually wrote it.
        pSelection->SetAlpha(c.bShown ? 0.0f : 1.0f, 0);
        m_pList->UpdateSelection();
        EXPECT_FLOAT_EQ(c.bShown ? 1.0f : 0.0f, pSelection->mRegion.mAlpha) << c.iFirst << " " << c.iSelected;
        if (c.bShown)
        {
            EXPECT_TRUE(SameAnchor(pSelection->mRegion.mTop, 0.6f, 60));
            EXPECT_TRUE(SameAnchor(pSelection->mRegion.mBottom, 0.8f, 80));
        }
    }
    // Selecting no item hides the selection outright.
    m_pList->SelectItem(nullptr);
    EXPECT_FLOAT_EQ(0.0f, pSelection->mRegion.mAlpha);
}

// The second Initialize deletes the five rows it held and forgets their keys. New rows pick up the
// same "Item0".."Item4" widgets by name, so no widget is added to the container.
TEST_F(ListControl, InitialisingAgainDeletesTheOldRowsAndReleaseIsHarmlessTwice)
{
    LoadBox();
    std::vector<Nx::UIButton*> vecWidgets;
    for (int i = 0; i < 5; ++i)
        vecWidgets.push_back(m_pList->GetRow(i)->GetWidget());
    m_pList->SetItem(7, m_pList->GetRow(0));
    ASSERT_TRUE(m_pList->Initialize());
    EXPECT_EQ(5, m_iGone) << "the rows it dropped were deleted";
    EXPECT_EQ(5, m_pList->GetRowCount());
    EXPECT_EQ(nullptr, m_pList->GetItem(7)) << "no key points at a deleted row";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(vecWidgets[size_t(i)], m_pList->GetRow(i)->GetWidget()) << "found again by name";
    EXPECT_EQ(7u, m_pList->GetCtrl()->GetChildCount());

    // Showing and hiding fade the frame.
    Nx::UIFrame* pFrame = m_pUI->FindFrame(nullptr, "ListBox");
    // Hide and Show act on the frame's alpha, 0 and 1, and not on the rows.
    m_pList->Hide();
    EXPECT_FLOAT_EQ(0.0f, pFrame->mRegion.mAlpha);
    m_pList->Show();
    EXPECT_FLOAT_EQ(1.0f, pFrame->mRegion.mAlpha);

    // Index, first-row and selection state are set before Release to show which of them Release
    // clears. Index slot 4 is emptied to -1, while the first row and the selected index survive.
    m_pList->SetIndex(4, 9);
    m_pList->SetFirstRow(2);
    m_pList->SetSelectedIndex(3);
    // The first Release deletes the five rows built by the second Initialize, bringing the count
    // to 10. A second Release finds nothing left and still reports success.
    EXPECT_TRUE(m_pList->Release());
    EXPECT_EQ(10, m_iGone);
    EXPECT_TRUE(m_pList->Release());
    EXPECT_EQ(10, m_iGone);
    EXPECT_EQ(nullptr, m_pList->GetOwner());
    EXPECT_EQ(nullptr, m_pList->GetFrame());
    EXPECT_EQ(nullptr, m_pList->GetRow(0));
    EXPECT_EQ(-1, m_pList->GetIndex(4));
    EXPECT_EQ(2, m_pList->GetFirstRow()) << "kept";
    EXPECT_EQ(3, m_pList->GetSelectedIndex()) << "kept";
    // Without widgets, what needs them does nothing.
    m_pList->Show();
    m_pList->LayoutRows();
    m_pList->UpdateSelection();
    EXPECT_NE(nullptr, m_pUI->FindFrame(nullptr, "ListBox")) << "the widgets stay in the tree";
}

// ---- the extended list control

struct ListExShape
{
    // fBottom is the template's bottom fraction inside the control frame, and each flag drops one
    // piece from the document.
    float fBottom = 0.125f;
    bool bListFrame = true;
    bool bCtrlFrame = true;
    bool bTemplate = true;
    bool bSelection = true;
    bool bSlider = true;
    bool bTitle = true;
};

// The panel is 300 by 340 pixels. The control frame spans x 0 to 280 and y 20 to 340, and the
// slider and arrows fill the strip from x 280 to 300. The template spans the frame's full width
// from the top down to fBottom, and holds two labels, one picture and one sub-picture.
std::string ListExDocument(const ListExShape& k)
{
    std::string s = "\t\tWindow = \"Panel\"\n\t\t{\n\t\t\tLeft = 0 100\n\t\t\tTop = 0 100\n"
                    "\t\t\tRight = 0 400\n\t\t\tBottom = 0 440\n";
    if (k.bListFrame)
    {
        s += "\t\t\tFrame = \"ListFrame\"\n\t\t\t{\n";
        if (k.bTitle)
            s += "\t\t\t\tFrame = \"TitleFrame\"\n\t\t\t\t{\n\t\t\t\t\tTop = 0 0\n\t\t\t\t\tBottom = 0 20\n"
                 "\t\t\t\t\tButton = \"Picture_But0\"\n\t\t\t\t\t{\n\t\t\t\t\t\tRight = 0 40\n\t\t\t\t\t}\n"
                 "\t\t\t\t\tButton = \"Label_But0\"\n\t\t\t\t\t{\n\t\t\t\t\t\tLeft = 0 40\n"
                 "\t\t\t\t\t\tRight = 0 100\n\t\t\t\t\t}\n"
                 "\t\t\t\t\tButton = \"Label_But1\"\n\t\t\t\t\t{\n\t\t\t\t\t\tLeft = 0 100\n"
                 "\t\t\t\t\t\tRight = 0 200\n\t\t\t\t\t}\n"
                 "\t\t\t\t\tButton = \"Close Button\"\n\t\t\t\t\t{\n\t\t\t\t\t\tLeft = 0 260\n\t\t\t\t\t}\n"
                 "\t\t\t\t}\n";
        // The template and the selection go inside the control frame, so dropping the frame also
        // drops both of them.
        if (k.bCtrlFrame)
        {
            s += "\t\t\t\tFrame = \"ListCtrlFrame\"\n\t\t\t\t{\n\t\t\t\t\tLeft = 0 0\n\t\t\t\t\tTop = 0 20\n"
                 "\t\t\t\t\tRight = 0 280\n\t\t\t\t\tBottom = 0 340\n";
            if (k.bTemplate)
                s += "\t\t\t\t\tButton = \"ModelItem\"\n\t\t\t\t\t{\n\t\t\t\t\t\tLeft = 0 0\n"
                     "\t\t\t\t\t\tTop = 0 0\n\t\t\t\t\t\tRight = 1 0\n\t\t\t\t\t\tBottom = " +
                     std::to_string(k.fBottom) +
                     " 0\n\t\t\t\t\t\tAlpha = 0\n"
                     "\t\t\t\t\t\tLabel = \"Label0\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tRight = 0.5 0\n"
                     "\t\t\t\t\t\t}\n"
                     "\t\t\t\t\t\tLabel = \"Label1\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t\tLeft = 0.5 0\n"
                     "\t\t\t\t\t\t}\n"
                     "\t\t\t\t\t\tPicture = \"Pic0\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t}\n"
                     "\t\t\t\t\t\tSubPicture = \"SubPic0\"\n\t\t\t\t\t\t{\n\t\t\t\t\t\t}\n"
                     "\t\t\t\t\t}\n";
            if (k.bSelection)
                s += "\t\t\t\t\tSubPicture = \"Button Select\"\n\t\t\t\t\t{\n\t\t\t\t\t\tAlpha = 0\n"
                     "\t\t\t\t\t}\n";
            s += "\t\t\t\t}\n";
        }
        if (k.bSlider)
            s +=
                "\t\t\t\tSlider = \"Scroll\"\n\t\t\t\t{\n\t\t\t\t\tLeft = 0 280\n\t\t\t\t\tTop = 0 20\n"
                "\t\t\t\t\tRight = 0 300\n\t\t\t\t\tBottom = 0 340\n\t\t\t\t}\n"
                "\t\t\t\tButton = \"Up Button\"\n\t\t\t\t{\n\t\t\t\t\tLeft = 0 280\n\t\t\t\t\tRight = 0 300\n"
                "\t\t\t\t\tBottom = 0 20\n\t\t\t\t}\n"
                "\t\t\t\tButton = \"Down Button\"\n\t\t\t\t{\n\t\t\t\t\tLeft = 0 280\n\t\t\t\t\tTop = 0 340\n"
                "\t\t\t\t\tRight = 0 300\n\t\t\t\t\tBottom = 0 360\n\t\t\t\t}\n";
        s += "\t\t\t}\n";
    }
    return s + "\t\t}\n";
}

class ListControlEx : public PanelBench
{
protected:
    // The previous list is deleted and the UI cleared before loading, so no widget or handler from
    // an earlier case survives. The short Advance lets time-driven updates run once. The result is
    // Initialize's own, so refusal tests can check it while the document still loads.
    bool Make(const ListExShape& kShape = ListExShape())
    {
        m_pList.reset();
        m_pUI->Clear();
        PutDocument("ui/listex.cs", ListDocument(ListExDocument(kShape)));
        EXPECT_TRUE(m_pUI->LoadLayout("ui/listex"));
        m_pList.reset(new CtUIListEx(m_pUI.get(), m_pUI->FindWindow(nullptr, "Panel")));
        const bool bMade = m_pList->Initialize();
        Advance(0.01);
        return bMade;
    }
    // Items with keys 100 + i, label 0 "item i".
    void Fill(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
            m_pList->AddItem(100 + i)->SetLabel(0, Nx::String(("item " + std::to_string(i)).c_str()));
        m_pList->Refresh();
        Advance(0.01);
    }
    // "(none)" marks a label index that the row's control lacks, so a missing label shows up as a
    // text mismatch rather than a crash.
    std::string LabelText(int iRow, int iLabel)
    {
        Nx::UILabel* pLabel = m_pList->GetItemCtrlAt(iRow)->GetLabel(iLabel);
        return pLabel ? pLabel->GetText().c_str() : "(none)";
    }
    // A press and then a release at the centre of the row's button; true only if the widget
    // accepted both.
    bool Release(int iRow, uint16_t uKey = Nx::KEY_MOUSE_LEFT)
    {
        UIArea* p = m_pList->GetItemCtrlAt(iRow)->GetWidget();
        return Key(p, uKey, true, Centre(p)) && Key(p, uKey, false, Centre(p));
    }
    void TearDown() override
    {
        m_pList.reset();
        PanelBench::TearDown();
    }
    std::unique_ptr<CtUIListEx> m_pList;
};

// The number of rows is how many template heights fit in the frame: 1 / 0.1 = 10, 1 / 0.125 = 8,
// and 1 / 0.3 gives 3. A zero or negative bottom is refused with a report and leaves no item
// controls.
TEST_F(ListControlEx, TheTemplatesHeightGivesTheNumberOfItemControls)
{
    struct Case
    {
        float fBottom;
        int iRows; // -1: refused
    } aCases[] = {{0.1f, 10}, {0.125f, 8}, {0.3f, 3}, {0.0f, -1}, {-0.2f, -1}};
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.fBottom);
        ListExShape k;
        k.fBottom = c.fBottom;
        m_kReports.Clear();
        const bool bMade = Make(k);
        if (c.iRows < 0)
        {
            EXPECT_FALSE(bMade);
            EXPECT_TRUE(m_kReports.Has("CtUIListEx::Initialize() Error!", "ModelItem Bottom is zero"))
                << m_kReports.Dump();
            EXPECT_EQ(0u, m_pList->GetItemCtrlCount());
            continue;
        }
        ASSERT_TRUE(bMade) << m_kReports.Dump();
        EXPECT_EQ(c.iRows, m_pList->GetRows());
        ASSERT_EQ(size_t(c.iRows), m_pList->GetItemCtrlCount());
        for (int i = 0; i < c.iRows; ++i)
        {
            CtUIListItemEx* pCtrl = m_pList->GetItemCtrlAt(i);
            EXPECT_EQ("ItemCtrl" + std::to_string(i), std::string(pCtrl->GetWidget()->GetName().c_str()));
            EXPECT_EQ(m_pList->GetCtrlFrame(), pCtrl->GetWidget()->GetParent());
            EXPECT_EQ(2u, pCtrl->GetLabelCount());
            EXPECT_EQ(1u, pCtrl->GetPictureCount());
            EXPECT_EQ(1u, pCtrl->GetSubPictureCount());
            // Control i is stacked at fBottom * i to fBottom * (i + 1) of the frame, and it is
            // visible even before any item is added.
            EXPECT_NEAR(c.fBottom * float(i), pCtrl->GetWidget()->mRegion.mTop.mRelative, 1e-5);
            EXPECT_NEAR(c.fBottom * float(i + 1), pCtrl->GetWidget()->mRegion.mBottom.mRelative, 1e-5);
            EXPECT_FLOAT_EQ(1.0f, pCtrl->GetWidget()->mRegion.mAlpha);
        }
        EXPECT_EQ(nullptr, m_pList->GetItemCtrlAt(c.iRows));
        // A slider value of 1 stands for the top of the list, where it starts.
        EXPECT_FLOAT_EQ(1.0f, m_pList->GetSlider()->GetValue()) << "at the top";
        EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
    }
}

TEST_F(ListControlEx, ADocumentLackingAPieceIsRefusedWithItsLine)
{
    struct Case
    {
        // The member pointer picks which flag to clear, so one loop covers each required piece.
        // The report texts are matched as the list writes them.
        bool ListExShape::*pbMissing;
        const char* pcText;
    } aCases[] = {
        {&ListExShape::bListFrame, "UIFrame(ListFrame) is not exist"},
        {&ListExShape::bCtrlFrame, "UICtrl(ListCtrl) is not exist"},
        {&ListExShape::bTemplate, "UIModelItem is not exist"},
        {&ListExShape::bSelection, "Button Selected is not exist"},
    };
    for (const Case& c : aCases)
    {
        ListExShape k;
        k.*c.pbMissing = false;
        m_kReports.Clear();
        EXPECT_FALSE(Make(k)) << c.pcText;
        // Exactly one report per missing piece: Initialize stops at the first one it lacks.
        ASSERT_EQ(1u, m_kReports.Count()) << m_kReports.Dump();
        EXPECT_TRUE(m_kReports.Has("CtUIListEx::Initialize() Error!", c.pcText)) << m_kReports.Dump();
    }
    // The optional pieces may be missing.
    ListExShape k;
    k.bSlider = false;
    k.bTitle = false;
    EXPECT_TRUE(Make(k));
    Fill(12);
    EXPECT_EQ("item 0", LabelText(0, 0));
    EXPECT_FALSE(m_pList->GetHeader()->GetCloseButton());
    // With no UI system, Initialize refuses before looking up any widget.
    CtUIListEx kNoUI(nullptr, nullptr);
    m_kReports.Clear();
    EXPECT_FALSE(kNoUI.Initialize());
    EXPECT_TRUE(m_kReports.Has("CtUIListEx::Initialize() Error!", "UISystem is not exist"));
}

// Fill(3) into 8 rows: rows 0 to 2 are enabled and take events. Rows 3 to 7 are disabled, their
// labels set to a single space, and their labels, picture and sub-picture faded to 0.
TEST_F(ListControlEx, RowsWithoutAnItemAreClearedAndTheSliderShowsOnlyWhenNeeded)
{
    ASSERT_TRUE(Make());
    Fill(3);
    for (int i = 0; i < 8; ++i)
    {
        Nx::UIButton* pButton = m_pList->GetItemCtrlAt(i)->GetWidget();
        const bool bItem = i < 3;
        EXPECT_EQ(bItem, (pButton->GetState() & Nx::UIButton::STATE_ENABLED) != 0) << i;
        EXPECT_EQ(bItem, pButton->mReceivesEvents) << i;
        EXPECT_EQ(bItem ? "item " + std::to_string(i) : " ", LabelText(i, 0)) << i;
        EXPECT_FLOAT_EQ(bItem ? 1.0f : 0.0f, m_pList->GetItemCtrlAt(i)->GetLabel(0)->mRegion.mAlpha) << i;
        if (!bItem)
        {
            EXPECT_EQ(" ", LabelText(i, 1));
            EXPECT_FLOAT_EQ(0.0f, m_pList->GetItemCtrlAt(i)->GetPicture(0)->mRegion.mAlpha);
            EXPECT_FLOAT_EQ(0.0f, m_pList->GetItemCtrlAt(i)->GetSubPicture(0)->mRegion.mAlpha);
        }
    }
    // Everything fits: no slider, no arrows, the rows reach the slider's right.
    EXPECT_FLOAT_EQ(0.0f, m_pList->GetSlider()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, m_pList->GetUpArrow()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(0.0f, m_pList->GetDownArrow()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(300, m_pList->GetCtrlFrame()->mRegion.mRight.mAbsolute);

    Fill(12);
    EXPECT_FLOAT_EQ(1.0f, m_pList->GetSlider()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(1.0f, m_pList->GetUpArrow()->mRegion.mAlpha);
    EXPECT_FLOAT_EQ(280, m_pList->GetCtrlFrame()->mRegion.mRight.mAbsolute);
    EXPECT_EQ("item 7", LabelText(7, 0));

    // Sub-pictures take the root's skin and their face.
    m_pList->FindItem(101)->SetSubPicture(0, "Lobby", "Shade");
    m_pList->Refresh();
    Nx::UISubPicture* pSub = m_pList->GetItemCtrlAt(1)->GetSubPicture(0);
    EXPECT_EQ(m_pUI->GetSkin(Nx::String("Lobby")), pSub->GetSkin());
    EXPECT_FLOAT_EQ(1.0f, pSub->mRegion.mAlpha);
}

TEST_F(ListControlEx, TheTopStaysInRangeThroughRemovalsTheWheelAndTheSlider)
{
    ASSERT_TRUE(Make());
    Fill(12);
    // With 12 items in 8 rows, the largest top is 12 - 8 = 4, so SetTop(4) is kept and row 0 shows
    // item 4.
    m_pList->SetTop(4);
    m_pList->Refresh();
    EXPECT_EQ(4, m_pList->GetTop());
    EXPECT_EQ("item 4", LabelText(0, 0));
    // Removing keys 103 to 111 leaves 3 items, so Refresh pulls the top back to 0. The nine
    // removed items wait in the pool.
    for (int i = 3; i < 12; ++i)
        m_pList->RemoveItem(100 + i);
    m_pList->Refresh();
    EXPECT_EQ(0, m_pList->GetTop());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("item " + std::to_string(i), LabelText(i, 0));
    EXPECT_EQ(9u, m_pList->GetPoolSize());

    struct Case
    {
        int iTop;
        float fWheel;
        int iExpected;
    } aCases[] = {{3, 1.5f, 1}, {3, -0.5f, 3}, {3, -2.0f, 4}, {1, 5.0f, 0}, {2, -1e30f, 2}};
    m_pList->RemoveAllItems();
    Fill(12);
    for (const Case& c : aCases)
    {
        m_pList->SetTop(c.iTop);
        // Through the control frame's own wheel handler.
        UIArea* pFrame = m_pList->GetCtrlFrame();
        Nx::Vector2i at = Centre(pFrame);
        // The handler is called directly with the frame's centre, the way the UI would pass a
        // wheel event.
        ASSERT_TRUE(pFrame->mOnScroll(pFrame, &at, c.fWheel));
        EXPECT_EQ(c.iExpected, m_pList->GetTop()) << c.iTop << " " << c.fWheel;
        // The slider mirrors the top as 1 - top / 4: top 1 is 0.75 and top 4 is 0.
        EXPECT_FLOAT_EQ(1.0f - float(c.iExpected) / 4.0f, m_pList->GetSlider()->GetValue());
    }
    // The slider, moved by the player, sets the top and the rows follow.
    m_pList->GetSlider()->SetValue(0.5f);
    Advance(1.0);
    Advance(0.01);
    EXPECT_EQ(2, m_pList->GetTop());
    EXPECT_EQ("item 2", LabelText(0, 0));
}

TEST_F(ListControlEx, TheSelectionFollowsItsKeyAndHidesOutOfView)
{
    ASSERT_TRUE(Make());
    Fill(12);
    Nx::UISubPicture* pSelection = m_pList->GetSelection();
    // Key 107 is the eighth item, so with top 0 it sits on row 7 and the selection takes that
    // row's anchors.
    m_pList->SetSelectedKey(107);
    m_pList->Refresh();
    EXPECT_FLOAT_EQ(1.0f, pSelection->mRegion.mAlpha);
    const UIRegion& kRow7 = m_pList->GetItemCtrlAt(7)->GetWidget()->mRegion;
    EXPECT_FLOAT_EQ(kRow7.mTop.mRelative, pSelection->mRegion.mTop.mRelative);
    EXPECT_FLOAT_EQ(kRow7.mBottom.mRelative, pSelection->mRegion.mBottom.mRelative);
    // One row past the last item control.
    m_pList->SetSelectedKey(108);
    m_pList->Refresh();
    EXPECT_FLOAT_EQ(0.0f, pSelection->mRegion.mAlpha);
    m_pList->SetTop(1);
    m_pList->Refresh();
    EXPECT_FLOAT_EQ(1.0f, pSelection->mRegion.mAlpha);
    // A key no item has.
    m_pList->SetSelectedKey(5);
    m_pList->Refresh();
    EXPECT_FLOAT_EQ(0.0f, pSelection->mRegion.mAlpha);
}

TEST_F(ListControlEx, ReleasesOnOneItemWithinTheTimeAreDoubleClicks)
{
    // The double-click time comes from this source. The steps below treat a gap of 0.45 s as in
    // time and 0.6 s as too late.
    m_pUI->SetDoubleClickSource([] { return 500u; });
    ASSERT_TRUE(Make());
    Fill(12);
    std::vector<std::string> vecHeard;
    m_pList->SetOnLeftClick([&](int k, bool b)
                            { vecHeard.push_back("left " + std::to_string(k) + (b ? " down" : " up")); });
    m_pList->SetOnRightClick([&](int k, bool b)
                             { vecHeard.push_back("right " + std::to_string(k) + (b ? " down" : " up")); });
    m_pList->SetOnDoubleClick([&](int k) { vecHeard.push_back("double " + std::to_string(k)); });
    struct Step
    {
        double dAfter; // seconds since the step before
        int iRow;
        int iDoubles; // double clicks heard so far
    } aSteps[] = {
        {0.0, 2, 0}, {0.2, 2, 1},  {0.2, 2, 2}, // the third within the time is another
        {0.2, 3, 2}, {0.1, 2, 2},  {0.1, 2, 3}, // another item in between starts anew
        {0.6, 2, 3}, {0.45, 2, 4},              // too late, then in time again
    };
    int iStep = 0;
    for (const Step& s : aSteps)
    {
        if (s.dAfter > 0)
            Advance(s.dAfter);
        EXPECT_TRUE(Release(s.iRow));
        int iDoubles = 0;
        for (const std::string& sLine : vecHeard)
            iDoubles += sLine.compare(0, 6, "double") == 0;
        EXPECT_EQ(s.iDoubles, iDoubles) << "step " << iStep;
        ++iStep;
    }
    // Row 2 holds key 102 at top 0, and the clicks also selected it.
    EXPECT_EQ("double 102", vecHeard.back());
    EXPECT_EQ(102, m_pList->GetSelectedKey());

    // The right button selects too and says which way it went.
    vecHeard.clear();
    // The right button reports both press and release with the item's key, selects the item and
    // shows the selection.
    EXPECT_TRUE(Release(5, Nx::KEY_MOUSE_RIGHT));
    EXPECT_EQ((std::vector<std::string>{"right 105 down", "right 105 up"}), vecHeard);
    EXPECT_EQ(105, m_pList->GetSelectedKey());
    EXPECT_FLOAT_EQ(1.0f, m_pList->GetSelection()->mRegion.mAlpha);

    // A point outside, another key, or an empty row does nothing.
    vecHeard.clear();
    UIArea* pRow = m_pList->GetItemCtrlAt(1)->GetWidget();
    // Both releases are accepted but ignored: the point is outside the row, or the key is not a
    // mouse button.
    EXPECT_TRUE(Key(pRow, Nx::KEY_MOUSE_LEFT, false, Nx::Vector2i(0, 0)));
    EXPECT_TRUE(Key(pRow, 28, false, Centre(pRow)));
    EXPECT_TRUE(vecHeard.empty());
    m_pList->RemoveAllItems();
    Fill(2);
    vecHeard.clear();
    // After Fill(2), row 4 has no item, so a release there is accepted and triggers nothing, and
    // no report is made.
    EXPECT_TRUE(Release(4));
    EXPECT_TRUE(vecHeard.empty());
    EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
}

TEST_F(ListControlEx, AClickOnNoItemControlIsLoggedByItsButton)
{
    ASSERT_TRUE(Make());
    Fill(3);
    struct Case
    {
        uint16_t uKey;
        const char* pcTitle;
    } aCases[] = {{Nx::KEY_MOUSE_LEFT, "CtUIListEx::OnItemButton() MouseLeft Error!"},
                  {Nx::KEY_MOUSE_RIGHT, "CtUIListEx::OnItemButton() MouseRight Error!"}};
    for (const Case& c : aCases)
    {
        m_kReports.Clear();
        Nx::Vector2i at = Centre(m_pList->GetCtrlFrame());
        // The control frame is not an item control, so the index lookup gives -1. Each button logs
        // one report under its own title, and the call still returns true.
        EXPECT_TRUE(m_pList->OnItemButton(m_pList->GetCtrlFrame(), &at, c.uKey, false));
        ASSERT_EQ(1u, m_kReports.Count());
        EXPECT_TRUE(m_kReports.Has(c.pcTitle, "ItemCtrl index is -1")) << m_kReports.Dump();
    }
}

TEST_F(ListControlEx, ItemsAndControlsAreKeptByKeyAndIndexAndPooledItemsKeepTheirTexts)
{
    ASSERT_TRUE(Make());
    m_kReports.Clear();
    // Control 3 already exists among the eight, so adding it is refused with a report and the
    // count stays 8.
    EXPECT_FALSE(m_pList->AddItemCtrl(3));
    EXPECT_TRUE(m_kReports.Has("CtUIListEx::AddItemCtrl() Error!", "itemctrl(3) is exist"));
    EXPECT_EQ(8u, m_pList->GetItemCtrlCount());

    Nx::CtUIListItemVir* pFirst = m_pList->AddItem(7);
    pFirst->SetLabel(0, "old zero");
    pFirst->SetLabel(1, "old one");
    EXPECT_EQ(pFirst, m_pList->AddItem(7)) << "the same key gives the same item";
    // Removal succeeds even for a key no item holds. The removed item goes to the pool without its
    // texts being cleared.
    EXPECT_TRUE(m_pList->RemoveItem(7));
    EXPECT_TRUE(m_pList->RemoveItem(7)) << "true also when none has it";
    EXPECT_EQ(1u, m_pList->GetPoolSize());
    // The pooled item is reused under the new key. Only label 0 is rewritten, so label 1 still
    // shows "old one" from before.
    Nx::CtUIListItemVir* pReused = m_pList->AddItem(9);
    EXPECT_EQ(pFirst, pReused);
    EXPECT_EQ(9, pReused->GetKey());
    EXPECT_EQ(0u, m_pList->GetPoolSize());
    pReused->SetLabel(0, "new zero");
    m_pList->Refresh();
    EXPECT_EQ("new zero", LabelText(0, 0));
    EXPECT_EQ("old one", LabelText(0, 1));
    // Indexes past the template's children are left alone.
    pReused->SetLabel(5, "nowhere");
    pReused->SetSubPicture(3, "Lobby", "Shade");
    m_pList->Refresh();
    EXPECT_EQ(0, m_pList->IndexOfKey(9));
    EXPECT_EQ(-1, m_pList->IndexOfKey(7));
    EXPECT_EQ(nullptr, m_pList->GetItemAtRow(1));
    // Only the item controls' widgets map to rows, so the template gives -1.
    EXPECT_EQ(0, m_pList->RowOfWidget(m_pList->GetItemCtrlAt(0)->GetWidget()));
    EXPECT_EQ(-1, m_pList->RowOfWidget(m_pList->GetTemplate()));
}

TEST_F(ListControlEx, TheHeadersButtonsReportTheirColumnsAndTheCloseButtonCloses)
{
    ASSERT_TRUE(Make());
    Nx::CtUIListHeader* pHeader = m_pList->GetHeader();
    ASSERT_NE(nullptr, pHeader);
    std::vector<int> vecColumns, vecClosed;
    pHeader->SetColumnCallback([&](int i) { vecColumns.push_back(i); });
    pHeader->SetCloseCallback([&](int i) { vecClosed.push_back(i); });
    // The title frame has only Label_But0 and Label_But1, so label button 2 is null.
    EXPECT_EQ(nullptr, pHeader->GetLabelButton(2));
    // The three key events on each button leave one column entry: label button 1 gives 1, picture
    // button 0 gives 0, and label button 0 gives 0. The close button reports 0 once, to the close
    // callback only.
    for (Nx::UIButton* pButton : {pHeader->GetLabelButton(1), pHeader->GetPictureButton(0),
                                  pHeader->GetLabelButton(0), pHeader->GetCloseButton()})
    {
        ASSERT_NE(nullptr, pButton);
        EXPECT_TRUE(Key(pButton, Nx::KEY_MOUSE_LEFT, true, Centre(pButton)));
        EXPECT_TRUE(Key(pButton, Nx::KEY_MOUSE_LEFT, false, Centre(pButton)));
        EXPECT_TRUE(Key(pButton, Nx::KEY_MOUSE_RIGHT, false, Centre(pButton)));
    }
    EXPECT_EQ((std::vector<int>{1, 0, 0}), vecColumns);
    EXPECT_EQ(std::vector<int>{0}, vecClosed);

    pHeader->SetLabelButtonSkin(1, "Lobby");
    EXPECT_EQ(m_pUI->GetSkin(Nx::String("Lobby")), pHeader->GetLabelButton(1)->GetPicture().GetSkin());
    // SetLabelButtonLeft on a missing column, 9, is expected to be ignored.
    pHeader->SetLabelButtonLeft(1, 0.5f, 3);
    EXPECT_FLOAT_EQ(0.5f, pHeader->GetLabelButton(1)->mRegion.mLeft.mRelative);
    pHeader->SetLabelButtonLeft(9, 0.5f, 3);

    // A key anywhere on the list's frames reaches the list-key callback as key 0.
    std::vector<std::string> vecKeys;
    // A key on the list frame reaches the callback with key 0, whatever the key pressed.
    m_pList->SetOnListKey([&](int k, bool b)
                          { vecKeys.push_back(std::to_string(k) + (b ? " down" : " up")); });
    UIArea* pFrame = m_pList->GetListFrame();
    EXPECT_TRUE(Key(pFrame, 28, true, Centre(pFrame)));
    EXPECT_EQ(std::vector<std::string>{"0 down"}, vecKeys);
}
} // namespace

namespace
{
// A handler of another object, bound after the list's own.
struct ListExOtherHandler
{
    bool OnValueChange(UIArea*)
    {
        ++iCalls;
        return true;
    }
    int iCalls = 0;
};
} // namespace

// Deleting the list clears its own key, scroll and tooltip handlers from every widget it bound. It
// leaves the slider handler that another object bound afterwards, which still counts one call.
TEST_F(ListControlEx, ADeletedListLeavesNoHandlerOfItsOwnOnTheWidgets)
{
    ASSERT_TRUE(Make());
    Fill(3);
    Nx::CtUIListHeader* pHeader = m_pList->GetHeader();
    std::vector<UIArea*> vecKeyed = {
        m_pList->GetListFrame(),    m_pList->GetCtrlFrame(),   m_pList->GetTitleFrame(),
        m_pList->GetUpArrow(),      m_pList->GetDownArrow(),   pHeader->GetPictureButton(0),
        pHeader->GetLabelButton(1), pHeader->GetCloseButton(), m_pList->GetItemCtrlAt(0)->GetWidget()};
    for (UIArea* p : vecKeyed)
        ASSERT_TRUE(p && p->mOnKey);
    Nx::UISlider* pSlider = m_pList->GetSlider();
    ListExOtherHandler kOther;
    // Binding over the slider's handler after Make shows that the list's deletion touches only
    // handlers that are still its own.
    pSlider->mOnValueChange = fastdelegate::MakeDelegate(&kOther, &ListExOtherHandler::OnValueChange);

    m_pList.reset();
    for (UIArea* p : vecKeyed)
        EXPECT_FALSE(p->mOnKey) << p->GetName().c_str();
    EXPECT_FALSE(vecKeyed[0]->mOnScroll);
    EXPECT_FALSE(vecKeyed.back()->mOnTooltip);
    ASSERT_TRUE(pSlider->mOnValueChange) << "another object's handler stays";
    pSlider->mOnValueChange(pSlider);
    EXPECT_EQ(1, kOther.iCalls);
    // Input still reaches the widgets, which answer by themselves now.
    for (UIArea* p : vecKeyed)
    {
        // The results are ignored: the widgets only have to take the input without reaching the
        // deleted list.
        Key(p, Nx::KEY_MOUSE_LEFT, true, Centre(p));
        Key(p, Nx::KEY_MOUSE_LEFT, false, Centre(p));
    }
}
