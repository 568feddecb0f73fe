// The interfaces' identities and the fakes that stand for them.
#include "testkit/engine/RecordingFakes.h"

#include <gtest/gtest.h>

using namespace NxTest;

TEST(InterfaceTest, IdentitiesAreTheirTypeNamesComparedByAddress)
{
    CallLog log;
    FakeGraphics graphics(&log);
    FakeWindow window(&log);
    FakeAudio audio(&log);
    FakeUI ui(&log);
    EXPECT_STREQ("Graphics", graphics.GetClassID());
    EXPECT_STREQ("Window", window.GetClassID());
    EXPECT_STREQ("Audio", audio.GetClassID());
    EXPECT_STREQ("UI", ui.GetClassID());
    EXPECT_STREQ("Technique", graphics.Technique("Opaque")->GetClassID());
    // One address across the program, whoever names it.
    EXPECT_EQ(Nx::CLASS_GRAPHICS, graphics.GetClassID());
    char acCopy[] = "Graphics";
    EXPECT_FALSE(graphics.IsOfClass(acCopy));
    // The default receiver takes nothing.
    Nx::IEventReceiver receiver;
    Nx::Vector2i position;
    EXPECT_FALSE(receiver.OnKey(&position, Nx::KEY_ESCAPE, false));
    EXPECT_FALSE(receiver.OnClose());
}
