// The client UI's layout reading and typed finds over a real UI root: a
// document read from a file into the root (again without doubling it), files
// that cannot be read, and finds whose first hit by name must be of the
// kind asked for.
#include "ControlSupport.h"

#include "ui/NxUIButton.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIWindow.h"

#include "testkit/FileReports.h"
#include "testkit/ScratchTest.h"
#include "testkit/WorkingFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

namespace
{
using ClientTest::RootedUI;

const char* const kLayout = "//NxA\n"
                            "Root\n{\n\tLayout\n\t{\n"
                            "\t\tWindow = \"First\"\n\t\t{\n"
                            "\t\t\tButton = \"Go\"\n\t\t\t{\n\t\t\t}\n"
                            "\t\t\tCheckbox = \"Box\"\n\t\t\t{\n\t\t\t}\n"
                            "\t\t\tLabel = \"Note\"\n\t\t\t{\n\t\t\t}\n"
                            // An area named like the window below, met first depth first.
                            "\t\t\tArea = \"Second\"\n\t\t\t{\n\t\t\t}\n"
                            "\t\t}\n"
                            "\t\tWindow = \"Second\"\n\t\t{\n"
                            "\t\t\tButton = \"Go\"\n\t\t\t{\n\t\t\t}\n"
                            "\t\t\tArea = \"Inner\"\n\t\t\t{\n"
                            "\t\t\t\tButton = \"Deep\"\n\t\t\t\t{\n\t\t\t\t}\n"
                            "\t\t\t}\n"
                            "\t\t}\n"
                            "\t}\n}\n";

class ClientUIFind : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        m_pWorking.reset(new dvtest::WorkingFolder(m_sDir));
        ASSERT_TRUE(m_pWorking->Entered());
        ASSERT_TRUE(MkDir(P("ui")));
        ASSERT_TRUE(MkDir(P("ui/layout")));
        Put(P("ui/layout/panel.cs"), kLayout);
    }
    void TearDown() override
    {
        m_pWorking.reset();
        ScratchTest::TearDown();
    }

    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
    ClientTest::Calls m_kCalls;
    RootedUI m_ui{m_kCalls};
    FileReports m_kReports;
};

TEST_F(ClientUIFind, ALayoutIsReadIntoTheRootOnceWhateverTheReadings)
{
    ASSERT_TRUE(m_ui.LoadLayout("ui/layout/panel"));
    EXPECT_EQ(0u, m_kReports.Count());
    ASSERT_EQ(2u, m_ui.m_root.GetAreaCount());
    Nx::UIWindow* pFirst = m_ui.FindWindow(nullptr, "First");
    ASSERT_NE(nullptr, pFirst);
    // Read again: the same widgets take the document again.
    ASSERT_TRUE(m_ui.LoadLayout("ui/layout/panel.cs"));
    EXPECT_EQ(2u, m_ui.m_root.GetAreaCount());
    EXPECT_EQ(pFirst, m_ui.FindWindow(nullptr, "first"));
    EXPECT_EQ(4u, pFirst->GetChildCount());
}

TEST_F(ClientUIFind, LayoutsThatCannotBeReadAreLoggedOnce)
{
    Put(P("ui/layout/broken.cs"), "//NxA\nRoot\n{\n\tLayout\n\t{\n");
    for (const char* pcPath :
         {"ui/layout/missing", "ui/layout/broken", "../ui/layout/panel", "/etc/passwd", ""})
    {
        m_kReports.Clear();
        EXPECT_FALSE(m_ui.LoadLayout(pcPath)) << pcPath;
        ASSERT_EQ(1u, m_kReports.Count()) << pcPath;
        EXPECT_EQ("ClientUI::LoadLayout Error !", m_kReports.All()[0].sTitle);
        EXPECT_EQ(std::string("Load layout ") + pcPath + " error", m_kReports.All()[0].sText);
    }
    EXPECT_EQ(0u, m_ui.m_root.GetAreaCount());
    // Without a UI root (the headless UI) nothing is read.
    m_ui.m_pEngineUI = nullptr;
    m_kReports.Clear();
    EXPECT_FALSE(m_ui.LoadLayout("ui/layout/panel"));
    EXPECT_EQ(1u, m_kReports.Count());
    EXPECT_EQ(nullptr, m_ui.FindWindow(nullptr, "First"));
    EXPECT_FALSE(m_ui.LoadLayout(nullptr));
}

TEST_F(ClientUIFind, TheFirstAreaOfTheNameMustBeOfTheKind)
{
    ASSERT_TRUE(m_ui.LoadLayout("ui/layout/panel"));
    Nx::UIWindow* pFirst = m_ui.FindWindow(nullptr, "First");
    Nx::UIWindow* pSecond = m_ui.FindWindow(nullptr, "Second");
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(pFirst, pSecond);
    // Buttons of one name in two windows: each window finds its own.
    Nx::UIButton* pGoFirst = m_ui.FindButton(pFirst, "Go");
    Nx::UIButton* pGoSecond = m_ui.FindButton(pSecond, "GO");
    ASSERT_NE(nullptr, pGoFirst);
    ASSERT_NE(nullptr, pGoSecond);
    EXPECT_NE(pGoFirst, pGoSecond);
    EXPECT_TRUE(pGoFirst->IsChildOf(pFirst));
    EXPECT_TRUE(pGoSecond->IsChildOf(pSecond));
    // Anywhere in the root, the first window's comes first.
    EXPECT_EQ(pGoFirst, m_ui.FindButton(nullptr, "Go"));
    // Depth first, below an area in between.
    EXPECT_NE(nullptr, m_ui.FindButton(pSecond, "Deep"));
    EXPECT_EQ(nullptr, m_ui.FindButton(pFirst, "Deep"));

    struct Case
    {
        const char* pcName;
        bool bWindow, bButton, bCheckbox, bLabel;
    } aCases[] = {
        {"Go", false, true, false, false},
        // A check box is a button too.
        {"Box", false, true, true, false},
        {"Note", false, false, false, true},
        // The area named "Second" inside the first window is met first.
        {"Second", false, false, false, false},
        {"First", false, false, false, false},
        {"Missing", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : aCases)
    {
        EXPECT_EQ(c.bWindow, m_ui.FindWindow(pFirst, c.pcName) != nullptr) << c.pcName;
        EXPECT_EQ(c.bButton, m_ui.FindButton(pFirst, c.pcName) != nullptr) << c.pcName;
        EXPECT_EQ(c.bCheckbox, m_ui.FindCheckbox(pFirst, c.pcName) != nullptr) << c.pcName;
        EXPECT_EQ(c.bLabel, m_ui.FindLabel(pFirst, c.pcName) != nullptr) << c.pcName;
    }
    // From the root the top-level window is met before the area inside the first.
    EXPECT_EQ(pSecond, m_ui.FindWindow(nullptr, "Second"));
    EXPECT_EQ(nullptr, m_ui.FindWindow(nullptr, nullptr));
}
} // namespace
