/*
 * Runs the system-prompt window over the UI system's root: Initialize finds the window and its
 * close button, wraps the window in a list and, when the host gives an account database, makes a
 * prompt store tied to the room's prompt counter. Refresh shows the window in front and writes
 * each stored prompt's subject and local time into the list row for the store's entry key. A left
 * press on a row removes that prompt from the store and the list and lowers the counter. Nothing
 * works before Initialize; the destructor clears the delegates it set.
 */
#include "lobbyui/CtUISystemPrompt.h"

#include "lobbyui/CtUIListEx.h"
#include "lobbyui/CtUISystem.h"

#include "Utility/TUtReport.h"
#include "basic/NxKeyCodes.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIWindow.h"

#include <ctime>

namespace Nx
{
namespace
{
const char* const kPromptInitTitle = "CtUISystemPrompt::Initialize() Error!";
} // namespace

CtUISystemPrompt::CtUISystemPrompt(CtUISystem* pOwner, std::unique_ptr<FriendPanelHost> pHost)
    : m_pOwner(pOwner), m_pHost(std::move(pHost))
{
}

CtUISystemPrompt::~CtUISystemPrompt()
{
    // The window and button belong to the root, not to this panel, so their delegates are cleared
    // here and cannot call into this object once it is gone.
    if (m_pCloseButton)
        m_pCloseButton->mOnKey.clear();
    if (m_pWindow)
    {
        m_pWindow->mOnKey.clear();
        m_pWindow->mOnScroll.clear();
    }
    m_pWindow = nullptr;
    m_pCloseButton = nullptr;
    m_pList.reset();
    m_pStore.reset();
}

bool CtUISystemPrompt::Initialize()
{
    // Fails, logging, without the window or the close button; the list and delegates are set only
    // after both are found.
    if (!m_pOwner)
        return false;
    m_pWindow = m_pOwner->FindWindow(nullptr, "SystemPrompt Window");
    if (!m_pWindow)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kPromptInitTitle, "%s",
                  "UIWindow(SystemPrompt Window) is not exist");
        return false;
    }
    m_pCloseButton = m_pOwner->FindButton(m_pWindow, "Close Button");
    if (!m_pCloseButton)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kPromptInitTitle, "%s",
                  "UIButton(Close Button) is not exist");
        return false;
    }
    m_pList.reset(new CtUIListEx(m_pOwner, m_pWindow));
    m_pList->Initialize();
    m_pList->SetOnLeftClick([this](int iKey, bool bPressed) { OnPromptClick(iKey, bPressed); });
    // Right and double clicks get handlers that do nothing.
    m_pList->SetOnRightClick([](int, bool) {});
    m_pList->SetOnDoubleClick([](int) {});
    m_pCloseButton->mOnKey = fastdelegate::MakeDelegate(this, &CtUISystemPrompt::OnCloseKey);
    m_pWindow->mOnKey = fastdelegate::MakeDelegate(this, &CtUISystemPrompt::OnWindowKey);
    m_pWindow->mOnScroll = fastdelegate::MakeDelegate(this, &CtUISystemPrompt::OnWindowScroll);

    CtUserDB* pDB = m_pHost ? m_pHost->GetUserDB() : nullptr;
    // Without a host or a database the store stays null: AddPrompt drops prompts and Refresh adds
    // no rows, but Initialize still returns true.
    if (!pDB)
    {
        // The window works; prompts cannot be kept without the account.
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CtUISystemPrompt::Initialize() Warning!",
                  "%s", "no account database: system prompts are not kept");
        return true;
    }
    // The counter is read once, here; it is null when there is no room UI yet or its tooltip panel
    // is not a prompt counter.
    m_pStore.reset(new CtSysPrompt(*pDB, Counter()));
    m_pStore->Initialize();
    return true;
}

ICtPromptCounter* CtUISystemPrompt::Counter() const
{
    // Null without an owner or room UI, or when the room's tooltip panel is not an
    // ICtPromptCounter.
    CtUIRoom* pRoom = m_pOwner ? m_pOwner->GetUIRoom() : nullptr;
    return pRoom ? dynamic_cast<ICtPromptCounter*>(pRoom->GetPanel(CtUIRoom::TOOLTIP)) : nullptr;
}

void CtUISystemPrompt::AddPrompt(const std::string& sSubject, const std::string& sContent)
{
    if (m_pStore)
        m_pStore->AddPrompt(TUtString(sSubject.c_str()), TUtString(sContent.c_str()));
}

std::string CtUISystemPrompt::FormatTime(uint32_t uTime)
{
    // Seconds are shown as local time with no zero padding; the result is empty when localtime_r
    // fails.
    const time_t t = time_t(uTime);
    struct tm kLocal = {};
    if (!localtime_r(&t, &kLocal))
        return std::string();
    char ac[64];
    std::snprintf(ac, sizeof ac, "%d-%d-%d %d:%d:%d", kLocal.tm_year + 1900, kLocal.tm_mon + 1,
                  kLocal.tm_mday, kLocal.tm_hour, kLocal.tm_min, kLocal.tm_sec);
    return ac;
}

void CtUISystemPrompt::Refresh()
{
    if (!m_pWindow)
        return;
    // The window is shown and raised even when there is no list to fill.
    m_pWindow->Show(0.0f);
    m_pOwner->BringToFront(m_pWindow);
    if (!m_pList)
        return;
    m_pList->FocusList();
    if (m_pStore)
        for (const auto& kEntry : m_pStore->GetPrompts())
        {
            const CtSysPromptItem* pPrompt = kEntry.second.get();
            // The list keys rows by int; the time's bits are kept whole.
            const int iKey = int(kEntry.first);
            // Existing rows are relabelled and missing ones added; nothing here removes rows, so
            // OnPromptClick removes its own.
            CtUIListItemVir* pRow = m_pList->FindItem(iKey);
            if (!pRow)
                pRow = m_pList->AddItem(iKey);
            // A row the list could not add, or an empty entry, is skipped.
            if (!pRow || !pPrompt)
                continue;
            pRow->SetLabel(0, String(pPrompt->Subject.GetBuffer()));
            pRow->SetLabel(1, String(FormatTime(pPrompt->Time).c_str()));
        }
    m_pList->Refresh();
}

void CtUISystemPrompt::SwapShow()
{
    // The window counts as shown while its alpha is above 0; showing goes through Refresh so the
    // rows are current.
    if (m_pWindow && m_pWindow->mRegion.mAlpha > 0)
        Hide();
    else
        Refresh();
}

void CtUISystemPrompt::Show()
{
    if (m_pWindow)
        m_pWindow->Show(0.0f);
}

void CtUISystemPrompt::Hide()
{
    if (m_pWindow)
        m_pWindow->Hide(0.0f);
}

void CtUISystemPrompt::OnPromptClick(int iKey, bool bPressed)
{
    // Only the press acts; the release is ignored.
    if (!bPressed)
        return;
    if (m_pStore)
        m_pStore->RemovePrompt(uint32_t(iKey));
    if (m_pList)
        m_pList->RemoveItem(iKey);
    Refresh();
    if (ICtPromptCounter* pCounter = Counter())
        pCounter->SetPromptCount(pCounter->GetPromptCount() > 0 ? pCounter->GetPromptCount() - 1 : 0);
}

bool CtUISystemPrompt::OnCloseKey(UIArea* pArea, const Vector2i* pPoint, uint16_t uKey, bool bPressed)
{
    // Hides only on a left-button release inside the button's region; every key returns true.
    if (uKey == KEY_MOUSE_LEFT && !bPressed && pArea && pPoint && pArea->mRegion.Contains(*pPoint))
        Hide();
    return true;
}

bool CtUISystemPrompt::OnWindowScroll(UIArea* pArea, const Vector2i* pPoint, float fAmount)
{
    // Scrolling anywhere on the window scrolls the list.
    if (m_pList)
        m_pList->OnListScroll(pArea, pPoint, fAmount);
    return true;
}
} // namespace Nx
