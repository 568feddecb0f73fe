// Every widget type from one document, on the recording graphics: made,
// laid out at three screen sizes without a layout error or a logged
// warning, and saved to the same text after a load of what was saved.
#include "UIDocumentCheck.h"
#include "UITestBench.h"

#include "ui/NxUIInput.h"
#include "ui/NxUITextArea.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace NxTest;

namespace
{
// Registers a fixed font under the name it is given, drawn from the "font page" texture, so
// lookups by that name find it.
struct DocumentBench : UIBench
{
    DocumentBench()
    {
        page = graphics.Texture("font page");
        font = FixedFont(page, "wqy-zenhei 14");
        graphics.AddFont("wqy-zenhei 14", &font);
    }
    // Frames at the size until the animations and the history have settled.
    void Settle(int16_t w, int16_t h)
    {
        Resize(w, h);
        for (int i = 0; i < 3; ++i)
        {
            Advance(0.5);
            Frame();
        }
    }
    UITexture* page;
    // Built empty here and replaced in the constructor.
    FixedFont font{nullptr};
};

TEST(UIDocument, EveryWidgetTypeLaidOutAtThreeSizesAndSavedAgainAlike)
{
    LogCapture log;
    DocumentBench t;
    Nx::TreeNode doc;
    ASSERT_TRUE(ParseDocument(doc, EveryWidgetDocument()));
    ASSERT_TRUE(t.ui->Load(doc));

    std::set<std::string> seen;
    std::vector<std::string> errors;
    const Nx::TreeNode* pLayout = LayoutNode(doc);
    ASSERT_NE(nullptr, pLayout);
    // Walks the document's layout against the loaded widgets; each mismatch or missing widget
    // lands in errors, and each class met goes into seen.
    CheckIdentities(*t.ui, *pLayout, nullptr, seen, errors);
    EXPECT_EQ(std::vector<std::string>{}, errors);
    // The final check: every registered type but the bench's own test widget.
    uint32_t uTypes = 0;
    for (uint32_t i = 0; i < t.ui->GetWidgetTypeCount(); ++i)
    {
        const std::string sType = t.ui->GetWidgetTypeName(i).c_str();
        if (sType == CLASS_TEST_WIDGET)
            continue;
        ++uTypes;
        EXPECT_EQ(1u, seen.count(sType)) << "the document makes no \"" << sType << "\"";
    }
    // Seventeen types besides the test widget, the list the last test pins in order.
    EXPECT_EQ(17u, uTypes);

    auto* area = static_cast<Nx::UITextArea*>(t.ui->FindArea("text area", true));
    ASSERT_NE(nullptr, area);
    // Forty paragraphs, each long enough to wrap, so each of the three sizes has many lines to lay
    // out.
    for (int i = 0; i < 40; ++i)
        area->AddParagraph(("line " + std::to_string(i) + " of the chat, long enough to wrap").c_str(),
                           nullptr, Nx::Vector3f(1, 1, 1), i % 2 == 0);
    auto* input = static_cast<Nx::UIInput*>(t.ui->FindArea("input", true));
    ASSERT_NE(nullptr, input);
    // The document loads two history lines into the input.
    EXPECT_EQ(2u, input->GetHistoryCount());

    const int16_t aSizes[][2] = {{800, 600}, {1024, 768}, {1280, 1024}};
    for (const auto& s : aSizes)
    {
        SCOPED_TRACE(std::to_string(s[0]) + " x " + std::to_string(s[1]));
        t.Settle(s[0], s[1]);
        EXPECT_EQ(std::vector<std::string>{}, CheckLayout(*t.ui));
        EXPECT_LT(0u, area->GetLineCount());
        auto* window = t.ui->FindArea("window", false);
        ASSERT_NE(nullptr, window);
        // The window keeps 5% of the width at its left and its bottom at 95% of the height: at 800
        // x 600, 40 and 570.
        EXPECT_FLOAT_EQ(s[0] * 0.05f, window->mRegion.GetLeft());
        EXPECT_FLOAT_EQ(s[1] * 0.95f, window->mRegion.GetBottom());
    }

    // A round trip: the saved text, loaded into a fresh bench and settled at the largest size,
    // saves to the same text.
    const std::string sFirst = SavedText(*t.ui);
    ASSERT_FALSE(sFirst.empty());
    EXPECT_EQ(std::string::npos, sFirst.find("Context")) << "the context is not written";
    DocumentBench u;
    Nx::TreeNode again;
    ASSERT_TRUE(ParseDocument(again, sFirst));
    ASSERT_TRUE(u.ui->Load(again));
    u.Settle(1280, 1024);
    EXPECT_EQ(sFirst, SavedText(*u.ui));
    const std::string sLog = log.Text();
    // The log covers the whole test, both benches included.
    EXPECT_EQ(std::string::npos, sLog.find("Warning")) << sLog;
    EXPECT_EQ(std::string::npos, sLog.find("Error")) << sLog;
}
} // namespace

namespace
{
TEST(UIDocument, TheLayoutCheckNamesWhatIsWrong)
{
    // Each case spoils one edge of a laid-out input and expects the first error to name the path
    // from the top area down: a left edge of 5 puts the line left of the input's 100, and a right
    // edge of 0 against a left of 100 gives a width of -100.
    const struct
    {
        const char* pcWhat;
        std::function<void(Nx::UIInput&)> spoil;
        const char* pcError;
    } aCases[] = {
        {"a member part outside", [](Nx::UIInput& i) { i.mLine.mRegion.mRect[Nx::UIRegion::EDGE_LEFT] = 5; },
         "/frame/in/Line: outside its parent"},
        {"a negative size", [](Nx::UIInput& i) { i.mRegion.mRect[Nx::UIRegion::EDGE_RIGHT] = 0; },
         "/frame/in: a negative size"},
        {"an edge not finite", [](Nx::UIInput& i) { i.mPicture.mRegion.mRect[Nx::UIRegion::EDGE_TOP] = NAN; },
         "/frame/in/Picture: an edge is not finite"},
    };
    for (const auto& k : aCases)
    {
        SCOPED_TRACE(k.pcWhat);
        DocumentBench t;
        auto* frame = t.Make<Nx::UIAnimatedFrame>("frame", 0, 0, 800, 600);
        auto* input = t.Make<Nx::UIInput>("in", 100, 100, 80, 20, frame);
        t.Frame();
        // The untouched layout passes first, so the error comes from the spoiled edge.
        EXPECT_EQ(std::vector<std::string>{}, CheckLayout(*t.ui));
        k.spoil(*input);
        const std::vector<std::string> errors = CheckLayout(*t.ui);
        ASSERT_FALSE(errors.empty());
        // CheckLayout reports an area before its parts and children, so later errors are not
        // compared.
        EXPECT_EQ(k.pcError, errors[0]);
    }
}
} // namespace

namespace
{
TEST(UIDocument, SeventeenTypesRegisteredInOrder)
{
    // Built with two null arguments; the type names are there from construction, in this order.
    Nx::UI ui(nullptr, nullptr);
    const std::vector<std::string> expected = {
        "Area",   "Highlight", "Picture",  "SubPicture",  "Label",     "Text Area",
        "Input",  "Context",   "Menu",     "List",        "Window",    "Frame",
        "Slider", "Button",    "Checkbox", "Shaded Area", "Movie Clip"};
    std::vector<std::string> names;
    for (uint32_t i = 0; i < ui.GetWidgetTypeCount(); ++i)
        names.push_back(ui.GetWidgetTypeName(i).c_str());
    EXPECT_EQ(expected, names);
}
} // namespace
