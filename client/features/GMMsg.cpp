/*
 * Registers game-master message factories with a distributed system, one serial factory entry per
 * message type.
 */
#include "features/GMMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
namespace gm
{
namespace
{
template <class Msg> bool InsertGMEntry(TDsSystem& system)
{
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msg>);
}
} // namespace

bool InsertGMFactoryEntries(TDsSystem& system)
{
    // Each chain stops at the first insert that fails and returns false, leaving the entries
    // already inserted in place.
    return InsertGMEntry<SGMMSG_CLIENT_NEW_PETI_RESULT>(system) &&
           InsertGMEntry<SGMMSG_CLIENT_CHAT_TO_GM_RESULT>(system) &&
           InsertGMEntry<SGMMSG_GMTOOL_CHAT_TO_USR_RELAY>(system) &&
           InsertGMEntry<SGMMSG_GB2CT_PETI_RESOLVED>(system) && InsertGMEntry<SGMMSG_GMCMD_ACK>(system);
}

bool InsertGMRequestEntries(TDsSystem& system)
{
    return InsertGMEntry<SGMMSG_GMCMD_REQ>(system) && InsertGMEntry<SGMMSG_CLIENT_NEW_PETI>(system) &&
           InsertGMEntry<SGMMSG_CLIENT_CHAT_TO_GM>(system);
}
} // namespace gm
} // namespace Nx
