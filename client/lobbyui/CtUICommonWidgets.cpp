/*
 * Shows message boxes built from cloned layout templates and reports which button was pressed.
 * CtUICommonWidgets keeps every box, reuses the first inactive one for each request, and drives
 * their per-second countdowns. For each request a box runs Initialize, then Set, then a callback
 * setter, then Show, and only in that order. Initialize finds or clones the shade and window and
 * clears the previous use, which includes the callbacks. A button release or the countdown's end
 * hides the box and marks it inactive so it can be taken again; only a button release sends an
 * answer.
 */
#include "lobbyui/CtUICommonWidgets.h"

#include "lobbyui/CtUISystem.h"
#include "lobbyui/UIKinds.h"
#include "script/CLuaState.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cstdio>
#include <memory>

namespace Nx
{
namespace
{
// Space in pixels between the bottom of the button row and the bottom of the window's client area;
// used for the row's top in Show.
constexpr int kButtonBottomGap = 10;

float WidthOf(const UIArea* pArea)
{
    return pArea->mRegion.mRight.mAbsolute - pArea->mRegion.mLeft.mAbsolute;
}

float HeightOf(const UIArea* pArea)
{
    return pArea->mRegion.mBottom.mAbsolute - pArea->mRegion.mTop.mAbsolute;
}

// Space between neighbouring buttons, which shrinks as buttons are added: 2 buttons get 20, 3 get
// 10, 4 get 5, and any other count (0, 1, 5 to 8) gets 4.
int ButtonGap(int iCount)
{
    return iCount == 2 ? 20 : iCount == 3 ? 10 : iCount == 4 ? 5 : 4;
}

// A box's own shade or window, named after the template with the box's
// index: found, or made and copied from the template (hidden first); the
// layout, when given, is loaded for a template that is missing.
template <typename T, typename Made>
T* BoxCopy(CtUISystem* pOwner, const char* pcTemplate, int iIndex, const char* pcLayout)
{
    // For example, box 1's shade is named "Common_Widget_MsgBox_Frame_1". A box that already
    // exists under that name is returned as it is and is not copied again.
    const std::string sName = std::string(pcTemplate) + "_" + std::to_string(iIndex);
    if (T* pFound = FindAreaOfKind<T>(pOwner, sName.c_str()))
        return pFound;
    T* pMade = GetAreaOfKind<Made>(pOwner, sName.c_str());
    T* pTemplateArea = FindAreaOfKind<T>(pOwner, pcTemplate);
    if (!pTemplateArea && pcLayout && pOwner->LoadLayout(pcLayout))
        pTemplateArea = FindAreaOfKind<T>(pOwner, pcTemplate);
    if (pTemplateArea && pMade)
    {
        // The template is hidden so that only the numbered copies show on screen.
        if (pTemplateArea->mRegion.mAlpha > 0)
            pTemplateArea->Hide(0.0f);
        CtUISystem::CopyUILayout(pMade, pTemplateArea);
    }
    return pMade;
}
} // namespace

const char* const CtUIMsgBox::BUTTON_NAMES[BUTTON_COUNT] = {"Button_Ok",    "Button_Cancel", "Button_Yes",
                                                            "Button_No",    "Button_Abort",  "Button_Giveup",
                                                            "Button_Retry", "Button_Ignore"};
const char* const CtUIMsgBox::ICON_FACES[ICON_STYLES] = {"Icon_Critical", "Icon_Information", "Icon_Question",
                                                         "Icon_Warning", "Icon_Error"};
const char* const CtUIMsgBox::LAYOUT = "ui/lobby_common_widgets";
const char* const CtUIMsgBox::FRAME_TEMPLATE = "Common_Widget_MsgBox_Frame";
const char* const CtUIMsgBox::WINDOW_TEMPLATE = "Common_Widget_MsgBox_Window";

CtUIMsgBox::CtUIMsgBox(CtUISystem* pOwner, int iIndex) : m_pOwner(pOwner), m_iIndex(iIndex) {}

bool CtUIMsgBox::Initialize()
{
    if (!m_pOwner)
        return false;
    // A negative countdown means no countdown; the timer is restarted so a reused box does not
    // carry over ticks from its last use.
    m_fCountdown = -1.0f;
    m_kSecond.Reset(false);

    // The shade first: only it loads the shared layout when its template is missing.
    m_pFrame = BoxCopy<UIFrame, UIAnimatedFrame>(m_pOwner, FRAME_TEMPLATE, m_iIndex, LAYOUT);
    if (m_pFrame)
    {
        m_pFrame->Hide(0.0f);
        m_pFrame->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMsgBox::OnWindowKey);
    }
    m_pWindow = BoxCopy<UIWindow, UIWindow>(m_pOwner, WINDOW_TEMPLATE, m_iIndex, nullptr);
    if (!m_pWindow)
        return false;

    m_pContent = FindChildOfKind<UITextArea>(m_pWindow, "Content");
    if (!m_pContent)
        return false;
    m_pContent->SetAlpha(1.0f, 0.0f);
    m_pIcon = FindChildOfKind<UISubPicture>(m_pWindow, "Icon");
    if (!m_pIcon)
        return false;
    m_pIcon->SetAlpha(0.0f, 0.0f);
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        m_apButtons[i] = FindChildOfKind<UIButton>(m_pWindow, BUTTON_NAMES[i]);
        if (!m_apButtons[i])
            return false;
        m_apButtons[i]->SetAlpha(0.0f, 0.0f);
        m_apButtons[i]->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMsgBox::OnButton);
        // Captions are set again from the owner's texts on every use. This also removes any "(n)"
        // countdown suffix left from an earlier use.
        m_apButtons[i]->SetText(m_pOwner->GetText(FIRST_BUTTON_TEXT + uint32_t(i)));
    }

    // The callbacks are cleared here, so a caller must set them after Initialize and not before
    // it.
    m_sText = String();
    m_iIconStyle = 0;
    m_uButtons = 0;
    m_bModal = true;
    m_fnCallback = Callback();
    m_sCallback.clear();
    m_pLuaState = nullptr;
    return true;
}

void CtUIMsgBox::Set(const String& sText, const String& sTitle, bool bModal, int iCountdown,
                     uint32_t uButtons, int iIconStyle)
{
    m_sText = sText;
    m_sTitle = sTitle;
    m_bModal = bModal;
    // A negative value turns the countdown off; zero or more starts it at that many seconds.
    m_fCountdown = float(iCountdown);
    m_uButtons = uButtons;
    m_iIconStyle = iIconStyle;
}

void CtUIMsgBox::SetScriptCallback(CLuaState* pState, const std::string& sName)
{
    m_pLuaState = pState;
    // An empty name keeps whatever m_sCallback already holds, which is empty just after
    // Initialize.
    if (!sName.empty())
        m_sCallback = sName;
}

void CtUIMsgBox::Show()
{
    if (!m_pWindow)
        return;
    m_pWindow->mTitle.SetText(m_sTitle);
    m_pWindow->mOnKey = fastdelegate::MakeDelegate(this, &CtUIMsgBox::OnWindowKey);
    if (!m_pContent)
        return;

    m_pContent->Clear();
    m_pContent->AddParagraph(m_sText, m_pOwner->GetFont(String(CtUISystem::MSGBOX_FONT)), Vector3f(0, 0, 0),
                             false);
    // Styles 1 to 5 select ICON_FACES[style - 1]. Style 0 or any value out of range leaves the
    // icon at the zero alpha that Initialize gave it.
    if (m_pIcon && m_iIconStyle >= 1 && m_iIconStyle <= ICON_STYLES)
    {
        m_pIcon->SetFace(String(ICON_FACES[m_iIconStyle - 1]), true);
        m_pIcon->SetAlpha(1.0f, 0.0f);
    }

    // Centred on the shade; a shade over the whole screen centres it there.
    const float fWidth = WidthOf(m_pWindow), fHeight = HeightOf(m_pWindow);
    if (m_pFrame)
    {
        // The frame's right and bottom are used as its full size, so the window is centred on a
        // shade placed at the origin. For example, a shade right of 800 and a window width of 300
        // give a left of 250. Without a shade the window keeps the template's position.
        const float fLeft = (m_pFrame->mRegion.GetRight() - fWidth) / 2;
        const float fTop = (m_pFrame->mRegion.GetBottom() - fHeight) / 2;
        m_pWindow->mRegion.SetRect(fLeft, fTop, fWidth, fHeight, true);
    }

    if (m_apButtons[0])
    {
        int iCount = 0;
        for (int i = 0; i < BUTTON_COUNT; ++i)
            if (m_uButtons & (1u << i))
                ++iCount;
        const float fGap = float(ButtonGap(iCount));
        // Every button is sized like the first one.
        const float fButtonWidth = WidthOf(m_apButtons[0]), fButtonHeight = HeightOf(m_apButtons[0]);
        const float fStep = fButtonWidth + fGap;
        // The row is iCount*fStep - fGap wide, and this centres it. For example, a width of 300
        // with two 80-wide buttons and a gap of 20 gives a step of 100 and a first left of (300 -
        // 200 + 20) / 2 = 60. The buttons sit at 60 and 160, which leaves 60 pixels free on each
        // side.
        const float fFirst = (fWidth - float(iCount) * fStep + fGap) / 2;
        // Measured inside the client area below the title bar. For example, a height of 200, a
        // title bar of 20 and a button height of 30 give 200 - 20 - 30 - 10 = 140.
        const float fTop =
            fHeight - float(m_pWindow->mTitlebarHeight) - fButtonHeight - float(kButtonBottomGap);
        int iPlaced = 0;
        for (int i = 0; i < BUTTON_COUNT; ++i)
        {
            UIButton* pButton = m_apButtons[i];
            // Buttons that are not selected are skipped and keep zero alpha. iPlaced, not i, sets
            // the slot, so the selected buttons are packed together with no holes.
            if (!pButton || !(m_uButtons & (1u << i)))
                continue;
            pButton->mRegion.SetRect(fFirst + float(iPlaced) * fStep, fTop, fButtonWidth, fButtonHeight,
                                     true);
            pButton->SetAlpha(1.0f, 0.0f);
            ++iPlaced;
        }
    }

    RefreshCountdown();
    m_kSecond.Reset(false);
    // The shade is raised before the window so that the window ends up above it.
    if (m_bModal && m_pFrame)
    {
        m_pFrame->Show(0.0f);
        m_pOwner->BringToFront(m_pFrame);
    }
    m_pWindow->Show(0.0f);
    m_pOwner->BringToFront(m_pWindow);
    m_bActive = true;
}

// Writes the seconds left onto the caption of the first selected button only. Any earlier "("
// suffix is cut off first, so "OK(5)" becomes "OK(4)". A caption that contains "(" in its own text
// is cut at that point as well.
void CtUIMsgBox::RefreshCountdown()
{
    if (m_fCountdown < 0)
        return;
    for (int i = 0; i < BUTTON_COUNT; ++i)
    {
        if (!(m_uButtons & (1u << i)) || !m_apButtons[i])
            continue;
        std::string sCaption = m_apButtons[i]->mLabel.GetText().c_str();
        const size_t uOpen = sCaption.find('(');
        if (uOpen != std::string::npos)
            sCaption.resize(uOpen);
        sCaption += "(" + std::to_string(int(m_fCountdown)) + ")";
        m_apButtons[i]->SetText(String(sCaption.c_str()));
        return;
    }
}

void CtUIMsgBox::Update()
{
    // Runs at most once per timer second and only while the box is shown with a countdown running.
    if (!m_bActive || m_fCountdown < 0 || !m_kSecond.IsTimeUp())
        return;
    m_fCountdown -= 1.0f;
    // For example, 3 counts down to 2 and then 1, with the caption refreshed each time. At 0 the
    // box closes without calling any callback.
    if (m_fCountdown < 0)
        m_fCountdown = 0;
    if (m_fCountdown > 0)
        RefreshCountdown();
    else
        Close();
    m_kSecond.Reset(false);
}

void CtUIMsgBox::Close()
{
    m_bActive = false;
    HideAll();
}

void CtUIMsgBox::HideAll()
{
    if (m_pFrame)
        m_pFrame->Hide(0.0f);
    if (m_pWindow)
        m_pWindow->Hide(0.0f);
}

bool CtUIMsgBox::OnButton(UIArea* pArea, const Vector2i* pPosition, uint16_t uKey, bool bPressed)
{
    // A right click, or a release outside the button, does nothing. The event is always reported
    // as handled.
    if (!pArea || uKey == KEY_MOUSE_RIGHT || !pPosition || !pArea->mRegion.Contains(*pPosition))
        return true;
    for (int i = 0; i < BUTTON_COUNT; ++i)
        if (pArea->GetName() == String(BUTTON_NAMES[i]))
        {
            Invoke(1u << i, bPressed);
            break;
        }
    return true;
}

void CtUIMsgBox::Invoke(uint32_t uBit, bool bPressed)
{
    // Only the release answers, so a press followed by a release calls back once.
    if (bPressed)
        return;
    // Closed before the answer goes out, and nothing of the box is touched
    // after it: the callback may show the next box in this one, or leave the
    // stage, which deletes every box.
    m_bActive = false;
    HideAll();
    // A script function name takes priority over a client callback; only one of the two is called.
    if (!m_sCallback.empty())
        InvokeFunction(m_pLuaState, std::string(m_sCallback), m_iIndex, uBit);
    else if (m_fnCallback)
    {
        // A local copy, because the callback may run Initialize on this box, which clears
        // m_fnCallback while it is running.
        const Callback fnCallback = m_fnCallback;
        fnCallback(m_iIndex, int(uBit));
    }
}

void CtUIMsgBox::InvokeFunction(CLuaState* pState, const std::string sName, int iIndex, uint32_t uBit)
{
    char acCall[320];
    // The formatted call text is only used in the log. A long name is cut to fit the 320-byte
    // buffer.
    std::snprintf(acCall, sizeof acCall, "%s(%d, %d)", sName.c_str(), iIndex, int(uBit));
    if (!pState)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "_MsgBox::InvokeFunction Error!",
                  "m_pLuaState!=NULL failed: %s not called", acCall);
        return;
    }
    // The name is looked up, never compiled: a script-given text runs nothing
    // but the function it names.
    std::unique_ptr<CLuaFunction> pFunction = ClientUI::FindScriptCallback(pState, sName.c_str());
    bool bOk = false;
    if (pFunction)
    {
        CLuaValueList kArgs;
        kArgs.push_back(CLuaValue(iIndex));
        kArgs.push_back(CLuaValue(int(uBit)));
        pFunction->Call(kArgs);
        bOk = !pFunction->Failed();
    }
    // A name that is not found and a call that fails are both logged with the same message.
    if (!bOk)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "_MsgBox::InvokeFunction Error!",
                  "lua: %s is not a function", acCall);
}

// Any key or click on the window or its shade raises the window again, so a modal window stays
// above its shade.
bool CtUIMsgBox::OnWindowKey(UIArea*, const Vector2i*, uint16_t, bool)
{
    if (m_pWindow && m_pOwner)
        m_pOwner->BringToFront(m_pWindow);
    return true;
}

// ---- CtUICommonWidgets

CtUIMsgBox* CtUICommonWidgets::Take(CtUISystem* pOwner, std::unique_ptr<CtUIMsgBox>& rpNew)
{
    // Reuses the first box that is not shown, so its index and its windows are reused too.
    for (const std::unique_ptr<CtUIMsgBox>& pBox : m_vecBoxes)
        if (!pBox->IsActive())
            return pBox.get();
    // A new box's index is the list size, which equals the position it will take once Finish adds
    // it.
    rpNew = std::make_unique<CtUIMsgBox>(pOwner, int(m_vecBoxes.size()));
    return rpNew.get();
}

int CtUICommonWidgets::Finish(CtUIMsgBox* pBox, std::unique_ptr<CtUIMsgBox> pNew)
{
    // The box is shown before a new one is added to the list.
    pBox->Show();
    if (pNew)
        m_vecBoxes.push_back(std::move(pNew));
    return pBox->GetIndex();
}

int CtUICommonWidgets::ShowMsgBox(CtUISystem* pOwner, const String& sText, const String& sTitle, bool bModal,
                                  int iCountdown, uint32_t uButtons, const CtUIMsgBox::Callback& fnCallback,
                                  int iIconStyle)
{
    std::unique_ptr<CtUIMsgBox> pNew;
    CtUIMsgBox* pBox = Take(pOwner, pNew);
    // A failed Initialize is only logged. The box is still set up and shown, and Show returns
    // early if the box has no window.
    if (!pBox->Initialize())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Nx_MsgBox Error", "Initialize Msgbox failed");
    pBox->Set(sText, sTitle, bModal, iCountdown, uButtons, iIconStyle);
    // This comes after Initialize, which would otherwise clear the callback.
    if (fnCallback)
        pBox->SetCallback(fnCallback);
    return Finish(pBox, std::move(pNew));
}

int CtUICommonWidgets::ShowScriptMsgBox(CtUISystem* pOwner, CLuaState* pState, const MsgBoxParams& kParams)
{
    std::unique_ptr<CtUIMsgBox> pNew;
    CtUIMsgBox* pBox = Take(pOwner, pNew);
    if (!pBox->Initialize())
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "Nx_MsgBox Error", "Initialize Msgbox failed");
    pBox->Set(String(kParams.sText.c_str()), String(kParams.sTitle.c_str()), kParams.bModal,
              kParams.iCountdown, kParams.uButtons, kParams.iIconStyle);
    pBox->SetScriptCallback(pState, kParams.sCallback);
    return Finish(pBox, std::move(pNew));
}

void CtUICommonWidgets::Update()
{
    // A countdown's end may not add boxes, but a copy keeps the walk sound.
    std::vector<CtUIMsgBox*> vecBoxes;
    vecBoxes.reserve(m_vecBoxes.size());
    for (const std::unique_ptr<CtUIMsgBox>& pBox : m_vecBoxes)
        vecBoxes.push_back(pBox.get());
    for (CtUIMsgBox* pBox : vecBoxes)
        pBox->Update();
}

void CtUICommonWidgets::ClearMsgBoxes()
{
    std::vector<std::unique_ptr<CtUIMsgBox>> vecBoxes;
    // The list is emptied first, so it is already empty while the boxes close. Close hides a box
    // without calling any callback.
    vecBoxes.swap(m_vecBoxes);
    for (std::unique_ptr<CtUIMsgBox>& pBox : vecBoxes)
    {
        // Each box hides its windows before it goes.
        pBox->Close();
        pBox.reset();
    }
}
} // namespace Nx
