// What the bag, bank and reward panel tests share: a room host that records
// the requests the panels make and answers from a state the test sets, an
// item system that records the bag's requests, and a bench with the
// install's lobby UI documents and the texts the panels show.
#pragma once

#include "ItemTestSupport.h"
#include "PanelBench.h"

#include "features/CtPackage.h"
#include "features/CtRewardSystem.h"
#include "features/MarketPanels.h"
#include "lobbyui/MailPanelHost.h"
#include "lobbyui/RoomPanelHost.h"
#include "tables/ItemInfo.h"

#include "ui/NxUILabel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PanelTest
{
// What the room answers and what it heard.
struct RoomState
{
    // Every request the room host and the item requests record lands here in call order, as one
    // line of text such as "save 10 20"; TakeCalls hands the lines over and empties the list.
    std::vector<std::string> kCalls;
    // False makes GetMainPlayerMoney act as if there were no main player: both amounts come back
    // as 0 and the call returns false.
    bool bPlayer = true;
    int32_t iMoney = 0;
    int32_t iGameMoney = 0;
    // GetTransferRate returns this as it is; it starts at 0.
    float fRate = 0;
    // GetRewardInfo looks ids up here and returns a pointer into the map, so an entry must stay in
    // place while a panel holds its info.
    std::map<int, Nx::reward::RewardInfo> kRewards;
    // Both hosts hand this out through GetItemInfo; AddItemType fills it.
    Nx::item::ItemInfoManager kInfo;
    // SetItemBagWindow stores the bag window here and RecordingItemRequests::GetItemBagWindow
    // reads it back, so a window registered through the room host reaches the item requests.
    Nx::item::IItemBagWindow* pWindow = nullptr;
    Nx::IRewardPanel* pRewardPanel = nullptr;
    // GetMailTarget returns this; it stays null unless the test sets it.
    Nx::BagMailTarget* pMail = nullptr;
};

// Each bank and award request records a line and answers true; OpenUrl records without an answer,
// and OpenMarket records but answers false. It keeps only a reference, so the RoomState must
// outlive the host.
class RecordingRoomHost : public Nx::RoomPanelHost
{
public:
    explicit RecordingRoomHost(RoomState& rState) : m_rState(rState) {}
    void SetItemBagWindow(Nx::item::IItemBagWindow* pWindow) override { m_rState.pWindow = pWindow; }
    // Type id 7 with the text "hi" records "award 7 hi".
    bool AwardRequestByType(uint32_t uTID, const std::string& sText) override
    {
        return Call("award " + std::to_string(uTID) + " " + sText);
    }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_rState.kInfo; }
    // Both amounts are written on every call, so a caller never reads stale values even when there
    // is no player.
    bool GetMainPlayerMoney(int32_t& iMoney, int32_t& iGameMoney) override
    {
        iMoney = m_rState.bPlayer ? m_rState.iMoney : 0;
        iGameMoney = m_rState.bPlayer ? m_rState.iGameMoney : 0;
        return m_rState.bPlayer;
    }
    bool RequestBankInfo() override { return Call("bank info"); }
    bool SaveMoney(uint32_t uMoney, uint32_t uGameMoney) override
    {
        return Call("save " + std::to_string(uMoney) + " " + std::to_string(uGameMoney));
    }
    bool WithdrawMoney(uint32_t uMoney, uint32_t uGameMoney, const std::string& sPassword) override
    {
        return Call("withdraw " + std::to_string(uMoney) + " " + std::to_string(uGameMoney) + " " +
                    sPassword);
    }
    bool TransferMoney(const std::string& sReceiver, uint32_t uMoney, uint32_t uGameMoney,
                       const std::string& sPassword) override
    {
        return Call("transfer " + sReceiver + " " + std::to_string(uMoney) + " " +
                    std::to_string(uGameMoney) + " " + sPassword);
    }
    bool ChangeBankPassword(const std::string& sOld, const std::string& sNew) override
    {
        return Call("password " + sOld + " " + sNew);
    }
    float GetTransferRate() override { return m_rState.fRate; }
    void SetRewardUI(Nx::IRewardPanel* pPanel) override { m_rState.pRewardPanel = pPanel; }
    // Ids absent from kRewards give null.
    const Nx::reward::RewardInfo* GetRewardInfo(int iRewardID) override
    {
        auto it = m_rState.kRewards.find(iRewardID);
        return it == m_rState.kRewards.end() ? nullptr : &it->second;
    }
    void OpenUrl(int iUrlID) override { Call("url " + std::to_string(iUrlID)); }
    Nx::BagMailTarget* GetMailTarget() override { return m_rState.pMail; }
    // The line is "combining" or "market" by the flag, and the answer is false either way.
    bool OpenMarket(bool bCombining) override
    {
        Call(bCombining ? "combining" : "market");
        return false;
    }

private:
    // Shared by every request of this host; it never fails.
    bool Call(const std::string& sCall)
    {
        m_rState.kCalls.push_back(sCall);
        return true;
    }
    RoomState& m_rState;
};

// The item system as the package reaches it: records the requests and hands
// the bags the window the room holds.
class RecordingItemRequests : public Nx::item::IItemRequests
{
public:
    // Shares the RoomState with the room host, so bag requests and room requests interleave in one
    // kCalls list; MoveItem(0, 3, 1, 2) records "move 0 3 1 2".
    explicit RecordingItemRequests(RoomState& rState) : m_rState(rState) {}
    Nx::item::IItemBagWindow* GetItemBagWindow() const override { return m_rState.pWindow; }
    bool UseItem(uint32_t uBag, uint32_t uSlot) override
    {
        return Call("use " + std::to_string(uBag) + " " + std::to_string(uSlot));
    }
    bool DropItem(uint32_t uBag, uint32_t uSlot) override
    {
        return Call("drop " + std::to_string(uBag) + " " + std::to_string(uSlot));
    }
    bool MoveItem(uint32_t uSrcBag, uint32_t uSrcSlot, uint32_t uDstBag, uint32_t uDstSlot) override
    {
        return Call("move " + std::to_string(uSrcBag) + " " + std::to_string(uSrcSlot) + " " +
                    std::to_string(uDstBag) + " " + std::to_string(uDstSlot));
    }

private:
    bool Call(const std::string& sCall)
    {
        m_rState.kCalls.push_back(sCall);
        return true;
    }
    RoomState& m_rState;
};

// What the mail system heard and what it answers.
struct MailRecord
{
    // Kept apart from RoomState: the mail host records into this list only.
    std::vector<std::string> kCalls;
    // Returned by SendMail; GainAttachedPackage returns bGainAnswer, while open, read and delete
    // always answer true.
    bool bSendAnswer = true;
    bool bGainAnswer = true;
    // GetAttachmentPostage returns this, 50 unless the test changes it.
    int32_t iPostage = 50;
};

class RecordingMailHost : public Nx::MailPanelHost
{
public:
    // Holds references to the record and the item info, so both must outlive the host.
    RecordingMailHost(MailRecord& rRecord, const Nx::item::ItemInfoManager& kInfo)
        : m_rRecord(rRecord), m_kInfo(kInfo)
    {
    }
    bool OpenMailBox() override { return Call("open", true); }
    bool ReadMail(int32_t iID) override { return Call("read " + std::to_string(iID), true); }
    bool DeleteMail(int32_t iID) override { return Call("delete " + std::to_string(iID), true); }
    bool GainAttachedPackage(int32_t iID) override
    {
        return Call("take " + std::to_string(iID), m_rRecord.bGainAnswer);
    }
    bool SendMail(const std::string& sReceiver, const std::string& sSubject, const std::string& sText,
                  int32_t iMoney, int32_t iItemID, int32_t iItemCount) override
    {
        // The fields are joined with "|", so sending 0 money and item 3 times 2 to "bob" with
        // subject "s" and text "t" records "send bob|s|t|0|3|2".
        return Call("send " + sReceiver + "|" + sSubject + "|" + sText + "|" + std::to_string(iMoney) + "|" +
                        std::to_string(iItemID) + "|" + std::to_string(iItemCount),
                    m_rRecord.bSendAnswer);
    }
    int32_t GetAttachmentPostage() override { return m_rRecord.iPostage; }
    const Nx::item::ItemInfoManager& GetItemInfo() override { return m_kInfo; }

private:
    bool Call(const std::string& s, bool bAnswer)
    {
        m_rRecord.kCalls.push_back(s);
        return bAnswer;
    }
    MailRecord& m_rRecord;
    const Nx::item::ItemInfoManager& m_kInfo;
};

// An item type with its texts; kind is the use kind.
inline void AddItemType(Nx::item::ItemInfoManager& kInfo, uint32_t uTID, const std::string& sName,
                        const std::string& sDescription, uint8_t uKind = 1,
                        const std::string& sIcon = "laba.png")
{
    // The description goes into Text2 and the use text is derived from the name, so "Horn" gets
    // "used Horn".
    std::unique_ptr<Nx::item::ItemDetailInfo> pInfo(new Nx::item::ItemDetailInfo);
    pInfo->TID = uTID;
    pInfo->Name = sName;
    pInfo->Text2 = sDescription;
    pInfo->Kind = uKind;
    pInfo->Icon = sIcon;
    pInfo->UseText = "used " + sName;
    // The manager takes ownership of the info.
    kInfo.InsertItemInfo(std::move(pInfo));
}

// The bench with the install's documents, the texts "T<id>" of the ids
// given, and the room's state.
class RoomPanelBench : public PanelBench
{
protected:
    // Each id becomes a row of the id and "T" followed by it, so 12 reads "T12"; the table is
    // written into the scratch folder and loaded, and a failed load ends the set-up before the
    // lobby UI is copied.
    void SetUpRoom(const std::vector<int>& kTextIDs)
    {
        std::vector<ClientTest::TableRow> kRows;
        for (int iID : kTextIDs)
            kRows.push_back({std::to_string(iID), "T" + std::to_string(iID)});
        ASSERT_TRUE(m_texts.LoadTable(
            ClientTest::PutTable(m_scratch, "roomtext.tab", ClientTest::TableText(kRows)).c_str(), 0));
        CopyLobbyUI();
    }
    // Each call makes a new host on the same m_kRoom, owned by the caller.
    std::unique_ptr<Nx::RoomPanelHost> Host()
    {
        return std::unique_ptr<Nx::RoomPanelHost>(new RecordingRoomHost(m_kRoom));
    }
    // The calls heard so far, then forgotten.
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> kCalls;
        // The swap leaves m_kRoom.kCalls empty for the next requests.
        kCalls.swap(m_kRoom.kCalls);
        return kCalls;
    }
    // A left click (press and release) at the area's centre.
    void Click(Nx::UIArea* pArea)
    {
        ASSERT_NE(nullptr, pArea);
        const Nx::Vector2i at = Centre(pArea);
        // The press and the release go to the same point, the area's centre.
        Key(pArea, 240, true, at);
        Key(pArea, 240, false, at);
    }
    std::string LabelText(Nx::UIArea* pParent, const char* pcName)
    {
        Nx::UILabel* pLabel = m_pUI->FindLabel(pParent, pcName);
        return pLabel ? pLabel->GetText().c_str() : "<none>";
    }

    // Every host made by Host refers to this, so it must outlive them.
    RoomState m_kRoom;
};
} // namespace PanelTest
