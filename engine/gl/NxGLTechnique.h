// The one technique implementation: a named set of fixed-function render
// states read and written as a "Technique" child of the graphics settings.
#pragma once

#include "render/NxITechnique.h"

namespace Nx
{
// Holds each state as a plain member with a getter and a setter. The setters go through Set, so
// any change made by code marks the technique for saving.
class GLTechnique : public ITechnique
{
public:
    explicit GLTechnique(const String& sName) : m_sName(sName) {}

    ClassID GetClassID() const override { return CLASS_TECHNIQUE; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_TECHNIQUE; }
    const String& GetName() const override { return m_sName; }
    uint32_t GetMask() const override { return 1; }
    bool GetFog() const override { return m_bFog; }
    bool GetDepthWrite() const override { return m_bDepthWrite; }
    bool GetDepthTest() const override { return m_bDepthTest; }
    bool GetColorWrite() const override { return m_bColorWrite; }
    bool GetAlphaTest() const override { return m_bAlphaTest; }
    bool GetWireframe() const override { return m_bWireframe; }
    uint8_t GetLighting() const override { return m_uLighting; }
    uint8_t GetBlending() const override { return m_uBlending; }
    uint8_t GetCulling() const override { return m_uCulling; }
    uint8_t GetSorting() const override { return m_uSorting; }
    void SetFog(bool bOn) override { Set(m_bFog, bOn); }
    void SetDepthWrite(bool bOn) override { Set(m_bDepthWrite, bOn); }
    void SetDepthTest(bool bOn) override { Set(m_bDepthTest, bOn); }
    void SetColorWrite(bool bOn) override { Set(m_bColorWrite, bOn); }
    void SetAlphaTest(bool bOn) override { Set(m_bAlphaTest, bOn); }
    void SetWireframe(bool bOn) override { Set(m_bWireframe, bOn); }
    void SetLighting(uint8_t uMode) override { Set(m_uLighting, uMode); }
    void SetBlending(uint8_t uMode) override { Set(m_uBlending, uMode); }
    void SetCulling(uint8_t uMode) override { Set(m_uCulling, uMode); }
    void SetSorting(uint8_t uMode) override { Set(m_uSorting, uMode); }
    bool IsSerializable() const override { return m_bSerializable; }
    void SetSerializable(bool bSerializable) override { m_bSerializable = bSerializable; }
    bool Load(const TreeNode& node, bool bOverwrite) override;
    bool Save(TreeNode& parent) const override;

    // The built-in states of the pass names ("Opaque", "Glow"...); other names keep the defaults.
    void ApplyPreset();

private:
    // Marks the technique serializable even when the new value equals the old one.
    template <typename T> void Set(T& member, T value)
    {
        member = value;
        m_bSerializable = true;
    }

    String m_sName;
    // The defaults: fog, depth write, depth test, color write and alpha test on, wireframe off,
    // one-sided lighting, normal blending, back culling and no sorting. ApplyPreset changes only
    // the states its row lists.
    bool m_bFog = true;
    bool m_bDepthWrite = true;
    bool m_bDepthTest = true;
    bool m_bColorWrite = true;
    bool m_bAlphaTest = true;
    bool m_bWireframe = false;
    uint8_t m_uLighting = LIGHTING_ONE_SIDED;
    uint8_t m_uBlending = BLENDING_NORMAL;
    uint8_t m_uCulling = CULLING_BACK;
    uint8_t m_uSorting = SORTING_NONE;
    // Stays false until a setter or Load runs, so a technique that is only built and preset in
    // code writes nothing on Save.
    bool m_bSerializable = false;
};
} // namespace Nx
