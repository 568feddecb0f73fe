// The client's result-to-text tables read through the sample install's text
// table: each result of a bank, mail or award answer is handed to the
// client's own handler, and what it shows for a refusal must never read as
// what some request shows when it succeeds.
#include "QuietClientUI.h"
#include "RoadStage.h"

#include "base/FeatureHost.h"
#include "features/BankMsg.h"
#include "features/CtBankSystem.h"
#include "features/CtMailSystem.h"
#include "features/ItemBagTexts.h"
#include "features/MailMsg.h"
#include "player/Player.h"
#include "tables/ItemInfo.h"
#include "tables/TableCenter.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace resulttext
{
// Whatever a handler shows, box or fading message, is the last thing shown.
class ShownUI : public QuietClientUI
{
public:
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        sLast = kBox.sContent;
        return 0;
    }
    void ShowUpperFadeMsg(const char* pc) override { sLast = pc; }
    std::string sLast;
};

class Named : public Nx::Player
{
public:
    Named() : Nx::Player(nullptr) {}
    void GetPlayerName(std::string& s) const override { s = "Ann"; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}
};

class Host : public Nx::FeatureHost
{
public:
    Host(ShownUI& kUI, Nx::CtTableCenter& kTables) : m_kUI(kUI), m_kTables(kTables) {}
    Nx::ClientUI* GetUI() override { return &m_kUI; }
    Nx::CtTableCenter* GetTables() override { return &m_kTables; }
    Nx::Player* GetMainPlayer() override { return nullptr; }
    bool SendToRegion(TDsMsg&) override { return false; }
    bool SendToCommunity(TDsMsg&) override { return false; }

private:
    ShownUI& m_kUI;
    Nx::CtTableCenter& m_kTables;
};

// One answer of the client: what its handler shows for a result.
struct Answer
{
    const char* pcName;
    int iSuccess;
    std::function<std::string(int)> shown;
};
} // namespace resulttext

using namespace resulttext;

TEST(ResultText, NoRefusalReadsAsASuccess)
{
    Nx::CtTableCenter kTables;
    ASSERT_TRUE(kTables.Load(DV_SOURCE_DIR "/data/table", 0));
    const Nx::CtTextTable* pTexts = kTables.GetTextTable();
    ASSERT_NE(nullptr, pTexts);
    Nx::item::ItemInfoManager kInfo;
    ASSERT_TRUE(kInfo.LoadItemContext(DV_SOURCE_DIR "/data/table"));
    ShownUI kUI;
    Named kAnn;
    Nx::bank::CtBankSystem kBank(&kUI, pTexts, nullptr, [&kAnn]() -> Nx::Player* { return &kAnn; });
    Host kHost(kUI, kTables);
    Nx::mail::CtMailSystem kMail(&kInfo);
    kMail.SetFeatureHost(&kHost);
    kBank.SetRoomPanels(&kUI);
    kMail.SetRoomPanels(&kUI);
    // A stage that never connects holds the systems.
    RegionStage kStage(1);
    kStage.RegisterSystem(&kBank);
    kStage.RegisterSystem(&kMail);
    ASSERT_TRUE(kStage.Initialize());

    // The handler's text for the result, the box or message it showed.
    auto Deliver = [&kUI, &kStage](auto&, TDsMsg& msg)
    {
        kUI.sLast = "(nothing)";
        kStage.HandleMsg(&msg, nullptr);
        return kUI.sLast;
    };
    const Answer kAnswers[] = {
        {"save", 0,
         [&](int r)
         {
             Nx::BANKMSG_CC_SAVE_RESULT k;
             k.m_cResult = int8_t(r);
             return Deliver(kBank, k);
         }},
        {"withdraw", 0,
         [&](int r)
         {
             Nx::BANKMSG_CC_WITHDRAW_RESULT k;
             k.m_cResult = int8_t(r);
             return Deliver(kBank, k);
         }},
        {"transfer", 0,
         [&](int r)
         {
             Nx::BANKMSG_CC_TRANSFER_RESULT k;
             k.m_cResult = int8_t(r);
             k.m_strSender = "Ann";
             k.m_strReceiver = "Bob";
             return Deliver(kBank, k);
         }},
        {"password change", 0,
         [&](int r)
         {
             Nx::BANKMSG_CC_CHANGEPSW_RESULT k;
             k.m_cResult = int8_t(r);
             return Deliver(kBank, k);
         }},
        {"mail send", 1,
         [&](int r)
         {
             Nx::mail::CCmCtMailSysMsg_SendMailResult k;
             k.m_cResult = uint8_t(r);
             return Deliver(kMail, k);
         }},
        {"award", 0,
         [&](int r)
         {
             kUI.sLast = "(nothing)";
             Nx::item::CtItemBagTexts(&kUI, pTexts, &kInfo).ShowAwardResult(r, 1003);
             return kUI.sLast;
         }},
    };
    // Every success's words.
    std::map<std::string, std::string> kSuccesses;
    for (const Answer& k : kAnswers)
    {
        const std::string sShown = k.shown(k.iSuccess);
        ASSERT_NE("(nothing)", sShown) << k.pcName;
        ASSERT_FALSE(sShown.empty()) << k.pcName;
        kSuccesses[sShown] = k.pcName;
    }
    for (const Answer& k : kAnswers)
        for (int r = -1; r <= 12; ++r)
        {
            if (r == k.iSuccess)
                continue;
            const std::string sShown = k.shown(r);
            auto it = kSuccesses.find(sShown);
            EXPECT_TRUE(it == kSuccesses.end())
                << k.pcName << " result " << r << " reads as the success of " << it->second << ": " << sShown;
        }
    kStage.UnregisterSystem(&kMail);
    kStage.UnregisterSystem(&kBank);
}
