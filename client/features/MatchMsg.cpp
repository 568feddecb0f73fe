#include "features/MatchMsg.h"

#include "base/SubSystem.h"

#include "Utility/TUtMemoryStream.h"

namespace Nx
{
bool SMCMSG_GAME_COMMON::WriteUp(int iKind, const std::string& sText)
{
    TUtMemoryStream& kStream = *GetSendStream();
    BeginFields(kStream);
    return WriteField(kStream, 0, 8) && WriteField(kStream, iKind, 8) && WriteText(kStream, sText);
}

bool SMCMSG_GAME_COMMON::ReadUp(int& iZero, int& iKind, std::string& sText)
{
    TUtMemoryStream& kStream = *GetRecvStream();
    BeginFields(kStream);
    return ReadField(kStream, iZero, 8) && ReadField(kStream, iKind, 8) && ReadText(kStream, sText);
}
} // namespace Nx
