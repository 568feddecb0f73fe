// The room windows the market and reward systems report to. The program's
// room UI has them (either may be missing: the systems then skip the step);
// tests record the calls.
#pragma once

#include "tables/MarketTables.h"

#include <cstdint>
#include <vector>

namespace Nx
{
class IMarketWindow
{
public:
    virtual ~IMarketWindow() = default;
    // Selects the main tab slot and the sub-tab slot, laying the tabs out
    // from the categories; false when the slots hold no tab.
    virtual bool SelectTab(int iMainTab, int iSubTab,
                           const market::CtCategoryInfoManager::CategoryMap& kMap) = 0;
    // The category on a tab slot; -1 for an empty slot.
    virtual int GetSubTabCategory(int iSlot) const = 0;
    virtual int GetMainTabCategory(int iSlot) const = 0;
    // One page of a shelf; the records stay the market's.
    virtual bool ShowGoods(int iCategoryID, int iPage, int iTotalPages,
                           const std::vector<market::CtGoodsInfo*>& kGoods) = 0;
    // A purchase's answer: the code's text, the goods and the count. The
    // market hands its record of the goods (null when it has none: a
    // refusal may name goods the tables lack).
    virtual void ShowBuyResult(int iResult, uint32_t uGoodsID, const market::CtGoodsInfo* pGoods,
                               uint32_t uCount) = 0;
};

class IRewardPanel
{
public:
    virtual ~IRewardPanel() = default;
    virtual void OnRewarded(uint32_t uRewardID, uint32_t uValue) = 0;
};
} // namespace Nx
