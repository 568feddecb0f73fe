// What the item tests share: a bag window that records what it is told.
#pragma once

#include "features/CtPackage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ClientTest
{
// A record of a type, in a slot, with a count.
inline Nx::item::ItemData Item(uint32_t uTID, uint16_t wSlot, uint32_t uCount = 1)
{
    Nx::item::ItemData item;
    item.TID = uTID;
    item.Slot = wSlot;
    item.Count = uCount;
    return item;
}

// Records what the package tells it; on a redraw it reads every slot it may
// draw and fails on a record it should never have been given. The use,
// award and effect displays go to the list given, else to its own.
class RecordingWindow : public Nx::item::IItemBagWindow
{
public:
    explicit RecordingWindow(std::vector<std::string>* pDisplays = nullptr) : m_pDisplays(pDisplays) {}
    void SetBag(Nx::item::CtBag* pBag) override
    {
        m_pBag = pBag;
        m_kCalls.push_back("bag " + std::to_string(pBag->GetBagID()));
    }
    void SetOpenSlotCount(int iCount) override
    {
        if (iCount < 0 || iCount > SLOT_WIDGETS)
            ADD_FAILURE() << "open slots " << iCount;
        m_kCalls.push_back("open " + std::to_string(iCount));
    }
    void Refresh() override
    {
        m_kCalls.push_back("refresh");
        m_iDrawn = 0;
        for (uint32_t u = 0; m_pBag && u < SLOT_WIDGETS; ++u)
            if (const Nx::item::ItemData* p = m_pBag->GetWindowItem(u))
            {
                if (p->Slot >= SLOT_WIDGETS || p->Slot != u)
                    ADD_FAILURE() << "drawn record of slot " << p->Slot << " in widget " << u;
                ++m_iDrawn;
            }
    }

    void OnUseItemResult(int iResult, uint32_t uSlot, uint32_t uTID) override
    {
        Display("window use " + std::to_string(iResult) + " " + std::to_string(uSlot) + " " +
                std::to_string(uTID));
    }
    void OnAwardResult(int iResult, uint32_t uSlot, uint32_t uTID) override
    {
        Display("window award " + std::to_string(iResult) + " " + std::to_string(uSlot) + " " +
                std::to_string(uTID));
    }
    void ShowItemEffect(uint32_t a, uint32_t b, uint32_t c) override
    {
        Display("window effect " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void OnItemNotice(int iNotice, uint32_t uTID, uint32_t uCount) override
    {
        Display("window notice " + std::to_string(iNotice) + " " + std::to_string(uTID) + " " +
                std::to_string(uCount));
    }

    Nx::item::CtBag* m_pBag = nullptr;
    std::vector<std::string> m_kCalls;
    int m_iDrawn = 0;

private:
    void Display(const std::string& s) { (m_pDisplays ? *m_pDisplays : m_kCalls).push_back(s); }
    std::vector<std::string>* m_pDisplays;
};

} // namespace ClientTest
