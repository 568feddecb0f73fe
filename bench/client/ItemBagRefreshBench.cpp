// The bag's redraw (clearing the open slots, then showing the money and each
// item with its icon and count) in a window grown to a tree of 2,000
// widgets, beside the same redraw done with each slot's picture and count
// label looked up once and kept. The bag finds those two under each slot by
// name on every redraw; the ratio shows what the look-ups cost and should
// stay within 3x. The slots are checked to show what the bag holds.
#include "base/Settings.h"
#include "features/CtPackage.h"
#include "lobbyui/CtUIItemBag.h"
#include "lobbyui/CtUISystem.h"
#include "lobbyui/RoomPanelHost.h"
#include "tables/ItemInfo.h"

#include "basic/NxPlatform.h"
#include "platform/Clock.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUIWindow.h"

#include "testkit/BenchPair.h"
#include "testkit/QuietReports.h"
#include "testkit/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int kBagTreeWidgets = 2000;
constexpr int kBagSlots = 64;

// The room as the bag reaches it: the item types and the money.
class BagBenchHost : public Nx::RoomPanelHost
{
public:
    explicit BagBenchHost(Nx::item::ItemInfoManager& rInfo, Nx::item::IItemBagWindow*& rWindow)
        : m_rInfo(rInfo), m_rWindow(rWindow)
    {
    }
    void SetItemBagWindow(Nx::item::IItemBagWindow* pWindow) override { m_rWindow = pWindow; }
    bool AwardRequestByType(uint32_t, const std::string&) override { return false; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_rInfo; }
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        iMoney = 12345;
        iGameMoney = 678900;
        return true;
    }
    bool RequestBankInfo() override { return false; }
    bool SaveMoney(uint32_t, uint32_t) override { return false; }
    bool WithdrawMoney(uint32_t, uint32_t, const std::string&) override { return false; }
    bool TransferMoney(const std::string&, uint32_t, uint32_t, const std::string&) override { return false; }
    bool ChangeBankPassword(const std::string&, const std::string&) override { return false; }
    float GetTransferRate() override { return 0; }
    void SetRewardUI(Nx::IRewardPanel*) override {}
    const Nx::reward::RewardInfo* GetRewardInfo(int) override { return nullptr; }
    void OpenUrl(int) override {}
    Nx::BagMailTarget* GetMailTarget() override { return nullptr; }
    bool OpenMarket(bool) override { return false; }

private:
    Nx::item::ItemInfoManager& m_rInfo;
    Nx::item::IItemBagWindow*& m_rWindow;
};

class BagBenchRequests : public Nx::item::IItemRequests
{
public:
    explicit BagBenchRequests(Nx::item::IItemBagWindow*& rWindow) : m_rWindow(rWindow) {}
    Nx::item::IItemBagWindow* GetItemBagWindow() const override { return m_rWindow; }
    bool UseItem(uint32_t, uint32_t) override { return false; }
    bool DropItem(uint32_t, uint32_t) override { return false; }
    bool MoveItem(uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }

private:
    Nx::item::IItemBagWindow*& m_rWindow;
};

int CountBagTreeWidgets(Nx::UIArea* pArea)
{
    int iCount = 1;
    for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
        iCount += CountBagTreeWidgets(pArea->GetChildAt(i));
    return iCount;
}

// The kept widgets of one slot.
struct KeptBagSlot
{
    Nx::UIButton* pSlot = nullptr;
    Nx::UIPicture* pImage = nullptr;
    Nx::UILabel* pNumber = nullptr;
};

void BM_ItemBagRefresh(benchmark::State& st)
{
    dvtest::SilenceReports();
    plat::ManualClock kClock;
    plat::ScopedClockSource kSource(kClock);
    Nx::ResetClock();
    Nx::UpdateClock();
    // Documents load only from under the working folder: the install's
    // "ui" folder is copied into a scratch folder that becomes it.
    dvtest::ScratchFolder kFolder("dv_bagbench");
    std::filesystem::copy(DV_SOURCE_DIR "/data/lobby/ui", kFolder / "ui",
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path kOldFolder = std::filesystem::current_path();
    std::filesystem::current_path(kFolder.Path());
    const std::string sOldUI = ::Pathes::Instance().ui;
    ::Pathes::Instance().ui = "ui/";
    Nx::CtUISystem kUI(nullptr, nullptr);
    const Nx::Vector2i size(800, 600);
    kUI.OnResize(&size);

    Nx::item::ItemInfoManager kInfo;
    for (uint32_t uTID = 1001; uTID <= 1008; ++uTID)
    {
        std::unique_ptr<Nx::item::ItemDetailInfo> pInfo(new Nx::item::ItemDetailInfo);
        pInfo->TID = uTID;
        pInfo->Name = "item " + std::to_string(uTID);
        pInfo->Text2 = "what item " + std::to_string(uTID) + " does";
        pInfo->Kind = 1;
        pInfo->Icon = "laba.png";
        kInfo.InsertItemInfo(std::move(pInfo));
    }
    Nx::item::IItemBagWindow* pAttached = nullptr;
    Nx::CtUIItemBag kBag(&kUI, std::unique_ptr<Nx::RoomPanelHost>(new BagBenchHost(kInfo, pAttached)));
    const bool bReady = kBag.Initialize();
    ::Pathes::Instance().ui = sOldUI;
    std::filesystem::current_path(kOldFolder);
    if (!bReady)
    {
        st.SkipWithError("the bag did not initialise");
        return;
    }
    // Fill the window with panels of labels up to the tree's size.
    Nx::UIWindow* pWindow = kBag.GetWindow();
    for (int iPanel = 0; CountBagTreeWidgets(pWindow) < kBagTreeWidgets; ++iPanel)
    {
        Nx::UIFrame* pFrame = kUI.AddFrame(pWindow, ("Filler_" + std::to_string(iPanel)).c_str());
        for (int i = 0; i < 19; ++i)
            kUI.AddLabel(pFrame, ("Filler_Label_" + std::to_string(i)).c_str());
    }
    BagBenchRequests kRequests(pAttached);
    Nx::item::CtPackage kPackage(&kRequests, kInfo);
    kPackage.AddBag(0, "bag", 8, 8, kBagSlots);
    Nx::item::CtBag* pBag = kPackage.GetBag(0);
    // Every other slot holds an item.
    for (uint16_t wSlot = 0; wSlot < kBagSlots; wSlot += 2)
    {
        Nx::item::ItemData kItem;
        kItem.TID = 1001 + wSlot % 8;
        kItem.Slot = wSlot;
        kItem.Count = 1 + wSlot;
        pBag->ImportItem(&kItem);
    }

    KeptBagSlot aKept[kBagSlots];
    for (int i = 0; i < kBagSlots; ++i)
    {
        aKept[i].pSlot = kBag.GetSlot(i);
        aKept[i].pImage = kUI.FindPicture(aKept[i].pSlot, "Item_Image");
        aKept[i].pNumber = kUI.FindLabel(aKept[i].pSlot, "Item_Num");
        if (!aKept[i].pImage || !aKept[i].pNumber)
        {
            st.SkipWithError("a slot has no picture or count label");
            return;
        }
    }
    Nx::UILabel* pGold = kUI.FindLabel(pWindow, "Money_Gold");
    Nx::UILabel* pSilver = kUI.FindLabel(pWindow, "Money_Silver");
    // The same redraw as the bag's, with the widgets kept.
    auto KeptRefresh = [&]
    {
        for (KeptBagSlot& k : aKept)
        {
            k.pImage->SetAlpha(0, 0);
            k.pSlot->mTooltip = Nx::String("");
            k.pNumber->SetText(Nx::String(""));
            k.pNumber->SetAlpha(0, 0);
        }
        if (pGold && pSilver)
        {
            pGold->SetText(Nx::String(std::to_string(12345).c_str()));
            pSilver->SetText(Nx::String(std::to_string(678900).c_str()));
        }
        for (const auto& kSlot : pBag->GetItems())
        {
            const Nx::item::ItemData& kItem = kSlot.second;
            const Nx::item::ItemDetailInfo* pInfo = kInfo.GetItemInfo(kItem.TID);
            KeptBagSlot& k = aKept[kItem.Slot];
            k.pImage->SetTexture(nullptr);
            k.pImage->SetAlpha(1, 0);
            k.pNumber->SetText(Nx::String(std::to_string(kItem.Count).c_str()));
            k.pNumber->SetAlpha(1, 0);
            k.pSlot->mTooltip = Nx::String(pInfo->Text2.c_str());
        }
    };

    dvbench::PairTimer kTimer;
    for (auto _ : st)
        kTimer.Both([&] { kBag.Refresh(); }, KeptRefresh);
    kTimer.Report(st, 1.0, "us");
    // Slot 2 holds 3 of an item, slot 3 nothing.
    if (std::string(aKept[2].pNumber->GetText().c_str()) != "3" ||
        std::string(aKept[3].pNumber->GetText().c_str()) != "")
        st.SkipWithError("the redraw did not show the bag's items");
    st.counters["widgets"] = double(CountBagTreeWidgets(pWindow));
}
BENCHMARK(BM_ItemBagRefresh)->Unit(benchmark::kMicrosecond);
} // namespace
