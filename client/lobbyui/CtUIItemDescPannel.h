// The pop-up that describes one item: its name on the first line and its
// description below, in a window sized to the text. The bag panel owns the
// one instance and fills it on a slot's tooltip; the reward panel (and the
// mail read window) fill it and place it beside what the pointer is over.
#pragma once

#include "lobbyui/CtUIPanel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Nx
{
class IFont;
class UITextArea;
class UIWindow;

namespace item
{
class ItemInfoManager;
class ItemData;
} // namespace item

class CtUIItemDescPannel : public CtUIPanel
{
public:
    // Pieces a described text shows at most; the rest is cut off.
    static constexpr size_t MAX_PARAGRAPHS = 20;

    // Item information comes from kInfo.
    CtUIItemDescPannel(CtUISystem* pOwner, const item::ItemInfoManager& kInfo);
    ~CtUIItemDescPannel() override;

    // The window "Item_Info_Show_Wnd" and its text area "Item_Info"; the
    // window starts hidden.
    bool Initialize() override;
    // Rebuilds the text and the size for the item's type; the type shown
    // already keeps what it shows. A type without item information is
    // logged and changes nothing.
    void SetItemData(uint32_t uTID);
    // Places the window's top-left corner there (screen pixels) and shows it
    // in front.
    void ShowAt(float x, float y);
    void Show() override;
    void Hide() override;

    int GetShownType() const { return m_iShownType; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    UIWindow* GetDescWindow() const { return m_pDescWindow; }
    UITextArea* GetTextArea() const { return m_pText; }

    // A described text cut at each "[CRLF]": at most uMax pieces are read
    // (empty ones included) and the non-empty ones come back.
    static std::vector<std::string> SplitParagraphs(const std::string& sText, size_t uMax = MAX_PARAGRAPHS);
    // The paragraphs of the text into the area (cleared first), in the
    // area's own font, white.
    static void FillParagraphs(UITextArea* pArea, const std::string& sText);
    // The font's width of a GBK line, in pixels.
    static float TextWidth(IFont* pFont, const std::string& sLine);

private:
    const item::ItemInfoManager& m_kInfo;
    UIWindow* m_pDescWindow = nullptr;
    UITextArea* m_pText = nullptr;
    int m_iShownType = -1;
    float m_fWidth = 0;
    float m_fHeight = 0;
};
} // namespace Nx
