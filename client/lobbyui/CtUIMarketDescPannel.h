// The market's tooltip: a goods' name, its description and, for goods that
// add to something, an addition line, in a window sized to the text. The
// market window owns the one instance, fills it from a goods picture's
// tooltip and places it beside the picture; it shows a record of the goods
// manager and keeps nothing of its own.
#pragma once

#include "lobbyui/CtUIPanel.h"

namespace Nx
{
class UITextArea;
class UIWindow;

namespace market
{
class CtGoodsInfo;
}

class CtUIMarketDescPannel : public CtUIPanel
{
public:
    // The addition line's text: one placeholder for the value.
    static constexpr int TEXT_ADDITION = 10301;
    // Pixels between the description and the addition line.
    static constexpr float ADDITION_GAP = 5;

    explicit CtUIMarketDescPannel(CtUISystem* pOwner);
    ~CtUIMarketDescPannel() override;

    // The window "Goods_Tooltip_Wnd" with its text areas "Goods_Title",
    // "Goods_Desc" and "Goods_Addition_Info"; the window starts hidden.
    bool Initialize() override;
    void Show() override;
    void Hide() override;
    // Rebuilds the three areas and the window's size; the goods shown
    // already keeps what it shows. Null changes nothing.
    void SetGoods(const market::CtGoodsInfo* pGoods);
    // The window's top-left corner there (screen pixels), shown in front.
    void MoveTo(float x, float y);

    UIWindow* GetDescWindow() const { return m_pDescWindow; }
    UITextArea* GetTitleArea() const { return m_pTitle; }
    UITextArea* GetDescArea() const { return m_pDesc; }
    UITextArea* GetAdditionArea() const { return m_pAddition; }
    // The id of the goods shown; -1 before any.
    int GetShownGoodsID() const { return m_iGoodsID; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }

private:
    UIWindow* m_pDescWindow = nullptr;
    UITextArea* m_pTitle = nullptr;
    UITextArea* m_pDesc = nullptr;
    UITextArea* m_pAddition = nullptr;
    int m_iGoodsID = -1;
    float m_fWidth = 0;
    float m_fHeight = 0;
};
} // namespace Nx
