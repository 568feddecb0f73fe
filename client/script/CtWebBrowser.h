// Web pages in named panels over the main window. The client embeds no
// browser: the panel's control is the URL opener, which hands the page to the
// user's browser, so a panel keeps the state a control would have (its
// rectangle, whether it is embedded) and answers as one. The pages it opens
// are those the opening rule allows (plat::MakeOpenableUrl): http and https
// addresses and the install's own pages.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace plat
{
class Window;
}

namespace Nx
{
struct WebRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const WebRect& other) const
    {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
};

// What opens a page for a panel: true when it took the address. The default
// is the desktop's opener (plat::OpenUrlOrPage); tests record instead. A null
// function means there is no control: panels made then cannot embed or navigate.
using WebPageOpener = std::function<bool(const std::string& sUrl)>;
void SetWebPageOpener(WebPageOpener fnOpener);
void ResetWebPageOpener();

// The window that hosts a control: its names, its rectangle in its parent's
// client area, whether it is shown, and its parent (the main window).
struct WebHostWindow
{
    std::string sClassName;
    std::string sWindowName;
    WebRect rect;
    bool bVisible = false;
    plat::Window* pParent = nullptr;
};

class CtWebBrowserBase
{
public:
    // Takes the opener in use as its control (none when there is none).
    CtWebBrowserBase();
    virtual ~CtWebBrowserBase() {}
    CtWebBrowserBase(const CtWebBrowserBase&) = delete;
    CtWebBrowserBase& operator=(const CtWebBrowserBase&) = delete;

    // The window that hosts the control; none in this class.
    virtual const WebHostWindow* GetHostWindow() const { return nullptr; }
    // Called when a page has been handed on.
    virtual void OnDocumentComplete() {}

    // False without a control. An empty rectangle becomes the host's whole
    // client area; embedding again answers true at once.
    bool Embed();
    // Stores the rectangle; true.
    bool SetControlRect(const WebRect& rc);
    // The address through the opening rule to the control: false without a
    // control, for an empty or refused address (logged), or when the opener
    // does not take it.
    bool Navigate(const std::string& sUrl);

    const WebRect& GetControlRect() const { return m_rcControl; }
    bool IsEmbedded() const { return m_bEmbedded; }
    bool HasControl() const { return static_cast<bool>(m_fnControl); }

private:
    WebRect m_rcControl;
    bool m_bEmbedded = false;
    WebPageOpener m_fnControl;
};

// One named panel: a control in a host window over the main window.
class CtWebForm : public CtWebBrowserBase
{
public:
    const WebHostWindow* GetHostWindow() const override { return m_bHasWindow ? &m_window : nullptr; }

    // Makes the host window (hidden), sizes the control to its client area and shows it.
    void CreateHostWindow(const std::string& sClassName, const std::string& sWindowName, int32_t iX,
                          int32_t iY, int32_t iWidth, int32_t iHeight, plat::Window* pParent);
    // Moves the host window, sizes the control to it and shows it.
    void MoveTo(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight);
    void Show();
    void Hide();

private:
    WebHostWindow m_window;
    bool m_bHasWindow = false;
};

// Every panel by its name; panels live to the end of the program, closing one hides it.
class WebFormRegistry
{
public:
    static WebFormRegistry& Instance();

    CtWebForm* Find(const std::string& sName) const;
    void Set(const std::string& sName, std::unique_ptr<CtWebForm> pForm);
    void ShowForm(const std::string& sName);
    void HideForm(const std::string& sName);
    // Makes the panel on the first call for a name, then moves it to the
    // rectangle, shows it, embeds its control and navigates to the address.
    // An address longer than 499 UTF-16 units navigates to an empty address.
    bool OpenForm(const std::string& sName, int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight,
                  const std::string& sUrl, plat::Window* pParent);
    size_t GetCount() const { return m_forms.size(); }

private:
    std::map<std::string, std::unique_ptr<CtWebForm>> m_forms;
};

// UTF-16 units of a GBK text (the URL buffer holds 500 with the terminator).
size_t Utf16LengthOfGbk(const std::string& sText);
} // namespace Nx
