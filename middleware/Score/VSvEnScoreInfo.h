// One player's score record of one game: a container of a score map. Nine
// 32-bit fields travel in this order; drawn rounds are not stored but
// computed from the round counts.
#pragma once

#include "Sync/TScSyncMap.h"

#include <cstdint>
#include <string>

class VSvEnScoreInfo : public TScContainer
{
public:
    enum
    {
        FIELD_COUNT = 9,
        WIRE_BITS = FIELD_COUNT * 32,
    };

    VSvEnScoreInfo() = default;
    // The nine fields; the map and key stay this record's own.
    VSvEnScoreInfo& operator=(const VSvEnScoreInfo& other);

    // The nine fields as 32-bit integers in the stream's current mode.
    bool SerializeTo(TUtMemoryStream& stream) override;
    // A record that cannot be read whole keeps every field and answers false
    // (the stream keeps its error).
    bool SerializeFrom(TUtMemoryStream& stream) override;

    // " VSvEnScoreInfo: " and the named fields, each after a tab, then an end
    // of line; Dump writes it to the standard output.
    std::string DumpText() const;
    void Dump() const;

    int32_t GetFirstField() const { return m_aiFields[0]; }
    int32_t GetPlayerID() const { return m_aiFields[1]; }
    int32_t GetAppID() const { return m_aiFields[2]; }
    int32_t GetAppMoney() const { return m_aiFields[3]; }
    int32_t GetScore() const { return m_aiFields[4]; }
    int32_t GetRoundCount() const { return m_aiFields[5]; }
    int32_t GetWinRound() const { return m_aiFields[6]; }
    int32_t GetLoseRound() const { return m_aiFields[7]; }
    int32_t GetStatus() const { return m_aiFields[8]; }
    // Rounds neither won nor lost, in 32-bit arithmetic as the fields wrap.
    int32_t GetPeaceRound() const
    {
        return int32_t(uint32_t(GetRoundCount()) - uint32_t(GetWinRound()) - uint32_t(GetLoseRound()));
    }

    void SetFirstField(int32_t i) { m_aiFields[0] = i; }
    void SetPlayerID(int32_t i) { m_aiFields[1] = i; }
    void SetAppID(int32_t i) { m_aiFields[2] = i; }
    void SetAppMoney(int32_t i) { m_aiFields[3] = i; }
    void SetScore(int32_t i) { m_aiFields[4] = i; }
    void SetRoundCount(int32_t i) { m_aiFields[5] = i; }
    void SetWinRound(int32_t i) { m_aiFields[6] = i; }
    void SetLoseRound(int32_t i) { m_aiFields[7] = i; }
    void SetStatus(int32_t i) { m_aiFields[8] = i; }

private:
    int32_t m_aiFields[FIELD_COUNT] = {};
};
