/*
 * Builds the client's player entity from the player element table and passes the base's sync
 * callbacks on to the linked player. The constructor registers one sync element per table row past
 * the base's own three, then applies the ranges. Buff accessors check the slot before indexing the
 * value array.
 */
#include "player/NetEntity.h"

#include "player/Player.h"

#include "Utility/TUtReport.h"

namespace Nx
{
namespace
{
bool ValidSlot(int iSlot, const char* pcTitle)
{
    if (iSlot >= 0 && iSlot < PLAYER_BUFF_SLOTS)
        return true;
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, pcTitle, "buff slot %d is not in 0..%d", iSlot,
              PLAYER_BUFF_SLOTS - 1);
    return false;
}
} // namespace

NetEntity::NetEntity(int iEntityType, VSvEsEntitySystem* pListener) : VSvGameObjEntity(pListener)
{
    SetEntityTypeValue(iEntityType);
    for (const PlayerElement& kRow : kPlayerElements)
    {
        if (kRow.iIndex < PLAYER_INDEX_PLAYER_ID)
            continue; // the base's own three
        TScElement* pElement = &m_kValues[kRow.iIndex];
        // A text row registers the name element in place of its value slot, which is why that slot
        // in m_kValues stays unused; only integer rows get their initial value here.
        if (kRow.bText)
            pElement = &m_kName;
        else
            m_kValues[kRow.iIndex] = kRow.iInitial;
        pElement->SetElementID(kRow.iElementID);
        pElement->SetSyncLevel(kRow.iSyncLevel);
        AddSyncElement(pElement);
        if (kRow.bText)
            m_kName = "";
    }
    // Ranges are applied only after every element is registered, so they act on the initial values
    // set above.
    ApplyRanges();
}

NetEntity::~NetEntity()
{
    // The player is unlinked only when it still points back at this entity, so a player already
    // moved to another entity keeps its link.
    if (m_pPlayer != nullptr && m_pPlayer->GetNetEntity() == this)
        m_pPlayer->ForgetNetEntity();
    m_pPlayer = nullptr;
}

void NetEntity::OnSyncNotify(uint16_t uNotifyTag)
{
    if (m_pPlayer != nullptr)
        m_pPlayer->OnAttributeEvent(uNotifyTag);
    VSvGameObjEntity::OnSyncNotify(uNotifyTag);
}

void NetEntity::OnSyncElementChanged(int iIndex, TScElement* pElement)
{
    if (m_pPlayer != nullptr)
        m_pPlayer->OnAttributeChanged(iIndex, pElement);
}

void NetEntity::OnSyncActiveChanged(bool bActive)
{
    if (m_pPlayer != nullptr)
        m_pPlayer->OnEntityNotify(bActive ? 1 : 0);
}

bool NetEntity::AcceptSyncLevels(TDsStub* /*pStub*/, int /*iSyncLevelDL*/, int /*iSyncLevelUL*/)
{
    // Every sync level a stub offers is accepted.
    return true;
}

void NetEntity::SetPlayerName(const char* pcName)
{
    m_kName = pcName != nullptr ? pcName : "";
}

void NetEntity::GetPlayerName(std::string& sName) const
{
    sName = m_kName.GetValue().GetBuffer();
}

void NetEntity::SetBuff(int iSlot, int iValue)
{
    if (ValidSlot(iSlot, "NetEntity::SetBuff Warning !"))
        SetValue(PlayerBuffIndex(iSlot), iValue);
}

int NetEntity::GetBuff(int iSlot) const
{
    // Reads check the slot silently and answer 0 for one outside 0..PLAYER_BUFF_SLOTS-1.
    return iSlot >= 0 && iSlot < PLAYER_BUFF_SLOTS ? GetValue(PlayerBuffIndex(iSlot)) : 0;
}

void NetEntity::SetBuffFrame(int iSlot, int iValue)
{
    if (ValidSlot(iSlot, "NetEntity::SetBuffFrame Warning !"))
        SetValue(PlayerBuffFrameIndex(iSlot), iValue);
}

int NetEntity::GetBuffFrame(int iSlot) const
{
    return iSlot >= 0 && iSlot < PLAYER_BUFF_SLOTS ? GetValue(PlayerBuffFrameIndex(iSlot)) : 0;
}

void NetEntity::SetAttributeRanges()
{
    ApplyRanges();
}

void NetEntity::ApplyRanges()
{
    // Runs from the constructor and from SetAttributeRanges, so each call lifts the level and
    // resets the listed attributes again.
    if (GetValue(PLAYER_INDEX_LEVEL) < 1)
        SetValue(PLAYER_INDEX_LEVEL, 1);
    for (const PlayerElement& kRow : kPlayerElements)
    {
        if (!kRow.bRanged)
            continue;
        TScInteger& kValue = m_kValues[kRow.iIndex];
        kValue.SetRange(kRow.iMin, kRow.iMax, true);
        kValue.SetAutoClamp(true);
    }
    // These start from 0 whenever the ranges are given again.
    for (int iIndex : {PLAYER_INDEX_STATUS, PLAYER_INDEX_BLACK_OPTIONS, PLAYER_INDEX_CLUB_ID,
                       PLAYER_INDEX_CLUB_MEMBER_CLASS, PLAYER_INDEX_PARTY_ID, PLAYER_INDEX_PARTY_LEADER,
                       PLAYER_INDEX_PARTY_LIGHT, PLAYER_INDEX_MODE})
        SetValue(iIndex, 0);
}

NetEntity* CreateNetEntity(int iEntityType)
{
    // Both ends of the type range are accepted.
    if (iEntityType < ENTITY_TYPE_BEGINE || iEntityType > ENTITY_TYPE_END)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, "CreateNetEntity Warning !",
                  "entity type %d is not in %d..%d", iEntityType, int(ENTITY_TYPE_BEGINE),
                  int(ENTITY_TYPE_END));
        return nullptr;
    }
    return new NetEntity(iEntityType);
}
} // namespace Nx
