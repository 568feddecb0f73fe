// The concrete widgets: a container that clips and draws its two child lists,
// an image that shows one sprite in one of four ways, and a button with four
// state images, four state rectangles and a caption. Sprites are the manager's;
// widgets only show them.
#pragma once

#include "gui/CGUIBase.h"

#include "Utility/TUtString.h"

class hgeSprite;

class CGuiWidget : public CGUIBase
{
public:
    explicit CGuiWidget(uint32_t nId) : CGUIBase(nId) { m_nType = TYPE_WIDGET; }

    // Into m_children on top; a child whose id a direct child has is not added.
    void AddChild(CGUIBase* pChild);
    using CGUIBase::AddChild;
    // Clipped to (absX, absY, width + 1, height + 1): the back list, then the
    // children, each from the last to the first.
    void Render(cairo_t* pCr) override;
    void Draw(GuiDrawContext* pContext) override;
};

class CGuiImage : public CGUIBase
{
public:
    enum
    {
        DRAW_PLAIN = 0,
        DRAW_STRETCHED = 1,
        DRAW_CENTRED = 2,
        DRAW_TILED = 3,
    };

    // Images never take the mouse.
    explicit CGuiImage(uint32_t nId);

    void SetSprite(hgeSprite* pSprite);
    void SetDrawMode(int nMode);
    // Drawn whether or not the image itself is hidden (hiding its container hides it).
    void Render(cairo_t* pCr) override;
    void Draw(GuiDrawContext* pContext) override;

    int m_nDrawMode = DRAW_PLAIN;
    hgeSprite* m_pSprite = nullptr;
};

struct GuiRect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool IsSet() const { return w > 0 && h > 0; }
};

class CGuiCtrlButton : public CGUIBase
{
public:
    explicit CGuiCtrlButton(uint32_t nId) : CGUIBase(nId) { m_nType = TYPE_BUTTON; }

    void Offset(int dx, int dy) override;
    void DeleteChildren() override {}
    void Render(cairo_t* pCr) override;
    void Draw(GuiDrawContext* pContext) override;
    void SetEnabled(bool bEnabled) override;
    void DrawCaption(cairo_t* pCr) override;
    void OnMouseLeave() override;
    void OnClick(int x, int y) override;
    void OnMouseEnter(int x, int y) override;
    void OnLButtonDown(int x, int y, bool* pbHandled) override;

    virtual void ReservedButton() {}
    virtual void SetNormalRect(int x, int y, int w, int h) { m_rcNormal = Make(x, y, w, h); }
    virtual void SetPressedRect(int x, int y, int w, int h) { m_rcPressed = Make(x, y, w, h); }
    virtual void SetHoverRect(int x, int y, int w, int h) { m_rcHover = Make(x, y, w, h); }
    virtual void SetDisabledRect(int x, int y, int w, int h) { m_rcDisabled = Make(x, y, w, h); }

    // A caption of other text is a change of the picture.
    void SetText(const TUtString& sText);
    void SetTextColor(uint32_t crText) { m_crText = crText; }
    void SetFontSize(int nPoints) { m_nFontSize = nPoints; }
    void SetAlignment(int nAlign) { m_nAlign = nAlign; }
    bool IsEnabled() const { return m_bEnabled; }

    bool m_bChecked = false;
    bool m_bToggle = false;
    TUtString m_strCaption;
    hgeSprite* m_pNormal = nullptr;
    hgeSprite* m_pHover = nullptr;
    hgeSprite* m_pPressed = nullptr;
    hgeSprite* m_pDisabled = nullptr;
    GuiRect m_rcNormal, m_rcHover, m_rcPressed, m_rcDisabled;
    uint32_t m_crText = 0xFF000000u;
    int m_nAlign = 1;
    int m_nFontSize = 10;

protected:
    static GuiRect Make(int x, int y, int w, int h)
    {
        GuiRect r;
        r.x = x;
        r.y = y;
        r.w = w;
        r.h = h;
        return r;
    }
    // SetRect with the rectangle when it is set.
    void _Apply(const GuiRect& r);
    // The rectangle when it is set, but never for a toggle button outside OnClick.
    void _ApplyState(const GuiRect& r)
    {
        if (!m_bToggle)
            _Apply(r);
    }
    // Plays the state sprite forward once (entering) or in reverse once (leaving).
    void _Animate(bool bForward);
    // The sprite drawn centred in the button.
    void _DrawCentred(cairo_t* pCr, hgeSprite* pSprite);
    void _RenderChildren(cairo_t* pCr);
};

// A cairo_t over the context's target, or null.
cairo_t* GuiCreateContext(GuiDrawContext* pContext);
// Renders the list from the last to the first: the lowest key first.
void GuiRenderBottomUp(std::list<CGUIBase*>& rList, cairo_t* pCr);
// Runs the widget's Render over a cairo_t of the context's target.
void GuiDrawThroughRender(CGUIBase& w, GuiDrawContext* pContext);
