// Shaders: the light-block expansion and the source lookup as plain text, and
// the programs per light count, their fallbacks and the uniform uploads on the
// recording table with a scripted GLSL compiler.
#include "testkit/WorkingFolder.h"
#include "testkit/engine/GraphicsFakes.h"
#include "TestSupport.h"

#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "gl/NxGLGraphics.h"
#include "gl/NxGLShader.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <map>
#include <unistd.h>

using namespace NxTest;
using Nx::GLShader;

namespace
{

// Runs the light-block expansion on one text and returns whatever the output string holds
// afterwards. The return value alone cannot tell success from failure, so a caller that needs the
// flag passes pbOk.
std::string Expand(const char* pcText, uint32_t uLights, bool* pbOk = nullptr)
{
    // The seed lets a test see that a refused expansion leaves the output as it was. The
    // unbalanced-brace test compares against this literal.
    Nx::String sOut("untouched");
    // "test.vert" is only the display name; it reaches the log through the mismatched-bracket
    // line, which Mismatched rebuilds with the same name.
    bool bOk = GLShader::ExpandLightBlocks(pcText, uLights, "test.vert", sOut);
    if (pbOk)
        *pbOk = bOk;
    return sOut.c_str();
}

// Rebuilds the exact line logged for unbalanced braces, with two spaces after the tag and a space
// before the newline. A shader passes "name (Stage)" as the display name, as in "lit (Vertex)".
std::string Mismatched(const char* pcDisplayName)
{
    return std::string("[SHADER]  ERROR! Mismatched brackets found while compiling '") + pcDisplayName +
           "' \n";
}

// Worked example from the first case: for 3 lights the block keeps its "[0]" text and is followed
// at once by two copies with "[1]" and "[2]". For 1 light the text is unchanged. For 0 lights only
// the braced block goes, so the marker and the spaces on both sides of the block stay.
TEST(ShaderText, LightBlocksRepeatOncePerLightWithTheIndexChanged)
{
    const struct
    {
        const char* pcText;
        uint32_t uLights;
        const char* pcExpected;
    } aCases[] = {
        {"a Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); } b", 3,
         "a Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); }{ c += shade(lightPos[1]); }"
         "{ c += shade(lightPos[2]); } b"},
        {"a Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); } b", 1,
         "a Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); } b"},
        {"a Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); } b", 0, "a Nx_FOR_EACH_LIGHT  b"},
        // Two blocks; what stands between the marker and "{" stays.
        {"Nx_FOR_EACH_LIGHT{x[0];} m Nx_FOR_EACH_LIGHT(k){y[0]=z[0];}", 2,
         "Nx_FOR_EACH_LIGHT{x[0];}{x[1];} m Nx_FOR_EACH_LIGHT(k){y[0]=z[0];}{y[1]=z[1];}"},
        // Nested braces belong to the block; a marker inside it is not expanded again.
        {"Nx_FOR_EACH_LIGHT { if (a[0]) { b; } } t", 2,
         "Nx_FOR_EACH_LIGHT { if (a[0]) { b; } }{ if (a[1]) { b; } } t"},
        {"Nx_FOR_EACH_LIGHT { Nx_FOR_EACH_LIGHT {q[0];} }", 2,
         "Nx_FOR_EACH_LIGHT { Nx_FOR_EACH_LIGHT {q[0];} }{ Nx_FOR_EACH_LIGHT {q[1];} }"},
        // The marker is matched with regard to case; "[00]" is not "[0]".
        {"nx_for_each_light {a[0];}", 4, "nx_for_each_light {a[0];}"},
        {"Nx_FOR_EACH_LIGHT {a[00];}", 2, "Nx_FOR_EACH_LIGHT {a[00];}{a[00];}"},
        {"no block at all", 5, "no block at all"},
        // Removing a block for 0 lights moves no later marker onto a "#" line.
        {"Nx_FOR_EACH_LIGHT\n# {\n} Nx_FOR_EACH_LIGHT {x[0]}", 0, "Nx_FOR_EACH_LIGHT\n#  Nx_FOR_EACH_LIGHT "},
        // The marker's definition marks no block, even with braces after it.
        {"#define Nx_FOR_EACH_LIGHT\nvoid main() { Nx_FOR_EACH_LIGHT {a[0];} }", 2,
         "#define Nx_FOR_EACH_LIGHT\nvoid main() { Nx_FOR_EACH_LIGHT {a[0];}{a[1];} }"},
        {"x;\n  # define Nx_FOR_EACH_LIGHT { }\nNx_FOR_EACH_LIGHT {a[0];}", 0,
         "x;\n  # define Nx_FOR_EACH_LIGHT { }\nNx_FOR_EACH_LIGHT "},
    };
    // Every case must also report success, including those with nothing to expand.
    for (const auto& c : aCases)
    {
        bool bOk = false;
        EXPECT_EQ(c.pcExpected, Expand(c.pcText, c.uLights, &bOk)) << c.pcText << " for " << c.uLights;
        EXPECT_TRUE(bOk);
    }
    // Eleven lights check two-digit indices: the last copy carries "[10]" and none carries "[11]",
    // so the indices run 0 to 10.
    std::string sEleven = Expand("Nx_FOR_EACH_LIGHT{l[0]}", 11);
    EXPECT_EQ(std::string::npos, sEleven.find("[11]"));
    EXPECT_NE(std::string::npos, sEleven.find("{l[9]}{l[10]}"));
}

// Four failures: a block never closed, a marker followed by no brace, a marker at the very end,
// and an unbalanced second block after a good one. Each must leave the output unwritten, return
// false and log the single mismatched line, so even an earlier good block yields no partial
// output.
TEST(ShaderText, UnbalancedBracesAfterTheMarkerAreRefusedAndLogged)
{
    for (const char* pc : {"Nx_FOR_EACH_LIGHT { a[0]; ", "Nx_FOR_EACH_LIGHT ;", "x Nx_FOR_EACH_LIGHT",
                           "Nx_FOR_EACH_LIGHT {a;} Nx_FOR_EACH_LIGHT {{b;}"})
    {
        // A fresh capture per input keeps each log compared on its own.
        NxTest::LogCapture log;
        bool bOk = true;
        EXPECT_EQ("untouched", Expand(pc, 2, &bOk)) << pc;
        EXPECT_FALSE(bOk);
        EXPECT_EQ(Mismatched("test.vert"), log.Text()) << pc;
    }
}

// Traced result: the first text has newlines, so it is cut there and the leading space of "
// 0:4(2)" is dropped. The second has none, so it is cut after each full stop, again dropping the
// space. Each piece is logged with four spaces before it and one after, and the empty text logs
// nothing.
TEST(ShaderText, LogLinesCutAtNewlinesElseAtFullStops)
{
    NxTest::LogCapture log;
    GLShader::LogLines("0:3(1): error: syntax error\n 0:4(2): warning: x\nlast");
    GLShader::LogLines("First part. Second part.Third");
    GLShader::LogLines("");
    EXPECT_EQ("    0:3(1): error: syntax error \n    0:4(2): warning: x \n    last \n"
              "    First part \n    Second part \n    Third \n",
              log.Text());
}

// A working folder "work" inside a scratch folder, left again at the end.
class InFolder
{
public:
    // The working folder is "work", one level below the scratch folder, so paths with ".." that
    // the tests write still land inside the scratch folder.
    InFolder()
    {
        mkdir((m_dir / "work").c_str(), 0755);
        m_pWorking.reset(new dvtest::WorkingFolder(m_dir / "work"));
        EXPECT_TRUE(m_pWorking->Entered());
    }
    // Writes a minimal shader body at a relative path, first making each folder on the way one
    // level at a time, since mkdir makes only the last level. Its return value is not checked, so
    // folders that already exist are passed over.
    void Put(const std::string& sRelative)
    {
        size_t uSlash = sRelative.rfind('/');
        if (uSlash != std::string::npos)
        {
            std::string sFolder = sRelative.substr(0, uSlash);
            // Trace for "Shaders/fx": the search from 1 finds the slash at 7 and makes "Shaders",
            // then finds no more, and the line after makes "Shaders/fx". For "../Shaders" the
            // first level made is ".." itself.
            for (size_t p = 0; (p = sFolder.find('/', p + 1)) != std::string::npos;)
                mkdir(sFolder.substr(0, p).c_str(), 0755);
            mkdir(sFolder.c_str(), 0755);
        }
        NxTest::WriteFile(sRelative, "void main() {}\n");
    }

private:
    // Members are destroyed in reverse order, so the working folder is left before the scratch
    // folder holding it goes.
    NxTest::TempDir m_dir;
    std::unique_ptr<dvtest::WorkingFolder> m_pWorking;
};

// All six files exist at first. Each round expects the first path still present and then deletes
// it, so the list order is the lookup order: the name as given, then with the extension, then
// under "Shaders/". After that comes the file part under "Shaders/" without and then with the
// extension, and last under "../Shaders/".
TEST(ShaderText, FindSourceFileTriesItsSixPathsInOrder)
{
    InFolder folder;
    const char* const apcPaths[6] = {"fx/glow",      "fx/glow.vert",      "Shaders/fx/glow.vert",
                                     "Shaders/glow", "Shaders/glow.vert", "../Shaders/glow.vert"};
    for (const char* pc : apcPaths)
        folder.Put(pc);
    for (const char* pc : apcPaths)
    {
        EXPECT_EQ(pc, std::string(GLShader::FindSourceFile("fx/glow", ".vert").c_str()));
        std::remove(pc);
    }
    // With every candidate deleted, the lookup returns an empty path.
    EXPECT_EQ("", std::string(GLShader::FindSourceFile("fx/glow", ".vert").c_str()));

    // A name already under "Shaders/" (any case) is not put there twice; the
    // file part follows either separator.
    folder.Put("shaders/a.frag");
    // The name already starts with "shaders/", and the match is the name plus extension, the
    // second form.
    EXPECT_EQ("shaders/a.frag", std::string(GLShader::FindSourceFile("shaders/a", ".frag").c_str()));
    folder.Put("Shaders/c.frag");
    // Only the file part "c" after the backslash is used, so the match is the fifth form,
    // "Shaders/c.frag".
    EXPECT_EQ("Shaders/c.frag", std::string(GLShader::FindSourceFile("x\\c", ".frag").c_str()));
}

// ---- programs on the recording table ----

// A GLSL compiler for the recording table: object names from 100; a compile
// fails for a source holding "#error" (the rest of that line is its log); a
// link fails when an attached source holds failLinkWith; uniform locations
// come from the table, any other name is absent.
class ShaderDriver
{
public:
    // The GL entries are plain function pointers with no user data, so the static s_p points every
    // callback at the driver. Only one driver may be live at a time.
    ShaderDriver()
    {
        s_p = this;
        Nx::gl.glCreateShaderObjectARB = &CreateShader;
        Nx::gl.glCreateProgramObjectARB = &CreateProgram;
        Nx::gl.glShaderSourceARB = &Source;
        Nx::gl.glCompileShaderARB = &Compile;
        Nx::gl.glAttachObjectARB = &Attach;
        Nx::gl.glLinkProgramARB = &Link;
        Nx::gl.glGetObjectParameterivARB = &Parameter;
        Nx::gl.glGetInfoLogARB = &InfoLog;
        Nx::gl.glGetUniformLocationARB = &Location;
    }
    // Clearing s_p and the engine's record of the program in use lets the next test start with
    // neither.
    ~ShaderDriver()
    {
        s_p = nullptr;
        GLShader::ResetProgramInUseForTests();
    }

    std::string failLinkWith;
    std::map<std::string, int> locations;

private:
    // Every callback notes its call on the active recorder before acting, so Take sees the call
    // and its arguments. A recorder must be active whenever the driver is used.
    static Nx::GlRecorder& Rec() { return *Nx::GlRecorder::Active(); }
    // Shaders and programs draw names from one counter starting at 100. In the fixture the vertex
    // object is therefore 100, the fragment object 101 and the first program 102, as the expected
    // calls show.
    static GLhandleARB CreateShader(GLenum eType)
    {
        Rec().Note("glCreateShaderObjectARB", eType);
        return s_p->m_uNext++;
    }
    static GLhandleARB CreateProgram()
    {
        Rec().Note("glCreateProgramObjectARB");
        return s_p->m_uNext++;
    }
    // Only the first string is kept and the lengths are ignored. The text is stored per object for
    // Compile and Link to search.
    static void Source(GLhandleARB u, GLsizei n, const GLcharARB** ppc, const GLint*)
    {
        Rec().Note("glShaderSourceARB", u, n, ppc[0]);
        s_p->m_sources[u] = ppc[0];
    }
    // Worked example: a source with "#error 0:2: bad token. 0:3: gave up\n" fails. Its log is the
    // text after "#error " (seven characters skipped) up to the newline: "0:2: bad token. 0:3:
    // gave up". Without "#error" the status is true and the log is empty.
    static void Compile(GLhandleARB u)
    {
        Rec().Note("glCompileShaderARB", u);
        const std::string& s = s_p->m_sources[u];
        size_t p = s.find("#error");
        s_p->m_status[u] = p == std::string::npos;
        s_p->m_logs[u] = p == std::string::npos ? "" : s.substr(p + 7, s.find('\n', p) - p - 7);
    }
    static void Attach(GLhandleARB uProgram, GLhandleARB uShader)
    {
        Rec().Note("glAttachObjectARB", uProgram, uShader);
        s_p->m_attached[uProgram].push_back(uShader);
    }
    // The link fails when any attached source contains failLinkWith; an empty failLinkWith never
    // fails. A failed link always gets the one fixed log line.
    static void Link(GLhandleARB u)
    {
        Rec().Note("glLinkProgramARB", u);
        bool bOk = true;
        for (uint32_t uShader : s_p->m_attached[u])
            bOk = bOk && (s_p->failLinkWith.empty() ||
                          s_p->m_sources[uShader].find(s_p->failLinkWith) == std::string::npos);
        s_p->m_status[u] = bOk;
        s_p->m_logs[u] = bOk ? "" : "error: too many uniforms";
    }
    // The log-length query counts the terminating zero; every other query gets the stored status,
    // which serves for both compile and link. A handle never seen reads as false with an empty
    // log, since the map lookup inserts defaults.
    static void Parameter(GLhandleARB u, GLenum e, GLint* pi)
    {
        Rec().Note("glGetObjectParameterivARB", u, e);
        *pi = e == GL_OBJECT_INFO_LOG_LENGTH_ARB ? GLint(s_p->m_logs[u].size() + 1) : GLint(s_p->m_status[u]);
    }
    // Copies at most iSize - 1 characters, terminates them, and reports the length without the
    // terminator.
    static void InfoLog(GLhandleARB u, GLsizei iSize, GLsizei* piLength, GLcharARB* pc)
    {
        Rec().Note("glGetInfoLogARB", u, iSize);
        const std::string& s = s_p->m_logs[u];
        size_t n = std::min(s.size(), size_t(iSize - 1));
        std::memcpy(pc, s.data(), n);
        pc[n] = 0;
        *piLength = GLsizei(n);
    }
    // The program handle is ignored, so every program sees the same table. A name not in it gives
    // -1, the GL value for an absent uniform.
    static GLint Location(GLhandleARB u, const GLcharARB* pc)
    {
        Rec().Note("glGetUniformLocationARB", u, pc);
        auto it = s_p->locations.find(pc);
        return it == s_p->locations.end() ? -1 : it->second;
    }

    // The driver the static callbacks use; null outside a driver's lifetime.
    static ShaderDriver* s_p;
    // The first name handed out, shared by shaders and programs.
    uint32_t m_uNext = 100;
    std::map<uint32_t, std::string> m_sources, m_logs;
    std::map<uint32_t, bool> m_status;
    std::map<uint32_t, std::vector<uint32_t>> m_attached;
};
ShaderDriver* ShaderDriver::s_p = nullptr;

// Each copy of the one light block adds a "c += shade(" that CopiesSent counts; the uniform array
// has 8 entries.
const char* const kLitVertex = "uniform vec3 lightPos[8];\n"
                               "void main() {\n"
                               "  vec4 c = vec4(0.0);\n"
                               "  Nx_FOR_EACH_LIGHT { c += shade(lightPos[0]); }\n"
                               "  gl_FrontColor = c;\n"
                               "}\n";
// It has no light block, so its text is the same for every light count.
const char* const kPlainFragment = "void main() { gl_FragColor = gl_Color; }\n";

// The number of light-block copies in the vertex sources sent, in order.
std::vector<int> CopiesSent(const Calls& calls)
{
    // Counts copies per vertex source; fragment texts lack "gl_FrontColor" and are skipped.
    // Example: a 3-light program sends a vertex text with three "c += shade(" and pushes 3.
    std::vector<int> copies;
    for (const std::string& s : OnlyCalls(calls, {"glShaderSourceARB"}))
    {
        int n = 0;
        // The ++p steps past each match so the same one is not counted twice.
        for (size_t p = 0; (p = s.find("c += shade(", p)) != std::string::npos; ++p)
            ++n;
        if (s.find("gl_FrontColor") != std::string::npos)
            copies.push_back(n);
    }
    return copies;
}

// Level 2.0 on the recording table with the scripted compiler, the engine
// clock on a manual clock, and a shader with the lit vertex and plain fragment texts.
struct ShaderFixture
{
    // Members are built in declaration order and destroyed in reverse. The driver's entries are
    // therefore installed after the GL fixture exists. The shader, declared last, is destroyed
    // first, while the driver and recorder are still there to take its deletions.
    GlFixture gl{2.0f};
    ShaderDriver driver;
    NxTest::LogCapture log;
    plat::ManualClock clock;
    // Routes the engine clock to the manual clock for the fixture's lifetime.
    plat::ScopedClockSource source{clock};
    GLShader shader{"lit"};

    // The clock is reset and read once so engine time starts from the manual clock. Setting both
    // sources makes no GL call, as a later test checks, so the record stays empty until the first
    // Bind.
    ShaderFixture()
    {
        Nx::ResetClock();
        Nx::UpdateClock();
        EXPECT_TRUE(Nx::GLState().caps.bShaderPrograms);
        shader.SetSource(kLitVertex, false);
        shader.SetSource(kPlainFragment, true);
    }
    ~ShaderFixture() { Nx::ResetClock(); }
    // Milliseconds become nanoseconds, and UpdateClock makes the engine see the new time.
    void Advance(uint32_t uMs)
    {
        clock.AdvanceNanoseconds(int64_t(uMs) * 1000000);
        Nx::UpdateClock();
    }
};

// Twelve lights are asked for and 8 are given, and the vertex text sent holds 8 copies. The
// filtered calls fix the build order: vertex object compiled, fragment object compiled, program
// created, vertex then fragment attached, then link and use.
TEST(ShaderPrograms, TwelveLightsUseTheProgramOfTheDriversLargestCount)
{
    ShaderFixture f;
    EXPECT_EQ(8u, f.shader.Bind(12, false));
    Calls calls = f.gl.Take();
    EXPECT_EQ((std::vector<int>{8}), CopiesSent(calls));
    EXPECT_EQ(
        Calls({GlCall("glCreateShaderObjectARB", GL_VERTEX_SHADER_ARB), GlCall("glCompileShaderARB", 100),
               GlCall("glCreateShaderObjectARB", GL_FRAGMENT_SHADER_ARB), GlCall("glCompileShaderARB", 101),
               GlCall("glCreateProgramObjectARB"), GlCall("glAttachObjectARB", 102, 100),
               GlCall("glAttachObjectARB", 102, 101), GlCall("glLinkProgramARB", 102),
               GlCall("glUseProgramObjectARB", 102)}),
        OnlyCalls(calls, {"glCreate", "glCompile", "glAttach", "glLinkProgram", "glUseProgram"}));
    // Sixteen attribute names are bound to locations 0 to 15 on program 102. The checks pin the
    // first, the bone index at 7 and the last.
    Calls attributes = OnlyCalls(calls, {"glBindAttribLocationARB"});
    ASSERT_EQ(16u, attributes.size());
    EXPECT_EQ(GlCall("glBindAttribLocationARB", 102, 0, "Nx_position"), attributes.front());
    EXPECT_EQ(GlCall("glBindAttribLocationARB", 102, 7, "Nx_boneIndex"), attributes[7]);
    EXPECT_EQ(GlCall("glBindAttribLocationARB", 102, 15, "Nx_texCoord7"), attributes.back());
    // The fragment text is sent unchanged, after the vertex text.
    EXPECT_EQ(GlCall("glShaderSourceARB", 101, 1, kPlainFragment),
              OnlyCalls(calls, {"glShaderSourceARB"}).back());
    EXPECT_EQ(102u, GLShader::GetProgramInUse());
    EXPECT_EQ(8u, GLShader::GetLightsInUse());

    // The same program again costs no call; fewer lights build their own.
    f.shader.Bind(12, false);
    EXPECT_EQ(Calls{}, f.gl.Take());
    // Three lights get their own program: new vertex object 103 and program 104, with fragment
    // object 101 attached again rather than rebuilt.
    EXPECT_EQ(3u, f.shader.Bind(3, false));
    calls = f.gl.Take();
    EXPECT_EQ((std::vector<int>{3}), CopiesSent(calls));
    EXPECT_EQ(1u, OnlyCalls(calls, {"glCreateShaderObjectARB"}).size()) << "the fragment object is shared";
    EXPECT_EQ(GlCall("glAttachObjectARB", 104, 101), OnlyCalls(calls, {"glAttachObjectARB"}).back());
}

// The link fails only for a program whose text holds "lightPos[2]", that is, one with at least
// three copies. Trace: the 3-light program 102 fails and is deleted with its vertex object 100.
// Then the 2-light one, with vertex object 103 and program 104, links.
TEST(ShaderPrograms, AThreeLightProgramThatFailsToLinkFallsBackToTwoForGood)
{
    ShaderFixture f;
    f.driver.failLinkWith = "lightPos[2]";
    EXPECT_EQ(2u, f.shader.Bind(3, false));
    Calls calls = f.gl.Take();
    EXPECT_EQ((std::vector<int>{3, 2}), CopiesSent(calls));
    EXPECT_EQ(2u, OnlyCalls(calls, {"glLinkProgramARB"}).size());
    EXPECT_EQ(Calls({GlCall("glDeleteObjectARB", 102), GlCall("glDeleteObjectARB", 100)}),
              OnlyCalls(calls, {"glDeleteObjectARB"}))
        << "the failed program and its own vertex object go; the shared fragment object stays";
    EXPECT_EQ("", f.log.Text()) << "a failed link above 0 lights is silent";
    EXPECT_EQ(3u, f.shader.GetLightCap()) << "no program above the failed count is tried";

    // Later binds for 3 lights go straight to the 2-light program.
    f.shader.Unbind();
    // Discarding the calls so far leaves only the next bind on record; it needs one use call for
    // program 104 and no build.
    f.gl.Take();
    EXPECT_EQ(2u, f.shader.Bind(3, false));
    EXPECT_EQ(Calls({GlCall("glUseProgramObjectARB", 104)}), OnlyCalls(f.gl.Take(), {"gl"}));
}

// Every program fails, because the shared fragment text holds "gl_FragColor". The bind tries 2,
// then 1, then 0 lights, and only the last failure is logged, with the linker log under it.
TEST(ShaderPrograms, AProgramThatLinksForNoLightAtAllIsLoggedAndDrawsWithNone)
{
    ShaderFixture f;
    f.driver.failLinkWith = "gl_FragColor";
    EXPECT_EQ(0u, f.shader.Bind(2, false));
    EXPECT_EQ((std::vector<int>{2, 1, 0}), CopiesSent(f.gl.Take()));
    EXPECT_EQ("[SHADER]  FAILED to link 'lit' \n    Linker Log:\nerror: too many uniforms \n", f.log.Text());
    EXPECT_EQ(0u, GLShader::GetProgramInUse());
    // A second bind retries none of the failed counts and makes no call.
    EXPECT_EQ(0u, f.shader.Bind(2, false));
    EXPECT_EQ(Calls{}, f.gl.Take()) << "failed slots are not tried again";
}

// With an empty vertex text the first object made is the fragment one, 100, so the program is 101
// and only one attachment is made.
TEST(ShaderPrograms, FragmentOnlyLinksAndNeitherStageNeverDoes)
{
    ShaderFixture f;
    f.shader.SetSource("", false);
    EXPECT_EQ(0u, f.shader.Bind(4, false)) << "no light block: the 0-light program";
    Calls calls = f.gl.Take();
    EXPECT_EQ(Calls({GlCall("glAttachObjectARB", 101, 100)}), OnlyCalls(calls, {"glAttachObjectARB"}));
    EXPECT_EQ(101u, GLShader::GetProgramInUse());

    // Emptying the fragment too leaves no stage. The next bind only tears down: detach, stop using
    // the program, then delete the program and then the shader object.
    f.shader.SetSource("", true);
    EXPECT_FALSE(f.shader.IsValid());
    EXPECT_EQ(0u, f.shader.Bind(4, false));
    EXPECT_EQ(Calls({GlCall("glDetachObjectARB", 101, 100), GlCall("glUseProgramObjectARB", 0),
                     GlCall("glDeleteObjectARB", 101), GlCall("glDeleteObjectARB", 100)}),
              f.gl.Take())
        << "the old program goes; with no stage nothing is compiled or linked";
    EXPECT_EQ(0u, GLShader::GetProgramInUse());

    // Made by name with neither file found: saved as nothing, never linked.
    GLShader missing("no/such/shader");
    // A shader named after files that do not exist is invalid yet counted serializable, and saving
    // it adds no child to the parent.
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(missing.IsSerializable());
    EXPECT_EQ(0u, missing.Bind(1, false));
    Nx::TreeNode parent;
    missing.Save(parent);
    EXPECT_EQ(0u, parent.Count());
    EXPECT_EQ(Calls{}, f.gl.Take());
}

// The fragment text carries "#error", so its compile fails after vertex object 100 compiled. The
// log has no newline, so it is cut at the full stop into two lines.
TEST(ShaderPrograms, ACompileFailureIsLoggedLineByLineAndDisablesTheShader)
{
    ShaderFixture f;
    f.shader.SetSource("void main() {\n#error 0:2: bad token. 0:3: gave up\n}\n", true);
    EXPECT_EQ(0u, f.shader.Bind(1, false));
    EXPECT_EQ("[SHADER]  FAILED to compile 'lit (Fragment)' \n    0:2: bad token \n    0:3: gave up \n",
              f.log.Text());
    Calls calls = f.gl.Take();
    EXPECT_EQ(Calls({GlCall("glDeleteObjectARB", 101), GlCall("glDeleteObjectARB", 100)}),
              OnlyCalls(calls, {"glDeleteObjectARB"}))
        << "the failed object, then the vertex object of the disabled shader";
    EXPECT_EQ(Calls{}, OnlyCalls(calls, {"glLinkProgramARB", "glUseProgramObjectARB"}));
    EXPECT_FALSE(f.shader.IsValid()) << "the source texts are gone";
    EXPECT_EQ(0u, f.shader.GetLightCap());
    // With no program in use, applying a uniform does nothing and reports true, even with an empty
    // provider.
    EXPECT_TRUE(f.shader.ApplyUniform(7, GLShader::UniformProvider())) << "no program in use";

    // Unbalanced braces fail the stage before any compiler call.
    f.shader.SetSource("Nx_FOR_EACH_LIGHT { c += x[0];\n", false);
    f.shader.SetSource(kPlainFragment, true);
    // A fresh capture holds only the lines from this bind.
    NxTest::LogCapture log;
    EXPECT_EQ(0u, f.shader.Bind(1, false));
    // The stage's display name is the shader name followed by the stage in brackets.
    EXPECT_EQ(Mismatched("lit (Vertex)"), log.Text());
    EXPECT_EQ(Calls{}, OnlyCalls(f.gl.Take(), {"glLinkProgramARB", "glUseProgramObjectARB"}));
    EXPECT_EQ(0u, GLShader::GetProgramInUse());
}

// Fills each uniform by the type code in its name ("u16" gives a 4x4 matrix).
class Provider
{
public:
    // Parses the type code from the name after its first character, so "u41" gives 41. The payload
    // always holds 1 to 16, and the count is 2. The element pointer is the int pair for code 64
    // and the float array otherwise.
    void Fill(const Nx::String& sName, Nx::UniformValue& value)
    {
        ++iCalls;
        uint32_t uType = uint32_t(std::atoi(sName.c_str() + 1));
        for (int i = 0; i < 16; ++i)
            value.afPayload[i] = float(i + 1);
        value.uType = uint8_t(uType);
        value.pElements = uType == 64 ? static_cast<const void*>(m_aiInts) : m_afArray;
        value.uCount = 2;
    }
    // Counts Fill calls, so a test can tell which uniforms were asked.
    int iCalls = 0;
    const float m_afArray[32] = {};
    const GLint m_aiInts[2] = {4, 5};
};

// Fifteen uniforms share id 5, each with location code + 1000. "absent" has no location. Adding
// "u1" again under id 1 does not add a sixteenth upload.
TEST(ShaderPrograms, UniformsUploadByTypeCodeAtMostOncePerTwoMilliseconds)
{
    ShaderFixture f;
    Provider p;
    const uint32_t auCodes[] = {1, 2, 3, 4, 9, 16, 33, 34, 35, 36, 41, 48, 64, 0, 7};
    for (uint32_t u : auCodes)
    {
        std::string sName = "u" + std::to_string(u);
        f.driver.locations[sName] = int(u) + 1000;
        f.shader.AddUniform(sName.c_str(), GLShader::UniformProvider(&p, &Provider::Fill), 5);
    }
    f.shader.AddUniform("absent", GLShader::UniformProvider(&p, &Provider::Fill), 6);
    f.shader.AddUniform("u1", GLShader::UniformProvider(&p, &Provider::Fill), 1); // same name: new id

    EXPECT_EQ(1u, f.shader.Bind(1, false));
    // The filter keeps the uploads and only the lookups of names starting with "u" on program 102,
    // so the lookup of "absent" is left out.
    Calls uploads = OnlyCalls(f.gl.Take(), {"glUniform", "glGetUniformLocationARB(102,\"u"});
    const void* pArray = p.m_afArray;
    const void* pInts = p.m_aiInts;
    auto array = [&](const char* pcName, int iLocation, const void* pv)
    { return GlCall(pcName, iLocation, 2, pv); };
    float afPayload[16];
    for (int i = 0; i < 16; ++i)
        afPayload[i] = float(i + 1);
    // Expected per code: 1 to 4 give scalar floats from the payload, and 9 and 16 one matrix from
    // it. 33 to 36 give vector arrays of size code - 32 from the elements, 41 and 48 matrix arrays
    // of two, and 64 an int array. 0 and 7 give nothing but the lookup.
    Calls expected;
    // From the last added to the first; the location is looked up once.
    for (uint32_t i = sizeof auCodes / sizeof auCodes[0]; i-- > 0;)
    {
        uint32_t u = auCodes[i];
        int iLocation = int(u) + 1000;
        expected.push_back(GlCall("glGetUniformLocationARB", 102, ("u" + std::to_string(u)).c_str()));
        switch (u)
        {
        case 1:
            expected.push_back(GlCall("glUniform1fARB", iLocation, 1.0f));
            break;
        case 2:
            expected.push_back(GlCall("glUniform2fARB", iLocation, 1.0f, 2.0f));
            break;
        case 3:
            expected.push_back(GlCall("glUniform3fARB", iLocation, 1.0f, 2.0f, 3.0f));
            break;
        case 4:
            expected.push_back(GlCall("glUniform4fARB", iLocation, 1.0f, 2.0f, 3.0f, 4.0f));
            break;
        case 9:
            expected.push_back(
                GlCall("glUniformMatrix3fvARB", iLocation, 1, 0, static_cast<const float*>(afPayload)));
            break;
        case 16:
            expected.push_back(
                GlCall("glUniformMatrix4fvARB", iLocation, 1, 0, static_cast<const float*>(afPayload)));
            break;
        case 33:
        case 34:
        case 35:
        case 36:
            expected.push_back(
                array(("glUniform" + std::to_string(u - 32) + "fvARB").c_str(), iLocation, pArray));
            break;
        case 41:
            expected.push_back(
                GlCall("glUniformMatrix3fvARB", iLocation, 2, 0, static_cast<const float*>(p.m_afArray)));
            break;
        case 48:
            expected.push_back(
                GlCall("glUniformMatrix4fvARB", iLocation, 2, 0, static_cast<const float*>(p.m_afArray)));
            break;
        case 64:
            expected.push_back(array("glUniform1ivARB", iLocation, pInts));
            break;
        default:
            break; // 0 and 7 upload nothing
        }
    }
    EXPECT_EQ(expected, uploads);
    // Codes 0 and 7 are still asked but upload nothing, so 15 provider calls give 13 uploads.
    EXPECT_EQ(15, p.iCalls) << "the absent uniform's provider is never asked";

    // Within 2 ms no upload; after them, or forced, all again (no lookups).
    f.shader.Bind(1, false);
    EXPECT_EQ(Calls{}, f.gl.Take());
    // One millisecond is still within the window; the forced bind after it uploads all 13
    // regardless.
    f.Advance(1);
    f.shader.Bind(1, false);
    EXPECT_EQ(Calls{}, f.gl.Take());
    f.shader.Bind(1, true);
    EXPECT_EQ(13u, OnlyCalls(f.gl.Take(), {"glUniform"}).size());
    // Two milliseconds after the forced upload the next bind uploads again, using the locations
    // already looked up.
    f.Advance(2);
    f.shader.Bind(1, false);
    Calls calls = f.gl.Take();
    EXPECT_EQ(13u, OnlyCalls(calls, {"glUniform"}).size());
    EXPECT_EQ(0u, OnlyCalls(calls, {"glGetUniformLocation"}).size());
    // Another program within the 2 ms: its own lookups and a full upload, and
    // the first one's again when it comes back.
    f.shader.Bind(2, false);
    // Program 104, for two lights, looks up every name for itself, "absent" included, and uploads
    // all 13 though less than 2 ms have passed.
    calls = f.gl.Take();
    EXPECT_EQ(13u, OnlyCalls(calls, {"glUniform"}).size());
    EXPECT_EQ(GlCall("glGetUniformLocationARB", 104, "absent"),
              OnlyCalls(calls, {"glGetUniformLocationARB"})[8]);
    // Going back to program 102 uploads again, from its cached locations.
    f.shader.Bind(1, false);
    calls = f.gl.Take();
    EXPECT_EQ(GlCall("glUseProgramObjectARB", 102), calls.front());
    EXPECT_EQ(13u, OnlyCalls(calls, {"glUniform"}).size());
    EXPECT_EQ(0u, OnlyCalls(calls, {"glGetUniformLocation"}).size());

    // One uniform by id; unknown ids and absent uniforms.
    p.iCalls = 0;
    // Even with an empty provider, id 1 uploads u1 with the first payload value at location 1001.
    EXPECT_TRUE(f.shader.ApplyUniform(1, GLShader::UniformProvider()));
    EXPECT_EQ(Calls({GlCall("glUniform1fARB", 1001, 1.0f)}), f.gl.Take());
    // An id no uniform has gives false. Id 6 asks its provider once but, having no location,
    // records no call and gives true.
    EXPECT_FALSE(f.shader.ApplyUniform(99, GLShader::UniformProvider()));
    EXPECT_TRUE(f.shader.ApplyUniform(6, GLShader::UniformProvider(&p, &Provider::Fill)));
    EXPECT_EQ(Calls{}, f.gl.Take());
    EXPECT_EQ(1, p.iCalls);
    // Not the shader in use: nothing to do, and true.
    GLShader other("other");
    EXPECT_TRUE(other.ApplyUniform(1, GLShader::UniformProvider()));
    EXPECT_EQ(Calls{}, f.gl.Take());
}

TEST(ShaderPrograms, ANewSourceRebuildsAtTheNextBindKeepingTheUniforms)
{
    // Uniform u1 has location 7 and id 3. After the rebuild it is looked up again on the new
    // program and uploaded with the payload's first value.
    ShaderFixture f;
    Provider p;
    f.driver.locations["u1"] = 7;
    f.shader.AddUniform("u1", GLShader::UniformProvider(&p, &Provider::Fill), 3);
    EXPECT_EQ(2u, f.shader.Bind(2, false));
    f.gl.Take();
    f.shader.SetFlag(4, true);
    f.shader.SetFlag(32, true);
    EXPECT_TRUE(f.shader.GetFlag(4));
    EXPECT_FALSE(f.shader.GetFlag(32));

    f.shader.SetSource("void main() { gl_FragColor = vec4(1.0); }\n", true);
    EXPECT_EQ(Calls{}, f.gl.Take()) << "nothing until the next bind";
    EXPECT_TRUE(f.shader.GetFlag(4));
    EXPECT_EQ(2u, f.shader.Bind(2, false));
    Calls calls = f.gl.Take();
    EXPECT_FALSE(f.shader.GetFlag(4)) << "program flags are cleared with the programs";
    // The teardown comes first: both objects are detached from program 102, no program is left in
    // use, then the program and its two objects are deleted. The rebuild then makes vertex 103,
    // fragment 104 and program 105.
    EXPECT_EQ(Calls({GlCall("glDetachObjectARB", 102, 100), GlCall("glDetachObjectARB", 102, 101),
                     GlCall("glUseProgramObjectARB", 0), GlCall("glDeleteObjectARB", 102),
                     GlCall("glDeleteObjectARB", 100), GlCall("glDeleteObjectARB", 101)}),
              Calls(calls.begin(), calls.begin() + 6));
    EXPECT_EQ((std::vector<int>{2}), CopiesSent(calls));
    EXPECT_EQ(Calls({GlCall("glGetUniformLocationARB", 105, "u1"), GlCall("glUniform1fARB", 7, 1.0f)}),
              OnlyCalls(calls, {"glGetUniformLocationARB(105,\"u", "glUniform1f"}));
}

// Child names are matched as written here, "Vertex" and lower-case "fragment", and "Other" is
// ignored. Loading without overwrite keeps the sources the fixture gave and takes no path; with
// overwrite both paths and texts are taken.
TEST(ShaderPrograms, NodesLoadSourcesAndSaveTheirPaths)
{
    ShaderFixture f;
    InFolder folder; // document paths are data names, relative to it
    NxTest::WriteFile("s.vert", kLitVertex);
    NxTest::WriteFile("s.frag", kPlainFragment);
    Nx::TreeNode node;
    node.AddChild("Vertex")->Value().SetString("s.vert");
    node.AddChild("fragment")->Value().SetString("s.frag");
    node.AddChild("Serializable")->Value().SetBool(true);
    node.AddChild("Other")->Value().SetString("ignored");
    EXPECT_TRUE(f.shader.Load(node, false));
    EXPECT_EQ("", std::string(f.shader.GetSourceFile(false).c_str())) << "it had sources: no overwrite";
    EXPECT_TRUE(f.shader.Load(node, true));
    EXPECT_EQ("s.vert", std::string(f.shader.GetSourceFile(false).c_str()));
    EXPECT_EQ(kPlainFragment, std::string(f.shader.GetSource(true).c_str()));
    Nx::TreeNode saved;
    // The save writes a "Shader" child holding the name, with the fragment path under "Fragment".
    f.shader.Save(saved);
    const Nx::TreeNode* pSaved = saved.FindChild("Shader");
    ASSERT_NE(nullptr, pSaved);
    EXPECT_EQ("lit", std::string(pSaved->Value().GetString()->c_str()));
    EXPECT_EQ("s.frag", std::string(pSaved->FindChild("Fragment")->Value().GetString()->c_str()));

    // A path that does not load leaves its stage empty.
    EXPECT_FALSE(f.shader.LoadSourceFile("none.vert", false));
    EXPECT_EQ("", std::string(f.shader.GetSource(false).c_str()));
    EXPECT_TRUE(f.shader.IsSerializable()) << "the fragment still has a path";
    // Release drops the sources and the paths alike.
    f.shader.Release();
    EXPECT_FALSE(f.shader.IsValid());
    EXPECT_TRUE(f.shader.GetSourceFile(true).IsEmpty());
}

// Paths in a shader's entry are data names: each that leaves the data folder
// is refused with a log line, though a file is there to be read, and empties
// its stage; the others load. A name leaving it finds no source file.
TEST(ShaderPrograms, DocumentPathsOutsideTheDataFolderAreRefused)
{
    ShaderFixture f;
    InFolder folder;
    // The current folder gives the absolute path case.
    char ac[4096];
    ASSERT_NE(nullptr, getcwd(ac, sizeof ac));
    const std::string sHere = ac;
    mkdir("sub", 0755);
    // Every file is written for real, names with a colon included, so a refusal cannot come from a
    // missing file. "../out.vert" lands in the scratch folder above "work".
    for (const char* pc :
         {"s.vert", "sub/s.vert", "C:s.vert", "s.vert:x", "..s.vert", "s..vert", "../out.vert"})
        NxTest::WriteFile(pc, kLitVertex);
    const struct
    {
        std::string sPath;
        bool bLoads;
    } cases[] = {
        {"s.vert", true},
        {"sub/s.vert", true},
        {"sub\\s.vert", true},
        {"..s.vert", true},
        {"s..vert", true},
        {sHere + "/s.vert", false}, // absolute
        {"\\s.vert", false},
        {"C:s.vert", false}, // a drive
        {"c:\\s.vert", false},
        {"s.vert:x", false}, // a stream name
        {"../out.vert", false},
        {"..\\out.vert", false},
        {"sub/../s.vert", false}, // back inside, refused alike
        {"sub\\..\\..\\out.vert", false},
        {"..", false},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.sPath);
        // The log length before the case, so the search looks only at lines this case added.
        const size_t uFrom = f.log.Text().size();
        f.shader.SetSource(kLitVertex, false); // a stage that a refusal empties
        Nx::TreeNode node;
        node.AddChild("Vertex")->Value().SetString(k.sPath.c_str());
        // Load reports true even when it refuses the path.
        EXPECT_TRUE(f.shader.Load(node, true));
        EXPECT_EQ(k.bLoads ? k.sPath : "", std::string(f.shader.GetSourceFile(false).c_str()));
        EXPECT_EQ(k.bLoads ? kLitVertex : "", std::string(f.shader.GetSource(false).c_str()));
        const std::string sLine = "Shader \"lit\": \"" + k.sPath + "\" lies outside the data folder, refused";
        EXPECT_EQ(!k.bLoads, f.log.Text().find(sLine, uFrom) != std::string::npos) << f.log.Text();
    }

    NxTest::WriteFile("../out.frag", kPlainFragment);
    // A shader made by a name leaving the folder logs it and stays invalid.
    for (const std::string& sName : {std::string("../out"), sHere + "/s"})
    {
        const size_t uFrom = f.log.Text().size();
        GLShader named{Nx::String(sName.c_str())};
        EXPECT_FALSE(named.IsValid()) << sName;
        EXPECT_NE(std::string::npos,
                  f.log.Text().find("Shader \"" + sName + "\": the name lies outside the data folder", uFrom))
            << f.log.Text();
    }
    // A name inside the folder finds "sub/s.vert" by adding the extension.
    GLShader inside{Nx::String("sub/s")};
    EXPECT_EQ("sub/s.vert", std::string(inside.GetSourceFile(false).c_str()));
}

// At level 1.0 the shader entries are null, yet the graphics object still hands out a shader.
// Binding it gives 0 lights, uniforms report success, and no GL call is recorded at all.
TEST(ShaderPrograms, AtLevelOneNoShaderFunctionIsCalled)
{
    GlFixture gl(1.0f);
    ASSERT_FALSE(Nx::GLState().caps.bShaderPrograms);
    ASSERT_EQ(nullptr, Nx::gl.glCreateShaderObjectARB);
    {
        Nx::GLGraphics graphics;
        Nx::IShader* pShader = graphics.GetShader("lit", true);
        ASSERT_NE(nullptr, pShader);
        pShader->SetSource(kLitVertex, false);
        pShader->SetSource(kPlainFragment, true);
        EXPECT_EQ(0u, graphics.SetShader(pShader, true));
        EXPECT_TRUE(pShader->ApplyUniform(0, GLShader::UniformProvider()));
        EXPECT_TRUE(pShader->ApplyUniform(1, GLShader::UniformProvider()))
            << "skinned models skin on the CPU";
        graphics.SetShader(nullptr, false);
    }
    EXPECT_EQ(Calls{}, gl.Take());
    EXPECT_EQ(0u, GLShader::GetProgramInUse());
}
} // namespace
