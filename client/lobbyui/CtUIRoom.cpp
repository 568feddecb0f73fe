/*
 * Builds, initialises, updates and tears down the room's panel slots. The constructor calls each
 * slot's maker, adds the room's own notice bar and fading message where no maker was set, and
 * caches typed pointers through ReadKinds. Initialize walks the slots in a fixed order and stops
 * at the first failure. The destructor deletes the tool bar first, then the panels in another
 * fixed order, refreshing the typed pointers before each delete.
 */
#include "lobbyui/CtUIRoom.h"

#include "lobbyui/CtUIBank.h"
#include "lobbyui/CtUIFriend.h"
#include "lobbyui/CtUIHorScrollMsg.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUIMail.h"
#include "lobbyui/CtUIMarket.h"
#include "lobbyui/CtUIPrivateChat.h"
#include "lobbyui/CtUIReward.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/CtUISystemPrompt.h"
#include "lobbyui/CtUIToolBar.h"
#include "lobbyui/CtUIToolTip.h"
#include "lobbyui/CtUIUpperFadeMsg.h"

#include "Utility/TUtReport.h"

namespace Nx
{
template <typename T> T* CtUIRoom::PanelOfKind(Slot eSlot) const
{
    // dynamic_cast gives null both for an empty slot and for a panel of another kind, so a test's
    // recording panel leaves its typed accessor null.
    return dynamic_cast<T*>(m_apPanels[eSlot].get());
}

void CtUIRoom::ReadKinds()
{
    m_pFriend = PanelOfKind<CtUIFriend>(FRIEND);
    m_pSystemPrompt = PanelOfKind<CtUISystemPrompt>(SYSTEM_PROMPT);
    m_pMarket = PanelOfKind<CtUIMarket>(MARKET);
    m_pItemBag = PanelOfKind<CtUIItemBag>(ITEM_BAG);
    m_pReward = PanelOfKind<CtUIReward>(REWARD);
    m_pMail = PanelOfKind<CtUIMail>(MAIL);
    m_pBank = PanelOfKind<CtUIBank>(BANK);
    m_pPrivateChatDialog = PanelOfKind<CtUIPrivateChatDialog>(PRIVATE_CHAT_DIALOG);
    m_pToolTip = PanelOfKind<CtUIToolTip>(TOOLTIP);
}

CtUIRoom::CtUIRoom(CtUISystem* pOwner, const Makers& kMakers) : m_pOwner(pOwner)
{
    for (int i = 0; i < SLOT_COUNT; ++i)
        if (kMakers[size_t(i)])
            m_apPanels[i] = kMakers[size_t(i)](pOwner);
    // A maker set for these slots wins even when it returns null; the room makes its own panel
    // only when no maker is set.
    if (!kMakers[HOR_SCROLL_MSG])
    {
        auto pScroll = std::make_unique<CtUIHorScrollMsg>(pOwner);
        m_pHorScrollMsg = pScroll.get();
        m_apPanels[HOR_SCROLL_MSG] = std::move(pScroll);
    }
    if (!kMakers[UPPER_FADE_MSG])
    {
        auto pFade = std::make_unique<CtUIUpperFadeMsg>(pOwner);
        m_pUpperFadeMsg = pFade.get();
        m_apPanels[UPPER_FADE_MSG] = std::move(pFade);
    }
    ReadKinds();
}

CtUIRoom::~CtUIRoom()
{
    // The bar reaches the panels: it goes first.
    m_pToolBar.reset();
    // Panels that reach one another (the bag and the mail, the tooltip and
    // the friend window) go in this order.
    static const Slot s_aOrder[SLOT_COUNT] = {BANK,    MAIL,           REWARD,         ITEM_BAG,
                                              MARKET,  HOR_SCROLL_MSG, UPPER_FADE_MSG, PRIVATE_CHAT_DIALOG,
                                              TOOLTIP, FRIEND,         SYSTEM_PROMPT};
    // A panel going no longer answers through the accessors; the rest do.
    for (Slot eSlot : s_aOrder)
    {
        std::unique_ptr<CtUIRoomPanel> pPanel = std::move(m_apPanels[eSlot]);
        ReadKinds();
        pPanel.reset();
    }
    // ReadKinds does not cover these two pointers, so they are cleared here once every slot is
    // gone.
    m_pHorScrollMsg = nullptr;
    m_pUpperFadeMsg = nullptr;
    m_pOwner = nullptr;
    m_pToolFrame = nullptr;
    m_pChatFrame = nullptr;
}

bool CtUIRoom::InitializePanel(Slot eSlot, const char* pcTitle, const char* pcText)
{
    CtUIRoomPanel* pPanel = m_apPanels[eSlot].get();
    if (!pPanel || pPanel->Initialize())
        return true;
    if (pcTitle)
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, pcTitle, "%s", pcText);
    return false;
}

bool CtUIRoom::Initialize()
{
    // The bar looks its panels up at each click: it does not wait for them,
    // so that a panel that fails leaves the others and the exit reachable.
    m_pToolBar = std::make_unique<CtUIToolBar>(m_pOwner, this);
    // A tool bar that fails to initialise is dropped, so GetToolBar gives null while the rest of
    // the room goes on.
    if (!m_pToolBar->Initialize(m_pOwner->FindFrame(nullptr, "Tool Frame")))
        m_pToolBar.reset();
    // The tooltip comes first, then friend, system prompt, item bag and market. The tool and chat
    // frames must be found before the reward panel is set up.
    if (!InitializePanel(TOOLTIP, "CtUIRoom::Initialize() Error!", "init tool tip failed"))
        return false;
    for (Slot eSlot : {FRIEND, SYSTEM_PROMPT, ITEM_BAG, MARKET})
        if (!InitializePanel(eSlot))
            return false;
    m_pToolFrame = m_pOwner->FindFrame(nullptr, "Tool Frame");
    if (!m_pToolFrame)
        return false;
    m_pChatFrame = m_pOwner->FindFrame(nullptr, "Chat Frame");
    if (!m_pChatFrame)
        return false;
    if (!InitializePanel(REWARD))
        return false;
    // Mail, bank, fading message and private chat follow in that order; && stops at the first one
    // that returns false.
    return InitializePanel(MAIL, "CtUIRoom::Initialize() Error", "load mail layout failed") &&
           InitializePanel(BANK, "CtUIRoom::Initialize() Error!", "load bank layout failed") &&
           InitializePanel(UPPER_FADE_MSG, "CtUIRoom::Initialize() Error",
                           "upper fade msg initalize failed") &&
           InitializePanel(PRIVATE_CHAT_DIALOG, "CtUIRoom::Initialize() Error!",
                           "init private chat dialog failed!");
}

bool CtUIRoom::Update()
{
    // Only these three slots are updated each frame, and an empty one is skipped.
    for (Slot eSlot : {HOR_SCROLL_MSG, UPPER_FADE_MSG, TOOLTIP})
        if (m_apPanels[eSlot])
            m_apPanels[eSlot]->Update();
    return true;
}
} // namespace Nx
