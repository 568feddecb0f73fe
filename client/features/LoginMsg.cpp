/*
 * Keeps the login password from lingering in memory. It also writes the gamebase list into the
 * send stream as an 8-bit count followed by pairs of a 16-bit id and a 32-bit value.
 */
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
    // Writing through a volatile pointer keeps the zeroing from being dropped before clear. An
    // empty text gives null, and the loop then does nothing.
    volatile char* pc = sText.empty() ? nullptr : &sText[0];
    for (size_t i = 0; i < sText.size(); ++i)
        pc[i] = 0;
    sText.clear();
}

SLMSG_LOGIN::~SLMSG_LOGIN()
{
    WipeText(m_sPassword);
}

void SLMSG_LOGIN::Reset()
{
    WipeText(m_sPassword);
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

} // namespace Login
} // namespace Nx
