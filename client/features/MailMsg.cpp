/*
 * Moves a mail record to and from a stream through the field writer and reader under the mail
 * rules, in whatever mode the stream is already in. It also registers the mail message kinds with
 * a system, one factory entry per kind.
 */
#include "features/MailMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
namespace mail
{
bool CMailDetails::Pack(TUtStream& stream) const
{
    TDsFieldWriter<MailFieldRules> io(stream);
    // The writer only reads the fields.
    const bool bOk = const_cast<CMailDetails&>(*this).Fields(io);
    // Both the field list and the writer's own state must report success for the record to count
    // as packed.
    return bOk && io.Ok();
}

bool CMailDetails::Unpack(TUtStream& stream)
{
    TDsFieldReader<MailFieldRules> io(stream);
    return Fields(io);
}

namespace
{
template <class... Msgs> bool InsertMailEntries(TDsSystem& system)
{
    bool bOk = true;
    // In the order given; the first refusal stops the rest.
    ((bOk = bOk && system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<Msgs>)), ...);
    return bOk;
}
} // namespace

bool InsertMailFactoryEntries(TDsSystem& system)
{
    // The seven received kinds go in id order, 17 to 23; the first refusal leaves the rest
    // unregistered.
    return InsertMailEntries<CCmCtMailSysMsg_RequestUnreadMailNumResult, CCmCtMailSysMsg_OpenMailBoxResult,
                             CCmCtMailSysMsg_SendMailResult, CCmCtMailSysMsg_ReadMailResult,
                             CCmCtMailSysMsg_DeleteMailResult, CCmCtMailSysMsg_GainAttachedPackageResult,
                             CCmCtMailSysMsg_RecvedNewMail>(system);
}

bool InsertMailRequestEntries(TDsSystem& system)
{
    return InsertMailEntries<CCmMailSysMsg_RequestUnreadMailNum, CCmMailSysMsg_OpenMailBox,
                             CCmMailSysMsg_SendMail, CCmMailSysMsg_ReadMail, CCmMailSysMsg_DeleteMail,
                             CCmMailSysMsg_GainAttachedPackage>(system);
}
} // namespace mail
} // namespace Nx
