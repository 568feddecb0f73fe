#include "Players.h"

#include "Server.h"

#include "player/NetEntity.h"
#include "player/PlayerElements.h"
#include "player/PlayerMsgs.h"

#include "Distributed/TDsStub.h"
#include "Sync/TScInteger.h"
#include "Sync/TScString.h"

namespace platformserver
{
namespace
{
// The magnitude of the elements a proxy may change (State, PartyID, PartyLeader).
const int kLowestUploadable = 35;
} // namespace

ServerPlayerObject::ServerPlayerObject(const ScenarioPlayer& kPlayer, const Directory& kDirectory)
    : m_kDirectory(kDirectory)
{
    SetEntityTypeValue(Nx::PLAYER_ENTITY_TYPE);
    m_kElements.resize(Nx::kPlayerElements.size());
    for (const Nx::PlayerElement& kRow : Nx::kPlayerElements)
    {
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
                pInt->SetAutoClamp(true);
            }
            pElement = std::move(pInt);
        }
        pElement->SetElementID(kRow.iElementID);
        pElement->SetSyncLevel(kRow.iSyncLevel);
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
    SetInt(Nx::PLAYER_INDEX_MONEY, kPlayer.iMoney);
    SetInt(Nx::PLAYER_INDEX_GAME_MONEY, kPlayer.iGameMoney);
    SetInt(Nx::PLAYER_INDEX_MATCH_ID, kPlayer.iMatchID);
}

ServerPlayerObject::~ServerPlayerObject()
{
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
    if (auto* pInt = dynamic_cast<TScInteger*>(GetSyncElement(iIndex)))
        *pInt = iValue;
}

int ServerPlayerObject::GetInt(int iIndex) const
{
    const TScElement* pElement =
        iIndex >= 0 && size_t(iIndex) < m_kElements.size() ? m_kElements[size_t(iIndex)].get() : nullptr;
    const auto* pInt = dynamic_cast<const TScInteger*>(pElement);
    return pInt ? pInt->GetValue() : 0;
}

int ServerPlayerObject::VipTimeLen(int iKind) const
{
    const int iSlot = Nx::NetEntity::BUFF_SLOT_VIP;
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
    return pName ? pName->GetValue().GetBuffer() : "";
}

Nx::PlayerData MakePlayerData(const ScenarioPlayer& kPlayer)
{
    Nx::PlayerData kData;
    kData.iPlayerID = kPlayer.iPlayerID;
    kData.sName = kPlayer.sName;
    kData.iLevel = kPlayer.iLevel;
    kData.iGender = kPlayer.iGender;
    kData.iMoney = kPlayer.iMoney;
    kData.iGameMoney = kPlayer.iGameMoney;
    return kData;
}
} // namespace platformserver
