// The face of the patcher's main window in lobby mode: a widget tree cut from
// one skin image and placed by keys of the program's configuration, two
// progress bars whose pieces follow a percentage, three texts, and the paint
// that composes it all into an ARGB32 image of the skin's size.
#pragma once

#include "gui/GuiManager.h"

#include "Utility/TUtString.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

// How the skin reads the configuration: a text key and a numeric key, each
// with its default for a missing key.
struct SkinKeyReader
{
    std::function<TUtString(const char* pcKey, const char* pcDefault)> fnText;
    std::function<int32_t(const char* pcKey, int32_t iDefault)> fnInt;
};

// Widget ids of the main window.
enum : uint32_t
{
    SKIN_ROOT = 1000,
    SKIN_BACKGROUND = 1001,
    SKIN_MAIN_PANEL = 1002,
    SKIN_MAIN_BG = 1003,
    SKIN_MAIN_CHUNK = 1004,
    SKIN_MAIN_LEFT = 1005,
    SKIN_MAIN_RIGHT = 1006,
    SKIN_SUB_PANEL = 1007,
    SKIN_SUB_BG = 1008,
    SKIN_SUB_CHUNK = 1009,
    SKIN_SUB_LEFT = 1010,
    SKIN_SUB_RIGHT = 1011,
    SKIN_UPDATING_LABEL = 1012,
    SKIN_TOTAL_LABEL = 1013,
    SKIN_CHECKING_LABEL = 1014,
};

// The built-in skin image's resource id and type.
enum
{
    SKIN_RESOURCE_ID = 1023
};

class CPellorSkin
{
public:
    // The widgets go to the window record of hWnd (any value, null included) in
    // the manager; the tree lives as long as the skin.
    CPellorSkin(GuiManager& rManager, plat::Window* hWnd, const SkinKeyReader& keys);
    ~CPellorSkin();
    CPellorSkin(const CPellorSkin&) = delete;
    CPellorSkin& operator=(const CPellorSkin&) = delete;

    // Builds the tree once, then shows the checking label and hides the progress.
    void BuildSkin();
    void ShowCheckingLabel(bool bShow);
    void ShowProgressWidgets(bool bShow);
    void UpdateSkinProgress(int iTotalPercent, int iFilePercent, const TUtString& sFileText);
    void UpdateMainBar(int iPercent);
    void UpdateSubBar(int iPercent, const TUtString& sText);
    void ResizeRootWidgets(int iWidth, int iHeight);
    // Composes the tree into the skin-sized image and returns it (owned by the
    // skin, premultiplied ARGB32); null when the skin has no size.
    cairo_surface_t* Paint();

    bool IsDefaultSkin() const { return m_bDefaultSkin; }
    int GetSkinWidth() const { return m_nSkinWidth; }
    int GetSkinHeight() const { return m_nSkinHeight; }
    GuiWindow* GetGuiWindow() const { return m_pWindow; }
    CGUIBase* Find(uint32_t nId) const { return m_pWindow->FindGui(nId); }

private:
    // A numeric skin key, read with the "Def" prefix in default-skin mode.
    int32_t _Int(const std::string& sKey) const;
    hgeSprite* _Cut(const std::string& sFamily);
    void _BuildBar(uint32_t nPanel, const std::string& sPanelKeys, uint32_t nFirst);
    void _BuildLabel(uint32_t nId, const std::string& sFamily, const TUtString& sText);
    // Sets the three pieces of a bar for a fill over the full length.
    void _Fill(uint32_t nChunk, int iPercent, bool bSubBar);
    void _SetHidden(uint32_t nId, bool bHidden);

    GuiManager& m_rManager;
    plat::Window* m_hWnd;
    GuiWindow* m_pWindow;
    SkinKeyReader m_keys;
    GuiTexture* m_pTexture = nullptr;
    CGuiWidget* m_pRoot = nullptr;
    bool m_bDefaultSkin = false;
    int m_nSkinWidth = 0;
    int m_nSkinHeight = 0;
    cairo_surface_t* m_pSurface = nullptr;
};
