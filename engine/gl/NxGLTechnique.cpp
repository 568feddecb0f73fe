/*
 * Reads, writes and presets the render states of a GLTechnique. Each enum-valued state is stored
 * as the index of its name in one of the four tables below. Load maps a name to its index and Save
 * maps the index back to the name. ApplyPreset looks up the technique's name among the preset rows
 * and overwrites only the states that row lists. Every other state keeps whatever it held.
 */
#include "gl/NxGLTechnique.h"

#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"

namespace Nx
{
namespace
{
// Order matters: a stored value is its name's position in the table, so Save and Load only agree
// while the tables keep their order.
const char* const s_apcLighting[] = {"None", "One-sided", "Two-sided"};
const char* const s_apcBlending[] = {"None", "Normal", "Add", "Subtract", "Modulate"};
const char* const s_apcCulling[] = {"None", "Front", "Back"};
const char* const s_apcSorting[] = {"None", "Front to Back", "Back to Front"};

// Matches without regard to case, and an unknown name gives 0, the first entry. For example,
// "two-sided" gives 2 and "Dual" gives 0 ("None").
template <size_t N> uint8_t ValueFromName(const char* const (&apcNames)[N], const String& sName)
{
    for (size_t i = 0; i < N; ++i)
        if (sName.IsEqualNoCase(apcNames[i]))
            return uint8_t(i);
    return 0;
}

// A value past the end of the table falls back to the first name, so a lighting value of 5 is
// saved as "None".
template <size_t N> const char* NameOfValue(const char* const (&apcNames)[N], uint8_t uValue)
{
    return uValue < N ? apcNames[uValue] : apcNames[0];
}

// Which states a preset changes, and to what.
struct Preset
{
    const char* pcName;
    // The columns are name, fog, depth write, depth test, color write, alpha test and wireframe,
    // then the lighting, blending and sorting indices. Culling has no column, so no preset changes
    // it.
    int8_t iFog, iDepthWrite, iDepthTest, iColorWrite, iAlphaTest, iWireframe; // -1: unchanged
    int8_t iLighting, iBlending, iSorting;
};

// Example: "Glow" clears fog, depth write and alpha test, and sets lighting 0 ("None") and
// blending 2 ("Add"). It leaves depth test, color write, wireframe and sorting as they were.
const Preset s_aPresets[] = {
    {"Opaque", -1, -1, -1, -1, 0, -1, -1, 0, -1},
    {"Transparent", -1, -1, -1, -1, -1, -1, -1, -1, 2},
    {"Glow", 0, 0, -1, -1, 0, -1, 0, 2, -1},
    {"Glare", 0, 0, 0, -1, 0, -1, 0, 2, -1},
    {"Particle", -1, 0, -1, -1, -1, -1, 0, -1, 2},
    {"Opaque Depth", 0, -1, -1, 0, 0, -1, 0, 0, -1},
    {"Transparent Depth", 0, -1, -1, 0, -1, -1, 0, 0, -1},
    {"Post Process", 0, 0, 0, -1, 0, -1, 0, 0, -1},
    {"Deferred", 0, -1, -1, -1, -1, -1, 0, 0, -1},
    {"Post-Deferred", 0, -1, -1, -1, -1, -1, 0, 0, -1},
    {"Wireframe", 0, -1, -1, -1, -1, 1, 0, 0, -1},
};

template <typename T> void ApplyIf(T& member, int8_t iValue)
{
    // A value of 0 or 1 becomes false or true for the bool members; a negative value leaves the
    // member alone.
    if (iValue >= 0)
        member = T(iValue);
}
} // namespace

void GLTechnique::ApplyPreset()
{
    for (const Preset& p : s_aPresets)
    {
        // The first row whose name matches without regard to case wins, and later rows are never
        // checked. The states are assigned directly rather than through Set, so a preset does not
        // make the technique serializable.
        if (!m_sName.IsEqualNoCase(p.pcName))
            continue;
        ApplyIf(m_bFog, p.iFog);
        ApplyIf(m_bDepthWrite, p.iDepthWrite);
        ApplyIf(m_bDepthTest, p.iDepthTest);
        ApplyIf(m_bColorWrite, p.iColorWrite);
        ApplyIf(m_bAlphaTest, p.iAlphaTest);
        ApplyIf(m_bWireframe, p.iWireframe);
        ApplyIf(m_uLighting, p.iLighting);
        ApplyIf(m_uBlending, p.iBlending);
        ApplyIf(m_uSorting, p.iSorting);
        return;
    }
}

bool GLTechnique::Load(const TreeNode& node, bool /*bOverwrite*/)
{
    // Reading a node marks the technique for saving before any child is read, so only an explicit
    // "Serializable" child can turn that off. bOverwrite is not used, and the result is always
    // true.
    m_bSerializable = true;
    struct BoolKey
    {
        const char* pcKey;
        bool* pbMember;
    };
    const BoolKey aBools[] = {{"Fog", &m_bFog},
                              {"Depth Write", &m_bDepthWrite},
                              {"Depth Test", &m_bDepthTest},
                              {"Color Write", &m_bColorWrite},
                              {"Alpha Test", &m_bAlphaTest},
                              {"Wireframe", &m_bWireframe},
                              {"Serializable", &m_bSerializable}};
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        bool bDone = false;
        for (const BoolKey& k : aBools)
            if (sKey.IsEqualNoCase(k.pcKey))
            {
                bool b;
                // A key that matches but holds no bool is still consumed, and the member keeps its
                // value.
                if (value.GetBool(b))
                    *k.pbMember = b;
                bDone = true;
                break;
            }
        const String* psText = value.GetString();
        // The enum keys need a string value; other kinds of value, and unknown keys, are skipped.
        // A repeated key ends with its last value.
        if (bDone || !psText)
            continue;
        if (sKey.IsEqualNoCase("Lighting"))
            m_uLighting = ValueFromName(s_apcLighting, *psText);
        else if (sKey.IsEqualNoCase("Blending"))
            m_uBlending = ValueFromName(s_apcBlending, *psText);
        else if (sKey.IsEqualNoCase("Culling"))
            m_uCulling = ValueFromName(s_apcCulling, *psText);
        else if (sKey.IsEqualNoCase("Sorting"))
            m_uSorting = ValueFromName(s_apcSorting, *psText);
    }
    return true;
}

bool GLTechnique::Save(TreeNode& parent) const
{
    // An unserializable technique writes nothing and reports false. The "Serializable" flag itself
    // is never written, so a saved technique reads back as serializable.
    if (!m_bSerializable)
        return false;
    TreeNode* pNode = parent.AddChild("Technique");
    pNode->Value().SetString(m_sName);
    const std::pair<const char*, bool> aBools[] = {{"Fog", m_bFog},
                                                   {"Depth Write", m_bDepthWrite},
                                                   {"Depth Test", m_bDepthTest},
                                                   {"Color Write", m_bColorWrite},
                                                   {"Alpha Test", m_bAlphaTest},
                                                   {"Wireframe", m_bWireframe}};
    for (const auto& b : aBools)
        pNode->AddChild(b.first)->Value().SetBool(b.second);
    pNode->AddChild("Lighting")->Value().SetString(NameOfValue(s_apcLighting, m_uLighting));
    pNode->AddChild("Blending")->Value().SetString(NameOfValue(s_apcBlending, m_uBlending));
    pNode->AddChild("Culling")->Value().SetString(NameOfValue(s_apcCulling, m_uCulling));
    pNode->AddChild("Sorting")->Value().SetString(NameOfValue(s_apcSorting, m_uSorting));
    return true;
}
} // namespace Nx
