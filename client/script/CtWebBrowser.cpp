/*
 * Handles web panels without an embedded browser. A panel is a record of its host window's
 * geometry and visibility, and navigating hands the address to an opener function. The default
 * opener asks the platform to open the address from the install folder. SetWebPageOpener replaces
 * it, and ResetWebPageOpener restores it. The registry owns its forms by name. OpenForm creates a
 * form when needed, then moves, shows and embeds it. It navigates with the GBK address converted
 * to UTF-8, as long as the address fits the buffer.
 */
#include "script/CtWebBrowser.h"

#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"
#include "platform/UrlOpener.h"
#include "platform/Window.h"

#include <utility>

namespace Nx
{
namespace
{
const char WEB_TITLE[] = "Web";
// UTF-16 units the address buffer holds, its terminator included.
const size_t URL_BUFFER_UNITS = 500;

bool DesktopOpener(const std::string& sUrl)
{
    // Succeeds only when the platform reports URL_OPENED.
    return plat::OpenUrlOrPage(sUrl, plat::GetInstallFolder()) == plat::URL_OPENED;
}

WebPageOpener& Opener()
{
    static WebPageOpener s_fnOpener = DesktopOpener;
    return s_fnOpener;
}
} // namespace

void SetWebPageOpener(WebPageOpener fnOpener)
{
    Opener() = std::move(fnOpener);
}

void ResetWebPageOpener()
{
    Opener() = DesktopOpener;
}

// The opener is copied here, so a later SetWebPageOpener leaves existing browsers with the opener
// they copied.
CtWebBrowserBase::CtWebBrowserBase() : m_fnControl(Opener()) {}

bool CtWebBrowserBase::Embed()
{
    // An empty opener makes both Embed and Navigate fail.
    if (!m_fnControl)
        return false;
    if (m_rcControl.Width() == 0 || m_rcControl.Height() == 0)
    {
        // A control with zero width or height takes the host window's size at origin 0,0. Without
        // a host window it keeps its size and is still marked embedded.
        if (const WebHostWindow* pHost = GetHostWindow())
            m_rcControl = WebRect{0, 0, pHost->rect.Width(), pHost->rect.Height()};
    }
    m_bEmbedded = true;
    return true;
}

bool CtWebBrowserBase::SetControlRect(const WebRect& rc)
{
    m_rcControl = rc;
    return true;
}

bool CtWebBrowserBase::Navigate(const std::string& sUrl)
{
    if (!m_fnControl)
        return false;
    std::string sWhy;
    const std::string sOpenable = plat::MakeOpenableUrl(sUrl, plat::GetInstallFolder(), &sWhy);
    // An empty result means the address was refused. The reason from MakeOpenableUrl goes to the
    // log.
    if (sOpenable.empty())
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, WEB_TITLE, "a web panel refused \"%s\": %s",
                  sUrl.c_str(), sWhy.c_str());
        return false;
    }
    // When the opener fails, OnDocumentComplete is not called.
    if (!m_fnControl(sOpenable))
        return false;
    OnDocumentComplete();
    return true;
}

void CtWebForm::CreateHostWindow(const std::string& sClassName, const std::string& sWindowName, int32_t iX,
                                 int32_t iY, int32_t iWidth, int32_t iHeight, plat::Window* pParent)
{
    m_window.sClassName = sClassName;
    m_window.sWindowName = sWindowName;
    // The rect holds left, top, right, bottom. For example, x 10 and width 300 give 10 to 310.
    m_window.rect = WebRect{iX, iY, iX + iWidth, iY + iHeight};
    m_window.bVisible = false;
    m_window.pParent = pParent;
    m_bHasWindow = true;
    SetControlRect(WebRect{0, 0, iWidth, iHeight});
    Show();
}

void CtWebForm::MoveTo(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight)
{
    if (!m_bHasWindow)
        return;
    m_window.rect = WebRect{iX, iY, iX + iWidth, iY + iHeight};
    SetControlRect(WebRect{0, 0, iWidth, iHeight});
    Show();
}

void CtWebForm::Show()
{
    // Before CreateHostWindow has run, Show leaves the form hidden.
    m_window.bVisible = m_bHasWindow;
}

void CtWebForm::Hide()
{
    m_window.bVisible = false;
}

WebFormRegistry& WebFormRegistry::Instance()
{
    static WebFormRegistry s_registry;
    return s_registry;
}

CtWebForm* WebFormRegistry::Find(const std::string& sName) const
{
    auto it = m_forms.find(sName);
    return it == m_forms.end() ? nullptr : it->second.get();
}

void WebFormRegistry::Set(const std::string& sName, std::unique_ptr<CtWebForm> pForm)
{
    m_forms[sName] = std::move(pForm);
}

void WebFormRegistry::ShowForm(const std::string& sName)
{
    if (CtWebForm* pForm = Find(sName))
        pForm->Show();
}

void WebFormRegistry::HideForm(const std::string& sName)
{
    if (CtWebForm* pForm = Find(sName))
        pForm->Hide();
}

bool WebFormRegistry::OpenForm(const std::string& sName, int32_t iX, int32_t iY, int32_t iWidth,
                               int32_t iHeight, const std::string& sUrl, plat::Window* pParent)
{
    CtWebForm* pForm = Find(sName);
    if (!pForm)
    {
        Set(sName, std::make_unique<CtWebForm>());
        // Find runs again to get the pointer the map now owns.
        pForm = Find(sName);
        pForm->CreateHostWindow(sName, sName, iX, iY, iWidth, iHeight, pParent);
    }
    // An existing form takes the new geometry here. A new form gets it a second time.
    pForm->MoveTo(iX, iY, iWidth, iHeight);
    pForm->Show();
    pForm->Embed();
    // The address buffer holds 499 units and its terminator; a longer address
    // leaves it empty.
    const bool bFits = Utf16LengthOfGbk(sUrl) + 1 <= URL_BUFFER_UNITS;
    return pForm->Navigate(bFits ? plat::GbkToUtf8(sUrl) : std::string());
}

size_t Utf16LengthOfGbk(const std::string& sText)
{
    const std::string sUtf8 = plat::GbkToUtf8(sText);
    size_t uUnits = 0;
    for (unsigned char c : sUtf8)
    {
        // Only lead bytes are counted. A four-byte sequence (lead byte 0xF0 or above) needs a
        // surrogate pair, so it counts as 2 units. For example, "a中" gives 1 + 1 = 2 units.
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte
        uUnits += c >= 0xF0 ? 2 : 1;
    }
    return uUnits;
}
} // namespace Nx
