// The base of the panels that show themselves as one area (the item and
// goods descriptions): the owner, the panel's top area (set by a derived
// class's Initialize), and showing, hiding and placing that area. Without an
// area every operation but GetRegion does nothing.
#pragma once

#include <cstdint>

namespace Nx
{
class CtUISystem;
class UIArea;
class UIRegion;

class CtUIPanel
{
public:
    // Seconds a panel takes to fade in or out.
    static constexpr float FADE_SECONDS = 0.15f;

    explicit CtUIPanel(CtUISystem* pOwner) : m_pOwner(pOwner) {}
    virtual ~CtUIPanel() {}
    CtUIPanel(const CtUIPanel&) = delete;
    CtUIPanel& operator=(const CtUIPanel&) = delete;

    virtual bool Initialize() { return true; }
    // Hooks a derived panel may fill: a reset, a refresh, and a change of
    // what it shows.
    virtual void Reset() {}
    virtual void Refresh() {}
    virtual UIArea* GetWindow() { return m_pWindow; }
    virtual void OnChange(uint32_t uWhat) { (void)uWhat; }
    // In pixels.
    virtual void SetRect(float x, float y, float fWidth, float fHeight);
    // The window must be set.
    virtual UIRegion* GetRegion();
    virtual void Show();
    virtual void Hide();

    CtUISystem* GetOwner() const { return m_pOwner; }

protected:
    CtUISystem* m_pOwner;
    UIArea* m_pWindow = nullptr;
    uint32_t m_uWord1 = 0;
    uint32_t m_uWord2 = 0;
};
} // namespace Nx
