/*
 * Copies, serializes and prints a score record's nine 32-bit fields.
 */
#include "Score/VSvEnScoreInfo.h"

#include "Utility/TUtMemoryStream.h"

#include <cstdio>

VSvEnScoreInfo& VSvEnScoreInfo::operator=(const VSvEnScoreInfo& other)
{
    for (int i = 0; i < FIELD_COUNT; ++i)
        m_aiFields[i] = other.m_aiFields[i];
    return *this;
}

bool VSvEnScoreInfo::SerializeTo(TUtMemoryStream& stream)
{
    for (int32_t iField : m_aiFields)
        if (!stream.WriteInt(iField, 32))
            return false;
    return true;
}

bool VSvEnScoreInfo::SerializeFrom(TUtMemoryStream& stream)
{
    // Reads into a local array and assigns only after all nine reads succeed, so a read that fails
    // at, say, the fifth field leaves all nine members unchanged.
    int32_t aiRead[FIELD_COUNT] = {};
    for (int32_t& iField : aiRead)
    {
        int iValue = 0;
        if (!stream.ReadInt(iValue, 32))
            return false;
        iField = iValue;
    }
    for (int i = 0; i < FIELD_COUNT; ++i)
        m_aiFields[i] = aiRead[i];
    return true;
}

std::string VSvEnScoreInfo::DumpText() const
{
    char acLine[320];
    // snprintf cuts off a line longer than 320 bytes. Score is printed before AppMoney, unlike
    // their order in the array, and PeaceRound is computed rather than stored.
    std::snprintf(acLine, sizeof(acLine),
                  " VSvEnScoreInfo: \t PlayerID= %d\t AppID= %d\t Score= %d\t AppMoney= %d\t PeaceRound= %d"
                  "\t WinRound= %d\t LoseRound= %d\t Status= %d\n",
                  GetPlayerID(), GetAppID(), GetScore(), GetAppMoney(), GetPeaceRound(), GetWinRound(),
                  GetLoseRound(), GetStatus());
    return acLine;
}

void VSvEnScoreInfo::Dump() const
{
    std::fputs(DumpText().c_str(), stdout);
}
