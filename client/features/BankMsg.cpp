#include "features/BankMsg.h"

#include "Distributed/TDsSystem.h"
#include "Distributed/TUtSerialFactEntry.h"

namespace Nx
{
bool BankAmountsMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, int(m_uMoney), 32) && WriteField(stream, int(m_uGameMoney), 32);
}

bool BankAmountsMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_uMoney, 32) && ReadField(stream, m_uGameMoney, 32);
}

bool BankResultMsg::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8);
}

bool BankResultMsg::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8);
}

bool BANKMSG_CC_WITHDRAW::SerializeTo(TUtStream& stream)
{
    return BankAmountsMsg::SerializeTo(stream) && WriteText(stream, m_strPassword);
}

bool BANKMSG_CC_WITHDRAW::SerializeFrom(TUtStream& stream)
{
    return BankAmountsMsg::SerializeFrom(stream) && ReadText(stream, m_strPassword);
}

bool BANKMSG_CC_TRANSFER::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteText(stream, m_strReceiver) && WriteField(stream, int(m_uMoney), 32) &&
           WriteField(stream, int(m_uGameMoney), 32) && WriteText(stream, m_strPassword);
}

bool BANKMSG_CC_TRANSFER::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadText(stream, m_strReceiver) && ReadField(stream, m_uMoney, 32) &&
           ReadField(stream, m_uGameMoney, 32) && ReadText(stream, m_strPassword);
}

bool BANKMSG_CC_TRANSFER_RESULT::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteField(stream, m_cResult, 8) && WriteText(stream, m_strSender) &&
           WriteText(stream, m_strReceiver) && WriteField(stream, int(m_uValue1), 32) &&
           WriteField(stream, int(m_uValue2), 32);
}

bool BANKMSG_CC_TRANSFER_RESULT::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadField(stream, m_cResult, 8) && ReadText(stream, m_strSender) &&
           ReadText(stream, m_strReceiver) && ReadField(stream, m_uValue1, 32) &&
           ReadField(stream, m_uValue2, 32);
}

bool BANKMSG_CC_CHANGEPSW::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return WriteText(stream, m_strOld) && WriteText(stream, m_strNew);
}

bool BANKMSG_CC_CHANGEPSW::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return ReadText(stream, m_strOld) && ReadText(stream, m_strNew);
}

bool BANKMSG_CC_REQUEST_BANKINFO::SerializeTo(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool BANKMSG_CC_REQUEST_BANKINFO::SerializeFrom(TUtStream& stream)
{
    BeginFields(stream);
    return true;
}

bool InsertBankFactoryEntries(TDsSystem& system)
{
    return system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_SAVE_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_WITHDRAW_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_TRANSFER_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_CHANGEPSW_RESULT>) &&
           system.InsertMsgFactoryEntry(new TUtSerialFactEntryT<BANKMSG_CC_BANKINFO_RESULT>);
}
} // namespace Nx
