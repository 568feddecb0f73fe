// The middleware's system shells in an application, and the process-wide
// game-entity creator.
#include "MwTestSupport.h"
#include "Systems/VSvSystem.h"

#include "Distributed/TDsApp.h"

#include <gtest/gtest.h>

namespace
{
// Set by RecordingCreator so the test can tell whether NewGameEntity reached the installed
// creator; the test zeroes it before each call it checks.
int s_iAskedType = 0;

VSvGameObjEntity* RecordingCreator(int iEntityType)
{
    s_iAskedType = iEntityType;
    return nullptr;
}

// A second creator with its own address, so the test can tell SetGameEntityFactory's return of the
// previous creator apart from RecordingCreator.
VSvGameObjEntity* OtherCreator(int)
{
    return nullptr;
}
} // namespace

TEST(SystemsTest, TheShellsRegisterUnderTheirIdsAndNames)
{
    CalibrateOnce();
    TDsApp app;
    // Taken before any system exists, so the comparison at the end counts only what Initialize
    // adds.
    const int iEntries = app.GetMsgFactory()->GetEntryCount();
    VSvFrFriendSystem friends;
    VSvChChatSystem chat;
    VSvGMSystem gm;
    app.RegisterSystem(&friends);
    app.RegisterSystem(&chat);
    app.RegisterSystem(&gm);
    // Each shell is found under the fixed id the test expects: 106 for friends, 105 for chat, 112
    // for GM.
    EXPECT_EQ(app.FindSystem(106), &friends);
    EXPECT_EQ(app.FindSystem(105), &chat);
    EXPECT_EQ(app.FindSystem(112), &gm);
    EXPECT_STREQ(friends.GetName().GetBuffer(), "FriendSystem");
    EXPECT_STREQ(chat.GetName().GetBuffer(), "ChatSystem");
    EXPECT_STREQ(gm.GetName().GetBuffer(), "GMSystem");
    EXPECT_EQ(friends.GetParentApp(), &app);

    // No message classes of their own: initialising adds no factory entries.
    for (VSvSystem* pSystem :
         {static_cast<VSvSystem*>(&friends), static_cast<VSvSystem*>(&chat), static_cast<VSvSystem*>(&gm)})
        EXPECT_TRUE(pSystem->Initialize());
    EXPECT_EQ(app.GetMsgFactory()->GetEntryCount(), iEntries);
}

TEST(SystemsDeathTest, ASecondSystem106IsRefused)
{
    CalibrateOnce();
    auto registerTwice = []
    {
        TDsApp app;
        VSvFrFriendSystem first;
        VSvFrFriendSystem second;
        app.RegisterSystem(&first);
        app.RegisterSystem(&second);
    };
    // The pattern needs "System ID duplicated" and later the failed expression "0"; (.|\n)* lets
    // the match cross the newlines between them.
    EXPECT_DEATH(registerTwice(), "System ID duplicated(.|\n)*exp: \"0\"");
}

TEST(SystemsTest, TheGameEntityCreatorIsNullUntilSetAndReplacedInTurn)
{
    // No creator has been installed yet in this process, so NewGameEntity returns null;
    // SetGameEntityFactory then returns the creator it replaces, null the first time.
    EXPECT_EQ(NewGameEntity(249), nullptr);
    EXPECT_EQ(SetGameEntityFactory(&RecordingCreator), nullptr);
    s_iAskedType = 0;
    EXPECT_EQ(NewGameEntity(249), nullptr);
    EXPECT_EQ(s_iAskedType, 249);
    EXPECT_EQ(SetGameEntityFactory(&OtherCreator), &RecordingCreator);
    EXPECT_EQ(SetGameEntityFactory(nullptr), &OtherCreator);
    s_iAskedType = 0;
    // With the creator set back to null, no creator runs, so the recorded type stays at 0.
    EXPECT_EQ(NewGameEntity(250), nullptr);
    EXPECT_EQ(s_iAskedType, 0);
}
