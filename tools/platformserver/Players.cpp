/*
 * Holds each account's money, bank, item packages, score records and pending rewards (Purses,
 * built once from the scenario), and the server-side player objects whose synced elements the
 * clients see. A player object with a purse registers as one of its holders. Money writes then go
 * through the purse, which pushes the value into every holder's element and keeps the clamped
 * result, so the record and every object of the account agree. Score changes fan out to views
 * registered by id. A player object's destructor edits its purse's holder list, so the purse has
 * to outlive it.
 */
#include "Players.h"

#include "Server.h"

#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerMsgs.h"

#include "Distributed/TDsStub.h"
#include "Sync/TScInteger.h"
#include "Sync/TScString.h"

#include <algorithm>

namespace platformserver
{
namespace
{
// The magnitude of the elements a proxy may change (State, PartyID, PartyLeader).
const int kLowestUploadable = 35;
} // namespace

// ---------------------------------------------------------------------------
// Purses

int Purse::Get(int iIndex) const
{
    // Only the two money indices have a value; any other index reads 0.
    return iIndex == Nx::PLAYER_INDEX_MONEY        ? m_iMoney
           : iIndex == Nx::PLAYER_INDEX_GAME_MONEY ? m_iGameMoney
                                                   : 0;
}

void Purse::Set(int iIndex, int iValue)
{
    int* pValue = iIndex == Nx::PLAYER_INDEX_MONEY        ? &m_iMoney
                  : iIndex == Nx::PLAYER_INDEX_GAME_MONEY ? &m_iGameMoney
                                                          : nullptr;
    // Writes to any other index are ignored.
    if (pValue == nullptr)
        return;
    // The elements' range applies to the record too.
    for (ServerPlayerObject* pHolder : m_kHolders)
        iValue = pHolder->SetElement(iIndex, iValue);
    *pValue = iValue;
}

Purses::Purses(const Scenario& kScenario)
{
    // Purses are made for bank, bag, item, score and reward accounts even when no scenario player
    // has that account.
    for (const ScenarioPlayer& kPlayer : kScenario.kPlayers)
        if (kPlayer.iAccountID != 0)
        {
            Purse& kPurse = m_kPurses[kPlayer.iAccountID];
            kPurse.m_iMoney = kPlayer.iMoney;
            kPurse.m_iGameMoney = kPlayer.iGameMoney;
        }
    for (const ScenarioBank& kBank : kScenario.kBanks)
    {
        Purse& kPurse = m_kPurses[kBank.iAccount];
        kPurse.m_bBank = true;
        kPurse.m_kBank = BankRecord{kBank.iMoney, kBank.iGameMoney, kBank.sDigest};
    }
    for (const ItemBag& kBag : kScenario.kItemBags)
    {
        Purse& kPurse = m_kPurses[kBag.iAccountID];
        kPurse.m_bPackage = true;
        // The package grows to cover the bag index. For example, bag 2 in an empty package gives a
        // size of 3.
        if (kPurse.m_kPackage.size() <= size_t(kBag.iBag))
            kPurse.m_kPackage.resize(size_t(kBag.iBag) + 1);
        kPurse.m_kPackage[size_t(kBag.iBag)].iOpenSlots = kBag.iOpenSlots;
    }
    for (const ScenarioItem& kItem : kScenario.kItems)
    {
        Purse& kPurse = m_kPurses[kItem.iAccountID];
        kPurse.m_bPackage = true;
        if (kPurse.m_kPackage.size() <= size_t(kItem.iBag))
            kPurse.m_kPackage.resize(size_t(kItem.iBag) + 1);
        Nx::item::ItemData kRecord;
        kRecord.TID = uint32_t(kItem.iTID);
        kRecord.Count = uint32_t(kItem.iCount);
        kRecord.Slot = uint16_t(kItem.iSlot);
        // A later item for the same bag and slot overwrites the earlier one.
        kPurse.m_kPackage[size_t(kItem.iBag)].kSlots[kRecord.Slot] = kRecord;
    }
    for (const ScenarioScore& kScore : kScenario.kScores)
        m_kPurses[kScore.iAccountID].m_kScores[kScore.iAppID] = kScore;
    for (const ScenarioReward& kReward : kScenario.kRewards)
        m_kPurses[kReward.iAccountID].m_kPendingRewards.push_back(kReward);
    // Drops any purse that a row with account 0 created above.
    m_kPurses.erase(0);
}

Purse* Purses::Find(int iAccountID)
{
    auto it = m_kPurses.find(iAccountID);
    return it == m_kPurses.end() ? nullptr : &it->second;
}

const Purse* Purses::Find(int iAccountID) const
{
    auto it = m_kPurses.find(iAccountID);
    return it == m_kPurses.end() ? nullptr : &it->second;
}

int Purses::AddScoreView(ScoreView fnView)
{
    m_kScoreViews[m_iNextView] = std::move(fnView);
    // Ids only grow, so a removed view's id is never handed out again.
    return m_iNextView++;
}

void Purses::RemoveScoreView(int iID)
{
    m_kScoreViews.erase(iID);
}

void Purses::ScoreChanged(int iAccountID, int iAppID)
{
    for (const auto& kView : m_kScoreViews)
        kView.second(iAccountID, iAppID);
}

// ---------------------------------------------------------------------------
// Player objects

ServerPlayerObject::ServerPlayerObject(const ScenarioPlayer& kPlayer, const Directory& kDirectory,
                                       Purse* pPurse)
    : m_kDirectory(kDirectory), m_pPurse(pPurse)
{
    SetEntityTypeValue(Nx::PLAYER_ENTITY_TYPE);
    // Sized to the full element table so that a row's index addresses its slot directly.
    m_kElements.resize(Nx::kPlayerElements.size());
    for (const Nx::PlayerElement& kRow : Nx::kPlayerElements)
    {
        // Slots below the player id stay null, so GetInt returns 0 for them.
        if (kRow.iIndex < Nx::PLAYER_INDEX_PLAYER_ID)
            continue; // the base's
        std::unique_ptr<TScElement> pElement;
        if (kRow.bText)
            pElement = std::make_unique<TScString>("", kRow.iMax);
        else
        {
            auto pInt = std::make_unique<TScInteger>(kRow.iInitial);
            if (kRow.bRanged)
            {
                pInt->SetRange(kRow.iMin, kRow.iMax, true);
                // With auto clamp on, an assignment outside the range is stored clamped.
                // SetElement relies on this.
                pInt->SetAutoClamp(true);
            }
            pElement = std::move(pInt);
        }
        pElement->SetElementID(kRow.iElementID);
        pElement->SetSyncLevel(kRow.iSyncLevel);
        // The element is registered before the move, and the object it points to stays owned by
        // m_kElements.
        AddSyncElement(pElement.get());
        m_kElements[size_t(kRow.iIndex)] = std::move(pElement);
    }
    SetPlayer(kPlayer.iAccountID);
    SetInt(Nx::PLAYER_INDEX_PLAYER_ID, kPlayer.iPlayerID);
    SetName(kPlayer.sName);
    SetInt(Nx::PLAYER_INDEX_LEVEL, kPlayer.iLevel);
    SetInt(Nx::PLAYER_INDEX_GENDER, kPlayer.iGender);
    SetInt(Nx::PLAYER_INDEX_JOB, kPlayer.iJob);
    SetInt(Nx::PLAYER_INDEX_GM_RIGHT, kPlayer.iGMRight);
    SetInt(Nx::PLAYER_INDEX_MATCH_ID, kPlayer.iMatchID);
    // Without a purse, SetInt goes straight to the elements.
    if (m_pPurse == nullptr)
    {
        SetInt(Nx::PLAYER_INDEX_MONEY, kPlayer.iMoney);
        SetInt(Nx::PLAYER_INDEX_GAME_MONEY, kPlayer.iGameMoney);
        return;
    }
    // Registered as a holder first, then the elements are loaded with SetElement, not SetInt. This
    // clamps only this object's elements and leaves the purse and its other holders unchanged.
    m_pPurse->m_kHolders.push_back(this);
    for (int iIndex : {Nx::PLAYER_INDEX_MONEY, Nx::PLAYER_INDEX_GAME_MONEY})
        SetElement(iIndex, m_pPurse->Get(iIndex));
}

ServerPlayerObject::~ServerPlayerObject()
{
    if (m_pPurse)
    {
        std::vector<ServerPlayerObject*>& kHolders = m_pPurse->m_kHolders;
        // Removes this object from the purse's holders so that Purse::Set no longer reaches it.
        kHolders.erase(std::remove(kHolders.begin(), kHolders.end(), this), kHolders.end());
    }
    // The elements leave the object's list before they go.
    Unregister();
}

bool ServerPlayerObject::AcceptSyncLevels(TDsStub* pStub, int /*iSyncLevelDL*/, int iSyncLevelUL)
{
    // Below the proxy-changeable elements' level nothing can come up.
    if (iSyncLevelUL < kLowestUploadable)
        return true;
    const Directory::Client* pClient = pStub ? m_kDirectory.FindClient(pStub->StubID()) : nullptr;
    return pClient != nullptr && GetAccountID() != 0 && pClient->iAccountID == GetAccountID();
}

void ServerPlayerObject::SetInt(int iIndex, int iValue)
{
    if (m_pPurse && (iIndex == Nx::PLAYER_INDEX_MONEY || iIndex == Nx::PLAYER_INDEX_GAME_MONEY))
        m_pPurse->Set(iIndex, iValue);
    else
        SetElement(iIndex, iValue);
}

int ServerPlayerObject::SetElement(int iIndex, int iValue)
{
    // Returns the value actually stored after clamping. For a missing or text element it returns
    // the input unchanged, which Purse::Set relies on.
    auto* pInt = dynamic_cast<TScInteger*>(GetSyncElement(iIndex));
    if (pInt == nullptr)
        return iValue;
    *pInt = iValue;
    return pInt->GetValue();
}

int ServerPlayerObject::GetInt(int iIndex) const
{
    // Out-of-range, skipped and text slots all read 0.
    const TScElement* pElement =
        iIndex >= 0 && size_t(iIndex) < m_kElements.size() ? m_kElements[size_t(iIndex)].get() : nullptr;
    const auto* pInt = dynamic_cast<const TScInteger*>(pElement);
    return pInt ? pInt->GetValue() : 0;
}

int ServerPlayerObject::VipTimeLen(int iKind) const
{
    const int iSlot = Nx::NetEntity::BUFF_SLOT_VIP;
    // For example, a slot holding kind 1 with 300 left gives VipTimeLen(1) = 300 and VipTimeLen(2)
    // = 0.
    return GetInt(Nx::PlayerBuffIndex(iSlot)) == iKind ? GetInt(Nx::PlayerBuffFrameIndex(iSlot)) : 0;
}

void ServerPlayerObject::SetName(const std::string& sName)
{
    if (auto* pName = dynamic_cast<TScString*>(GetSyncElement(Nx::PLAYER_INDEX_PLAYER_NAME)))
        *pName = sName.c_str();
}

std::string ServerPlayerObject::GetName() const
{
    const auto* pName = dynamic_cast<const TScString*>(m_kElements[Nx::PLAYER_INDEX_PLAYER_NAME].get());
    // Empty when the slot holds no string element.
    return pName ? pName->GetValue().GetBuffer() : "";
}

Nx::PlayerData MakePlayerData(const ScenarioPlayer& kPlayer, const Purse* pPurse)
{
    Nx::PlayerData kData;
    kData.iPlayerID = kPlayer.iPlayerID;
    kData.sName = kPlayer.sName;
    kData.iLevel = kPlayer.iLevel;
    kData.iGender = kPlayer.iGender;
    // A purse, when given, supplies the money in place of the scenario's starting values.
    kData.iMoney = pPurse ? pPurse->Get(Nx::PLAYER_INDEX_MONEY) : kPlayer.iMoney;
    kData.iGameMoney = pPurse ? pPurse->Get(Nx::PLAYER_INDEX_GAME_MONEY) : kPlayer.iGameMoney;
    return kData;
}
} // namespace platformserver
