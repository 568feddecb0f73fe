// The bank system against a recording region stub, a recording UI with a
// bank window and a player of chosen values: every refusal in its order
// with its text and nothing sent, the edges of the amount and fee rules,
// the result texts, the buttons, and the bank messages to the bit.
#include "features/BankWindow.h"
#include "features/CtBankSystem.h"

#include "Client/VSvCtClient.h"
#include "Connections/VSvConnections.h"
#include "Distributed/TDsStubManager.h"
#include "Utility/TUtMemoryStream.h"
#include "tables/ClientTables.h"
#include "tables/FeatureTables.h"
#include "player/Player.h"

#include "ClientRecorders.h"
#include "FeatureTestSupport.h"
#include "TableTestSupport.h"
#include "testkit/FileReports.h"
#include "testkit/ScratchFolder.h"
#include "testkit/StandInStub.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ClientTest::Calls;
using Nx::bank::CtBankSystem;

namespace
{
class RecordingRegionStub : public dvtest::StandInStub
{
public:
    explicit RecordingRegionStub(Calls& rCalls)
        : dvtest::StandInStub(VSV_VIR_REGION_STUB, 1), m_rCalls(rCalls)
    {
    }
    bool SendMsg(TDsMsg* pMsg, bool) override
    {
        std::string s = std::string("send ") + pMsg->GetClassName();
        if (auto* p = dynamic_cast<Nx::BANKMSG_CC_WITHDRAW*>(pMsg))
            s += " " + std::to_string(p->m_uMoney) + " " + std::to_string(p->m_uGameMoney) + " " +
                 p->m_strPassword;
        else if (auto* p = dynamic_cast<Nx::BankAmountsMsg*>(pMsg))
            s += " " + std::to_string(p->m_uMoney) + " " + std::to_string(p->m_uGameMoney);
        if (auto* p = dynamic_cast<Nx::BANKMSG_CC_TRANSFER*>(pMsg))
            s += " " + p->m_strReceiver + " " + std::to_string(p->m_uMoney) + " " +
                 std::to_string(p->m_uGameMoney) + " " + p->m_strPassword;
        if (auto* p = dynamic_cast<Nx::BANKMSG_CC_CHANGEPSW*>(pMsg))
            s += " " + p->m_strOld + " " + p->m_strNew;
        m_rCalls.push_back(s);
        return !m_bFailSends;
    }

private:
    Calls& m_rCalls;
};

class BankUI : public ClientTest::RecordingUI, public Nx::IBankWindow
{
public:
    explicit BankUI(Calls& rCalls) : RecordingUI(rCalls), m_rCalls(rCalls) {}
    Nx::IBankWindow* GetUIBank() override { return this; }
    void EnableButton(int iButton, bool bEnable) override
    {
        m_rCalls.push_back((bEnable ? "enable " : "disable ") + std::to_string(iButton));
    }
    void SetBankInfo(uint32_t uMoney, uint32_t uGameMoney) override
    {
        m_rCalls.push_back("window " + std::to_string(uMoney) + " " + std::to_string(uGameMoney));
    }
    void RequestSucceeded(int iButton) override
    {
        m_rCalls.push_back("succeeded " + std::to_string(iButton));
    }
    int ShowMsgBox(const Nx::MsgBoxRequest& kBox) override
    {
        m_kLastBox = kBox;
        return RecordingUI::ShowMsgBox(kBox);
    }
    Nx::MsgBoxRequest m_kLastBox;

private:
    Calls& m_rCalls;
};

class FakePlayer : public Nx::Player
{
public:
    FakePlayer() : Nx::Player(nullptr) {}
    int GetLevel() const override { return iLevel; }
    int GetGMRight() const override { return iGMRight; }
    int GetMoney() const override { return iMoney; }
    int GetGameMoney() const override { return iGameMoney; }
    void GetPlayerName(std::string& s) const override { s = sName; }
    void OnAttributeChanged(int, TScElement*) override {}
    void OnAttributeEvent(int) override {}

    int iLevel = 5, iGMRight = 2, iMoney = 500, iGameMoney = 30;
    std::string sName = "Ann";
};

const int kTexts[] = {10905, 10906, 10907, 10908, 10909, 10910, 10911, 10912, 20092, 10918, 10919,
                      10920, 10921, 10922, 10923, 10924, 10925, 10926, 10936, 10938, 10939, 10940,
                      10941, 10942, 10943, 10944, 10945, 10946, 10951, 10952, 10953, 10954};

class BankSystem : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ClientTest::CalibrateStageTimer(); }
    void SetUp() override
    {
        std::vector<ClientTest::TableRow> kTextRows;
        for (int iID : kTexts)
            kTextRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        ASSERT_TRUE(m_kTexts.LoadTable(
            ClientTest::PutTable(m_kFolder, "text.tab", ClientTest::TableText(kTextRows)).c_str(), 0));
        // Transfer, save and withdraw: level, GM right, money and game-money ranges, fee rate.
        ASSERT_TRUE(m_kTable.LoadTable(
            ClientTest::PutTable(
                m_kFolder, "bank.tab",
                ClientTest::TableText({{"1", "5", "2", "10", "1000", "0", "0", "0.05", "", ""},
                                       {"2", "5", "2", "100", "1000", "10", "50", "1", "", ""},
                                       {"3", "5", "2", "1", "1000", "1", "50", "1", "", ""}}))
                .c_str(),
            0));
        m_pBank = std::make_unique<CtBankSystem>(&m_kUI, &m_kTexts, &m_kTable, [this] { return m_pPlayer; });
        m_pBank->SetRoomPanels(&m_kUI);
        m_kStage.RegisterSystem(m_pBank.get());
        ASSERT_TRUE(m_pBank->Initialize());
        Connector()->AddStub(&m_kStub);
        ASSERT_EQ(&m_kStub, m_kStage.GetRegionStub());
        Balances(300, 20);
        m_kCalls.clear();
        m_reports.Clear();
    }
    void TearDown() override
    {
        if (m_kStub.GetStubManager())
            Connector()->RemoveStub(&m_kStub);
        m_kStage.UnregisterSystem(m_pBank.get());
    }
    TDsStubManager* Connector() { return m_kStage.GetRegionConnection()->GetConnectorManager(false); }
    void Balances(uint32_t uMoney, uint32_t uGameMoney)
    {
        Nx::BANKMSG_CC_BANKINFO_RESULT kInfo;
        kInfo.m_uMoney = uMoney;
        kInfo.m_uGameMoney = uGameMoney;
        EXPECT_TRUE(m_kStage.HandleMsg(&kInfo, &m_kStub));
    }
    Calls Take()
    {
        Calls k;
        k.swap(m_kCalls);
        return k;
    }

    struct Case
    {
        const char* pcWhat;
        std::function<void(FakePlayer&)> set;
        std::function<bool(CtBankSystem&)> call;
        const char* pcShown; // nullptr: sent
    };
    void RunCases(const std::vector<Case>& kCases)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(c.pcWhat);
            FakePlayer kPlayer;
            if (c.set)
                c.set(kPlayer);
            m_pPlayer = &kPlayer;
            const bool bSent = c.call(*m_pBank);
            Calls kSeen = Take();
            if (c.pcShown)
            {
                EXPECT_FALSE(bSent);
                EXPECT_EQ((Calls{std::string("ui box ") + c.pcShown}), kSeen);
            }
            else
            {
                EXPECT_TRUE(bSent);
                ASSERT_EQ(2u, kSeen.size());
                EXPECT_EQ(0u, kSeen[0].rfind("send ", 0));
                EXPECT_EQ(0u, kSeen[1].rfind("disable ", 0));
            }
            m_pPlayer = nullptr;
        }
    }

    FileReports m_reports;
    dvtest::ScratchFolder m_kFolder;
    Nx::CtTextTable m_kTexts;
    Nx::BankTable m_kTable;
    Calls m_kCalls;
    BankUI m_kUI{m_kCalls};
    RecordingRegionStub m_kStub{m_kCalls};
    VSvCtClient m_kStage;
    Nx::Player* m_pPlayer = nullptr;
    std::unique_ptr<CtBankSystem> m_pBank;
};
} // namespace

TEST_F(BankSystem, SaveRefusalsInTheirOrder)
{
    RunCases({
        {"level", [](FakePlayer& p) { p.iLevel = 4; }, [](CtBankSystem& b) { return b.Save(200, 20); },
         "T10910"},
        {"GM right before the amounts", [](FakePlayer& p) { p.iGMRight = 1; },
         [](CtBankSystem& b) { return b.Save(5000, 5000); }, "T10911"},
        {"neither amount in range", nullptr, [](CtBankSystem& b) { return b.Save(50, 60); }, "T10908"},
        {"more money than the player's", nullptr, [](CtBankSystem& b) { return b.Save(600, 20); }, "T10906"},
        {"more game money than the player's", nullptr, [](CtBankSystem& b) { return b.Save(0, 40); },
         "T10907"},
        // 0 money is below its minimum, but the game money is in range.
        {"0 money with game money in range", nullptr, [](CtBankSystem& b) { return b.Save(0, 20); }, nullptr},
        {"money in range", nullptr, [](CtBankSystem& b) { return b.Save(500, 0); }, nullptr},
    });
}

TEST_F(BankSystem, WithdrawRefusalsInTheirOrder)
{
    RunCases({
        {"level", [](FakePlayer& p) { p.iLevel = 1; }, [](CtBankSystem& b) { return b.Withdraw(1, 1, "pw"); },
         "T10924"},
        {"GM right", [](FakePlayer& p) { p.iGMRight = 0; },
         [](CtBankSystem& b) { return b.Withdraw(1, 1, "pw"); }, "T10925"},
        {"neither amount in range", nullptr, [](CtBankSystem& b) { return b.Withdraw(0, 0, "pw"); },
         "T10921"},
        {"one unit above the balance", nullptr, [](CtBankSystem& b) { return b.Withdraw(301, 0, "pw"); },
         "T10919"},
        {"game money above its balance", nullptr, [](CtBankSystem& b) { return b.Withdraw(0, 21, "pw"); },
         "T10920"},
        {"exactly the balance", nullptr, [](CtBankSystem& b) { return b.Withdraw(300, 20, "pw"); }, nullptr},
    });
}

TEST_F(BankSystem, TransferRefusalsInTheirOrderAndTheFee)
{
    Balances(102, 20);
    Take();
    RunCases({
        {"level", [](FakePlayer& p) { p.iLevel = 0; },
         [](CtBankSystem& b) { return b.Transfer("Bob", 99, 0, ""); }, "T10944"},
        {"GM right", [](FakePlayer& p) { p.iGMRight = -1; },
         [](CtBankSystem& b) { return b.Transfer("Bob", 99, 0, ""); }, "T10945"},
        {"to oneself", nullptr, [](CtBankSystem& b) { return b.Transfer("Ann", 99, 0, ""); }, "T10942"},
        {"money outside its range", nullptr, [](CtBankSystem& b) { return b.Transfer("Bob", 9, 0, ""); },
         "T10940"},
        // 99 at 0.05 needs 99 + 4.
        {"money and fee above the balance", nullptr,
         [](CtBankSystem& b) { return b.Transfer("Bob", 99, 0, ""); }, "T10938"},
        {"game money and fee above its balance", nullptr,
         [](CtBankSystem& b) { return b.Transfer("Bob", 10, 20, ""); }, "T10939"},
        // Letter case makes another name here.
        {"one's own name in other letters", nullptr,
         [](CtBankSystem& b) { return b.Transfer("ann", 10, 0, ""); }, nullptr},
    });
    Balances(103, 20);
    Take();
    RunCases({{"the balance holds money and fee", nullptr,
               [](CtBankSystem& b) { return b.Transfer("Bob", 99, 0, ""); }, nullptr}});
}

TEST_F(BankSystem, AFeeNearTheTopOfTheRangeDoesNotWrap)
{
    ASSERT_TRUE(m_kTable.LoadTable(
        ClientTest::PutTable(
            m_kFolder, "bank2.tab",
            ClientTest::TableText({{"1", "0", "0", "0", std::to_string(INT_MAX), "0", "0", "0.05", "", ""}}))
            .c_str(),
        0));
    Balances(uint32_t(INT_MAX), 0);
    Take();
    // INT_MAX - 10 and its fee exceed INT_MAX: in 32 bits the sum would wrap.
    RunCases({{"fee past the top", nullptr,
               [](CtBankSystem& b) { return b.Transfer("Bob", INT_MAX - 10, 0, ""); }, "T10938"}});
}

TEST_F(BankSystem, PasswordsTravelAsDigests)
{
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", CtBankSystem::DigestPassword(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", CtBankSystem::DigestPassword("abc"));
    EXPECT_FALSE(m_pBank->ChangePassword("same", "same"));
    EXPECT_EQ((Calls{"ui box T10951"}), Take());
    EXPECT_TRUE(m_pBank->ChangePassword("", "abc"));
    EXPECT_EQ(
        (Calls{"send BANKMSG_CC_CHANGEPSW d41d8cd98f00b204e9800998ecf8427e 900150983cd24fb0d6963f7d28e17f72",
               "disable 3"}),
        Take());
    FakePlayer kPlayer;
    m_pPlayer = &kPlayer;
    EXPECT_TRUE(m_pBank->Withdraw(1, 0, ""));
    EXPECT_EQ((Calls{"send BANKMSG_CC_WITHDRAW 1 0 d41d8cd98f00b204e9800998ecf8427e", "disable 1"}), Take());
    m_pPlayer = nullptr;
}

TEST_F(BankSystem, BoxesButtonsAndFailedSends)
{
    FakePlayer kPlayer;
    m_pPlayer = &kPlayer;
    EXPECT_FALSE(m_pBank->Save(50, 60));
    EXPECT_EQ("消息提示", m_kUI.m_kLastBox.sTitle);
    EXPECT_TRUE(m_kUI.m_kLastBox.bModal);
    EXPECT_EQ(-1, m_kUI.m_kLastBox.iKey);
    EXPECT_EQ(1, m_kUI.m_kLastBox.iButtons);
    EXPECT_EQ(2, m_kUI.m_kLastBox.iIcon);
    EXPECT_TRUE(m_kUI.m_kLastBox.sScriptCallback.empty());
    EXPECT_FALSE(bool(m_kUI.m_kLastBox.fnCallback));
    Take();
    // A send that fails: false, the button stays, nothing is shown.
    m_kStub.m_bFailSends = true;
    EXPECT_FALSE(m_pBank->Save(200, 20));
    EXPECT_EQ((Calls{"send BANKMSG_CC_SAVE 200 20"}), Take());
    Connector()->RemoveStub(&m_kStub);
    EXPECT_FALSE(m_pBank->Save(200, 20));
    EXPECT_FALSE(m_pBank->RequestBankInfo());
    EXPECT_TRUE(Take().empty());
    // Without a player (or a table) nothing is checked, shown or sent.
    m_pPlayer = nullptr;
    EXPECT_FALSE(m_pBank->Save(200, 20));
    EXPECT_FALSE(m_pBank->Withdraw(1, 1, "pw"));
    EXPECT_FALSE(m_pBank->Transfer("Bob", 50, 0, "pw"));
    EXPECT_TRUE(Take().empty());
}

TEST_F(BankSystem, ResultsShowTheirTextsAndEnableTheirButtons)
{
    FakePlayer kPlayer;
    m_pPlayer = &kPlayer;
    auto Deliver = [this](TDsMsg& msg)
    {
        EXPECT_TRUE(m_kStage.HandleMsg(&msg, &m_kStub));
        return Take();
    };
    struct Row
    {
        int iResult;
        const char *pcSave, *pcWithdraw, *pcTransfer, *pcPassword;
    };
    const Row kRows[] = {
        {1, "T10906", "T10919", "T10938", "T10953"}, {2, "T10907", "T10920", "T10939", "T10954"},
        {3, "T10908", "T10921", "T10940", "T10954"}, {4, "T10909", "T10922", "T10941", "T10954"},
        {5, "T10910", "T10923", "T10942", "T10954"}, {6, "T10911", "T10924", "T10943", "T10954"},
        {7, "T20092", "T10925", "T10944", "T10954"}, {8, "T10912", "T10926", "T10945", "T10954"},
        {9, "T10912", "T10926", "T10946", "T10954"}, {-1, "T10912", "T10926", "T10946", "T10954"},
    };
    for (const Row& r : kRows)
    {
        SCOPED_TRACE(r.iResult);
        Nx::BANKMSG_CC_SAVE_RESULT kSave;
        kSave.m_cResult = int8_t(r.iResult);
        EXPECT_EQ((Calls{std::string("ui box ") + r.pcSave, "enable 0"}), Deliver(kSave));
        Nx::BANKMSG_CC_WITHDRAW_RESULT kWithdraw;
        kWithdraw.m_cResult = int8_t(r.iResult);
        EXPECT_EQ((Calls{std::string("ui box ") + r.pcWithdraw, "enable 1"}), Deliver(kWithdraw));
        Nx::BANKMSG_CC_TRANSFER_RESULT kTransfer;
        kTransfer.m_cResult = int8_t(r.iResult);
        EXPECT_EQ((Calls{std::string("ui box ") + r.pcTransfer, "enable 2"}), Deliver(kTransfer));
        Nx::BANKMSG_CC_CHANGEPSW_RESULT kPassword;
        kPassword.m_cResult = int8_t(r.iResult);
        EXPECT_EQ((Calls{std::string("ui box ") + r.pcPassword, "enable 3"}), Deliver(kPassword));
    }
    // Successes ask for the balances before their box; a password change
    // does not. Each tells the window its request succeeded (the failures
    // above do not).
    Nx::BANKMSG_CC_SAVE_RESULT kSave;
    EXPECT_EQ((Calls{"send BANKMSG_CC_REQUEST_BANKINFO", "ui box T10905", "succeeded 0", "enable 0"}),
              Deliver(kSave));
    Nx::BANKMSG_CC_WITHDRAW_RESULT kWithdraw;
    EXPECT_EQ((Calls{"send BANKMSG_CC_REQUEST_BANKINFO", "ui box T10918", "succeeded 1", "enable 1"}),
              Deliver(kWithdraw));
    Nx::BANKMSG_CC_TRANSFER_RESULT kTransfer;
    kTransfer.m_strSender = "Ann";
    EXPECT_EQ((Calls{"send BANKMSG_CC_REQUEST_BANKINFO", "ui box T10936", "succeeded 2", "enable 2"}),
              Deliver(kTransfer));
    // The receiver: balances, no box, and its own transfer page untouched.
    kTransfer.m_strSender = "Bob";
    EXPECT_EQ((Calls{"send BANKMSG_CC_REQUEST_BANKINFO", "enable 2"}), Deliver(kTransfer));
    Nx::BANKMSG_CC_CHANGEPSW_RESULT kPassword;
    EXPECT_EQ((Calls{"ui box T10952", "succeeded 3", "enable 3"}), Deliver(kPassword));
    // The balances reach the window and the checks.
    Nx::BANKMSG_CC_BANKINFO_RESULT kInfo;
    kInfo.m_uMoney = 7;
    kInfo.m_uGameMoney = 8;
    EXPECT_EQ((Calls{"window 7 8"}), Deliver(kInfo));
    EXPECT_EQ(7u, m_pBank->GetBankMoney());
    EXPECT_EQ(8u, m_pBank->GetBankGameMoney());
    m_pPlayer = nullptr;
}

TEST(BankMsg, WireWidthsAndRoundTrips)
{
    auto Bits = [](TDsMsg& msg)
    {
        TUtMemoryStream s(256);
        s.SetCheckedMode(true);
        EXPECT_TRUE(msg.SerializeTo(s));
        return s.GetPos();
    };
    Nx::BANKMSG_CC_SAVE kSave;
    kSave.m_uMoney = 0xFFFFFFFF;
    kSave.m_uGameMoney = 7;
    EXPECT_EQ(64, Bits(kSave));
    Nx::BANKMSG_CC_BANKINFO_RESULT kInfo;
    EXPECT_EQ(64, Bits(kInfo));
    Nx::BANKMSG_CC_REQUEST_BANKINFO kRequest;
    EXPECT_EQ(0, Bits(kRequest));
    Nx::BANKMSG_CC_SAVE_RESULT kResult;
    kResult.m_cResult = -1;
    EXPECT_EQ(8, Bits(kResult));
    // 64, an 11-bit 33, padding to the byte, 32 digits and the NUL.
    Nx::BANKMSG_CC_WITHDRAW kWithdraw;
    kWithdraw.m_uMoney = 1;
    kWithdraw.m_uGameMoney = 2;
    kWithdraw.m_strPassword = CtBankSystem::DigestPassword("pw");
    EXPECT_EQ(344, Bits(kWithdraw));
    TUtMemoryStream s(64);
    ASSERT_TRUE(kWithdraw.SerializeTo(s));
    EXPECT_EQ(0x21, s.GetBuffer()[8]); // 33 from bit 64
    EXPECT_EQ(0, s.GetBuffer()[9]);
    EXPECT_EQ(0, s.GetBuffer()[42]);

    struct Case
    {
        std::function<TDsMsg*()> make, fresh;
    };
    auto Same = [](TDsMsg& a, TDsMsg& b)
    {
        TUtMemoryStream x(256), y(256);
        a.SerializeTo(x);
        b.SerializeTo(y);
        return x.GetPos() == y.GetPos() &&
               std::string(reinterpret_cast<char*>(x.GetBuffer()), x.GetByteSize()) ==
                   std::string(reinterpret_cast<char*>(y.GetBuffer()), y.GetByteSize());
    };
    std::vector<std::unique_ptr<TDsMsg>> kMessages;
    auto* pTransfer = new Nx::BANKMSG_CC_TRANSFER();
    pTransfer->m_strReceiver = "Bob";
    pTransfer->m_uMoney = 5;
    pTransfer->m_uGameMoney = 6;
    pTransfer->m_strPassword = "d";
    kMessages.emplace_back(pTransfer);
    auto* pTransferResult = new Nx::BANKMSG_CC_TRANSFER_RESULT();
    pTransferResult->m_cResult = -3;
    pTransferResult->m_strSender = "Ann";
    pTransferResult->m_strReceiver = "Bob";
    pTransferResult->m_uValue1 = 1;
    pTransferResult->m_uValue2 = 0xFFFFFFFF;
    kMessages.emplace_back(pTransferResult);
    auto* pChange = new Nx::BANKMSG_CC_CHANGEPSW();
    pChange->m_strOld = "o";
    pChange->m_strNew = "n";
    kMessages.emplace_back(pChange);
    kMessages.emplace_back(new Nx::BANKMSG_CC_SAVE(kSave));
    kMessages.emplace_back(new Nx::BANKMSG_CC_WITHDRAW(kWithdraw));
    kMessages.emplace_back(new Nx::BANKMSG_CC_SAVE_RESULT(kResult));
    std::vector<std::function<TDsMsg*()>> kFresh = {
        [] { return new Nx::BANKMSG_CC_TRANSFER(); },  [] { return new Nx::BANKMSG_CC_TRANSFER_RESULT(); },
        [] { return new Nx::BANKMSG_CC_CHANGEPSW(); }, [] { return new Nx::BANKMSG_CC_SAVE(); },
        [] { return new Nx::BANKMSG_CC_WITHDRAW(); },  [] { return new Nx::BANKMSG_CC_SAVE_RESULT(); },
    };
    for (size_t i = 0; i < kMessages.size(); ++i)
    {
        SCOPED_TRACE(kMessages[i]->GetClassName());
        EXPECT_EQ(9, kMessages[i]->GetType());
        TUtMemoryStream out(256);
        ASSERT_TRUE(kMessages[i]->SerializeTo(out));
        std::unique_ptr<TDsMsg> pBack(kFresh[i]());
        TUtMemoryStream in(out.GetBuffer(), int32_t(out.GetByteSize()));
        ASSERT_TRUE(pBack->SerializeFrom(in));
        EXPECT_TRUE(Same(*kMessages[i], *pBack));
        // One byte short: refused whole.
        if (out.GetByteSize() > 1)
        {
            TUtMemoryStream cut(out.GetBuffer(), int32_t(out.GetByteSize()) - 1);
            std::unique_ptr<TDsMsg> pCut(kFresh[i]());
            EXPECT_FALSE(pCut->SerializeFrom(cut));
        }
    }
}
