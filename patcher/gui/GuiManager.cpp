/*
 * Keeps the GUI's shared state: textures cached by key in a map, sprites in a list, and window
 * records keyed by window pointer. The factory methods allocate sprites and hook each one's
 * frame-change callback to m_bFrameChanged. Update advances every sprite and reports that flag.
 * The free functions all route to one function-local static manager, which deletes its textures
 * and sprites on destruction.
 */
#include "gui/GuiManager.h"

#include "platform/Clock.h"

#include <new>

GuiManager::~GuiManager()
{
    // Deletes every texture and sprite it owns; null sprite entries are harmless to delete. Window
    // records go with their map.
    for (auto& kv : m_textures)
        delete kv.second;
    for (hgeSprite* p : m_sprites)
        delete p;
}

template <typename Load> GuiTexture* GuiManager::_Cached(const std::string& sKey, Load load)
{
    // A hit returns the cached texture without loading again. A failed load is deleted and never
    // stored, so a later call retries.
    auto it = m_textures.find(sKey);
    if (it != m_textures.end())
        return it->second;
    GuiTexture* pTexture = new (std::nothrow) GuiTexture;
    if (!pTexture)
        return nullptr;
    if (!load(*pTexture))
    {
        delete pTexture;
        return nullptr;
    }
    m_textures[sKey] = pTexture;
    return pTexture;
}

GuiTexture* GuiManager::LoadTexture(const TUtString& sName)
{
    // Shares one map with LoadTextureDirect, so a name loaded by either returns the same texture
    // from both.
    return _Cached(sName.GetBuffer(), [&](GuiTexture& t) { return t.Load(sName); });
}

GuiTexture* GuiManager::LoadTextureDirect(const TUtString& sName)
{
    return _Cached(sName.GetBuffer(), [&](GuiTexture& t) { return t.LoadDirect(sName); });
}

GuiTexture* GuiManager::LoadResourceTexture(int nId, const TUtString& sType)
{
    return _Cached(sType.GetBuffer(), [&](GuiTexture& t) { return t.LoadFromResource(nId, sType); });
}

GuiWindow* GuiManager::GetWindow(plat::Window* hWnd)
{
    // Constructs a GuiWindow from hWnd only when absent. Map nodes never move, so the returned
    // pointer stays valid.
    return &m_windows.try_emplace(hWnd, hWnd).first->second;
}

void GuiManager::Paint(plat::Window* hWnd, cairo_surface_t* pTarget)
{
    // A fresh context on each call, with only the target set.
    GuiDrawContext context;
    context.m_pTarget = pTarget;
    PaintContext(hWnd, &context);
}

void GuiManager::PaintContext(plat::Window* hWnd, GuiDrawContext* pContext)
{
    GetWindow(hWnd)->Paint(pContext);
}

template <typename T> T* GuiManager::_Add(T* p)
{
    // The callback captures this. A null from a failed allocation is still appended, and Update
    // skips null entries.
    if (p)
        p->SetOnFrameChanged([this] { m_bFrameChanged = true; });
    m_sprites.push_back(p);
    return p;
}

hgeSprite* GuiManager::CreateSprite(GuiTexture* pTexture, float x, float y, float w, float h)
{
    return _Add(new (std::nothrow) hgeSprite(pTexture, x, y, w, h));
}

hgeAnimation* GuiManager::CreateAnimation(GuiTexture* pTexture, float fFrames, float fFps, float x, float y,
                                          float w, float h)
{
    // The frame count is truncated toward zero.
    return _Add(new (std::nothrow) hgeAnimation(pTexture, (int)fFrames, fFps, x, y, w, h));
}

hgeGifAnimation* GuiManager::CreateGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h)
{
    return _Add(new (std::nothrow) hgeGifAnimation(pTexture, x, y, w, h));
}

hgeDiyAnimation* GuiManager::CreateDiyAnimation()
{
    return _Add(new (std::nothrow) hgeDiyAnimation);
}

bool GuiManager::Update(float fDeltaTime)
{
    // Milliseconds, truncated to 32 bits. The unsigned subtraction below still gives the right gap
    // across a wrap: from 4294967290 to 10 is 16 ms.
    const uint32_t nTick = (uint32_t)(plat::MonotonicNanoseconds() / 1000000);
    if (fDeltaTime == 0.0f)
    {
        if (!m_bTickSet)
        {
            m_bTickSet = true;
            m_nLastTick = nTick;
            return false;
        }
        fDeltaTime = (uint32_t)(nTick - m_nLastTick) / 1000.0f;
    }
    m_fLastDelta = fDeltaTime;
    // Returns early without moving m_nLastTick, so short calls add up. With calls every 10 ms and
    // delta 0, the third call sees 30 ms and steps.
    if (fDeltaTime < 0.03f)
        return false;
    if (fDeltaTime > 0.2f)
        fDeltaTime = 0.2f;
    m_nLastTick = nTick;
    m_bTickSet = true;
    // Cleared before stepping; sprite callbacks set it again when a frame changes.
    m_bFrameChanged = false;
    for (hgeSprite* p : m_sprites)
        if (p)
            p->Update(fDeltaTime);
    return m_bFrameChanged;
}

GuiManager& GuiGetManager()
{
    // Built on first use and destroyed at program exit.
    static GuiManager s_manager;
    return s_manager;
}

GuiWindow* GetGuiWindow(plat::Window* hWnd)
{
    return GuiGetManager().GetWindow(hWnd);
}

hgeSprite* CreateSprite(GuiTexture* pTexture, float x, float y, float w, float h)
{
    return GuiGetManager().CreateSprite(pTexture, x, y, w, h);
}

hgeAnimation* CreateAnimation(GuiTexture* pTexture, int nFrames, float fFps, float x, float y, float w,
                              float h)
{
    return GuiGetManager().CreateAnimation(pTexture, (float)nFrames, fFps, x, y, w, h);
}

hgeGifAnimation* CreateGifAnimation(GuiTexture* pTexture, float x, float y, float w, float h)
{
    return GuiGetManager().CreateGifAnimation(pTexture, x, y, w, h);
}

hgeDiyAnimation* CreateDiyAnimation()
{
    return GuiGetManager().CreateDiyAnimation();
}
