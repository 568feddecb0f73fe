// The client script package's constants, and the message-box registrations
// on a bare state against a UI that records each request.
#include "BareLua.h"
#include "ClientRecorders.h"

#include "base/MsgBoxBindings.h"
#include "stages/ClientBindings.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(ClientBindings, StageAndObjectCodes)
{
    ClientTest::BareLua kLua;
    ASSERT_TRUE(kLua.Open(tolua_ClientPackage_open));
    // The stage and object codes count up from 0 in the order listed.
    EXPECT_EQ("0 1 2 3 4 5 6 7 8",
              kLua.Run("return table.concat({STAGE_UNSPECIFIED, STAGE_LOGIN, STAGE_LOGINING, STAGE_LOBBY, "
                       "STAGE_REGION, STAGE_GAME, STAGE_GAME_ENDING, STAGE_QUIT, STAGE_NUM}, ' ')"));
    EXPECT_EQ("0 1 2 3 4", kLua.Run("return table.concat({OBJECT_CHAR, OBJECT_SCENE, OBJECT_GAME, "
                                    "OBJECT_GAME_NOMAL, OBJECT_NUM}, ' ')"));
    // Without a client the global reads nil.
    EXPECT_EQ("nil", kLua.Run("return gClient"));
}

// Keeps every box asked for and answers the next id.
class BoxRecordingUI : public ClientTest::RecordingUI
{
public:
    using RecordingUI::RecordingUI;
    // Records each request and answers its index, so the first box gets 0 and the next gets 1.
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        m_vecBoxes.push_back(kBox);
        return int(m_vecBoxes.size()) - 1;
    }
    std::vector<Nx::MsgBoxRequest> m_vecBoxes;
};

class MsgBoxBindings : public testing::Test
{
protected:
    // Both the message-box package and Nx_MsgBox's opener are loaded, then the bindings are
    // pointed at the recording UI.
    void SetUp() override
    {
        ASSERT_TRUE(m_lua.Open(tolua_MsgBoxPackage_open));
        ASSERT_TRUE(m_lua.Open(Nx::OpenMsgBoxFunction));
        Nx::SetScriptUI(&m_ui);
    }
    // Cleared after each test, so no later call reaches this fixture's UI once it is destroyed.
    void TearDown() override { Nx::SetScriptUI(nullptr); }
    // The last box as "content|title|frame|countdown|buttons|callback|icon".
    std::string LastBox() const
    {
        if (m_ui.m_vecBoxes.empty())
            return "none";
        const Nx::MsgBoxRequest& k = m_ui.m_vecBoxes.back();
        return k.sContent + "|" + k.sTitle + "|" + (k.bModal ? "frame" : "no frame") + "|" +
               std::to_string(k.iKey) + "|" + std::to_string(k.iButtons) + "|" + k.sScriptCallback + "|" +
               std::to_string(k.iIcon);
    }

    // Declared before m_ui, which is built with a reference to it; members construct in
    // declaration order.
    ClientTest::Calls m_kCalls;
    BoxRecordingUI m_ui{m_kCalls};
    ClientTest::BareLua m_lua;
    // Collects the error reports raised during the test, which are read back through Count and
    // All.
    FileReports m_kReports;
};

TEST_F(MsgBoxBindings, StylesAndNoticeFunctions)
{
    // The button styles are bit flags, powers of two after None.
    EXPECT_EQ(
        "0 1 2 4 8 16 32 64 128",
        m_lua.Run("return table.concat({btStyle_None, btStyle_OK, btStyle_Cancel, btStyle_Yes, btStyle_No, "
                  "btStyle_Abort, btStyle_Giveup, btStyle_Retry, btStyle_Ignore}, ' ')"));
    EXPECT_EQ("0 1 2 3 4 5", m_lua.Run("return table.concat({iconStyle_None, iconStyle_Critical, "
                                       "iconStyle_Information, iconStyle_Question, iconStyle_Warning, "
                                       "iconStyle_Error}, ' ')"));
    EXPECT_EQ(
        "", m_lua.Run("Nx_HorScrollMsg(5) Nx_HorScrollMsg(nil) Nx_UpperFadeMsg('up') Nx_UpperFadeMsg(nil)"));
    // A number passes as text and nil gives an empty text, as "ui scroll " shows.
    EXPECT_EQ((ClientTest::Calls{"ui scroll 5", "ui scroll ", "ui fade up", "ui fade "}), m_kCalls);
    for (const char* pcName : {"Nx_HorScrollMsg", "Nx_UpperFadeMsg"})
        for (const char* pcArgs : {"()", "({})", "('a', 'b')"})
        {
            const std::string sResult = m_lua.Run(std::string(pcName) + pcArgs);
            EXPECT_NE(std::string::npos, sResult.find(std::string("error in function '") + pcName + "'."))
                << pcName << pcArgs << ": " << sResult;
        }
    // The six refused calls added nothing to the four recorded.
    EXPECT_EQ(4u, m_kCalls.size());
}

TEST_F(MsgBoxBindings, ArgumentsAreReadByPosition)
{
    // With only content, the box gets a fixed title, a frame, countdown -1, buttons 1, no callback
    // and icon 2. 3.9 truncates to 3, a nil third argument means no frame, and 0 means a frame,
    // since any number is Lua truth. The button table is read until its first non-number, so {1,
    // 4, 'x', 8} gives 5 and {'1', 2} gives 0.
    struct Case
    {
        const char* pcCall;
        const char* pcResult;
        const char* pcBox; // the box asked for; "none" when none is
    } aCases[] = {
        {"Nx_MsgBox('hi')", "0", "hi|\xcf\xfb\xcf\xa2\xcc\xe1\xca\xbe|frame|-1|1||2"},
        {"Nx_MsgBox(12.5, 7)", "1", "12.5|7|frame|-1|1||2"},
        {"Nx_MsgBox('a', 't', nil, 3.9)", "2", "a|t|no frame|3|1||2"},
        {"Nx_MsgBox('a', 't', 0, -2, {1, 4, 'x', 8})", "3", "a|t|frame|-2|5||2"},
        {"Nx_MsgBox('a', 't', false, 0, {})", "4", "a|t|no frame|0|0||2"},
        {"Nx_MsgBox('a', 't', true, 0, {1, 2, 4, 8, 16, 32, 64, 128}, 'T.On', 5.5, 'more')", "5",
         "a|t|frame|0|127|T.On|5"},
        {"Nx_MsgBox('a', 't', true, 0, {'1', 2}, 9)", "6", "a|t|frame|0|0|9|2"},
        {"Nx_MsgBox('a', 't', true, -1, 'x')", "nil", "a|t|frame|0|0|9|2"},
        {"Nx_MsgBox()", "nil", "a|t|frame|0|0|9|2"},
    };
    for (const Case& c : aCases)
    {
        // The parentheses keep only the call's first result, the box id, which counts up from 0
        // with each box shown.
        EXPECT_EQ(c.pcResult, m_lua.Run(std::string("return (") + c.pcCall + ")")) << c.pcCall;
        EXPECT_EQ(c.pcBox, LastBox()) << c.pcCall;
    }
    // One report comes from the 'x' style and one from the empty call, in that order.
    ASSERT_EQ(2u, m_kReports.Count());
    EXPECT_EQ("Lua_Nx_MsgBox Error!", m_kReports.All()[0].sTitle);
    EXPECT_EQ("call Nx_MsgBox failed, the param: button styles is incorrected, need table",
              m_kReports.All()[0].sText);
    EXPECT_EQ("Lua_Nx_MsgBox Error!", m_kReports.All()[1].sTitle);
    EXPECT_EQ("call Nx_MsgBox failed, the param: content is incorrected", m_kReports.All()[1].sText);

    // Arguments of the wrong kind raise Lua's argument error; no box opens.
    const struct
    {
        const char* pcCall;
        const char* pcError;
    } aRaised[] = {
        {"Nx_MsgBox({})", "bad argument #1 to 'Nx_MsgBox' (string expected, got table)"},
        {"Nx_MsgBox('a', false)", "bad argument #2 to 'Nx_MsgBox' (string expected, got boolean)"},
        {"Nx_MsgBox('a', 't', true, {})", "bad argument #4 to 'Nx_MsgBox' (number expected, got table)"},
        {"Nx_MsgBox('a', 't', true, 1, {}, {})",
         "bad argument #6 to 'Nx_MsgBox' (string expected, got table)"},
        {"Nx_MsgBox('a', 't', true, 1, {}, 'f', 'x')",
         "bad argument #7 to 'Nx_MsgBox' (number expected, got string)"},
    };
    for (const auto& c : aRaised)
    {
        const std::string sResult = m_lua.Run(c.pcCall);
        EXPECT_NE(std::string::npos, sResult.find(c.pcError)) << c.pcCall << ": " << sResult;
    }
    // Still seven boxes, ids 0 to 6: none of the raising calls opened one.
    EXPECT_EQ(7u, m_ui.m_vecBoxes.size());
}

TEST_F(MsgBoxBindings, WithoutAUINoBoxOpens)
{
    // With the UI cleared, Nx_MsgBox returns nil and Nx_HorScrollMsg records nothing.
    Nx::SetScriptUI(nullptr);
    EXPECT_EQ("nil", m_lua.Run("Nx_HorScrollMsg('x') return Nx_MsgBox('hi')"));
    EXPECT_TRUE(m_ui.m_vecBoxes.empty());
    EXPECT_TRUE(m_kCalls.empty());
}
} // namespace
