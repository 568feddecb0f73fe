// The client script package's constants on a bare state.
#include "BareLua.h"

#include "stages/ClientBindings.h"

#include <gtest/gtest.h>

namespace
{
TEST(ClientBindings, StageAndObjectCodes)
{
    ClientTest::BareLua kLua;
    ASSERT_TRUE(kLua.Open(tolua_ClientPackage_open));
    EXPECT_EQ("0 1 2 3 4 5 6 7 8",
              kLua.Run("return table.concat({STAGE_UNSPECIFIED, STAGE_LOGIN, STAGE_LOGINING, STAGE_LOBBY, "
                       "STAGE_REGION, STAGE_GAME, STAGE_GAME_ENDING, STAGE_QUIT, STAGE_NUM}, ' ')"));
    EXPECT_EQ("0 1 2 3 4", kLua.Run("return table.concat({OBJECT_CHAR, OBJECT_SCENE, OBJECT_GAME, "
                                    "OBJECT_GAME_NOMAL, OBJECT_NUM}, ' ')"));
    // Without a client the global reads nil.
    EXPECT_EQ("nil", kLua.Run("return gClient"));
}
} // namespace
