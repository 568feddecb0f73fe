/*
 * Puts the patcher's lobby-mode face on screen. CreatePatcherFace opens a window system (the
 * injected one or SDL), installs the desktop hooks and returns a CLobbyFace. That face builds a
 * CPellorSkin once, opens a CSkinWindow of the skin's size, and repaints from Wait whenever a
 * paint event or Invalidate has marked it dirty. During an index rebuild a small CRebuildWindow
 * shows the rebuild's text and percent. The progress observer is a plain function, so it finds the
 * face through the static s_pRebuilding, which ShowRebuild sets and clears and the destructor
 * clears.
 */
#include "skin/PatcherSkinFace.h"

#include "skin/PellorSkin.h"
#include "skin/SkinWindow.h"

#include "Utility/PatcherConfig.h"
#include "gui/GuiText.h"
#include "update/TUsUpdateTool.h"

#include "Utility/TUtReport.h"

#include <algorithm>

namespace
{
const char kTitle[] = "PatcherFace";
const char kCaption[] = "Updater";

// The index rebuild's window: its text over a bar of its percent.
class CRebuildWindow
{
public:
    enum
    {
        WIDTH = 320,
        HEIGHT = 64,
    };

    // Null when the skin window cannot be made; the constructor makes the image surface at the
    // same fixed size.
    static std::unique_ptr<CRebuildWindow> Create(plat::WindowSystem& rSystem)
    {
        std::unique_ptr<CSkinWindow> pWindow = CSkinWindow::Create(rSystem, WIDTH, HEIGHT, kCaption);
        if (!pWindow)
            return nullptr;
        return std::unique_ptr<CRebuildWindow>(new CRebuildWindow(std::move(pWindow)));
    }
    ~CRebuildWindow() { cairo_surface_destroy(m_pImage); }

    CSkinWindow& Window() { return *m_pWindow; }

    void Paint(const TUtString& sText, int iPercent)
    {
        cairo_t* pCr = cairo_create(m_pImage);
        cairo_set_source_rgb(pCr, 0.93, 0.93, 0.93);
        cairo_paint(pCr);
        GuiTextStyle style;
        style.fPoints = 10;
        style.bClip = true;
        GuiDrawText(pCr, sText, 12, 6, WIDTH - 24, 24, style);
        // The percent is clamped to 0..100 and scaled to the inner width of 296: 50 percent fills
        // 148 pixels, and 150 percent fills 296.
        const int iFill = (WIDTH - 24) * std::max(0, std::min(iPercent, 100)) / 100;
        cairo_set_source_rgb(pCr, 0.6, 0.6, 0.6);
        // The outline sits on half pixels so its 1-pixel stroke covers whole pixels, one pixel
        // around the fill area that starts at 12,36.
        cairo_rectangle(pCr, 11.5, 35.5, WIDTH - 23, 17);
        cairo_set_line_width(pCr, 1.0);
        cairo_stroke(pCr);
        cairo_set_source_rgb(pCr, 0.2, 0.45, 0.8);
        cairo_rectangle(pCr, 12, 36, iFill, 16);
        cairo_fill(pCr);
        cairo_destroy(pCr);
        m_pWindow->Present(m_pImage);
    }

private:
    explicit CRebuildWindow(std::unique_ptr<CSkinWindow> pWindow)
        : m_pWindow(std::move(pWindow)),
          m_pImage(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, WIDTH, HEIGHT))
    {
    }

    std::unique_ptr<CSkinWindow> m_pWindow;
    cairo_surface_t* m_pImage;
};

class CLobbyFace : public IPatcherSkin
{
public:
    CLobbyFace(CPellorDlg& rDlg, std::unique_ptr<plat::WindowSystem> pSystem)
        : m_rDlg(rDlg), m_pSystem(std::move(pSystem))
    {
    }
    ~CLobbyFace() override
    {
        // Clearing the static pointer keeps a later progress callback from reaching this destroyed
        // face.
        if (s_pRebuilding == this)
            s_pRebuilding = nullptr;
        // The window goes before its system, the skin's widgets with the skin.
        m_pRebuild.reset();
        m_pWindow.reset();
        m_pSkin.reset();
    }

    void BuildSkin(const TUtConfiguration&) override
    {
        // Once a skin exists, further calls return at once, even when the first call ended without
        // a window.
        if (m_pSkin)
            return;
        SkinKeyReader keys;
        keys.fnText = &GetConfigText;
        keys.fnInt = &GetConfigInt;
        // The tree is built before the window, whose size it gives.
        m_pSkin.reset(new CPellorSkin(GuiGetManager(), nullptr, keys));
        m_pSkin->BuildSkin();
        if (m_pSkin->GetSkinWidth() <= 0 || m_pSkin->GetSkinHeight() <= 0)
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kTitle,
                      "the skin has no size; nothing is shown");
            return;
        }
        m_pWindow =
            CSkinWindow::Create(*m_pSystem, m_pSkin->GetSkinWidth(), m_pSkin->GetSkinHeight(), kCaption);
        if (!m_pWindow)
            return;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE, kTitle, "the skin is shown %s",
                  plat::PresentModeName(m_pWindow->GetPresentMode()));
        // Paint events only mark the face dirty; the drawing itself happens in Wait or Paint.
        m_pWindow->SetPaintHandler([this] { m_bDirty = true; });
        m_pWindow->SetCloseHandler([this] { m_rDlg.PostClose(); });
        m_pWindow->Show();
        m_bDirty = true;
    }
    void ShowCheckingLabel(bool bShow) override
    {
        if (m_pSkin)
            m_pSkin->ShowCheckingLabel(bShow);
    }
    void ShowProgressWidgets(bool bShow) override
    {
        if (m_pSkin)
            m_pSkin->ShowProgressWidgets(bShow);
    }
    void UpdateSkinProgress(int iTotalPercent, int iFilePercent, const TUtString& sFileText) override
    {
        if (m_pSkin)
            m_pSkin->UpdateSkinProgress(iTotalPercent, iFilePercent, sFileText);
    }
    void Invalidate() override { m_bDirty = true; }
    void Paint() override
    {
        // The flag is cleared even when there is no window or skin, so Wait does not try again.
        m_bDirty = false;
        if (m_pWindow && m_pSkin)
            m_pWindow->Present(m_pSkin->Paint());
    }

    void ShowRebuild(CMD5LogMFCDlg& rebuild, bool bShow) override
    {
        if (!bShow)
        {
            // The observer is removed before the pointers go, so no later step paints a window
            // that is being destroyed.
            rebuild.SetProgressObserver(nullptr);
            s_pRebuilding = nullptr;
            m_pRebuild.reset();
            return;
        }
        m_pRebuild = CRebuildWindow::Create(*m_pSystem);
        if (!m_pRebuild)
            return;
        // Closing the rebuild window is ignored and does not close the dialog.
        m_pRebuild->Window().SetCloseHandler([] {});
        m_pRebuild->Window().Show();
        m_pRebuilt = &rebuild;
        s_pRebuilding = this;
        // No event loop runs during the rebuild: each step paints the window itself.
        rebuild.SetProgressObserver(&CLobbyFace::OnRebuildProgress);
        // The first picture is drawn at once, before any progress step arrives.
        m_pRebuild->Paint(rebuild.GetText(), rebuild.GetPercent());
    }

    void Wait(uint32_t uMilliseconds) override
    {
        // One paint before the wait covers changes made since the last call, and one after covers
        // paint events handled during the wait. A true result from WaitMessages posts a close to
        // the dialog.
        if (m_bDirty)
            Paint();
        if (m_pSystem->WaitMessages(uMilliseconds))
            m_rDlg.PostClose();
        if (m_bDirty)
            Paint();
    }

private:
    static void OnRebuildProgress(int iPercent)
    {
        // The percent comes from the step and the text from the dialog; PumpMessages lets the
        // window system handle pending messages between steps.
        CLobbyFace* p = s_pRebuilding;
        if (p && p->m_pRebuild && p->m_pRebuilt)
        {
            p->m_pRebuild->Paint(p->m_pRebuilt->GetText(), iPercent);
            p->m_pSystem->PumpMessages();
        }
    }

    static CLobbyFace* s_pRebuilding;

    CPellorDlg& m_rDlg;
    std::unique_ptr<plat::WindowSystem> m_pSystem;
    std::unique_ptr<CPellorSkin> m_pSkin;
    std::unique_ptr<CSkinWindow> m_pWindow;
    std::unique_ptr<CRebuildWindow> m_pRebuild;
    CMD5LogMFCDlg* m_pRebuilt = nullptr;
    bool m_bDirty = false;
};

CLobbyFace* CLobbyFace::s_pRebuilding = nullptr;
} // namespace

bool UseDesktopMessageBoxes(bool bDisplay)
{
    // Without a display the answer is false, whatever the setting.
    return bDisplay && GetConfigInt("MessageBoxes", 0) != 0;
}

std::unique_ptr<IPatcherSkin> CreatePatcherFace(CPellorDlg& dlg, bool bLobby,
                                                const PatcherFaceEnvironment& env)
{
    if (!bLobby)
        return nullptr;
    std::string sError;
    std::unique_ptr<plat::WindowSystem> pSystem =
        env.fnOpenWindowSystem ? env.fnOpenWindowSystem(&sError) : plat::OpenSdlWindowSystem(&sError);
    if (!pSystem)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kTitle,
                  "no display (%s): the lobby patcher runs without a window", sError.c_str());
        return nullptr;
    }
    // A window system has opened, so there is a display, and only the setting decides.
    const bool bBoxes = UseDesktopMessageBoxes(true);
    if (env.fnInstallDesktopHooks)
        env.fnInstallDesktopHooks(bBoxes);
    else
        plat::InstallSdlDesktopHooks(bBoxes);
    return std::unique_ptr<IPatcherSkin>(new CLobbyFace(dlg, std::move(pSystem)));
}
