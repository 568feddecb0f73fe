#include "gl/NxGlRecorder.h"

#include <cstring>

namespace Nx
{
namespace GlText
{
// For entries whose argument is a float array, answers how many floats that array holds: 16 for a
// 4x4 matrix (glLoadMatrixf), 9 for glUniformMatrix3fvARB, 4 for colour, light and fog vectors.
// Any other name answers 0, including count-sized arrays such as glUniform4fvARB's.
uint32_t FloatArgCount(const char* pcFunction)
{
    static const struct
    {
        const char* pcName;
        uint32_t uCount;
    } s_aCounts[] = {
        {"glLoadMatrixf", 16},         {"glMultMatrixf", 16}, {"glFogfv", 4},
        {"glMaterialfv", 4},           {"glLightfv", 4},      {"glColor4fv", 4},
        {"glTexParameterfv", 4},       {"glLightModelfv", 4}, {"glUniformMatrix3fvARB", 9},
        {"glUniformMatrix4fvARB", 16},
    };
    // Compares the name against each listed pair with strcmp, so a name matches only when it is
    // spelled exactly as listed.
    for (const auto& k : s_aCounts)
        if (std::strcmp(k.pcName, pcFunction) == 0)
            return k.uCount;
    return 0;
}
} // namespace GlText

namespace
{
// The recorder every recording entry, SwapInterval and GetProcAddress work on. The entries
// dereference it without a check, so they may be called only while a recorder exists.
GlRecorder* s_pActive = nullptr;

// Turns the recorder's intptr_t answer for an entry into that entry's return type. For example,
// SetAnswer("glIsEnabled", 1) makes Rec_glIsEnabled return 1 as a GLboolean. With no answer set,
// every non-void entry returns 0 or null.
template <typename R> R Answered(const char* pcName)
{
    // if constexpr drops the branches not taken, so the void instantiation never compiles a cast
    // to void and pointer returns use reinterpret_cast, which static_cast could not do from an
    // integer.
    if constexpr (std::is_void<R>::value)
        return;
    else if constexpr (std::is_pointer<R>::value)
        return reinterpret_cast<R>(s_pActive->Answer(pcName));
    else
        return static_cast<R>(s_pActive->Answer(pcName));
}

// std::apply spreads the tuple of copied arguments into Note's argument list, so Note receives,
// for example, (name, pname, param) rather than one tuple.
template <typename Tuple> void NoteTuple(const char* pcName, const Tuple& args)
{
    std::apply([&](const auto&... a) { s_pActive->Note(pcName, a...); }, args);
}

// For X(CORE, void, glEnable, (GLenum cap), (cap)) this defines void APIENTRY Rec_glEnable(GLenum
// cap), which calls NoteTuple("glEnable", std::make_tuple(cap)) and then returns Answered<void>.
// Returning a void expression is allowed in a void function. An empty argument list gives
// make_tuple(), so Note gets the name alone.
#define NX_GL_RECORD(kind, ret, name, params, args)                                                          \
    ret APIENTRY Rec_##name params                                                                           \
    {                                                                                                        \
        NoteTuple(#name, std::make_tuple args);                                                              \
        return Answered<ret>(#name);                                                                         \
    }
// Every list entry gets a Rec_ function, so RecordingTable can fill every slot before it puts the
// hand-written entries below in place.
NX_GL_FUNCTIONS(NX_GL_RECORD)
#undef NX_GL_RECORD

// Queries that answer through their arguments or from the script's tables.
const GLubyte* APIENTRY Rec2_glGetString(GLenum eName)
{
    s_pActive->Note("glGetString", eName);
    // The pointer points into the text stored by SetString. It stays valid until that name is set
    // again or erased, or until the recorder is destroyed. When no string is set the answer is
    // null.
    return s_pActive->String(eName);
}

void APIENTRY Rec2_glGetIntegerv(GLenum eName, GLint* piValue)
{
    s_pActive->Note("glGetIntegerv", eName);
    GLint i;
    // When the name has no scripted integer, or the pointer is null, nothing is written, so the
    // caller keeps whatever it stored there beforehand.
    if (piValue && s_pActive->Integer(eName, i))
        *piValue = i;
}

void APIENTRY Rec2_glGetFloatv(GLenum eName, GLfloat* pfValue)
{
    s_pActive->Note("glGetFloatv", eName);
    GLint i;
    // Floats come from the integer table: SetInteger(name, 4) makes glGetFloatv answer 4.0f. There
    // is no separate float table.
    if (pfValue && s_pActive->Integer(eName, i))
        *pfValue = GLfloat(i);
}

GLenum APIENTRY Rec2_glGetError()
{
    s_pActive->Note("glGetError");
    // Errors come back in the order they were pushed, then GL_NO_ERROR. A loop that reads
    // glGetError until GL_NO_ERROR therefore ends after the pushed errors.
    return s_pActive->PopError();
}

// NAME is a pointer to one of the named arrays below. Only the requested count is noted, not the
// names handed out.
template <const char* NAME> void APIENTRY Rec2_Gen(GLsizei n, GLuint* puNames)
{
    s_pActive->Note(NAME, n);
    // A null array or n <= 0 writes nothing; otherwise each slot gets a fresh value from NextName.
    for (GLsizei i = 0; puNames && i < n; ++i)
        puNames[i] = s_pActive->NextName();
}
// A string literal cannot be a template argument, so each Gen and Delete entry takes a named
// constexpr array that has static storage.
constexpr char s_acGenTextures[] = "glGenTextures";
constexpr char s_acGenBuffers[] = "glGenBuffers";
constexpr char s_acGenFramebuffers[] = "glGenFramebuffersEXT";
constexpr char s_acGenRenderbuffers[] = "glGenRenderbuffersEXT";
constexpr char s_acGenQueries[] = "glGenQueriesARB";

// Deleted names show as "[1,2]".
template <const char* NAME> void APIENTRY Rec2_Delete(GLsizei n, const GLuint* puNames)
{
    // glDeleteTextures(2, {1, 2}) is noted as (name, 2, "[1,2]"). A null array gives "[]".
    std::string sNames = "[";
    for (GLsizei i = 0; puNames && i < n; ++i)
        sNames += (i ? "," : "") + std::to_string(puNames[i]);
    s_pActive->Note(NAME, n, sNames + "]");
}
constexpr char s_acDeleteTextures[] = "glDeleteTextures";
constexpr char s_acDeleteBuffers[] = "glDeleteBuffers";
constexpr char s_acDeleteFramebuffers[] = "glDeleteFramebuffersEXT";
constexpr char s_acDeleteRenderbuffers[] = "glDeleteRenderbuffersEXT";
constexpr char s_acDeleteQueries[] = "glDeleteQueriesARB";

// Every pname reads the same scripted answer under this name.
// SetAnswer("glGetObjectParameterivARB", 1) therefore makes compile and link status checks both
// read 1, and with no answer they read 0.
void APIENTRY Rec2_glGetObjectParameterivARB(GLhandleARB uObject, GLenum eName, GLint* piValue)
{
    s_pActive->Note("glGetObjectParameterivARB", uObject, eName);
    if (piValue)
        *piValue = GLint(s_pActive->Answer("glGetObjectParameterivARB"));
}

// As with object parameters, every pname of every query id reads the one scripted answer for this
// name.
void APIENTRY Rec2_glGetQueryObjectuivARB(GLuint uId, GLenum eName, GLuint* puValue)
{
    s_pActive->Note("glGetQueryObjectuivARB", uId, eName);
    if (puValue)
        *puValue = GLuint(s_pActive->Answer("glGetQueryObjectuivARB"));
}

void APIENTRY Rec2_glGetInfoLogARB(GLhandleARB uObject, GLsizei iSize, GLsizei* piLength, GLcharARB* pcLog)
{
    s_pActive->Note("glGetInfoLogARB", uObject, iSize);
    // The log is always empty: a length of 0, and a terminator written only when the buffer has
    // room for at least one character.
    if (piLength)
        *piLength = 0;
    if (pcLog && iSize > 0)
        pcLog[0] = 0;
}

// Serves both as the recording table's SwapIntervalEXT slot and as the loader's pfnSwapInterval.
// The interval is noted and then stored on the recorder.
int SwapInterval(int iInterval)
{
    if (!s_pActive)
        return -1;
    s_pActive->Note("SwapIntervalEXT", iInterval);
    s_pActive->SetSwapInterval(iInterval);
    return 0;
}

// With bWithExtensions false, the table matches a context before GlLoadExtensions: recording core
// entries, null extension slots and a null SwapIntervalEXT. With it true every slot is filled,
// which is what GetProcAddress serves from.
GlApi RecordingTable(bool bWithExtensions)
{
    // Value-initialising leaves SwapIntervalEXT and the counted sub-table null until set. The
    // counted sub-table is never set here, so content changes made through a recording table do
    // not go through counting entries.
    GlApi api{};
#define NX_GL_FILL(kind, ret, name, params, args) api.name = &Rec_##name;
    NX_GL_FUNCTIONS(NX_GL_FILL)
#undef NX_GL_FILL
    api.glGetString = &Rec2_glGetString;
    api.glGetIntegerv = &Rec2_glGetIntegerv;
    api.glGetFloatv = &Rec2_glGetFloatv;
    api.glGetError = &Rec2_glGetError;
    api.glGenTextures = &Rec2_Gen<s_acGenTextures>;
    api.glGenBuffers = &Rec2_Gen<s_acGenBuffers>;
    api.glGenFramebuffersEXT = &Rec2_Gen<s_acGenFramebuffers>;
    api.glGenRenderbuffersEXT = &Rec2_Gen<s_acGenRenderbuffers>;
    api.glGenQueriesARB = &Rec2_Gen<s_acGenQueries>;
    api.glDeleteTextures = &Rec2_Delete<s_acDeleteTextures>;
    api.glDeleteBuffers = &Rec2_Delete<s_acDeleteBuffers>;
    api.glDeleteFramebuffersEXT = &Rec2_Delete<s_acDeleteFramebuffers>;
    api.glDeleteRenderbuffersEXT = &Rec2_Delete<s_acDeleteRenderbuffers>;
    api.glDeleteQueriesARB = &Rec2_Delete<s_acDeleteQueries>;
    api.glGetObjectParameterivARB = &Rec2_glGetObjectParameterivARB;
    api.glGetQueryObjectuivARB = &Rec2_glGetQueryObjectuivARB;
    api.glGetInfoLogARB = &Rec2_glGetInfoLogARB;
    api.SwapIntervalEXT = &SwapInterval;
    if (!bWithExtensions)
    {
        // Core entries of the inert table are non-null and extension entries are null, so testing
        // each inert slot for null picks out exactly the extension slots to clear.
        GlApi inert = GlInertTable();
#define NX_GL_CLEAR_EXT(kind, ret, name, params, args)                                                       \
    if (!inert.name)                                                                                         \
        api.name = nullptr;
        NX_GL_FUNCTIONS(NX_GL_CLEAR_EXT)
#undef NX_GL_CLEAR_EXT
        api.SwapIntervalEXT = nullptr;
    }
    return api;
}

void* GetProcAddress(const char* pcName)
{
    // The missing check comes before any lookup, so a test can make any name, core or extension,
    // look unsupported; for example, SetMissing("glBlitFramebufferEXT") makes
    // GlLoadFramebufferBlit answer false.
    if (!s_pActive || !pcName || s_pActive->IsMissing(pcName))
        return nullptr;
    // The full table is built once, on the first lookup, and shared by all later recorders. It
    // holds recording entries for extension slots too, so loading extensions fills slots the
    // installed table left null.
    static const GlApi s_full = RecordingTable(true);
#define NX_GL_FIND(kind, ret, name, params, args)                                                            \
    if (std::strcmp(pcName, #name) == 0)                                                                     \
        return reinterpret_cast<void*>(s_full.name);
    // Compares the name against every entry of the list with strcmp. A name outside
    // NX_GL_FUNCTIONS falls through to null.
    NX_GL_FUNCTIONS(NX_GL_FIND)
#undef NX_GL_FIND
    return nullptr;
}
} // namespace

// The initialiser list copies gl and the loader before the body replaces them; the destructor puts
// these copies back.
GlRecorder::GlRecorder() : m_savedTable(gl), m_savedLoader(GlGetLoader())
{
    s_pActive = this;
    // Keeps whatever SetCurrentGLState returns, so the destructor can hand it back once m_state is
    // no longer current.
    m_pSavedState = SetCurrentGLState(&m_state);
    // Core calls are recorded at once, without GlLoadCore. Extension slots stay null until a test
    // runs GlLoadExtensions, which fetches them through GetProcAddress.
    gl = RecordingTable(false);
    GlLoader loader;
    loader.pfnGetProcAddress = &GetProcAddress;
    loader.pfnSwapInterval = &SwapInterval;
    // From here on the engine's own loading calls reach GetProcAddress and SwapInterval.
    GlSetLoader(loader);
}

// Puts back the table, the loader and the GL state that the constructor saved, then clears
// s_pActive so that SwapInterval and GetProcAddress answer -1 and null.
GlRecorder::~GlRecorder()
{
    gl = m_savedTable;
    GlSetLoader(m_savedLoader);
    SetCurrentGLState(m_pSavedState);
    s_pActive = nullptr;
}

// Null while no recorder exists.
GlRecorder* GlRecorder::Active()
{
    return s_pActive;
}

// The text is copied into the map. A null value removes the name, so glGetString answers null for
// it again.
void GlRecorder::SetString(GLenum eName, const char* pcValue)
{
    if (pcValue)
        m_mapStrings[eName] = pcValue;
    else
        m_mapStrings.erase(eName);
}

void GlRecorder::SetInteger(GLenum eName, GLint iValue)
{
    // A later call for the same name replaces the earlier value.
    m_mapIntegers[eName] = iValue;
}

void GlRecorder::PushError(GLenum eError)
{
    // Appended at the back and taken from the front by PopError, so errors are answered first in,
    // first out.
    m_deqErrors.push_back(eError);
}

void GlRecorder::SetMissing(const char* pcName)
{
    // GetProcAddress checks this set before any lookup, so a name added here loads as absent.
    m_setMissing.insert(pcName);
}

void GlRecorder::SetAnswer(const char* pcName, intptr_t iValue)
{
    // One value per name, replacing any earlier one. It is read by every generated entry that
    // returns a value and by the parameter and query entries above.
    m_mapAnswers[pcName] = iValue;
}

std::vector<std::string> GlRecorder::Take()
{
    std::vector<std::string> vec;
    // Swapping hands over the notes and leaves the list empty, so each Take returns only the calls
    // made since the previous Take.
    vec.swap(m_vecCalls);
    return vec;
}

intptr_t GlRecorder::Answer(const char* pcName) const
{
    auto it = m_mapAnswers.find(pcName);
    // Unscripted names answer 0, which Answered turns into 0, false or null.
    return it == m_mapAnswers.end() ? 0 : it->second;
}

const GLubyte* GlRecorder::String(GLenum eName) const
{
    auto it = m_mapStrings.find(eName);
    return it == m_mapStrings.end() ? nullptr : reinterpret_cast<const GLubyte*>(it->second.c_str());
}

bool GlRecorder::Integer(GLenum eName, GLint& iValue) const
{
    auto it = m_mapIntegers.find(eName);
    // A missing name leaves iValue untouched; the get entries rely on this to leave the caller's
    // value in place.
    if (it == m_mapIntegers.end())
        return false;
    iValue = it->second;
    return true;
}

GLenum GlRecorder::PopError()
{
    // An empty queue answers GL_NO_ERROR rather than failing.
    if (m_deqErrors.empty())
        return GL_NO_ERROR;
    GLenum e = m_deqErrors.front();
    m_deqErrors.pop_front();
    return e;
}
} // namespace Nx
