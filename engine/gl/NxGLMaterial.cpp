/*
 * Holds a material's colours, glow and alpha threshold, plus its rendering methods: one slot per
 * technique, each with an optional shader and a list of textures by unit. Slots are looked up by
 * technique pointer under the spin lock of the method array. A removed slot keeps its place with a
 * null technique and is reused by the next creation. Load reads colours and "Technique" children,
 * getting techniques, shaders and textures by name from the graphics object, and Save writes the
 * same keys so that its output loads again. The setters and method creation mark the material
 * serializable; Reset clears that mark.
 */
#include "gl/NxGLMaterial.h"

#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "basic/NxTreeValue.h"
#include "render/NxIGraphics.h"
#include "render/NxIShader.h"
#include "render/NxITechnique.h"
#include "render/NxITexture.h"

#include <cstdio>
#include <cstdlib>

namespace Nx
{
namespace
{
// "Texture N": the unit N, or -1 for any other key.
int64_t TextureUnitOfKey(const String& sKey)
{
    const char* pc = sKey.c_str();
    static const char s_acPrefix[] = "texture ";
    // The prefix is matched letter by letter without regard to ASCII case (OR 0x20 lowers a
    // capital), so "TEXTURE 3" passes. Exactly one space is required, and the prefix's terminating
    // NUL is not compared.
    for (size_t i = 0; i + 1 < sizeof s_acPrefix; ++i)
        if (!pc[i] || ((pc[i] | 0x20) != s_acPrefix[i] && !(s_acPrefix[i] == ' ' && pc[i] == ' ')))
            return -1;
    const char* pcDigits = pc + sizeof s_acPrefix - 1;
    // At least one digit must follow the space: "Texture" and "Texture x" both answer -1.
    if (*pcDigits < '0' || *pcDigits > '9')
        return -1;
    int64_t iUnit = 0;
    // Digits stop being added once the value reaches 2^32, so a long digit run cannot overflow;
    // anything after the digits is ignored, e.g. "texture 12b" answers 12.
    for (; *pcDigits >= '0' && *pcDigits <= '9'; ++pcDigits)
        if (iUnit < 0x100000000ll)
            iUnit = iUnit * 10 + (*pcDigits - '0');
    return iUnit;
}
} // namespace

GLMaterial::GLMaterial(const String& sName) : m_sName(sName)
{
    Reset();
}

GLMaterial::~GLMaterial()
{
    m_methods.Free();
}

void GLMaterial::Reset()
{
    // A diffuse alpha of 0 makes FindRenderingMethod answer null until a diffuse with alpha is
    // set.
    m_diffuse = ColorPair(Color4f(0, 0, 0, 0));
    m_specular = ColorPair(Color4f(0, 0, 0, 0.2f));
    m_fGlow = 0;
    m_fADT = 1.0f / 255.0f;
    m_bSerializable = false;
    m_methods.Lock();
    m_methods.Clear();
    m_uTechniqueMask = 0;
    m_methods.Unlock();
}

void GLMaterial::SetName(const String& sName)
{
    m_sName = sName;
    m_bSerializable = true;
}

void GLMaterial::SetDiffuse(const ColorPair& color)
{
    m_diffuse = color;
    m_bSerializable = true;
}

void GLMaterial::SetSpecular(const ColorPair& color)
{
    m_specular = color;
    m_bSerializable = true;
}

void GLMaterial::SetGlow(float fGlow)
{
    m_fGlow = fGlow;
    m_bSerializable = true;
}

void GLMaterial::SetADT(float fThreshold)
{
    m_fADT = fThreshold;
    m_bSerializable = true;
}

IMaterial::RenderingMethod* GLMaterial::Find(ITechnique* pTechnique) const
{
    // Linear scan by technique pointer; callers hold the methods' spin lock. Find(nullptr) answers
    // the first slot freed by RemoveRenderingMethod.
    for (RenderingMethod& m : m_methods)
        if (m.pTechnique == pTechnique)
            return &m;
    return nullptr;
}

IMaterial::RenderingMethod* GLMaterial::GetRenderingMethod(ITechnique* pTechnique, bool bCreate)
{
    // A null technique answers null even with bCreate.
    if (!pTechnique)
        return nullptr;
    SpinGuard guard(m_methods.LockWordRef());
    RenderingMethod* pMethod = Find(pTechnique);
    if (pMethod || !bCreate)
        return pMethod;
    // Only creation marks the material serializable and adds the technique's mask bits; an
    // existing slot is returned unchanged.
    m_bSerializable = true;
    m_uTechniqueMask |= pTechnique->GetMask();
    // A slot left by RemoveRenderingMethod is reused before the array grows.
    pMethod = Find(nullptr);
    if (!pMethod)
        pMethod = m_methods.Append(); // a slot past the count may hold old values
    pMethod->pShader = nullptr;
    pMethod->textures.Clear();
    pMethod->pTechnique = pTechnique;
    return pMethod;
}

IMaterial::RenderingMethod* GLMaterial::FindRenderingMethod(ITechnique* pTechnique)
{
    // A material whose packed diffuse alpha is zero answers no method for any technique, e.g.
    // straight after Reset.
    if (m_diffuse.packed.a == 0)
        return nullptr;
    return GetRenderingMethod(pTechnique, false);
}

const IMaterial::RenderingMethod* GLMaterial::FindRenderingMethod(ITechnique* pTechnique) const
{
    if (m_diffuse.packed.a == 0 || !pTechnique)
        return nullptr;
    SpinGuard guard(m_methods.LockWordRef());
    return Find(pTechnique);
}

void GLMaterial::RemoveRenderingMethod(ITechnique* pTechnique)
{
    if (!pTechnique)
        return;
    SpinGuard guard(m_methods.LockWordRef());
    RenderingMethod* pMethod = Find(pTechnique);
    if (!pMethod)
        return;
    // The technique's mask bits are cleared and the slot emptied but kept, with its texture count,
    // so Find(nullptr) can reuse it and Save skips it.
    m_uTechniqueMask &= ~pTechnique->GetMask();
    pMethod->pTechnique = nullptr;
    pMethod->pShader = nullptr;
    for (ITexture const*& pTexture : pMethod->textures)
        pTexture = nullptr;
}

void GLMaterial::ClearRenderingMethods()
{
    if (m_methods.IsEmpty())
        return;
    SpinGuard guard(m_methods.LockWordRef());
    m_methods.Clear();
    m_uTechniqueMask = 0;
}

void GLMaterial::LoadMethod(const TreeNode& node, RenderingMethod& method)
{
    // Reads the children of one "Technique" node; keys other than Shader and "Texture N" are
    // ignored. It needs m_pGraphics, which Load checks before calling.
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        String sText;
        child.Value().ToString(sText);
        if (child.Name().IsEqualNoCase("Shader"))
        {
            // An empty name clears the method's shader; any other name is created on the graphics
            // object if missing.
            method.pShader = sText.IsEmpty() ? nullptr : m_pGraphics->GetShader(sText, true);
            continue;
        }
        int64_t iUnit = TextureUnitOfKey(child.Name());
        if (iUnit < 0)
            continue;
        // Units from MAX_TEXTURE_UNITS up are logged and skipped, e.g. "Texture 8".
        if (iUnit >= int64_t(MAX_TEXTURE_UNITS))
        {
            LogPrintf("[WARNING] Material '%s': texture unit %lld ignored (units stop at %u)\n",
                      m_sName.c_str(), static_cast<long long>(iUnit), MAX_TEXTURE_UNITS - 1);
            continue;
        }
        SpinGuard guard(method.textures.LockWordRef());
        uint32_t uOld = method.textures.Count();
        // Growing fills the new slots with null: "Texture 3" on an empty list gives four entries,
        // units 0 to 2 empty and unit 3 the texture.
        if (uOld <= uint32_t(iUnit))
        {
            method.textures.Resize(uint32_t(iUnit) + 1);
            for (uint32_t u = uOld; u < method.textures.Count(); ++u)
                method.textures[u] = nullptr;
        }
        method.textures[uint32_t(iUnit)] = m_pGraphics->GetTexture(sText, true);
    }
}

bool GLMaterial::Load(const TreeNode& node, bool bOverwrite)
{
    // A material that already has a technique is left as it is unless bOverwrite; values that do
    // not parse are skipped, and the answer is true either way.
    if (m_uTechniqueMask != 0 && !bOverwrite)
        return true;
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const TreeNode& child = *node.ElementAt(i);
        const String& sKey = child.Name();
        const TreeValue& value = child.Value();
        Color4f color;
        float f;
        if (sKey.IsEqualNoCase("Diffuse") || sKey.IsEqualNoCase("Color"))
        {
            if (value.GetColor4f(color))
                SetDiffuse(ColorPair(color));
        }
        else if (sKey.IsEqualNoCase("Specular"))
        {
            if (value.GetColor4f(color))
                SetSpecular(ColorPair(color));
        }
        else if (sKey.IsEqualNoCase("Glow"))
        {
            if (value.GetFloat(f))
                SetGlow(f);
        }
        else if (sKey.IsEqualNoCase("Shininess"))
        {
            // Shininess becomes the specular alpha divided by 128, e.g. 64 gives 0.5; it is saved
            // back only inside Specular.
            if (value.GetFloat(f))
                SetSpecular(ColorPair(Color4f(m_specular.r, m_specular.g, m_specular.b, f / 128.0f)));
        }
        else if (sKey.IsEqualNoCase("ADT"))
        {
            // Set directly, so unlike SetADT it does not mark the material serializable.
            if (value.GetFloat(f))
                m_fADT = f;
        }
        else if (sKey.IsEqualNoCase("Technique") && m_pGraphics)
        {
            // The technique is created if missing, and its method slot is found or created before
            // the node's shader and textures are read.
            String sName;
            value.ToString(sName);
            ITechnique* pTechnique = m_pGraphics->GetTechnique(sName, true);
            RenderingMethod* pMethod = GetRenderingMethod(pTechnique, true);
            if (pMethod)
                LoadMethod(child, *pMethod);
        }
    }
    return true;
}

bool GLMaterial::Save(TreeNode& parent) const
{
    // An unserializable material writes nothing and still answers true.
    if (!m_bSerializable)
        return true;
    TreeNode* pNode = parent.AddChild("Material");
    pNode->Value().SetString(m_sName);
    pNode->AddChild("Diffuse")->Value().SetFloat4(
        Color4f(m_diffuse.r, m_diffuse.g, m_diffuse.b, m_diffuse.a));
    pNode->AddChild("Specular")
        ->Value()
        .SetFloat4(Color4f(m_specular.r, m_specular.g, m_specular.b, m_specular.a));
    pNode->AddChild("Glow")->Value().SetFloat(m_fGlow);
    pNode->AddChild("ADT")->Value().SetFloat(m_fADT);
    // Slots without a technique, left by RemoveRenderingMethod, are skipped.
    SpinGuard guard(m_methods.LockWordRef());
    for (const RenderingMethod& m : m_methods)
    {
        if (!m.pTechnique)
            continue;
        TreeNode* pMethod = pNode->AddChild("Technique");
        pMethod->Value().SetString(m.pTechnique->GetName());
        if (m.pShader)
            pMethod->AddChild("Shader")->Value().SetString(m.pShader->GetName());
        // The const_cast only reaches the texture array's lock word; the textures are read, not
        // changed.
        Array<ITexture const*>& textures = const_cast<Array<ITexture const*>&>(m.textures);
        SpinGuard textureGuard(textures.LockWordRef());
        for (uint32_t i = 0; i < textures.Count(); ++i)
        {
            if (!textures[i])
                continue;
            char acKey[32];
            // Keys take the "Texture N" form that TextureUnitOfKey reads back; empty units are
            // left out, and loading grows the array again up to the same highest unit.
            std::snprintf(acKey, sizeof acKey, "%s %u", "Texture", i);
            pMethod->AddChild(acKey)->Value().SetString(textures[i]->GetName());
        }
    }
    return true;
}
} // namespace Nx
