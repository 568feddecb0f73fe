/*
 * Builds the lobby skin as a widget tree in one GuiWindow of the manager and keeps it in step with
 * the patch progress. BuildSkin loads one texture and cuts sprites from it by X/Y/W/H keys. It
 * then adds a root holding a stretched background, two bars and three labels. Falling back to the
 * built-in image switches every later key read to "Def"-prefixed keys. Afterwards _Fill sizes the
 * bar pieces from a percentage. Paint clears a lazily made surface and lets the manager draw the
 * window record into it. Before BuildSkin, updates find no widgets and Paint returns null.
 */
#include "skin/PellorSkin.h"

#include "Utility/TUtPath.h"
#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cmath>

namespace
{
const char kUpdating[] = "正在下载: ";
const char kTotal[] = "总进度: ";
const char kChecking[] = "正在检查更新，请稍后......";
// Larger skins would make window images of any size the configuration asks for.
const int kMaxSkinSide = 4096;

// Values above 4096 are cut with an error log, and negatives become 0 without one: 5000 gives
// 4096, and -3 gives 0.
int SkinSide(int32_t iValue, const char* pcWhat)
{
    if (iValue > kMaxSkinSide)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Skin", "the skin's %s %d is cut to %d", pcWhat,
                  (int)iValue, kMaxSkinSide);
        return kMaxSkinSide;
    }
    return std::max(0, (int)iValue);
}
} // namespace

CPellorSkin::CPellorSkin(GuiManager& rManager, plat::Window* hWnd, const SkinKeyReader& keys)
    : m_rManager(rManager), m_hWnd(hWnd), m_pWindow(rManager.GetWindow(hWnd)), m_keys(keys)
{
}

CPellorSkin::~CPellorSkin()
{
    // The root leaves the window's widget list before it is deleted, so the list keeps no pointer
    // to it.
    if (m_pRoot)
    {
        m_pWindow->m_widgets.remove(m_pRoot);
        delete m_pRoot;
    }
    if (m_pSurface)
        cairo_surface_destroy(m_pSurface);
}

int32_t CPellorSkin::_Int(const std::string& sKey) const
{
    // Without a numeric reader every key reads as 0, as does a missing key. In default-skin mode
    // "Background_Src_W" is read as "DefBackground_Src_W".
    if (!m_keys.fnInt)
        return 0;
    return m_keys.fnInt(((m_bDefaultSkin ? "Def" : "") + sKey).c_str(), 0);
}

hgeSprite* CPellorSkin::_Cut(const std::string& sFamily)
{
    // The family's X, Y, W and H keys give the sprite's rectangle in the texture.
    return m_rManager.CreateAnimation(m_pTexture, 1.0f, 0.0f, (float)_Int(sFamily + "X"),
                                      (float)_Int(sFamily + "Y"), (float)_Int(sFamily + "W"),
                                      (float)_Int(sFamily + "H"));
}

void CPellorSkin::BuildSkin()
{
    // A built tree is never rebuilt; after a failed texture load m_pRoot stays null, so a later
    // call tries again.
    if (m_pRoot)
        return;
    // 1. The background, from the named image or else the built-in one.
    const TUtString sName = m_keys.fnText ? m_keys.fnText("Background", "default") : TUtString("default");
    // The default name without such a file is the usual install: the built-in
    // skin serves, and that is no fault to warn of.
    const bool bNoImage = sName == "default" && !plat::PathExists(TUtResolveDataPath(sName).GetBuffer());
    m_pTexture = bNoImage ? nullptr : m_rManager.LoadTexture(sName);
    if (!m_pTexture)
    {
        // This is set before any key below is read, so the whole tree is placed by the "Def" keys
        // that go with the built-in image.
        m_bDefaultSkin = true;
        if (bNoImage)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, "Skin",
                      "no skin image named: the built-in skin is used");
        else
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "Skin",
                      "cannot load the skin image %s; the built-in skin is used", sName.GetBuffer());
        m_pTexture = m_rManager.LoadResourceTexture(SKIN_RESOURCE_ID, "png");
    }
    if (!m_pTexture)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Skin",
                  "the built-in skin image cannot be loaded");
        return;
    }
    hgeSprite* pBackground = _Cut("Background_Src_");
    // The skin's size is the background's source size, clamped by SkinSide; the root and the
    // background both take it.
    m_nSkinWidth = SkinSide(_Int("Background_Src_W"), "width");
    m_nSkinHeight = SkinSide(_Int("Background_Src_H"), "height");
    m_pRoot = m_pWindow->CreateWidget(SKIN_ROOT);
    CGuiImage* pImage = m_pWindow->CreateImage(SKIN_BACKGROUND);
    pImage->SetSprite(pBackground);
    pImage->SetDrawMode(CGuiImage::DRAW_STRETCHED);
    m_pRoot->CGUIBase::AddChild(pImage);
    m_pRoot->SetRect(0, 0, m_nSkinWidth, m_nSkinHeight);
    pImage->SetRect(0, 0, m_nSkinWidth, m_nSkinHeight);
    m_pWindow->AddGui(m_pRoot);

    // 2. and 3. The two bars.
    _BuildBar(SKIN_MAIN_PANEL, "ProgressBarPanel_", SKIN_MAIN_BG);
    _BuildBar(SKIN_SUB_PANEL, "SubProgressBarPanel_", SKIN_SUB_BG);

    // 4. The texts.
    _BuildLabel(SKIN_UPDATING_LABEL, "UpdateingLabel_", kUpdating);
    _BuildLabel(SKIN_CHECKING_LABEL, "CheckingUpdateLabel_", kChecking);
    _BuildLabel(SKIN_TOTAL_LABEL, "TotalProgressLabel_", kTotal);

    ShowCheckingLabel(true);
    ShowProgressWidgets(false);
}

void CPellorSkin::_BuildBar(uint32_t nPanel, const std::string& sPanelKeys, uint32_t nFirst)
{
    // Both bars cut their background and pieces from the same shared families; only the panel's
    // place and size come from sPanelKeys. The pieces get ids nFirst + 1 to nFirst + 3 (chunk,
    // left cap, right cap), which for the main bar are 1004 to 1006, the ids _Fill finds.
    CGuiWidget* pPanel = m_pWindow->CreateWidget(nPanel);
    CGuiImage* pBg = m_pWindow->CreateImage(nFirst);
    const int w = _Int(sPanelKeys + "W"), h = _Int(sPanelKeys + "H");
    pBg->SetSprite(_Cut("ProgressBarBG_Src_"));
    pBg->SetDrawMode(CGuiImage::DRAW_STRETCHED);
    pBg->SetRect(0, 0, w, h);
    pPanel->SetRect(_Int(sPanelKeys + "X"), _Int(sPanelKeys + "Y"), w, h);
    pPanel->CGUIBase::AddChild(pBg);
    m_pRoot->AddChild(pPanel);
    const char* const pieces[] = {"ProgressBar_Chunk_Src_", "ProgressBar_ChunkLeft_Src_",
                                  "ProgressBar_ChunkRight_Src_"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        CGuiImage* pPiece = m_pWindow->CreateImage(nFirst + 1 + i);
        pPiece->SetSprite(_Cut(pieces[i]));
        pPiece->SetDrawMode(CGuiImage::DRAW_TILED);
        pPanel->CGUIBase::AddChild(pPiece);
    }
}

void CPellorSkin::_BuildLabel(uint32_t nId, const std::string& sFamily, const TUtString& sText)
{
    CGuiCtrlButton* pLabel = m_pWindow->CreateButton(nId);
    pLabel->SetText(sText);
    pLabel->SetRect(_Int(sFamily + "X"), _Int(sFamily + "Y"), _Int(sFamily + "W"), _Int(sFamily + "H"));
    // Each channel taken modulo 256, always opaque.
    const uint32_t r = (uint32_t)_Int(sFamily + "R") & 0xFF, g = (uint32_t)_Int(sFamily + "G") & 0xFF,
                   b = (uint32_t)_Int(sFamily + "B") & 0xFF;
    // R 255, G 128 and B 0 give 0xFFFF8000, and an R of 300 becomes 44.
    pLabel->SetTextColor(0xFF000000u + (r << 16) + (g << 8) + b);
    pLabel->SetAlignment(_Int(sFamily + "Alignment"));
    pLabel->SetFontSize(_Int(sFamily + "FontSize"));
    m_pRoot->AddChild(pLabel);
}

void CPellorSkin::_SetHidden(uint32_t nId, bool bHidden)
{
    if (CGUIBase* p = Find(nId))
        p->SetHidden(bHidden);
}

void CPellorSkin::ShowCheckingLabel(bool bShow)
{
    _SetHidden(SKIN_CHECKING_LABEL, !bShow);
}

void CPellorSkin::ShowProgressWidgets(bool bShow)
{
    // The progress widgets are hidden and shown as one set, apart from the checking label.
    for (uint32_t nId : {SKIN_TOTAL_LABEL, SKIN_SUB_PANEL, SKIN_MAIN_PANEL, SKIN_UPDATING_LABEL})
        _SetHidden(nId, !bShow);
}

void CPellorSkin::UpdateSkinProgress(int iTotalPercent, int iFilePercent, const TUtString& sFileText)
{
    UpdateMainBar(iTotalPercent);
    UpdateSubBar(iFilePercent, sFileText);
}

void CPellorSkin::_Fill(uint32_t nChunk, int iPercent, bool bSubBar)
{
    const int cx = _Int("ProgressBar_Chunk_X"), cy = _Int("ProgressBar_Chunk_Y"),
              cw = _Int("ProgressBar_Chunk_W"), ch = _Int("ProgressBar_Chunk_H");
    const int lx = _Int("ProgressBar_ChunkLeft_X"), ly = _Int("ProgressBar_ChunkLeft_Y"),
              lw = _Int("ProgressBar_ChunkLeft_W"), lh = _Int("ProgressBar_ChunkLeft_H");
    const int ry = _Int("ProgressBar_ChunkRight_Y"), rw = _Int("ProgressBar_ChunkRight_W"),
              rh = _Int("ProgressBar_ChunkRight_H");
    // In double precision: keys near the 32-bit limits must not overflow.
    const double fLength = bSubBar ? (double)lw + rw + cw : (double)cw;
    // Take the main bar with cw 200, lw and rw 10, at 50 percent: fFill is 100, a is 10, m is 80,
    // x is 90 and b is 10. The sub bar's length also counts both caps, so at 50 percent its fill
    // is 110 and m is 90.
    const double fFill = std::trunc(iPercent / 100.0 * fLength);
    const double fCaps = (double)lw + rw;
    // At 0 percent all three pieces get width 0. Any positive fill shows both caps at full width,
    // and the middle grows only beyond the caps' width: fFill 5 with caps of 10 gives a 10, m 0
    // and b 10.
    const int a = fFill > 0 ? lw : 0;
    const double fMiddle = fFill >= fCaps ? fFill - fCaps : 0.0;
    const int m = (int)std::max(-2147483648.0, std::min(fMiddle, 2147483647.0));
    // The right cap's x is a + m and is not read from a key; the chunk's width is capped at cw.
    const int x = a > 0 ? (int)std::min((double)a + m, 2147483647.0) : 0;
    const int b = a > 0 ? rw : 0;
    if (CGUIBase* p = Find(nChunk))
        p->SetRect(cx, cy, std::min(m, cw), ch);
    if (CGUIBase* p = Find(nChunk + 1))
        p->SetRect(lx, ly, a, lh);
    if (CGUIBase* p = Find(nChunk + 2))
        p->SetRect(x, ry, b, rh);
}

void CPellorSkin::UpdateMainBar(int iPercent)
{
    _Fill(SKIN_MAIN_CHUNK, iPercent, false);
}

void CPellorSkin::UpdateSubBar(int iPercent, const TUtString& sText)
{
    _Fill(SKIN_SUB_CHUNK, iPercent, true);
    // Only a button widget is relabelled, and its new text is kUpdating followed by sText.
    if (CGuiCtrlButton* p = dynamic_cast<CGuiCtrlButton*>(Find(SKIN_UPDATING_LABEL)))
        p->SetText(TUtString(kUpdating) + sText);
}

void CPellorSkin::ResizeRootWidgets(int iWidth, int iHeight)
{
    for (uint32_t nId : {SKIN_ROOT, SKIN_BACKGROUND})
        if (CGUIBase* p = Find(nId))
            p->SetRect(0, 0, iWidth, iHeight);
}

cairo_surface_t* CPellorSkin::Paint()
{
    if (m_nSkinWidth <= 0 || m_nSkinHeight <= 0)
        return nullptr;
    // The surface is made once at the skin's size and reused; a failed creation is destroyed and
    // retried on the next call.
    if (!m_pSurface)
    {
        cairo_surface_t* p = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, m_nSkinWidth, m_nSkinHeight);
        if (cairo_surface_status(p) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(p);
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Skin", "no %d x %d image for the skin",
                      m_nSkinWidth, m_nSkinHeight);
            return nullptr;
        }
        m_pSurface = p;
    }
    // A fresh picture each time, as a new bitmap would be.
    cairo_t* pCr = cairo_create(m_pSurface);
    // CLEAR leaves every pixel fully transparent before the manager draws.
    cairo_set_operator(pCr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(pCr);
    cairo_destroy(pCr);
    // The root and background are reset to the skin's size before each paint.
    ResizeRootWidgets(m_nSkinWidth, m_nSkinHeight);
    m_rManager.Paint(m_hWnd, m_pSurface);
    cairo_surface_flush(m_pSurface);
    return m_pSurface;
}
