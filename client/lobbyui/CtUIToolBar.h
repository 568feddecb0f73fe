// The room's tool bar: the room layout's "Tool Frame" with its buttons.
// "Bag Button" shows or hides the item bag, "Bank Button" the bank and
// "Market Button" the market (each only when the room made that panel);
// "Exit Button" leaves the room through the host its stage handed the UI,
// the way a close request does: the room script's "OnExit", and straight
// back to the lobby when the script has none. A button the frame lacks is left out; the frame shows while
// the bar lives and hides with it, so that the lobby never shows it.
#pragma once

#include "basic/NxVector.h"

#include <cstdint>

namespace Nx
{
class CtUIRoom;
class CtUISystem;
class UIArea;
class UIButton;
class UIFrame;

class CtUIToolBar
{
public:
    CtUIToolBar(CtUISystem* pOwner, CtUIRoom* pRoom);
    ~CtUIToolBar();
    CtUIToolBar(const CtUIToolBar&) = delete;
    CtUIToolBar& operator=(const CtUIToolBar&) = delete;

    // Binds the frame's buttons and shows it; false without a frame.
    bool Initialize(UIFrame* pFrame);

    // What a click on each button does.
    void SwapItemBag();
    void SwapBank();
    void ShowMarket();
    void ExitRoom();

    UIFrame* GetFrame() const { return m_pFrame; }

private:
    // Every button's key hook: a left click does what its button is for.
    bool OnButton(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed);

    CtUISystem* m_pOwner;
    CtUIRoom* m_pRoom;
    UIFrame* m_pFrame = nullptr;
    UIButton* m_pBag = nullptr;
    UIButton* m_pBank = nullptr;
    UIButton* m_pMarket = nullptr;
    UIButton* m_pExit = nullptr;
};
} // namespace Nx
