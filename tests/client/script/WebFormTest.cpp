// Web panels over the main window with a recording control: one panel per
// name, moved, shown, hidden and navigated; the control's rectangle and
// embedding; the address length limit; and the desktop opener's argument.
#include "script/CtWebBrowser.h"

#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"
#include "testkit/ArgumentRecorder.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Nx::CtWebForm;
using Nx::WebFormRegistry;
using Nx::WebRect;

class WebForms : public testing::Test
{
protected:
    void SetUp() override
    {
        Nx::SetWebPageOpener(
            [this](const std::string& sUrl)
            {
                m_opened.push_back(sUrl);
                return true;
            });
    }
    void TearDown() override { Nx::ResetWebPageOpener(); }

    WebFormRegistry& Registry() { return WebFormRegistry::Instance(); }
    std::vector<std::string> m_opened;
};

TEST_F(WebForms, OneNameOpenedTwiceIsOnePanelMovedAndNavigatedTwice)
{
    const size_t uBefore = Registry().GetCount();
    EXPECT_TRUE(Registry().OpenForm("Twice", 10, 20, 300, 200, "http://a.example/1", nullptr));
    CtWebForm* pFirst = Registry().Find("Twice");
    ASSERT_NE(nullptr, pFirst);
    EXPECT_TRUE(Registry().OpenForm("Twice", 50, 60, 400, 100, "http://a.example/2", nullptr));
    EXPECT_EQ(uBefore + 1, Registry().GetCount());
    EXPECT_EQ(pFirst, Registry().Find("Twice"));
    const Nx::WebHostWindow* pHost = pFirst->GetHostWindow();
    ASSERT_NE(nullptr, pHost);
    EXPECT_EQ("Twice", pHost->sClassName);
    EXPECT_EQ("Twice", pHost->sWindowName);
    EXPECT_EQ((WebRect{50, 60, 450, 160}), pHost->rect);
    EXPECT_TRUE(pHost->bVisible);
    EXPECT_TRUE(pFirst->IsEmbedded());
    EXPECT_EQ((WebRect{0, 0, 400, 100}), pFirst->GetControlRect());
    EXPECT_EQ((std::vector<std::string>{"http://a.example/1", "http://a.example/2"}), m_opened);
}

TEST_F(WebForms, CloseThenOpenShowsItAgainAtTheNewPlace)
{
    ASSERT_TRUE(Registry().OpenForm("Closing", 0, 0, 100, 100, "http://a.example/", nullptr));
    CtWebForm* pForm = Registry().Find("Closing");
    Registry().HideForm("Closing");
    EXPECT_FALSE(pForm->GetHostWindow()->bVisible);
    Registry().ShowForm("Closing");
    EXPECT_TRUE(pForm->GetHostWindow()->bVisible);
    Registry().HideForm("Closing");
    EXPECT_TRUE(Registry().OpenForm("Closing", 5, 6, 70, 80, "http://a.example/again", nullptr));
    EXPECT_EQ(pForm, Registry().Find("Closing"));
    EXPECT_TRUE(pForm->GetHostWindow()->bVisible);
    EXPECT_EQ((WebRect{5, 6, 75, 86}), pForm->GetHostWindow()->rect);
}

TEST_F(WebForms, ClosingOrShowingAnUnknownNameDoesNothing)
{
    const size_t uBefore = Registry().GetCount();
    Registry().HideForm("NoSuchPanel");
    Registry().ShowForm("NoSuchPanel");
    EXPECT_EQ(uBefore, Registry().GetCount());
    EXPECT_EQ(nullptr, Registry().Find("NoSuchPanel"));
}

TEST_F(WebForms, ControlRectangleAndEmbedding)
{
    // Before Embed the rectangle is only stored; Embed keeps it.
    CtWebForm stored;
    stored.CreateHostWindow("c", "w", 0, 0, 300, 200, nullptr);
    EXPECT_TRUE(stored.SetControlRect(WebRect{1, 2, 31, 42}));
    EXPECT_FALSE(stored.IsEmbedded());
    EXPECT_EQ((WebRect{1, 2, 31, 42}), stored.GetControlRect());
    EXPECT_TRUE(stored.Embed());
    EXPECT_TRUE(stored.IsEmbedded());
    EXPECT_EQ((WebRect{1, 2, 31, 42}), stored.GetControlRect());
    // An empty rectangle takes the host's whole client area.
    CtWebForm empty;
    empty.CreateHostWindow("c", "w", 7, 8, 300, 200, nullptr);
    empty.SetControlRect(WebRect{3, 3, 3, 90});
    EXPECT_TRUE(empty.Embed());
    EXPECT_EQ((WebRect{0, 0, 300, 200}), empty.GetControlRect());
    // Embedding again answers true at once and keeps the rectangle.
    empty.SetControlRect(WebRect{0, 0, 0, 0});
    EXPECT_TRUE(empty.Embed());
    // Without a host there is nothing to take the rectangle from.
    Nx::CtWebBrowserBase bare;
    EXPECT_EQ(nullptr, bare.GetHostWindow());
    EXPECT_TRUE(bare.Embed());
    EXPECT_EQ(WebRect(), bare.GetControlRect());
}

TEST_F(WebForms, WithoutAControlEmbedAndNavigateAnswerFalse)
{
    Nx::SetWebPageOpener(nullptr);
    CtWebForm form;
    form.CreateHostWindow("c", "w", 0, 0, 10, 10, nullptr);
    EXPECT_FALSE(form.HasControl());
    EXPECT_FALSE(form.Embed());
    EXPECT_FALSE(form.Navigate("http://a.example/"));
    EXPECT_FALSE(Registry().OpenForm("NoControl", 0, 0, 10, 10, "http://a.example/", nullptr));
    ASSERT_NE(nullptr, Registry().Find("NoControl"));
    EXPECT_TRUE(Registry().Find("NoControl")->GetHostWindow()->bVisible);
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(WebForms, AddressLengthLimit)
{
    const std::string sBase = "http://a.example/";
    const std::string s499 = sBase + std::string(499 - sBase.size(), 'x');
    const std::string s500 = s499 + "x";
    EXPECT_TRUE(Registry().OpenForm("Long", 0, 0, 10, 10, s499, nullptr));
    ASSERT_EQ(1u, m_opened.size());
    EXPECT_EQ(s499, m_opened[0]);
    // The address is left empty, which the opening rule refuses.
    EXPECT_FALSE(Registry().OpenForm("Long", 0, 0, 10, 10, s500, nullptr));
    EXPECT_EQ(1u, m_opened.size());
    // Units are counted after the conversion: a two-byte character is one unit.
    const std::string sWide = sBase + std::string(2 * (499 - sBase.size()), '\xB0');
    EXPECT_EQ(499u, Nx::Utf16LengthOfGbk(sWide));
    EXPECT_EQ(500u, Nx::Utf16LengthOfGbk(sWide + "x"));
}

TEST_F(WebForms, OnlyWebAddressesAndInstallPagesAreOpened)
{
    struct Case
    {
        const char* pcUrl;
        bool bOpened;
    } aCases[] = {
        {"javascript:alert(1)", false},   {"file:///etc/passwd", false}, {"../outside.html", false},
        {"http://a.example/\x01", false}, {"pages/help.html", true},     {"-x", true},
    };
    for (const Case& c : aCases)
    {
        m_opened.clear();
        EXPECT_EQ(c.bOpened, Registry().OpenForm("Refusing", 0, 0, 10, 10, c.pcUrl, nullptr)) << c.pcUrl;
        ASSERT_EQ(c.bOpened ? 1u : 0u, m_opened.size()) << c.pcUrl;
        // An install page goes to the control as an absolute file address.
        if (c.bOpened)
        {
            EXPECT_EQ(0u, m_opened[0].find("file:///")) << m_opened[0];
        }
    }
}

// The desktop opener: a recording program named as the URL opener receives
// the address as its only argument.
TEST_F(WebForms, TheOpenerProgramGetsTheAddressAlone)
{
    Nx::ResetWebPageOpener();
    dvtest::ScratchFolder dir("dv_webopen");
    dvtest::ArgumentRecorder recorder(dir.Path());
    ASSERT_FALSE(recorder.Program().empty());
    plat::SetUrlOpenerProgram(recorder.Program());
    EXPECT_TRUE(Registry().OpenForm("Desktop", 0, 0, 10, 10, "https://b.example/p?q=1 2", nullptr));
    const std::string sArgs = recorder.Wait();
    EXPECT_EQ("1\nhttps://b.example/p?q=1 2\n", sArgs);
    plat::SetUrlOpenerProgram("");
}
} // namespace
