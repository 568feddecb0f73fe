// The one shader implementation: a vertex and a fragment GLSL source, each
// from a file or set directly, linked lazily into one program per light count
// (blocks marked Nx_FOR_EACH_LIGHT are unrolled once per light), with the
// uniforms its users registered uploaded through their providers.
//
// Without the shader-program capability (always so at level 1.0) Bind
// compiles and links nothing and leaves no program in use, so objects draw
// with the fixed-function pipeline and ApplyUniform answers true without
// uploading; no OpenGL call is made at all.
#pragma once

#include "basic/NxArray.h"
#include "basic/NxLock.h"
#include "render/NxIShader.h"

#include <cstdint>

namespace Nx
{
class GLShader : public IShader
{
public:
    // The word that marks a block repeated once per light.
    static constexpr const char* LIGHT_MARKER = "Nx_FOR_EACH_LIGHT";
    // No more program entries than this, whatever the driver reports.
    static constexpr uint32_t MAX_PROGRAM_LIGHTS = 32;

    enum : uint8_t
    {
        SLOT_UNTRIED = 0,
        SLOT_READY = 1,
        SLOT_FAILED = 2,
    };
    struct Slot
    {
        uint32_t uObject = 0;
        uint8_t uState = SLOT_UNTRIED;
    };
    struct UniformEntry
    {
        uint32_t uId = 0;
        String sName;
        UniformProvider provider;
        int32_t iLocation = -2; // -2 not looked up, -1 absent from the program
    };
    struct ProgramEntry
    {
        Slot vertex, fragment, program;
        PointerArray<UniformEntry> uniforms;
        LockWord uUniformLock = 0;
    };

    // Finds and loads "<name>.vert" and "<name>.frag" (FindSourceFile). The
    // name comes from documents: one that leaves the data folder (absolute,
    // with a drive or stream name or a ".." part) finds nothing, logged.
    explicit GLShader(const String& sName);
    ~GLShader() override;

    ClassID GetClassID() const override { return CLASS_SHADER; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_SHADER; }
    const String& GetName() const override { return m_sName; }
    void Release() override;
    bool IsValid() const override;
    // The light count of the program made current; 0 also when none is.
    uint32_t Bind(uint32_t uLightCount, bool bForce) override;
    void Unbind() override;
    bool ApplyUniform(uint32_t uId, const UniformProvider& provider) override;
    void AddUniform(const String& sName, const UniformProvider& provider, uint32_t uId) override;
    void SetSource(const String& sText, bool bFragment) override;
    bool LoadSourceFile(const String& sPath, bool bFragment) override;
    const String& GetSourceFile(bool bFragment) const override { return Stage(bFragment).sPath; }
    const String& GetSource(bool bFragment) const override { return Stage(bFragment).sText; }
    bool IsSerializable() const override { return m_bSerializable; }
    void SetSerializable(bool bSerializable) override { m_bSerializable = bSerializable; }
    // "Vertex" and "Fragment" paths, "Serializable". A path that leaves the
    // data folder is refused with a log line and empties its stage, as a
    // file that does not load does.
    bool Load(const TreeNode& node, bool bOverwrite) override;
    bool Save(TreeNode& parent) override;

    // Program flags: bits 0 to 31, cleared whenever the programs are released.
    void SetFlag(uint32_t uBit, bool bOn);
    bool GetFlag(uint32_t uBit) const;

    // The first of the six candidate paths that exists, else empty: the name,
    // the name with the extension, that under "Shaders/", "Shaders/" with the
    // name's file part, that with the extension, and that under "../".
    static String FindSourceFile(const String& sName, const char* pcExtension);
    // The text with every marked block repeated once per light, "[0]" becoming
    // "[i]" in copy i. A marker on a preprocessor line (its definition) marks
    // no block. False, with the mismatched-brackets line logged under
    // the display name, when a marker has no "{" or its "}" is missing.
    static bool ExpandLightBlocks(const String& sText, uint32_t uLights, const char* pcDisplayName,
                                  String& sOut);
    // Logs a compiler or linker log line by line ("    %s"): cut at newlines,
    // or at full stops when there is no newline.
    static void LogLines(const char* pcText);

    // Tests: the program in use and its light count, shared by all shaders.
    static uint32_t GetProgramInUse();
    static uint32_t GetLightsInUse();
    uint32_t GetLightCap() const { return m_uLightCap; }
    // The program entries (one per light count, made on first use).
    const PointerArray<ProgramEntry>& GetPrograms() const { return m_programs; }
    // Tests: forget the program in use (the table it lived in is gone).
    static void ResetProgramInUseForTests();

private:
    struct Source
    {
        String sPath;
        String sText;
        bool bLightBlock = false;
    };

    const Source& Stage(bool bFragment) const { return bFragment ? m_fragment : m_vertex; }
    Source& Stage(bool bFragment) { return bFragment ? m_fragment : m_vertex; }
    bool LoadSourceLocked(const String& sPath, bool bFragment);
    void SetTextLocked(Source& source, const String& sText);
    void UpdateSerializable();
    uint32_t MaxLights() const;
    void EnsureEntries();
    // Compiles one stage for n lights into the slot.
    void Compile(Slot& slot, Source& source, bool bFragment, uint32_t uLights);
    bool Link(Slot& program, const Slot& vertex, const Slot& fragment);
    // Stage slots used by entry n: its own for a stage with a light block, entry 0's otherwise.
    Slot& VertexSlot(uint32_t n);
    Slot& FragmentSlot(uint32_t n);
    void DeleteStage(Slot& slot, uint8_t uState);
    void ReleasePrograms(bool bDropUniforms);
    void ApplyOne(UniformEntry& uniform);

    String m_sName;
    Source m_vertex, m_fragment;
    PointerArray<ProgramEntry> m_programs;
    uint32_t m_uProgramFlags = 0;
    bool m_bRelinkNeeded = false;
    bool m_bSerializable = false;
    uint32_t m_uLightCap;
    uint32_t m_uLastUpload = 0;
    LockWord m_uLock = 0;
};
} // namespace Nx
