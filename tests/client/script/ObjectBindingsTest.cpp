// The object script package on engine scene objects that the test owns: the
// object base through every derived class, the transform references and the
// dirty flag, the camera's dolly, the lights and the 3D text.
#include "BareLua.h"

#include "script/MathsBindings.h"
#include "script/ObjectBindings.h"
#include "script/ScriptPointers.h"

#include <gtest/gtest.h>

#include <tolua++.h>

#include <string>

namespace
{
using ClientTest::BareLua;

// The prefix that every error result in this file begins with when a chunk is run under the name
// "test"; the cases below append tolua's own message to it.
const std::string kObjectRaised = "error: [string \"test\"]:1: ";

class ObjectBindings : public testing::Test
{
protected:
    // The maths package opens first so that the Vector3f and Color3f constructors called in the
    // chunks exist. The names are set before the objects are pushed, so the GetName answers match
    // the case table in the first test.
    void SetUp() override
    {
        ASSERT_TRUE(m_lua.Open(tolua_MathsPackage_open));
        ASSERT_TRUE(m_lua.Open(tolua_ObjectPackage_open));
        m_object.SetName("plain");
        m_camera.SetName("camera");
        m_point.SetName("point");
        m_directional.SetName("sun");
        m_text.SetName("label");
        Push(&m_object, "Object", "object");
        Push(&m_camera, "DebugCamera", "camera");
        Push(&m_point, "PointLight", "point");
        Push(&m_directional, "DirectionalLight", "sun");
        Push(&m_text, "Text", "text");
    }
    // The userdata only points at the fixture's object, so the pointer stays valid only as long as
    // that member lives.
    void Push(void* p, const char* pcClass, const char* pcGlobal)
    {
        tolua_pushusertype(m_lua.L(), p, pcClass);
        lua_setglobal(m_lua.L(), pcGlobal);
    }
    std::string Run(const std::string& sChunk) { return m_lua.Run(sChunk); }

    Nx::Object m_object;
    Nx::DebugCamera m_camera;
    // The scene enters its camera while scripts may reach it.
    Nx::ScopedScriptPointer m_cameraLive{&m_camera, Nx::SCRIPT_CLASS_DEBUG_CAMERA};
    Nx::PointLight m_point;
    Nx::DirectionalLight m_directional;
    Nx::Text m_text;
    // Members are destroyed in reverse order, so this state, declared last, closes before the
    // objects its globals point at are destroyed.
    BareLua m_lua;
};

TEST_F(ObjectBindings, DerivedClassesAnswerThroughTheirBase)
{
    struct Case
    {
        const char* pcGlobal;
        const char* pcName;
        const char* pcClass;
    } aCases[] = {
        {"object", "plain", "Object"},     {"camera", "camera", "Debug Camera"},
        {"point", "point", "Point Light"}, {"sun", "sun", "Directional Light"},
        {"text", "label", "Text"},
    };
    for (const Case& c : aCases)
    {
        const std::string g = c.pcGlobal;
        // Run joins a chunk's return values with ", ". GetClassID answers with the spaced class
        // name, such as "Point Light", not with the tolua type name.
        EXPECT_EQ(std::string(c.pcName) + ", " + c.pcClass + ", true",
                  Run("return " + g + ":GetName(), " + g + ":GetClassID(), " + g + ":IsOfClass('Object')"))
            << g;
        // "GetRelativeScale() == 1" checks that the scale stays at its default of 1 after a
        // position write.
        EXPECT_EQ("4, 5, 6, true",
                  Run(g + ":SetRelativePosition(Vector3f(4, 5, 6)) local p = " + g +
                      ":GetRelativePosition() return p.x, p.y, p.z, " + g + ":GetRelativeScale() == 1"))
            << g;
    }
    // IsOfClass accepts base names, so a DebugCamera is a 'Camera'. It refuses a sibling class and
    // an unknown name.
    EXPECT_EQ("true, true, false, false",
              Run("return camera:IsOfClass('Camera'), point:IsOfClass('Point Light'), "
                  "point:IsOfClass('Directional Light'), text:IsOfClass('nothing')"));
}

TEST_F(ObjectBindings, FieldWritesLeaveTheDirtyFlagAndSettersSetIt)
{
    // The update clears the dirty flag first, so the assertion shows that only the later steps
    // could set it again.
    m_object.UpdateTree(Nx::Vector3f(), Nx::Quaternion(), 1.0f, false);
    ASSERT_FALSE(m_object.IsDirty());
    // A field write through a returned reference lands in the object, as x = 3 shows, but it
    // passes no setter, so the flag stays clear.
    EXPECT_EQ("", Run("local p = object:GetRelativePosition() p.x = 3 object:GetRelativeRotation().y = 0"));
    EXPECT_FLOAT_EQ(3.0f, m_object.GetRelativePosition().x);
    EXPECT_FALSE(m_object.IsDirty());
    EXPECT_EQ("", Run("object:SetRelativePosition(Vector3f(1, 2, 3))"));
    EXPECT_TRUE(m_object.IsDirty());
    EXPECT_EQ(Nx::Vector3f(1, 2, 3), m_object.GetRelativePosition());

    // The world values are the last update's.
    m_object.UpdateTree(Nx::Vector3f(), Nx::Quaternion(), 1.0f, false);
    // A setter changes only the relative value. The absolute scale stays 1 until the next
    // UpdateTree.
    EXPECT_EQ("2, 1",
              Run("object:SetRelativeScale(2) return object:GetRelativeScale(), object:GetAbsoluteScale()"));
    m_object.UpdateTree(Nx::Vector3f(), Nx::Quaternion(), 1.0f, false);
    // Under an identity parent the update copies the relative values to the absolute ones: scale 2
    // and position 1, 2, 3.
    EXPECT_EQ("2, 1, 2, 3", Run("local p = object:GetAbsolutePosition() "
                                "return object:GetAbsoluteScale(), p.x, p.y, p.z"));
    // With the same identity parent, setting an absolute value writes the same number into the
    // relative one.
    EXPECT_EQ("8, 8", Run("object:SetAbsoluteScale(8) object:SetAbsolutePosition(Vector3f(8, 0, 0)) "
                          "return object:GetRelativeScale(), object:GetRelativePosition().x"));
}

TEST_F(ObjectBindings, TheCameraDolly)
{
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"camera:SetDolly(Vector3f(10, 20, 30)) local d = camera:GetDolly() return d.x, d.y, d.z",
         "10, 20, 30"},
        {"camera:SetDolly(5) return camera:GetDolly().y", "10"},
        {"camera:SetDolly(50) return camera:GetDolly().y", "30"},
        {"camera:SetDolly(12.5) return camera:GetDolly().y", "12.5"},
        // The limits are taken as they are, even the wrong way round.
        {"camera:SetDolly(Vector3f(9, 100, 1)) local d = camera:GetDolly() return d.x, d.y, d.z",
         "9, 100, 1"},
        {"camera:SetDolly(nil)",
         kObjectRaised + "error in function 'SetDolly'.\n     argument #2 is 'nil'; 'value' expected.\n"},
        {"camera:Stop() camera:Stop(false) return camera:GetMovementTime()", "0"},
    };
    // The cases share one camera and run in order. The vector form sets the limits x and z and the
    // value y; a number sets only y, clamped between them. With limits 10 and 30, 5 gives 10, 50
    // gives 30 and 12.5 stays.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
}

// GetPower reads back 1 after SetPower(0.5). GetColor with no arguments returns a const Color4f,
// which SetColor refuses; two numbers are refused too. ClassID answers on the class table, not on
// an instance.
TEST_F(ObjectBindings, LightsAndText)
{
    struct Case
    {
        const char* pcChunk;
        std::string sResult;
    } aCases[] = {
        {"point:SetDiffuse(Color3f(0.5, 0.25, 1)) local c = point:GetDiffuse() return c.r, c.g, c.b",
         "0.5, 0.25, 1"},
        {"point:SetPower(0.5) point:SetRange(40) return point:GetPower(), point:GetRange()", "1, 40"},
        {"sun:SetBrightness(0.75) sun:SetAmbient(Color3f(1, 0, 0)) return sun:GetBrightness(), "
         "sun:GetAmbient().r",
         "0.75, 1"},
        {"text:SetText('hello') return text:GetText()", "hello"},
        {"text:SetColor(0.5, 0.25, 1) return text:GetColor(0, 0, 0, 0)", "0.5, 0.25, 1, 1"},
        {"text:SetColor(text:GetColor())",
         kObjectRaised +
             "error in function 'SetColor'.\n     argument #2 is 'const Color4f'; 'Color4f' expected.\n"},
        {"return text:GetColor(1, 2)",
         kObjectRaised +
             "error in function 'GetColor'.\n     argument #2 is 'number'; '[no object]' expected.\n"},
        {"text:SetFont(nil) return text:GetFont()", "nil"},
        {"return Object:ClassID()", "Object"},
        {"return object:ClassID()",
         kObjectRaised + "error in function 'ClassID'.\n     argument #1 is 'Object'; 'Object' expected.\n"},
    };
    // These cases also share the pushed objects and run in order.
    for (const Case& c : aCases)
        EXPECT_EQ(c.sResult, Run(c.pcChunk)) << c.pcChunk;
}

// A camera the scene has let go raises instead of being touched.
TEST_F(ObjectBindings, AGoneCameraIsRefused)
{
    // A heap camera is entered as live before it is pushed, so the first SetDolly runs. After
    // Leave and delete, the same userdata is refused, even for the base method GetName. The
    // fixture camera, still held live by m_cameraLive, keeps answering.
    Nx::DebugCamera* pGone = new Nx::DebugCamera;
    Nx::ScriptPointers::Enter(pGone, Nx::SCRIPT_CLASS_DEBUG_CAMERA);
    Push(pGone, "DebugCamera", "gone");
    EXPECT_EQ("", Run("gone:SetDolly(1)"));
    Nx::ScriptPointers::Leave(pGone, Nx::SCRIPT_CLASS_DEBUG_CAMERA);
    delete pGone;
    EXPECT_EQ(kObjectRaised + "invalid 'self' in function 'SetDolly'", Run("gone:SetDolly(1)"));
    EXPECT_EQ(kObjectRaised + "invalid 'self' in function 'GetName'", Run("return gone:GetName()"));
    EXPECT_EQ("camera", Run("return camera:GetName()"));
}
} // namespace
