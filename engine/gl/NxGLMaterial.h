// The one material implementation. Its Load obtains techniques, shaders and
// textures by name from the graphics object that created it.
#pragma once

#include "render/NxIMaterial.h"

namespace Nx
{
class IGraphics;

class GLMaterial : public IMaterial
{
public:
    // A texture child's unit must be below this ("Nx_texture0" to "Nx_texture7").
    static constexpr uint32_t MAX_TEXTURE_UNITS = 8;

    explicit GLMaterial(const String& sName);
    ~GLMaterial() override;

    // Must be set before Load: without it Load skips Technique children, and LoadMethod uses it
    // for every shader and texture name.
    void SetGraphics(IGraphics* pGraphics) { m_pGraphics = pGraphics; }

    ClassID GetClassID() const override { return CLASS_MATERIAL; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_MATERIAL; }
    void Reset() override;
    const String& GetName() const override { return m_sName; }
    const ColorPair& GetDiffuse() const override { return m_diffuse; }
    const ColorPair& GetSpecular() const override { return m_specular; }
    float GetGlow() const override { return m_fGlow; }
    float GetADT() const override { return m_fADT; }
    void SetName(const String& sName) override;
    void SetDiffuse(const ColorPair& color) override;
    void SetSpecular(const ColorPair& color) override;
    void SetGlow(float fGlow) override;
    void SetADT(float fThreshold) override;
    uint32_t GetTechniqueMask() const override { return m_uTechniqueMask; }
    Array<RenderingMethod>& GetRenderingMethods() override { return m_methods; }
    RenderingMethod* GetRenderingMethod(ITechnique* pTechnique, bool bCreate) override;
    // Null while the packed diffuse alpha is zero.
    RenderingMethod* FindRenderingMethod(ITechnique* pTechnique) override;
    const RenderingMethod* FindRenderingMethod(ITechnique* pTechnique) const override;
    void RemoveRenderingMethod(ITechnique* pTechnique) override;
    void ClearRenderingMethods() override;
    bool IsSerializable() const override { return m_bSerializable; }
    void SetSerializable(bool bSerializable) override { m_bSerializable = bSerializable; }
    bool Load(const TreeNode& node, bool bOverwrite) override;
    bool Save(TreeNode& parent) const override;

private:
    // Callers hold the method array's spin lock; it answers a mutable slot even from const members
    // because the array is mutable.
    RenderingMethod* Find(ITechnique* pTechnique) const;
    void LoadMethod(const TreeNode& node, RenderingMethod& method);

    IGraphics* m_pGraphics = nullptr;
    String m_sName;
    ColorPair m_diffuse;
    ColorPair m_specular;
    float m_fGlow = 0;
    // Alpha threshold: Reset sets 1/255, and Load's ADT key changes it without marking the
    // material serializable.
    float m_fADT = 0;
    // OR of the masks of techniques given a method; while nonzero, Load without bOverwrite does
    // nothing.
    uint32_t m_uTechniqueMask = 0;
    mutable Array<RenderingMethod> m_methods;
    // Set by the setters and method creation, cleared by Reset; Save writes nothing while it is
    // false.
    bool m_bSerializable = false;
};
} // namespace Nx
