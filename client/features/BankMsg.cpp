/*
 * Registers with the distributed system the factories of the five bank result messages the client
 * receives.
 */
#include "features/BankMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
bool InsertBankFactoryEntries(TDsSystem& system)
{
    // The && chain stops at the first failed insert, and the result tells whether all five went
    // in.
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_SAVE_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_WITHDRAW_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_TRANSFER_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_CHANGEPSW_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_BANKINFO_RESULT>);
}
} // namespace Nx
