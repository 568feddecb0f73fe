// The player script package over real players: a region player with its
// entity, the lobby player, and a player deleted while a script keeps it.
#include "BareLua.h"

#include "player/NetEntity.h"
#include "player/PlayerBindings.h"
#include "player/PlayerKinds.h"
#include "script/CtScript.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <cstdint>
#include <memory>
#include <string>

namespace
{
using ClientTest::BareLua;

const std::string kPlayerRaised = "error: [string \"test\"]:1: ";

// Each test gets a fresh Lua state with the player package opened and a CtPlayer over a type-7
// entity bound to global p. Run returns a chunk's results joined by ", ".
class PlayerBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // If the package fails to open, the assertion ends the test before anything is pushed.
        ASSERT_TRUE(m_lua.Open(tolua_PlayerPackage_open));
        Push(&m_player, "CtPlayer", "p");
    }
    // Pushes the pointer as a usertype of the given class and binds it to a global. The object
    // stays owned on the C++ side, as PlayerDeletedWhileKeptRaises relies on.
    void Push(Nx::Player* pPlayer, const char* pcClass, const char* pcGlobal)
    {
        tolua_pushusertype(m_lua.L(), pPlayer, pcClass);
        lua_setglobal(m_lua.L(), pcGlobal);
    }
    std::string Run(const std::string& sChunk) { return m_lua.Run(sChunk); }

    // Members are built in declaration order: the entity before the player that points at it. They
    // are destroyed in reverse, so the Lua state closes first and the entity goes last.
    Nx::NetEntity m_entity{7};
    Nx::CtPlayer m_player{nullptr, &m_entity};
    BareLua m_lua;
};

TEST_F(PlayerBindingsTest, TimedEffectsAddUpPerKind)
{
    // Case 2 works like this: slot 1 holds kind 1 with frame 50, and adding 10 as kind 2 replaces
    // the kind and restarts the frame, giving 2 and 10. IsBuffPig() without a kind is false, while
    // IsBuffPig(2) is true. In case 3, two adds of 60 give a frame of 120 and times 2+2=4.
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        const char* pcResult;
    } aCases[] = {
        {"a VIP length without a kind is kind 1",
         "p:SetVIPTimeLen(30) return p:IsVIP(), p:GetVIPTimeLen(2), p:GetVIPTimeLen(), p:GetBuff(0)",
         "true, 0, 30, 1"},
        {"adding another kind starts again from 0",
         "p:SetBuff(1, 1) p:SetBuffFrame(1, 50) p:AddBufferPigTimeLen(10, 2) "
         "return p:GetBuff(1), p:GetBuffFrame(1), p:IsBuffPig(), p:IsBuffPig(2)",
         "2, 10, false, true"},
        {"experience adds length and times",
         "p:AddBufferExpTimeLen(60, 2) p:AddBufferExpTimeLen(60, 2) "
         "return p:GetBuffFrame(5), p:GetBufferExpTimes()",
         "120, 4"},
        {"the times count only while the frame runs",
         "p:SetBuff(5, 9) p:SetBuffFrame(5, 0) return p:GetBufferExpTimes()", "0"},
        {"each effect in its slot",
         "p:SetBufferGodblessTimeLen(4, 3) p:AddBufferNoentryTimeLen(5) p:SetBufferShutupTimeLen(6, 2) "
         "return p:GetBuffFrame(4), p:GetBuff(4), p:IsBufferGodbless(3), p:GetBufferNoentryTimeLen(), "
         "p:IsBufferNoentry(), p:GetBufferShutupTimeLen(2), p:IsBufferShutup()",
         "4, 3, true, 5, true, 6, false"},
        {"slots outside the sixteen hold nothing",
         "p:SetBuff(16, 4) p:SetBuffFrame(-1, 4) return p:GetBuff(16), p:GetBuffFrame(-1)", "0, 0"},
    };
    // All cases share p, so every buff/frame pair is zeroed first and no case sees another's
    // slots.
    for (const Case& c : aCases)
    {
        for (int i = 0; i < 16; ++i)
        {
            m_player.SetBuff(i, 0);
            m_player.SetBuffFrame(i, 0);
        }
        EXPECT_EQ(c.pcResult, Run(c.pcChunk)) << c.pcWhat;
    }
}

TEST_F(PlayerBindingsTest, GameStatusTestsAndChanges)
{
    struct Case
    {
        const char* pcSet;
        const char* pcResult; // lookon free waiting lockseat waitjoin waitstart ready game over fight
    } aCases[] = {
        {"p:SetGameStatusType(0)", "false true false false false false false false false false"},
        {"p:SetGameStatusType(1)", "true false false false false false false false false false"},
        {"p:SetGameStatusType(2)", "false false true false false false false false false false"},
        {"p:LeavingButLockSeat()", "false false false true false false false false false false"},
        {"p:WaitJoin()", "false false false false true false false false false false"},
        {"p:WaitStart()", "false false false false false true false false false false"},
        {"p:SetReady()", "false false false false false false true false false false"},
        {"p:SetFight()", "false false false false false false false true false true"},
        {"p:SetGameStatusType(8)", "false false false false false false false true true false"},
    };
    // Appended after each setter chunk, this calls the ten status tests by name in the order of
    // the Case comment and joins the results with spaces.
    const std::string sTests =
        " local r = {} for _, f in ipairs({'IsLookon', 'InFree', 'InWaiting', 'InLeavingButLockSeat', "
        "'InWaitJoin', 'InWaitStart', 'InReady', 'InGame', 'InGameOver', 'InFight'}) do "
        "r[#r + 1] = tostring(p[f](p)) end return table.concat(r, ' ')";
    for (const Case& c : aCases)
        EXPECT_EQ(c.pcResult, Run(c.pcSet + sTests)) << c.pcSet;
    // SetFight sets type 7, the one that makes both InGame and InFight true in the table above.
    // Type 8 instead gives InGame and InGameOver.
    EXPECT_EQ("7", Run("p:SetFight() return p:GetGameStatusType()"));
}

TEST_F(PlayerBindingsTest, AttributesNamesAndArguments)
{
    // 0x80000001 as int is -2147483647; the binding must hand it to Lua with the sign bit intact.
    m_entity.SetIP(static_cast<int>(0x80000001u));
    struct Case
    {
        const char* pcWhat;
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"numbers are cut toward zero", "p:SetLevel(3.9) p:SetMoney(-2.5) return p:GetLevel(), p:GetMoney()",
         "3, -2"},
        {"pairs read back",
         "p:SetGMRight(5) p:setJob(2) p:SetSeatID(3) p:SetDeskID(4) "
         "return p:GetGMRight(), p:getJob(), p:GetSeatID(), p:GetDeskID()",
         "5, 2, 3, 4"},
        {"the address keeps its top bit", "return p:GetIP() < 0, p:GetIP()", "true, -2147483647"},
        {"the entity's ids", "return p:GetEntityID(), p:GetUID()",
         std::to_string(m_player.GetEntityID()) + ", " + std::to_string(m_player.GetUID())},
        {"debug mode on without an argument",
         "local was = p:IsOnDebugMode() p:EnableDebugMode() local on = p:IsOnDebugMode() "
         "p:EnableDebugMode(false) return was, on, p:IsOnDebugMode()",
         "false, true, false"},
        {"the name through a text to fill",
         "p:SetPlayerName('Ann') return p:GetPlayerName(''), p:GetPlayerName(nil)", "Ann, Ann"},
        {"the name needs its argument", "return p:GetPlayerName()",
         kPlayerRaised +
             "error in function 'GetPlayerName'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
        {"flags", "p:SetOnline(true) p:SetPartyLeader(true) return p:IsOnline(), p:IsPartyLeader()",
         "true, true"},
        {"any model loads", "return p:LoadModel(0), p:LoadModel(-5), p:LoadModel(1e9)", "true, true, true"},
        {"a number for a flag is refused", "p:SetOnline(1)",
         kPlayerRaised +
             "error in function 'SetOnline'.\n     argument #2 is 'number'; 'boolean' expected.\n"},
    };
    // The cases run in order on the same p, so level 3 and GM right 5 remain afterwards and are
    // checked from C++. Fractions are cut toward zero: 3.9 becomes 3 and -2.5 becomes -2.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcWhat;
    EXPECT_EQ(3, m_player.GetLevel());
    EXPECT_EQ(5, m_player.GetGMRight());
}

TEST_F(PlayerBindingsTest, LobbyPlayerKeepsItsTwelveAttributes)
{
    // The lobby player has no entity. Its eleven listed attributes and its name read back what was
    // set, while state, buffs and VIP ignore sets and read 0.
    Nx::CtLobbyPlayer lobby;
    Push(&lobby, "CtMainPlayer", "lobby");
    EXPECT_EQ("1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, Bo",
              Run("local fs = {'ResourceID', 'PlayerID', 'Exp', 'Level', 'Gender', 'Money', 'GameMoney', "
                  "'Mode', 'Skin', 'Icon', 'Show'} "
                  "for i, f in ipairs(fs) do lobby['Set' .. f](lobby, i) end lobby:SetPlayerName('Bo') "
                  "local r = {} for _, f in ipairs(fs) do r[#r + 1] = lobby['Get' .. f](lobby) end "
                  "r[#r + 1] = lobby:GetPlayerName('') return unpack(r)"));
    EXPECT_EQ("0, 0, 0, false",
              Run("lobby:SetState(4) lobby:SetBuff(0, 3) lobby:SetVIPTimeLen(9) "
                  "return lobby:GetState(), lobby:GetBuff(0), lobby:GetVIPTimeLen(), lobby:IsVIP()"));
    // The own player has no functions of its own: no model load.
    EXPECT_EQ(kPlayerRaised + "attempt to call method 'LoadModel' (a nil value)",
              Run("return lobby:LoadModel(1)"));
}

TEST_F(PlayerBindingsTest, PlayerDeletedWhileKeptRaises)
{
    // Type 9 is outside the factory's 1..6 range, but the constructor takes it directly.
    auto pEntity = std::make_unique<Nx::NetEntity>(9);
    auto pGone = std::make_unique<Nx::CtMainPlayer>(nullptr, pEntity.get());
    Push(pGone.get(), "CtMainPlayer", "gone");
    Push(pGone.get(), "Player", "gonePlain");
    // Both globals reach one object, so the level set through one reads back through the other.
    EXPECT_EQ("9", Run("gone:SetLevel(9) return gonePlain:GetLevel()"));
    pGone.reset();
    // After the delete, calls through either class name raise invalid 'self'.
    EXPECT_EQ(kPlayerRaised + "invalid 'self' in function 'GetLevel'", Run("return gone:GetLevel()"));
    EXPECT_EQ(kPlayerRaised + "invalid 'self' in function 'SetFight'", Run("gonePlain:SetFight()"));
    // The player that stays is untouched.
    EXPECT_EQ(std::to_string(m_player.GetLevel()), Run("return p:GetLevel()"));
}

TEST(PlayerBindingsRegistration, HostOpensThePackageInItsSlot)
{
    // Slot 8 of the registration list must name PlayerPackage and hold its open function. A
    // CtScript opens the registrations, which makes CtMainPlayer a global table.
    const Nx::ScriptRegistration* pAll = Nx::GetScriptRegistrations();
    EXPECT_STREQ("PlayerPackage", pAll[8].pcName);
    EXPECT_EQ(&tolua_PlayerPackage_open, pAll[8].pfnOpen);
    Nx::CtScript script;
    lua_State* L = script.GetLuaState();
    lua_getglobal(L, "CtMainPlayer");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
}
} // namespace
