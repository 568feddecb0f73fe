// The panels' layout tables (lobbyui/PanelLayout.h) against small UI trees
// made on the panel bench: what a layout lacks is logged and refused when
// the panel needs it, and left null when it does not.
#include "PanelBench.h"

#include "lobbyui/PanelKeys.h"
#include "lobbyui/PanelLayout.h"
#include "lobbyui/UIKinds.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const char* const kProbeTitle = "LayoutProbe::Initialize() Error!";

class LayoutProbe
{
public:
    bool Bind(Nx::UIRoot* pRoot)
    {
        typedef Nx::LayoutRow<LayoutProbe> Row;
        const Row aLayout[] = {
            {{}, &m_pWindow, "Probe Window", Nx::WIDGET_REQUIRED, &Nx::panelkey::Swallow, "no probe window"},
            {&m_pWindow, &m_pOk, "Ok", Nx::WIDGET_REQUIRED, &LayoutProbe::OnOk},
            {&m_pWindow, &m_pNote, "Note", Nx::WIDGET_OPTIONAL},
            {&m_pWindow, &m_pFrame, "Inner Frame", Nx::WIDGET_OPTIONAL},
            {&m_pFrame, &m_pInner, "Inner", Nx::WIDGET_OPTIONAL, &LayoutProbe::OnOk},
        };
        return Nx::BindLayout(pRoot, this, aLayout, kProbeTitle);
    }
    bool OnOk(Nx::UIArea*, const Nx::Vector2i*, uint16_t, bool)
    {
        ++m_iClicks;
        return true;
    }

    Nx::UIWindow* m_pWindow = nullptr;
    Nx::UIButton* m_pOk = nullptr;
    Nx::UILabel* m_pNote = nullptr;
    Nx::UIFrame* m_pFrame = nullptr;
    Nx::UIButton* m_pInner = nullptr;
    int m_iClicks = 0;
};

class PanelLayout : public PanelTest::PanelBench
{
};
} // namespace

TEST_F(PanelLayout, WhatALayoutLacksIsLoggedAndRefusedOnlyWhenThePanelNeedsIt)
{
    enum OkKind
    {
        OK_BUTTON,
        OK_LABEL,
        OK_NONE,
    };
    struct Case
    {
        const char* pcWhat;
        bool bWindow;
        OkKind eOk;
        bool bNote;
        bool bFrame;
        bool bBound;
        const char* pcLogged; // null: nothing logged
    };
    const Case cases[] = {
        {"everything", true, OK_BUTTON, true, true, true, nullptr},
        {"no optional label", true, OK_BUTTON, false, true, true, nullptr},
        {"no optional frame", true, OK_BUTTON, true, false, true, nullptr},
        {"no required button", true, OK_NONE, true, true, false, "the layout lacks \"Ok\""},
        {"the button's name on a label", true, OK_LABEL, true, true, false, "the layout lacks \"Ok\""},
        {"no window, the row's own text", false, OK_NONE, false, false, false, "no probe window"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pcWhat);
        m_pUI.reset(new PanelTest::BenchUI([this] { return &m_texts; }));
        m_kReports.Clear();
        // An "Inner" outside the window: a row under a missing frame must not
        // fall back to the whole UI and find it.
        ASSERT_NE(nullptr, Nx::GetAreaOfKind<Nx::UIButton>(m_pUI.get(), "Inner"));
        if (c.bWindow)
        {
            Nx::UIWindow* pWindow = Nx::GetAreaOfKind<Nx::UIWindow>(m_pUI.get(), "Probe Window");
            ASSERT_NE(nullptr, pWindow);
            if (c.eOk == OK_BUTTON)
                Nx::GetChildOfKind<Nx::UIButton>(pWindow, "Ok");
            else if (c.eOk == OK_LABEL)
                Nx::GetChildOfKind<Nx::UILabel>(pWindow, "Ok");
            if (c.bNote)
                Nx::GetChildOfKind<Nx::UILabel>(pWindow, "Note");
            if (c.bFrame)
                Nx::GetChildOfKind<Nx::UIButton>(Nx::GetChildOfKind<Nx::UIFrame>(pWindow, "Inner Frame"),
                                                 "Inner");
        }

        LayoutProbe kProbe;
        EXPECT_EQ(c.bBound, kProbe.Bind(m_pUI.get()));
        if (c.pcLogged)
        {
            EXPECT_EQ(1u, m_kReports.Count()) << m_kReports.Dump();
            EXPECT_TRUE(m_kReports.Has(kProbeTitle, c.pcLogged)) << m_kReports.Dump();
        }
        else
            EXPECT_EQ(0u, m_kReports.Count()) << m_kReports.Dump();
        EXPECT_EQ(c.bWindow, kProbe.m_pWindow != nullptr);
        if (!c.bBound)
        {
            // The walk ends at the missing widget: nothing after it is looked up.
            EXPECT_EQ(nullptr, kProbe.m_pNote);
            continue;
        }
        ASSERT_NE(nullptr, kProbe.m_pOk);
        EXPECT_EQ(c.bNote, kProbe.m_pNote != nullptr);
        EXPECT_EQ(c.bFrame, kProbe.m_pInner != nullptr);
        // The rows' key handlers are bound: the panel's own, and the free one.
        EXPECT_TRUE(Key(kProbe.m_pOk, Nx::KEY_MOUSE_LEFT, false, Centre(kProbe.m_pOk)));
        EXPECT_EQ(1, kProbe.m_iClicks);
        EXPECT_TRUE(Key(kProbe.m_pWindow, Nx::KEY_MOUSE_LEFT, false, Centre(kProbe.m_pWindow)));
        EXPECT_EQ(1, kProbe.m_iClicks);
        EXPECT_FALSE(kProbe.m_pNote && kProbe.m_pNote->mOnKey) << "a row without a handler binds none";
    }
}
