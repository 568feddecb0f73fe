// The GUI toolkit's root: owns every loaded image (one per name) and every
// sprite, steps the animations (telling whether one shows another frame), and
// keeps the window records, which hear their widgets' changes. One global
// manager serves the program (GuiGetManager).
#pragma once

#include "gui/GuiTexture.h"
#include "gui/GuiWindow.h"
#include "gui/hgeAnimation.h"

#include "Utility/TUtString.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>

class GuiManager
{
public:
    GuiManager() = default;
    ~GuiManager();
    GuiManager(const GuiManager&) = delete;
    GuiManager& operator=(const GuiManager&) = delete;

    // The cached image of that name, or a new one loaded from the file (read whole
    // into memory); null when it cannot be read or decoded, and then nothing is
    // cached, so the next call tries again.
    GuiTexture* LoadTexture(const TUtString& sName);
    // The same cache; the image decoded straight from the file.
    GuiTexture* LoadTextureDirect(const TUtString& sName);
    // A compiled-in image, cached under its type text: a second call with the same
    // type returns the first texture whatever the id.
    GuiTexture* LoadResourceTexture(int nId, const TUtString& sType);

    // The record of that window, made with empty lists on first use; the pointer
    // stays valid while the manager lives.
    GuiWindow* GetWindow(plat::Window* hWnd);
    // Draws the window's widgets into the image surface (a drawing context of
    // its own), or into the caller's context.
    void Paint(plat::Window* hWnd, cairo_surface_t* pTarget);
    void PaintContext(plat::Window* hWnd, GuiDrawContext* pContext);

    // New sprites, owned by the manager, appended to its list.
    hgeSprite* CreateSprite(GuiTexture* pTexture, float x, float y, float w, float h);
    hgeAnimation* CreateAnimation(GuiTexture* pTexture, float fFrames, float fFps, float x, float y, float w,
                                  float h);
    hgeGifAnimation* CreateGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h);
    hgeDiyAnimation* CreateDiyAnimation();

    // The animation step: the time since the last step from the platform clock
    // when dt is 0 (the first such call only remembers the tick); steps below 30 ms
    // wait and gather, longer ones are cut to 0.2 s. True when an animation of
    // the manager moved to another frame.
    bool Update(float fDeltaTime);
    float GetLastDelta() const { return m_fLastDelta; }
    size_t GetTextureCount() const { return m_textures.size(); }
    const std::list<hgeSprite*>& GetSprites() const { return m_sprites; }

private:
    template <typename Load> GuiTexture* _Cached(const std::string& sKey, Load load);
    template <typename T> T* _Add(T* p);

    std::map<std::string, GuiTexture*> m_textures;
    std::list<hgeSprite*> m_sprites;
    bool m_bFrameChanged = false;
    bool m_bTickSet = false;
    uint32_t m_nLastTick = 0;
    float m_fLastDelta = 0.0f;
    std::map<plat::Window*, GuiWindow> m_windows;
};

// The program's one manager.
GuiManager& GuiGetManager();
// GetWindow on the program's manager.
GuiWindow* GetGuiWindow(plat::Window* hWnd);

// The factories on the program's manager.
hgeSprite* CreateSprite(GuiTexture* pTexture, float x, float y, float w, float h);
hgeAnimation* CreateAnimation(GuiTexture* pTexture, int nFrames, float fFps, float x, float y, float w,
                              float h);
hgeGifAnimation* CreateGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h);
hgeDiyAnimation* CreateDiyAnimation();
