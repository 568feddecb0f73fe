/*
 * Compiles and links GLSL programs through the ARB shader-object calls, from vertex and fragment
 * text that comes from files found by the shader's name, from settings or from SetSource. When a
 * stage's text holds the light marker, each light count from 0 to MaxLights gets its own program,
 * with the marked blocks repeated once per light; a stage without the marker is compiled once, in
 * entry 0, and shared. Bind compiles and links lazily, falls back to fewer lights when a link
 * fails and uploads uniforms from their providers. Changing a source only flags a relink, done at
 * the next Bind; the program and light count in use live in the shared context state.
 */
#include "gl/NxGLShader.h"

#include "basic/NxFile.h"
#include "basic/NxLog.h"
#include "basic/NxPlatform.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "gl/NxGLContextState.h"
#include "gl/NxGlApi.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace Nx
{
namespace
{
// Bound to locations 0 to 15 in this order before every link, so vertex data can use fixed
// indices: Nx_position is 0 and Nx_texCoord0 is 8.
const char* const s_apcAttributes[16] = {
    "Nx_position",   "Nx_tangent",   "Nx_normal",    "Nx_color",     "Nx_secondaryColor", "Nx_fogCoord",
    "Nx_boneWeight", "Nx_boneIndex", "Nx_texCoord0", "Nx_texCoord1", "Nx_texCoord2",      "Nx_texCoord3",
    "Nx_texCoord4",  "Nx_texCoord5", "Nx_texCoord6", "Nx_texCoord7"};

// The program in use and its light count are the context's, shared by every
// shader (render thread only).
void UseProgram(uint32_t uProgram)
{
    // The record is written together with the GL call, so the state mirrors the last program
    // handed to OpenGL here.
    GLState().uProgramInUse = uProgram;
    gl.glUseProgramObjectARB(uProgram);
}

// No program in use; OpenGL is told only when one was.
void UnbindAny()
{
    GLContextState& state = GLState();
    if (state.uProgramInUse)
        UseProgram(0);
    // The light count is cleared even when no program was in use.
    state.uLightsInUse = 0;
}

bool HasLightBlock(const String& sText)
{
    // True for any occurrence, including the marker's own #define line, which ExpandLightBlocks
    // then skips.
    return std::string_view(sText.c_str()).find(GLShader::LIGHT_MARKER) != std::string_view::npos;
}

GLint ObjectInteger(uint32_t uObject, GLenum eName)
{
    GLint i = 0;
    gl.glGetObjectParameterivARB(uObject, eName, &i);
    return i;
}

// The object's info log; the length OpenGL reports is capped so that a driver
// answer cannot size the allocation alone.
std::string InfoLog(uint32_t uObject)
{
    GLint iLength = ObjectInteger(uObject, GL_OBJECT_INFO_LOG_LENGTH_ARB);
    // A length of 0 or 1 (only the terminating NUL) means there is no log.
    if (iLength <= 1)
        return std::string();
    std::string s(size_t(std::min<GLint>(iLength, 64 * 1024)), '\0');
    GLsizei iWritten = 0;
    gl.glGetInfoLogARB(uObject, GLsizei(s.size()), &iWritten, &s[0]);
    // The written count is clamped to the buffer, and the copy through c_str stops at the first
    // NUL.
    s.resize(size_t(std::clamp<GLsizei>(iWritten, 0, GLsizei(s.size()))));
    return std::string(s.c_str());
}

void UploadValue(GLint iLocation, const UniformValue& v)
{
    const float* p = v.afPayload;
    const float* pElements = static_cast<const float*>(v.pElements);
    const GLsizei iCount = GLsizei(v.uCount);
    // Single values come from afPayload: types 1 to 4 are float vectors of that size, and 9 and 16
    // are one 3x3 or 4x4 matrix, uploaded untransposed.
    switch (v.uType)
    {
    case 1:
        gl.glUniform1fARB(iLocation, p[0]);
        return;
    case 2:
        gl.glUniform2fARB(iLocation, p[0], p[1]);
        return;
    case 3:
        gl.glUniform3fARB(iLocation, p[0], p[1], p[2]);
        return;
    case 4:
        gl.glUniform4fARB(iLocation, p[0], p[1], p[2], p[3]);
        return;
    case 9:
        gl.glUniformMatrix3fvARB(iLocation, 1, GL_FALSE, p);
        return;
    case 16:
        gl.glUniformMatrix4fvARB(iLocation, 1, GL_FALSE, p);
        return;
    default:
        break;
    }
    // Arrays: nothing to upload without elements.
    if (!v.pElements || iCount <= 0)
        return;
    // Arrays take uCount elements from pElements: 33 to 36 are float vectors, 41 and 48 are
    // matrices and 64 is integers; any other type uploads nothing.
    switch (v.uType)
    {
    case 33:
        gl.glUniform1fvARB(iLocation, iCount, pElements);
        break;
    case 34:
        gl.glUniform2fvARB(iLocation, iCount, pElements);
        break;
    case 35:
        gl.glUniform3fvARB(iLocation, iCount, pElements);
        break;
    case 36:
        gl.glUniform4fvARB(iLocation, iCount, pElements);
        break;
    case 41:
        gl.glUniformMatrix3fvARB(iLocation, iCount, GL_FALSE, pElements);
        break;
    case 48:
        gl.glUniformMatrix4fvARB(iLocation, iCount, GL_FALSE, pElements);
        break;
    case 64:
        gl.glUniform1ivARB(iLocation, iCount, static_cast<const GLint*>(v.pElements));
        break;
    default:
        break;
    }
}
} // namespace

// ---- source text ----

String GLShader::FindSourceFile(const String& sName, const char* pcExtension)
{
    // Candidates are tried in order and the first existing file wins. For "fx/water" with ".vert"
    // the order is fx/water, fx/water.vert, Shaders/fx/water.vert, Shaders/water,
    // Shaders/water.vert, ../Shaders/water.vert. If none exists, the answer is an empty string.
    const std::string sBase = sName.c_str();
    const std::string sExtension = pcExtension;
    std::string sWithExtension = sBase + sExtension;
    // A name already under Shaders/ (any case) is not prefixed a second time.
    std::string sUnder = String(sWithExtension.c_str()).StartsWithNoCase("Shaders/")
                             ? sWithExtension
                             : "Shaders/" + sWithExtension;
    size_t uSlash = sBase.find_last_of("/\\");
    std::string sFilePart = "Shaders/" + (uSlash == std::string::npos ? sBase : sBase.substr(uSlash + 1));
    const std::string asCandidates[6] = {sBase,     sWithExtension,         sUnder,
                                         sFilePart, sFilePart + sExtension, "../" + sFilePart + sExtension};
    for (const std::string& s : asCandidates)
        if (FileExists(s.c_str()))
            return String(s.c_str());
    return String();
}

bool GLShader::ExpandLightBlocks(const String& sText, uint32_t uLights, const char* pcDisplayName,
                                 String& sOut)
{
    // The compiler takes the text up to its first NUL; so does the expansion.
    // Blocks are found in the text as written: the copies put in never move a
    // later marker onto another line or into another block.
    const std::string_view text(sText.c_str());
    const std::string_view kMarker(LIGHT_MARKER);
    std::string sResult;
    size_t uDone = 0, uSearch = 0;
    for (;;)
    {
        size_t uMarker = text.find(kMarker, uSearch);
        if (uMarker == std::string_view::npos)
            break;
        // The definition that makes the marker harmless ("#define Nx_FOR_EACH_LIGHT")
        // marks no block.
        size_t uLine = text.rfind('\n', uMarker);
        // A marker whose line starts, after blanks, with '#' is a preprocessor line and is copied
        // unchanged.
        size_t uFirst = text.find_first_not_of(" \t", uLine == std::string_view::npos ? 0 : uLine + 1);
        if (uFirst < uMarker && text[uFirst] == '#')
        {
            uSearch = uMarker + kMarker.size();
            continue;
        }
        // The block runs from the first '{' after the marker to its matching '}'. Braces are
        // counted wherever they appear, comments included, and a marker with no '{' after it fails
        // just as unbalanced braces do.
        size_t uOpen = text.find('{', uMarker + kMarker.size());
        size_t uClose = std::string_view::npos;
        uint32_t uDepth = 0;
        for (size_t i = uOpen; i < text.size(); ++i)
        {
            if (text[i] == '{')
                ++uDepth;
            else if (text[i] == '}' && --uDepth == 0)
            {
                uClose = i;
                break;
            }
        }
        if (uClose == std::string_view::npos)
        {
            LogPrintf("[SHADER]  ERROR! Mismatched brackets found while compiling '%s'", pcDisplayName);
            return false;
        }
        // The text up to the brace, marker included, is copied once; the marker is left to the
        // #define that makes it harmless.
        sResult.append(text.substr(uDone, uOpen - uDone));
        const std::string_view block = text.substr(uOpen, uClose + 1 - uOpen);
        // The block is written uLights times, copy i with every "[0]" turned into "[i]": with 3
        // lights "{ c += L[0]; }" becomes "{ c += L[0]; }{ c += L[1]; }{ c += L[2]; }". With 0
        // lights the block is dropped.
        for (uint32_t i = 0; i < uLights; ++i)
        {
            if (i == 0)
            {
                sResult.append(block);
                continue;
            }
            const std::string sIndex = "[" + std::to_string(i) + "]";
            for (size_t p = 0;;)
            {
                size_t q = block.find("[0]", p);
                sResult.append(block.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p));
                if (q == std::string_view::npos)
                    break;
                sResult += sIndex;
                p = q + 3;
            }
        }
        // Searching resumes after the block, so a marker inside a block is copied unexpanded.
        uDone = uSearch = uClose + 1;
    }
    sResult.append(text.substr(uDone));
    sOut = String(sResult.c_str(), uint32_t(sResult.size()));
    return true;
}

void GLShader::LogLines(const char* pcText)
{
    std::string_view rest(pcText ? pcText : "");
    for (;;)
    {
        // Splits at newlines; once none remain, the rest is split at periods, e.g. "error x. see
        // y" logs "error x" and "see y". One leading space is dropped from each piece.
        size_t uCut = rest.find('\n');
        if (uCut == std::string_view::npos)
            uCut = rest.find('.');
        if (uCut == std::string_view::npos)
        {
            if (!rest.empty())
                LogPrintf("    %.*s", int(rest.size()), rest.data());
            return;
        }
        std::string_view line = rest.substr(0, uCut);
        if (!line.empty() && line[0] == ' ')
            line.remove_prefix(1);
        LogPrintf("    %.*s", int(line.size()), line.data());
        rest.remove_prefix(uCut + 1);
        if (!rest.empty() && rest[0] == ' ')
            rest.remove_prefix(1);
    }
}

// ---- construction, sources and settings ----

GLShader::GLShader(const String& sName) : m_sName(sName), m_uLightCap(MaxLights() + 1)
{
    // The name comes from a document and names the source files.
    const bool bInside = PathStaysInDataFolder(sName.c_str());
    if (!bInside)
        LogPrintf("[WARNING] Shader \"%s\": the name lies outside the data folder, no source is looked for",
                  sName.c_str());
    // A missing file gives an empty path, and LoadSourceFile then empties that stage.
    String sVertex = bInside ? FindSourceFile(sName, ".vert") : String();
    String sFragment = bInside ? FindSourceFile(sName, ".frag") : String();
    LoadSourceFile(sVertex, false);
    LoadSourceFile(sFragment, true);
    // This replaces the flag the loads just set. Save needs both the flag and a path, so straight
    // after construction Save writes nothing whether or not files were found.
    m_bSerializable = sVertex.IsEmpty() && sFragment.IsEmpty();
}

GLShader::~GLShader()
{
    // Drops the programs, the stage objects and the uniform entries.
    ReleasePrograms(true);
}

void GLShader::Release()
{
    SpinGuard guard(m_uLock);
    // Both stages lose text and path; the next Bind deletes the programs, finds no source and
    // binds nothing.
    m_vertex = Source();
    m_fragment = Source();
    m_bRelinkNeeded = true;
}

bool GLShader::IsValid() const
{
    return m_vertex.sText.IsNotEmpty() || m_fragment.sText.IsNotEmpty();
}

void GLShader::UpdateSerializable()
{
    // Serializable exactly when a stage came from a file; text set directly is not saved.
    m_bSerializable = m_vertex.sPath.IsNotEmpty() || m_fragment.sPath.IsNotEmpty();
}

void GLShader::SetTextLocked(Source& source, const String& sText)
{
    source.sText = sText;
    source.bLightBlock = HasLightBlock(sText);
}

bool GLShader::LoadSourceLocked(const String& sPath, bool bFragment)
{
    // Caller holds m_uLock. An empty path or a file that does not load empties the stage, text and
    // path alike, and answers false.
    m_bRelinkNeeded = true;
    Source& source = Stage(bFragment);
    String sText;
    bool bLoaded = sPath.IsNotEmpty() && sText.LoadFromFile(sPath.c_str());
    if (bLoaded)
    {
        source.sPath = sPath;
        SetTextLocked(source, sText);
    }
    else
        source = Source();
    UpdateSerializable();
    return bLoaded;
}

bool GLShader::LoadSourceFile(const String& sPath, bool bFragment)
{
    SpinGuard guard(m_uLock);
    return LoadSourceLocked(sPath, bFragment);
}

void GLShader::SetSource(const String& sText, bool bFragment)
{
    SpinGuard guard(m_uLock);
    m_bRelinkNeeded = true;
    Source& source = Stage(bFragment);
    // Clearing the path keeps Save from writing a file name for text that did not come from that
    // file.
    source.sPath.Clear();
    SetTextLocked(source, sText);
    UpdateSerializable();
}

bool GLShader::Load(const TreeNode& node, bool bOverwrite)
{
    // A shader with any source text keeps it unless bOverwrite.
    if (IsValid() && !bOverwrite)
        return true;
    SpinGuard guard(m_uLock);
    m_bSerializable = true;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        // Each Vertex or Fragment child recomputes the serializable flag from the paths, so a
        // Serializable child only holds if it comes after them.
        if (sKey.IsEqualNoCase("Serializable"))
        {
            bool b;
            if (child.Value().GetBool(b))
                m_bSerializable = b;
        }
        else if (sKey.IsEqualNoCase("Vertex") || sKey.IsEqualNoCase("Fragment"))
        {
            // Non-string values are skipped.
            const String* pPath = child.Value().GetString();
            if (!pPath)
                continue;
            // Refused as a file that does not load is: the stage is emptied.
            const bool bInside = PathStaysInDataFolder(pPath->c_str());
            if (!bInside)
                LogPrintf("[WARNING] Shader \"%s\": \"%s\" lies outside the data folder, refused",
                          m_sName.c_str(), pPath->c_str());
            LoadSourceLocked(bInside ? *pPath : String(), sKey.IsEqualNoCase("Fragment"));
        }
    }
    return true;
}

bool GLShader::Save(TreeNode& parent)
{
    if (!m_bSerializable || (m_vertex.sPath.IsEmpty() && m_fragment.sPath.IsEmpty()))
        return true;
    // Only file paths are written; text from SetSource is not saved.
    TreeNode* pNode = parent.AddChild(CLASS_SHADER);
    pNode->Value().SetString(m_sName);
    if (m_vertex.sPath.IsNotEmpty())
        pNode->AddChild("Vertex")->Value().SetString(m_vertex.sPath);
    if (m_fragment.sPath.IsNotEmpty())
        pNode->AddChild("Fragment")->Value().SetString(m_fragment.sPath);
    return true;
}

void GLShader::SetFlag(uint32_t uBit, bool bOn)
{
    // Bits 32 and up are ignored, and GetFlag answers false for them; ReleasePrograms clears every
    // flag.
    if (uBit >= 32)
        return;
    m_uProgramFlags = bOn ? (m_uProgramFlags | (1u << uBit)) : (m_uProgramFlags & ~(1u << uBit));
}

bool GLShader::GetFlag(uint32_t uBit) const
{
    return uBit < 32 && (m_uProgramFlags & (1u << uBit)) != 0;
}

// ---- programs ----

uint32_t GLShader::MaxLights() const
{
    // The driver's light count capped at MAX_PROGRAM_LIGHTS; entries run from 0 lights up to this.
    return std::min(GLState().caps.uMaxLights, MAX_PROGRAM_LIGHTS);
}

void GLShader::EnsureEntries()
{
    // One entry per light count, MaxLights() + 1 in all; existing entries are kept.
    const uint32_t uWanted = MaxLights() + 1;
    while (m_programs.Count() < uWanted)
    {
        ProgramEntry* pEntry = new ProgramEntry;
        // Uniforms added before the driver's light count was known reach the new entries too.
        if (m_programs.IsNotEmpty())
        {
            ProgramEntry& first = *m_programs[0];
            SpinGuard guard(first.uUniformLock);
            for (UniformEntry* pUniform : first.uniforms)
            {
                UniformEntry* pCopy = new UniformEntry;
                pCopy->uId = pUniform->uId;
                pCopy->sName = pUniform->sName;
                pCopy->provider = pUniform->provider;
                pEntry->uniforms.Push(pCopy);
            }
        }
        m_programs.Push(pEntry);
    }
}

GLShader::Slot& GLShader::VertexSlot(uint32_t n)
{
    // A stage with light blocks has its own object per light count; one without is compiled once
    // into entry 0 and shared by every count.
    return (m_vertex.bLightBlock ? m_programs[n] : m_programs[0])->vertex;
}

GLShader::Slot& GLShader::FragmentSlot(uint32_t n)
{
    return (m_fragment.bLightBlock ? m_programs[n] : m_programs[0])->fragment;
}

void GLShader::DeleteStage(Slot& slot, uint8_t uState)
{
    // UNTRIED lets Bind compile the stage again, while FAILED keeps it from being retried.
    if (slot.uObject)
        gl.glDeleteObjectARB(slot.uObject);
    slot.uObject = 0;
    slot.uState = uState;
}

void GLShader::Compile(Slot& slot, Source& source, bool bFragment, uint32_t uLights)
{
    String sDisplay = source.sPath;
    // Logs name the file, or the shader name plus the stage when the text was set directly.
    if (sDisplay.IsEmpty())
        sDisplay = String(m_sName, bFragment ? " (Fragment)" : " (Vertex)");
    String sText;
    if (source.sText.IsEmpty())
    {
        // With no text the slot fails without creating a GL object.
        slot.uState = SLOT_FAILED;
        return;
    }
    if (!source.bLightBlock)
        sText = source.sText;
    else if (!ExpandLightBlocks(source.sText, uLights, sDisplay.c_str(), sText))
    {
        slot.uState = SLOT_FAILED;
        return;
    }
    uint32_t uObject = gl.glCreateShaderObjectARB(bFragment ? GL_FRAGMENT_SHADER_ARB : GL_VERTEX_SHADER_ARB);
    const GLcharARB* pcText = sText.c_str();
    gl.glShaderSourceARB(uObject, 1, &pcText, nullptr);
    gl.glCompileShaderARB(uObject);
    // On a compile error the info log is logged line by line and the object is deleted, so a
    // failed slot holds no object.
    if (!ObjectInteger(uObject, GL_OBJECT_COMPILE_STATUS_ARB))
    {
        LogPrintf("[SHADER]  FAILED to compile '%s'", sDisplay.c_str());
        LogLines(InfoLog(uObject).c_str());
        gl.glDeleteObjectARB(uObject);
        slot.uState = SLOT_FAILED;
        return;
    }
    slot.uObject = uObject;
    slot.uState = SLOT_READY;
}

bool GLShader::Link(Slot& program, const Slot& vertex, const Slot& fragment)
{
    // A program object kept from an earlier attempt is reused.
    if (!program.uObject)
        program.uObject = gl.glCreateProgramObjectARB();
    for (const Slot* pStage : {&vertex, &fragment})
        if (pStage->uObject)
            gl.glAttachObjectARB(program.uObject, pStage->uObject);
    // Attribute locations take effect at link time, so they are bound before each link.
    for (uint32_t i = 0; i < 16; ++i)
        gl.glBindAttribLocationARB(program.uObject, i, s_apcAttributes[i]);
    gl.glLinkProgramARB(program.uObject);
    bool bLinked = ObjectInteger(program.uObject, GL_OBJECT_LINK_STATUS_ARB) != 0;
    std::string sLog = InfoLog(program.uObject);
    if (!bLinked)
    {
        // Only entry 0's failure is logged, so a shader that fails at every light count logs once.
        if (!m_programs.IsEmpty() && &program == &m_programs[0]->program)
        {
            LogPrintf("[SHADER]  FAILED to link '%s'", m_sName.c_str());
            LogPrintf("    Linker Log:\n%s", sLog.c_str());
        }
        gl.glDeleteObjectARB(program.uObject);
        program.uObject = 0;
        return false;
    }
    // Left current on success, because Bind sets the sampler uniforms on it next.
    UseProgram(program.uObject);
    return true;
}

uint32_t GLShader::Bind(uint32_t uLightCount, bool bForce)
{
    // Without shader program support nothing is compiled and the state is untouched; the answer is
    // 0 lights.
    if (!GLState().caps.bShaderPrograms)
        return 0;
    SpinGuard guard(m_uLock);
    if (m_bRelinkNeeded)
    {
        m_bRelinkNeeded = false;
        // Uniform entries survive the relink; only their locations are looked up again.
        ReleasePrograms(false);
    }
    EnsureEntries();
    // The first count tried is the request capped by MaxLights and m_uLightCap, or 0 when neither
    // stage has light blocks. E.g. a request of 5 with a driver limit of 8 and a cap of 9 tries 5;
    // if that link fails, the cap becomes 5, entry 5 stays failed and 4 is tried.
    uint32_t n = std::min(uLightCount, MaxLights());
    if (!m_vertex.bLightBlock && !m_fragment.bLightBlock)
        n = 0;
    n = std::min(n, m_uLightCap);
    // Walks down from n until a program is ready; at n == 0 the loop returns before decrementing,
    // so the unsigned count never wraps.
    for (;; --n)
    {
        ProgramEntry& entry = *m_programs[n];
        Slot& vertex = VertexSlot(n);
        Slot& fragment = FragmentSlot(n);
        if (entry.program.uState == SLOT_UNTRIED && !entry.program.uObject)
        {
            if (vertex.uState == SLOT_UNTRIED && m_vertex.sText.IsNotEmpty())
                Compile(vertex, m_vertex, false, m_vertex.bLightBlock ? n : 0);
            if (fragment.uState == SLOT_UNTRIED && m_fragment.sText.IsNotEmpty())
                Compile(fragment, m_fragment, true, m_fragment.bLightBlock ? n : 0);
            // Each ready stage scores 1 and each failed one -100, while a stage with no text
            // scores 0. A vertex-only shader scores 1 and links; any failed stage, or no stage at
            // all, scores below 1.
            int32_t iScore = 0;
            for (const Slot* pStage : {&vertex, &fragment})
                iScore += pStage->uState == SLOT_READY ? 1 : pStage->uState == SLOT_FAILED ? -100 : 0;
            if (iScore < 1)
            {
                // Disabled until a source is set again: draws with no program.
                DeleteStage(vertex, SLOT_FAILED);
                DeleteStage(fragment, SLOT_FAILED);
                entry.program.uState = SLOT_FAILED;
                // Entry 0 is marked failed and the text cleared, so IsValid answers false and
                // every Bind draws with no program until a new source requests a relink, which
                // also restores the cap.
                m_programs[0]->program.uState = SLOT_FAILED;
                m_uLightCap = 0;
                m_vertex.sText.Clear();
                m_vertex.bLightBlock = false;
                m_fragment.sText.Clear();
                m_fragment.bLightBlock = false;
                UnbindAny();
                return 0;
            }
            if (!Link(entry.program, vertex, fragment))
            {
                entry.program.uState = SLOT_FAILED;
                // Stage objects shared from entry 0 stay for the lower light counts.
                if (m_vertex.bLightBlock || n == 0)
                    DeleteStage(vertex, SLOT_FAILED);
                if (m_fragment.bLightBlock || n == 0)
                    DeleteStage(fragment, SLOT_FAILED);
                // Lower light counts are still tried, since the loop continues with n - 1.
                m_uLightCap = std::min(m_uLightCap, n);
            }
            else
            {
                entry.program.uState = SLOT_READY;
                bForce = true;
                // Sampler uniforms Nx_texture0 to Nx_texture7 are set to units 0 to 7 on the new
                // program, which is current since Link.
                for (uint32_t u = 0; u < 8; ++u)
                {
                    const std::string sSampler = "Nx_texture" + std::to_string(u);
                    GLint iLocation = gl.glGetUniformLocationARB(entry.program.uObject, sSampler.c_str());
                    if (iLocation >= 0)
                        gl.glUniform1iARB(iLocation, GLint(u));
                }
            }
        }
        if (entry.program.uState == SLOT_READY)
        {
            GLContextState& state = GLState();
            // The shared state records the light count used; ApplyUniform uses it to pick the
            // entry.
            state.uLightsInUse = n;
            if (state.uProgramInUse != entry.program.uObject)
            {
                UseProgram(entry.program.uObject);
                bForce = true;
            }
            uint32_t uNow = GetCurTime();
            // Uniforms are uploaded when forced, when the program changes, or once at least 2
            // GetCurTime units have passed; the unsigned difference stays correct across a wrap.
            if (uNow - m_uLastUpload >= 2)
                bForce = true;
            if (bForce && entry.program.uObject && entry.uniforms.IsNotEmpty())
            {
                m_uLastUpload = uNow;
                SpinGuard uniforms(entry.uUniformLock);
                // Uploaded in reverse order of addition; locations known to be missing (-1) are
                // skipped.
                for (uint32_t i = entry.uniforms.Count(); i-- > 0;)
                    if (entry.uniforms[i]->iLocation != -1)
                        ApplyOne(*entry.uniforms[i]);
            }
            return n;
        }
        if (n == 0)
        {
            // Not even 0 lights gave a program: nothing is bound and the answer is 0.
            UnbindAny();
            return 0;
        }
    }
}

void GLShader::Unbind()
{
    GLContextState& state = GLState();
    if (!state.uProgramInUse)
        return;
    UseProgram(0);
    state.uLightsInUse = 0;
}

void GLShader::ApplyOne(UniformEntry& uniform)
{
    // -2 means not yet looked up; the location is taken from the program in use, so the entry's
    // program must be current.
    if (uniform.iLocation == -2)
        uniform.iLocation = gl.glGetUniformLocationARB(GLState().uProgramInUse, uniform.sName.c_str());
    // A failed lookup stays -1 and is not retried until ReleasePrograms resets it; a valid
    // location without a provider is kept and nothing is uploaded.
    if (uniform.iLocation < 0 || !uniform.provider)
    {
        uniform.iLocation = std::max(uniform.iLocation, -1);
        return;
    }
    UniformValue value;
    // Zeroed so that a provider which fills nothing leaves type 0, which uploads nothing.
    std::memset(&value, 0, sizeof value);
    uniform.provider(uniform.sName, value);
    UploadValue(uniform.iLocation, value);
}

bool GLShader::ApplyUniform(uint32_t uId, const UniformProvider& provider)
{
    const GLContextState& state = GLState();
    // Applies only while this shader's program for the current light count is in use; otherwise
    // nothing is done and the answer is still true.
    if (!state.uProgramInUse || state.uLightsInUse >= m_programs.Count() ||
        m_programs[state.uLightsInUse]->program.uObject != state.uProgramInUse)
        return true;
    ProgramEntry& entry = *m_programs[state.uLightsInUse];
    SpinGuard guard(entry.uUniformLock);
    for (uint32_t i = entry.uniforms.Count(); i-- > 0;)
    {
        UniformEntry& uniform = *entry.uniforms[i];
        if (uniform.uId != uId)
            continue;
        // A uniform the program lacks answers true without storing the provider.
        if (uniform.iLocation == -1)
            return true;
        // An empty provider keeps the stored one.
        if (provider)
            uniform.provider = provider;
        ApplyOne(uniform);
        return true;
    }
    // False only when the id is not registered with this entry.
    return false;
}

void GLShader::AddUniform(const String& sName, const UniformProvider& provider, uint32_t uId)
{
    // Entries are made first so every light count gets the uniform; entries made later copy it
    // from entry 0.
    EnsureEntries();
    for (ProgramEntry* pEntry : m_programs)
    {
        SpinGuard guard(pEntry->uUniformLock);
        UniformEntry* pFound = nullptr;
        for (UniformEntry* pUniform : pEntry->uniforms)
            if (pUniform->sName == sName) // without regard to case
            {
                pFound = pUniform;
                break;
            }
        if (!pFound)
        {
            pFound = new UniformEntry;
            pFound->sName = sName;
            pEntry->uniforms.Push(pFound);
        }
        // An existing name takes the new id and provider.
        pFound->uId = uId;
        pFound->provider = provider;
    }
}

void GLShader::ReleasePrograms(bool bDropUniforms)
{
    m_uProgramFlags = 0;
    m_uLightCap = MaxLights() + 1;
    // Walked from the last entry down, so the stage objects that entry 0 shares are still alive
    // when higher entries detach them; entry 0 deletes them last.
    for (uint32_t i = m_programs.Count(); i-- > 0;)
    {
        ProgramEntry& entry = *m_programs[i];
        if (entry.program.uObject)
        {
            // What is attached: the entry's own stage objects, else the shared ones of entry 0.
            const ProgramEntry& first = *m_programs[0];
            for (uint32_t uObject :
                 {entry.vertex.uObject ? entry.vertex.uObject : first.vertex.uObject,
                  entry.fragment.uObject ? entry.fragment.uObject : first.fragment.uObject})
                if (uObject)
                    gl.glDetachObjectARB(entry.program.uObject, uObject);
            // A program in use is unbound before deletion, so the shared state never names a
            // deleted program.
            if (entry.program.uObject == GLState().uProgramInUse)
                UnbindAny();
            gl.glDeleteObjectARB(entry.program.uObject);
        }
        // Every slot returns to UNTRIED so that Bind compiles and links again.
        entry.program = Slot();
        DeleteStage(entry.vertex, SLOT_UNTRIED);
        DeleteStage(entry.fragment, SLOT_UNTRIED);
        SpinGuard guard(entry.uUniformLock);
        // Kept uniforms get location -2 to be looked up in the new program; dropped ones are
        // deleted with their entries.
        if (bDropUniforms)
            entry.uniforms.DeleteAll();
        else
            for (UniformEntry* pUniform : entry.uniforms)
                pUniform->iLocation = -2;
    }
    if (bDropUniforms)
        m_programs.Release();
}

uint32_t GLShader::GetProgramInUse()
{
    // The program and light count in use are the context's, shared by every shader.
    return GLState().uProgramInUse;
}

uint32_t GLShader::GetLightsInUse()
{
    return GLState().uLightsInUse;
}

void GLShader::ResetProgramInUseForTests()
{
    // Clears the record without calling OpenGL.
    GLContextState& state = GLState();
    state.uProgramInUse = 0;
    state.uLightsInUse = 0;
}
} // namespace Nx
