// The game-object script package on game objects in an engine scene.
#include "BareLua.h"
#include "GameObjectScene.h"

#include "script/MathsBindings.h"
#include "script/ObjectBindings.h"
#include "script/SfxBindings.h"

#include "gamescene/GameObject.h"

#include "scene/NxAnimatable.h"
#include "scene/NxScene.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <memory>
#include <string>

namespace
{
using ClientTest::BareLua;

const std::string kGameObjectRaised = "error: [string \"test\"]:1: ";

// The scene's update pass, which derives the world positions.
int UpdateGameScene(lua_State* L)
{
    // The closure's single upvalue is the engine scene, pushed as light userdata in SetUp. Scripts
    // call it so that GetPosition afterwards reads the world position derived by the update.
    static_cast<Nx::Scene*>(lua_touserdata(L, lua_upvalueindex(1)))->UpdateScene();
    return 0;
}

class GameObjectBindings : public testing::Test
{
protected:
    // The three packages are opened first so that the "GameObject" usertype exists before card is
    // pushed. The fixture keeps ownership of card, and resetting m_pCard destroys the object a
    // script may still hold.
    void SetUp() override
    {
        for (lua_CFunction pfnOpen :
             {tolua_MathsPackage_open, tolua_ObjectPackage_open, tolua_GameObjectPackage_open})
            ASSERT_TRUE(m_lua.Open(pfnOpen));
        m_pCard = Make(12, Nx::OBJECT_SCENE);
        lua_pushlightuserdata(m_lua.L(), m_scene.GetScene());
        lua_pushcclosure(m_lua.L(), &UpdateGameScene, 1);
        lua_setglobal(m_lua.L(), "UpdateScene");
        tolua_pushusertype(m_lua.L(), m_pCard.get(), "GameObject");
        lua_setglobal(m_lua.L(), "card");
    }
    std::unique_ptr<GameObject> Make(int32_t iID, int32_t iType) { return m_scene.Make(iID, iType); }
    std::string Run(const std::string& sChunk) { return m_lua.Run(sChunk); }

    ClientTest::GameObjectScene m_scene;
    std::unique_ptr<GameObject> m_pCard;
    BareLua m_lua;
};

TEST_F(GameObjectBindings, MembersTracksAndTexts)
{
    // Each result is the chunk's returned values joined by ", ". Trace: SetGUID(-7.9) reads back
    // as -7, truncated toward zero. The offset starts at 1, and GetType gives 1 for this object.
    // GetPosition needs three number arguments, so calling it without them raises.
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"return card:GetID(), card:GetGUID(), card:GetOffset(), card:GetType(), card:IsSelected()",
         "12, -1, 1, 1, false"},
        {"card:SetGUID(-7.9) card:SetSelected(true) return card:GetGUID(), card:IsSelected()", "-7, true"},
        {"card:SetOffset(2.5) return card:GetOffset()", "2.5"},
        {"card:SetPosition(1, 2, 3) UpdateScene() return card:GetPosition(0, 0, 0)", "1, 2, 3"},
        {"return card:GetPosition()",
         kGameObjectRaised + "error in function 'GetPosition'.\n     argument #2 is '[no object]'; 'number' "
                             "expected.\n"},
        {"card:SetScale(3) return card:GetScale()", "3"},
        {"return card:MoveTo(1, 1, 1, 0), card:RotationTo(0, 1, 0, 0), card:ScaleTo(2, 0)", "1, 1, 1"},
        {"card:MoveTo(5, 5, 5, 2) card:RotationTo(0, 2, 0, 2) card:ScaleTo(4, 2) return card:IsAnimated()",
         "true"},
        {"card:Stop(false, true, true) return card:IsAnimated()", "true"},
        {"card:Stop() return card:IsAnimated()", "false"},
        {"return card:GetText('score', false)", "nil"},
        {"local t = card:GetText('score') t:SetText('12') return t:GetClassID(), t:GetName(), "
         "card:SetText('SCORE', 'thirteen'), t:GetText()",
         "Text, score, true, thirteen"},
        {"return card:SetText('missing', 'x'), card:GetText(nil)", "false, nil"},
        {"return card:GetNativeObject():GetName()", "12"},
        {"card:SetVisable(false) return card:IsVisable()", "false"},
        {"card:SetColor(1, 0, 0, 1) return card:SetTexture('x')", "false"},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
    // Stopped move track kept with false first.
    EXPECT_EQ("", Run("card:MoveTo(5, 5, 5, 2) card:MoveTo(6, 6, 6, 3)"));
    m_pCard->GetNativeObject()->GetRotationTrack().Clear();
    // With false as the first argument, Stop leaves the position track alone, so both points
    // remain and the object is still animated.
    EXPECT_EQ("true", Run("card:Stop(false, true, true) return card:IsAnimated()"));
    EXPECT_EQ(2u, m_pCard->GetNativeObject()->GetPositionTrack().Count());
}

// Only a type-2 object hands its offset on; a type-1 object stores it.
TEST_F(GameObjectBindings, OffsetOfASceneObjectIsOnlyStored)
{
    EXPECT_EQ("0.5", Run("card:SetOffset(0.5) return card:GetOffset()"));
    EXPECT_FLOAT_EQ(0.5f, m_pCard->GetOffset());
    // A card of this kind has no model instance, so the offset has nowhere else to go.
    EXPECT_EQ(nullptr, m_pCard->GetObject().GetInstance());
}

// A script may keep a game object after the scene removed it.
TEST_F(GameObjectBindings, ARemovedObjectIsRefused)
{
    // The global "kept" holds the same userdata after the fixture destroys the object.
    EXPECT_EQ("12", Run("kept = card return kept:GetID()"));
    m_pCard.reset();
    // Once the object is gone, each method refuses its self argument and raises an error.
    EXPECT_EQ(kGameObjectRaised + "invalid 'self' in function 'GetID'", Run("return kept:GetID()"));
    EXPECT_EQ(kGameObjectRaised + "invalid 'self' in function 'SetPosition'",
              Run("kept:SetPosition(1, 2, 3)"));
}
} // namespace
