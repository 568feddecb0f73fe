#include "features/LoginMsg.h"

#include "base/SubSystem.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtMemoryStream.h"

#include <algorithm>

namespace Nx
{
namespace Login
{
void WipeText(std::string& sText)
{
    volatile char* pc = sText.empty() ? nullptr : &sText[0];
    for (size_t i = 0; i < sText.size(); ++i)
        pc[i] = 0;
    sText.clear();
}

bool SIMSG_TEST::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteText(stream, m_sText);
}

bool SIMSG_TEST::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadText(stream, m_sText);
}

SLMSG_LOGIN::~SLMSG_LOGIN()
{
    WipeText(m_sPassword);
}

bool SLMSG_LOGIN::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteText(stream, m_sAccount) && WriteText(stream, m_sPassword) &&
           WriteField(stream, int(m_uVersion), 32) && WriteText(stream, m_sMachineID);
}

bool SLMSG_LOGIN::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadText(stream, m_sAccount) && ReadText(stream, m_sPassword) &&
           ReadField(stream, m_uVersion, 32) && ReadText(stream, m_sMachineID);
}

void SLMSG_LOGIN::Reset()
{
    WipeText(m_sPassword);
}

bool SLMSG_LOGIN_RESULT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8) && WriteField(stream, m_iIdentityKey, 32) &&
           WriteField(stream, m_iAccountID, 32);
}

bool SLMSG_LOGIN_RESULT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8) && ReadField(stream, m_iIdentityKey, 32) &&
           ReadField(stream, m_iAccountID, 32);
}

bool SLMSG_GAMEBASE_LIST::WriteList(const std::vector<GamebaseEntry>& kEntries)
{
    if (kEntries.size() > 255)
        return false;
    TUtMemoryStream& stream = *GetSendStream();
    stream.Reset();
    BeginFields(stream);
    if (!WriteField(stream, int(kEntries.size()), 8))
        return false;
    for (const GamebaseEntry& kEntry : kEntries)
        if (!WriteField(stream, kEntry.wID, 16) || !WriteField(stream, int(kEntry.uValue), 32))
            return false;
    return true;
}

TDsMsg* GamebaseListEntry::CreateCopy(const TDsMsg&) const
{
    TUtAssert("SLMSG_GAMEBASE_LIST is never copied");
}

bool SLMSG_CLIENT_SELECT_GAMEBASE::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_btGamebaseID, 8) && WriteField(stream, m_iGamebaseValue, 32);
}

bool SLMSG_CLIENT_SELECT_GAMEBASE::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_btGamebaseID, 8) && ReadField(stream, m_iGamebaseValue, 32);
}
} // namespace Login
} // namespace Nx
