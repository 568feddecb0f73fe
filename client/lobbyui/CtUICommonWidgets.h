// Message boxes: a window cloned from the template of the shared layout
// "ui/lobby_common_widgets" per box, with a text, an optional icon, up to
// eight standard buttons, an optional modal shade behind it and an optional
// countdown. A box answers the pressed button through a client function or
// a script function found by name; the countdown's end closes it without an
// answer. Boxes are numbered in the order they were made and reused once
// answered; the stage leave deletes them all (the next box is 0 again and
// takes over the windows of the earlier box 0).
#pragma once

#include "basic/NxString.h"
#include "basic/NxVector.h"

#include "Utility/TUtTimer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Nx
{
class CLuaState;
class CtUISystem;
class UIArea;
class UIButton;
class UIFrame;
class UISubPicture;
class UITextArea;
class UIWindow;

// A box as a script asks for it (the callback by name).
struct MsgBoxParams
{
    std::string sText;
    std::string sTitle;
    bool bModal = true;
    int iCountdown = -1;
    uint32_t uButtons = 1;
    std::string sCallback;
    int iIconStyle = 2;
};

class CtUIMsgBox
{
public:
    enum
    {
        BUTTON_COUNT = 8,
        ICON_STYLES = 5,
    };
    // The button widgets in bit order (bit 1 is "Button_Ok"), their caption
    // texts 10601.. and the icon faces of styles 1 to 5.
    static const char* const BUTTON_NAMES[BUTTON_COUNT];
    static const uint32_t FIRST_BUTTON_TEXT = 10601;
    static const char* const ICON_FACES[ICON_STYLES];
    static const char* const LAYOUT;
    static const char* const FRAME_TEMPLATE;
    static const char* const WINDOW_TEMPLATE;

    typedef std::function<void(int, int)> Callback;

    CtUIMsgBox(CtUISystem* pOwner, int iIndex);
    CtUIMsgBox(const CtUIMsgBox&) = delete;
    CtUIMsgBox& operator=(const CtUIMsgBox&) = delete;

    // Finds or makes the box's shade and window (cloning the templates,
    // loading the shared layout when they are missing) and resets the box;
    // false when the window lacks a part.
    bool Initialize();
    void Show();
    // Per frame: the countdown.
    void Update();
    // Hides the box without an answer.
    void Close();

    void Set(const String& sText, const String& sTitle, bool bModal, int iCountdown, uint32_t uButtons,
             int iIconStyle);
    void SetCallback(const Callback& fnCallback) { m_fnCallback = fnCallback; }
    void SetScriptCallback(CLuaState* pState, const std::string& sName);

    int GetIndex() const { return m_iIndex; }
    bool IsActive() const { return m_bActive; }
    UIFrame* GetFrame() const { return m_pFrame; }
    UIWindow* GetWindow() const { return m_pWindow; }
    UIButton* GetButton(int i) const { return i >= 0 && i < BUTTON_COUNT ? m_apButtons[i] : nullptr; }
    UISubPicture* GetIcon() const { return m_pIcon; }
    UITextArea* GetContent() const { return m_pContent; }

private:
    void RefreshCountdown();
    void Invoke(uint32_t uBit, bool bPressed);
    // The name is copied: the call may delete the box.
    static void InvokeFunction(CLuaState* pState, const std::string sName, int iIndex, uint32_t uBit);
    void HideAll();
    bool OnButton(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    bool OnWindowKey(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed);

    CtUISystem* m_pOwner;
    UIFrame* m_pFrame = nullptr;
    UIWindow* m_pWindow = nullptr;
    UITextArea* m_pContent = nullptr;
    UISubPicture* m_pIcon = nullptr;
    UIButton* m_apButtons[BUTTON_COUNT] = {};
    String m_sTitle;
    String m_sText;
    int m_iIconStyle = 0;
    uint32_t m_uButtons = 0;
    bool m_bModal = true;
    Callback m_fnCallback;
    std::string m_sCallback;
    int m_iIndex;
    bool m_bActive = false;
    CLuaState* m_pLuaState = nullptr;
    float m_fCountdown = -1.0f;
    TUtTimer m_kSecond{1.0f};
};

class CtUICommonWidgets
{
public:
    CtUICommonWidgets() {}
    ~CtUICommonWidgets() { ClearMsgBoxes(); }
    CtUICommonWidgets(const CtUICommonWidgets&) = delete;
    CtUICommonWidgets& operator=(const CtUICommonWidgets&) = delete;

    // The first box not shown (or a new one), set up and shown; its index.
    int ShowMsgBox(CtUISystem* pOwner, const String& sText, const String& sTitle, bool bModal, int iCountdown,
                   uint32_t uButtons, const CtUIMsgBox::Callback& fnCallback, int iIconStyle);
    int ShowScriptMsgBox(CtUISystem* pOwner, CLuaState* pState, const MsgBoxParams& kParams);
    void Update();
    // Hides and deletes every box.
    void ClearMsgBoxes();

    size_t GetMsgBoxCount() const { return m_vecBoxes.size(); }
    CtUIMsgBox* GetMsgBox(size_t i) const { return i < m_vecBoxes.size() ? m_vecBoxes[i].get() : nullptr; }

private:
    // The box taken for a request: the first inactive one, or a new one
    // (held in rpNew) not yet in the list.
    CtUIMsgBox* Take(CtUISystem* pOwner, std::unique_ptr<CtUIMsgBox>& rpNew);
    // Shows the box and lists a new one; its index.
    int Finish(CtUIMsgBox* pBox, std::unique_ptr<CtUIMsgBox> pNew);

    std::vector<std::unique_ptr<CtUIMsgBox>> m_vecBoxes;
};
} // namespace Nx
