// The transfer fee from the bank window's notice to the bank's record: the
// room's bank window (the install's "bank_layout" on the panel bench) types
// each amount, reads its fee notice and sends the transfer through the bank
// system of a client stage to the local platform server over 127.0.0.1; what
// leaves the sender's bank there is the notice's total, and what reaches the
// receiver's is the amount. The rates and amounts are a table, the sample
// rate 0.01 over every amount from 1 to 10,000 among them; where a rate's
// exact product and its single-precision one floor apart, the case names
// the fee the notice must read.
#include "PanelBench.h"
#include "RoomPanelSupport.h"
#include "RoomRoadPeer.h"

#include "Bank.h"
#include "Server.h"

#include "features/CtBankSystem.h"
#include "lobbyui/CtUIBank.h"
#include "player/Player.h"
#include "tables/FeatureTables.h"

#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"

#include "testkit/RoadFixture.h"
#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef dvtest::RoadFixture<platformserver::Server, platformserver::Scenario> RoadFixture;
using Nx::CtUIBank;
using Nx::bank::CtBankSystem;

// Ann sends to Bob; her bank holds enough for every case of a rate. Both
// bank passwords are empty.
const char* const kFeeScenario = "SERVERMANAGERID = 3;\n"
                                 "GAMEBASEID = 9;\n"
                                 "COMMUNITYID = 4;\n"
                                 "ACCOUNTS = alice, 1001, bob, 1002;\n"
                                 "REGIONS = 6, 7, \"Plaza\", \"scene/plaza.scn\";\n"
                                 "PLAYERS = 5, 1001, \"Ann\", 12, 1, 0, 0, 500, 70, 9,\n"
                                 "          6, 1002, \"Bob\", 12, 0, 0, 0, 50, 0, 9;\n"
                                 "BANKS = 1001, 2000000000, 0, \"d41d8cd98f00b204e9800998ecf8427e\",\n"
                                 "        1002, 0, 0, \"d41d8cd98f00b204e9800998ecf8427e\";\n";
const int kFeeAnn = 1001, kFeeBob = 1002;

class FeeSender : public Nx::Player
{
public:
    FeeSender() : Nx::Player(nullptr) {}
    int GetLevel() const override { return 12; }
    int GetGMRight() const override { return 0; }
    int GetMoney() const override { return 500; }
    int GetGameMoney() const override { return 70; }
    void GetPlayerName(std::string& s) const override { s = "Ann"; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}
};

// The bench's UI system with the bank window as the room's. It keeps the
// texts of the boxes asked for and opens none: thousands of answers come.
class BankBenchUI : public PanelTest::BenchUI
{
public:
    using BenchUI::BenchUI;
    Nx::IBankWindow* GetUIBank() override { return pBank; }
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        kAnswers.push_back(kBox.sContent);
        return int(kAnswers.size());
    }
    CtUIBank* pBank = nullptr;
    std::vector<std::string> kAnswers;
};

// Ann's client: a stage of its own with the bank system.
class AnnsClient : public ClientXvfbTest::RoomPeer
{
public:
    AnnsClient(int iPort, BankBenchUI* pUI, const Nx::CtTextTable* pTexts, const Nx::BankTable* pTable)
        : RoomPeer(iPort, nullptr), kBank(pUI, pTexts, pTable, [this] { return &m_kPlayer; }), m_pUI(pUI)
    {
        kBank.SetRoomPanels(pUI);
        Take(kBank);
    }
    ~AnnsClient() override { UnregisterSystem(&kBank); }
    Nx::ClientUI* GetUI() override { return m_pUI; }
    Nx::Player* GetMainPlayer() override { return &m_kPlayer; }

    CtBankSystem kBank;

private:
    FeeSender m_kPlayer;
    BankBenchUI* m_pUI;
};

// The room as the bank window reaches it: the transfers and balance
// requests go to Ann's bank system, the rate comes from the bank table.
class RoomToTheBank : public PanelTest::RecordingRoomHost
{
public:
    RoomToTheBank(PanelTest::RoomState& rState, std::unique_ptr<AnnsClient>& rClient,
                  const Nx::BankTable& kTable)
        : RecordingRoomHost(rState), m_rClient(rClient), m_kTable(kTable)
    {
    }
    bool RequestBankInfo() override { return m_rClient && m_rClient->kBank.RequestBankInfo(); }
    bool TransferMoney(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                       const std::string& sPassword) override
    {
        return m_rClient && m_rClient->kBank.Transfer(sReceiver, uMoney, uGameMoney, sPassword);
    }
    float GetTransferRate() override { return m_kTable.GetRowFloat(CtBankSystem::ROW_TRANSFER); }

private:
    std::unique_ptr<AnnsClient>& m_rClient;
    const Nx::BankTable& m_kTable;
};

class BankFeeRoad : public RoadFixture
{
protected:
    void SetUp() override
    {
        RoadFixture::SetUp();
        std::vector<ClientTest::TableRow> kRows = {{std::to_string(CtUIBank::TEXT_FEE_NOTICE), "%d %d"}};
        for (int iID : {10936, 10938, 10940, 10941, 10943})
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        ASSERT_TRUE(m_kTexts.LoadTable(
            ClientTest::PutTable(m_kFolder, "text.tab", ClientTest::TableText(kRows)).c_str(), 0));
        m_pUI = std::make_unique<BankBenchUI>([this] { return &m_kTexts; });
        const Nx::Vector2i size(800, 600);
        m_pUI->OnResize(&size);
        // The layouts name their skins from the working folder.
        std::filesystem::copy(DV_SOURCE_DIR "/data/lobby/ui", m_kFolder / "ui",
                              std::filesystem::copy_options::recursive);
        m_sOldFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_kFolder.Path());
        m_sOldUIFolder = ::Pathes::Instance().ui;
        ::Pathes::Instance().ui = "ui/";
        m_pBank = std::make_unique<CtUIBank>(m_pUI.get(),
                                             std::make_unique<RoomToTheBank>(m_kRoom, m_pClient, m_kTable));
        ASSERT_TRUE(m_pBank->Initialize());
        m_pUI->pBank = m_pBank.get();
        m_pBank->SelectPage(CtUIBank::PAGE_TRANSFER);
        Nx::UpdateClock();
        m_pUI->Update();
        std::string sError;
        ASSERT_TRUE(platformserver::ParseScenario(kFeeScenario, "fee.cfg", m_kScenario, sError)) << sError;
        // The server reads its bank table from the install's table folder,
        // and both sides their network keys from its configuration.
        for (const char* pcFolder : {"table", "config"})
        {
            const std::string sTo = m_kFolder / ("install/" + std::string(pcFolder));
            std::filesystem::create_directories(sTo);
            std::filesystem::copy(DV_SOURCE_DIR "/data/" + std::string(pcFolder), sTo);
        }
        plat::SetInstallFolder((m_kFolder / "install").c_str());
    }
    void TearDown() override
    {
        RoadFixture::TearDown();
        m_pUI->pBank = nullptr;
        m_pBank.reset();
        m_pUI.reset();
        ::Pathes::Instance().ui = m_sOldUIFolder;
        if (!m_sOldFolder.empty())
            std::filesystem::current_path(m_sOldFolder);
    }
    void DropPeers() override { m_pClient.reset(); }
    void StepPeers(float fDt) override
    {
        if (m_pClient)
            m_pClient->Step(m_iCount, fDt);
    }

    // The server and Ann's client on a bank table whose transfers take any
    // amount at the rate, as the sample table writes it.
    void Open(const std::string& sRate)
    {
        DropPeers();
        m_pServer.reset();
        const std::string sTable = m_kFolder / "install/table/bank.tab";
        ASSERT_TRUE(dvtest::PutFile(
            sTable, "Table: 0\nDimension: 2,3,10\nRawData:\n"
                    "\"1\",\"0\",\"0\",\"1\",\"2000000000\",\"0\",\"0\",\"" +
                        sRate +
                        "\",,,\n"
                        "\"2\",\"1\",\"0\",\"1\",\"10000000\",\"1\",\"100000000\",\"1.0\",,,\n"
                        "\"3\",\"1\",\"0\",\"1\",\"10000000\",\"1\",\"100000000\",\"1.0\",,"));
        ASSERT_TRUE(m_kTable.LoadTable(sTable.c_str(), 0)) << sTable;
        std::string sError;
        m_pServer = platformserver::Start(m_kScenario, sError);
        ASSERT_TRUE(m_pServer) << sError;
        ASSERT_TRUE(RoundsUntil([this] { return m_pServer->IsReady(); }));
        m_pClient =
            std::make_unique<AnnsClient>(m_pServer->GetMasterLoginPort(), m_pUI.get(), &m_kTexts, &m_kTable);
        ASSERT_TRUE(m_pClient->Initialize());
        ASSERT_TRUE(m_pClient->GetMasterLoginConnection()->Go(false, false, true, true));
        ASSERT_TRUE(RoundsUntil(
            [this] { return Bank().IsOnline(kFeeAnn) && m_pClient->GetRegionStub() != nullptr; }));
        ASSERT_TRUE(m_pClient->kBank.RequestBankInfo());
        ASSERT_TRUE(
            RoundsUntil([this] { return int(m_pClient->kBank.GetBankMoney()) == BankMoney(kFeeAnn); }));
    }
    platformserver::BankService& Bank() { return m_pServer->GetRegion(0).GetBank(); }
    int BankMoney(int iAccount) { return Bank().FindAccount(iAccount)->iMoney; }

    // Types into an input as the keyboard does, one character at a time.
    static void Type(Nx::UIInput* pInput, const std::string& sText)
    {
        pInput->SetText(Nx::String(""));
        for (char c : sText)
            pInput->OnChar(uint16_t(c));
    }
    // Each amount typed on the transfer page to Bob, its notice read and the
    // transfer sent with the page's OK button, a batch of them before their
    // answers (the button's handler takes the press that the window would
    // pass on once the previous answer came); then each transfer's record on
    // the server. The amounts whose notice and record differ, with both, and
    // those whose notice reads another fee than kFees gives (when not empty,
    // one an amount).
    std::vector<std::string> TransferEach(const std::vector<int>& kAmounts, const std::vector<int>& kFees)
    {
        std::vector<std::string> kWrong;
        const int iAnn = BankMoney(kFeeAnn), iBob = BankMoney(kFeeBob);
        int64_t iTotals = 0, iAmounts = 0;
        Nx::UIButton* pOk = m_pBank->GetOkButton(CtUIBank::PAGE_TRANSFER);
        const Nx::UIRegion& r = pOk->mRegion;
        const Nx::Vector2i at(int16_t((r.GetLeft() + r.GetRight()) / 2),
                              int16_t((r.GetTop() + r.GetBottom()) / 2));
        const size_t uBatch = 250;
        for (size_t uFrom = 0; uFrom < kAmounts.size(); uFrom += uBatch)
        {
            const size_t uTo = std::min(kAmounts.size(), uFrom + uBatch);
            const size_t uRecords = Bank().GetTransfers().size(), uAnswers = m_pUI->kAnswers.size();
            std::vector<int> kTotals;
            for (size_t i = uFrom; i < uTo; ++i)
            {
                Type(m_pBank->m_pReceiver, "Bob");
                Type(m_pBank->m_pReceiverAgain, "Bob");
                Type(m_pBank->m_pTransferAmount, std::to_string(kAmounts[i]));
                int iFee = -1, iTotal = -1;
                const std::string sNotice = m_pBank->m_pFeeNotice->GetText().c_str();
                if (std::sscanf(sNotice.c_str(), "%d %d", &iFee, &iTotal) != 2 ||
                    iTotal != kAmounts[i] + iFee)
                    kWrong.push_back(std::to_string(kAmounts[i]) + ": the notice reads \"" + sNotice + "\"");
                else if (!kFees.empty() && iFee != kFees[i])
                    kWrong.push_back(std::to_string(kAmounts[i]) + ": the notice reads fee " +
                                     std::to_string(iFee) + ", not " + std::to_string(kFees[i]));
                kTotals.push_back(iTotal);
                pOk->mOnKey(pOk, &at, 240, true);
                pOk->mOnKey(pOk, &at, 240, false);
            }
            const size_t uSent = uTo - uFrom;
            if (!RoundsUntil(
                    [&] {
                        return Bank().GetTransfers().size() == uRecords + uSent &&
                               m_pUI->kAnswers.size() == uAnswers + uSent;
                    },
                    600))
            {
                kWrong.push_back("no answer to " +
                                 std::to_string(uSent - (m_pUI->kAnswers.size() - uAnswers)) +
                                 " of the transfers from " + std::to_string(kAmounts[uFrom]));
                return kWrong;
            }
            for (size_t i = 0; i < uSent; ++i)
            {
                const platformserver::BankService::Transfer& k = Bank().GetTransfers()[uRecords + i];
                const int iAmount = kAmounts[uFrom + i];
                iTotals += kTotals[i];
                iAmounts += iAmount;
                if (k.iResult != 0 || k.iMoney != iAmount || k.iTaken != kTotals[i] || k.sReceiver != "Bob")
                    kWrong.push_back(std::to_string(iAmount) + ": the notice reads fee " +
                                     std::to_string(kTotals[i] - iAmount) + " and total " +
                                     std::to_string(kTotals[i]) + "; the bank answered " +
                                     std::to_string(k.iResult) + " to " + std::to_string(k.iMoney) + " for " +
                                     k.sReceiver + " and took " + std::to_string(k.iTaken));
                if (m_pUI->kAnswers[uAnswers + i] != "T10936")
                    kWrong.push_back(std::to_string(iAmount) + ": Ann was told " +
                                     m_pUI->kAnswers[uAnswers + i]);
            }
        }
        // The records are what the balances did.
        EXPECT_EQ(iTotals, int64_t(iAnn) - BankMoney(kFeeAnn));
        EXPECT_EQ(iAmounts, int64_t(BankMoney(kFeeBob)) - iBob);
        return kWrong;
    }

    dvtest::ScratchFolder m_kFolder{"dv_bankfee"};
    std::string m_sOldFolder, m_sOldUIFolder;
    Nx::CtTextTable m_kTexts;
    Nx::BankTable m_kTable;
    PanelTest::RoomState m_kRoom;
    std::unique_ptr<BankBenchUI> m_pUI;
    std::unique_ptr<CtUIBank> m_pBank;
    std::unique_ptr<AnnsClient> m_pClient;
};
} // namespace

TEST_F(BankFeeRoad, WhatTheNoticeAnnouncesIsWhatLeavesTheBank)
{
    struct Case
    {
        const char* pcRate;
        std::vector<int> kAmounts;
        std::vector<int> kFees;
    };
    std::vector<int> kEvery(10000);
    for (int i = 0; i < 10000; ++i)
        kEvery[i] = i + 1;
    const Case kCases[] = {
        {"0.05", {1000, 99, 1, 19, 20}, {}},
        {"0.015", {999, 1000, 67}, {}},
        // The sample rate: its product for 100 is just below 1 exactly and 1
        // in single precision.
        {"0.01", kEvery, {}},
        // Read as 0.0449999980628, the rate's exact product falls just short
        // of a whole fee on these amounts, which the single-precision
        // product rounds up to (200: 8.9999996 exactly, 9 in single
        // precision); on the last ones both floor alike.
        {"0.045",
         {200,  400,  800,  1600, 1800, 3000, 3200, 3400, 3600, 3800, 5800, 6000, 6200, 6400,
          6600, 6800, 7000, 7200, 7400, 7600, 7800, 1,    23,   199,  201,  600,  1000, 10000},
         {9,   18,  36,  72,  81,  135, 144, 153, 162, 171, 261, 270, 279, 288,
          297, 306, 315, 324, 333, 342, 351, 0,   1,   8,   9,   26,  44,  449}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(std::string("rate ") + c.pcRate);
        ASSERT_NO_FATAL_FAILURE(Open(c.pcRate));
        const std::vector<std::string> kWrong = TransferEach(c.kAmounts, c.kFees);
        std::string sFirst;
        for (size_t i = 0; i < kWrong.size() && i < 5; ++i)
            sFirst += "\n  " + kWrong[i];
        EXPECT_EQ(0u, kWrong.size()) << "amounts whose notice misses the fee or the bank, the first:"
                                     << sFirst;
    }
}
