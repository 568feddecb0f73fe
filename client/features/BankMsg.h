// The bank messages of system 9 between the client and the region server:
// saves, withdrawals, transfers, password changes and the balances. Bank
// passwords travel only as digests; a message that ends before its last
// field is refused whole.
#pragma once

#include "base/FieldMsg.h"
#include "base/SubSystem.h"

#include "Distributed/TDsMsg.h"

#include <cstdint>
#include <string>

class TDsSystem;

namespace Nx
{
enum
{
    BANK_SYSTEM_ID = 9,
};

enum
{
    ID_OF_BANKMSG_CC_SAVE = 1,
    ID_OF_BANKMSG_CC_SAVE_RESULT = 2,
    ID_OF_BANKMSG_CC_WITHDRAW = 3,
    ID_OF_BANKMSG_CC_WITHDRAW_RESULT = 4,
    ID_OF_BANKMSG_CC_TRANSFER = 5,
    ID_OF_BANKMSG_CC_TRANSFER_RESULT = 6,
    ID_OF_BANKMSG_CC_CHANGEPSW = 7,
    ID_OF_BANKMSG_CC_CHANGEPSW_RESULT = 8,
    ID_OF_BANKMSG_CC_REQUEST_BANKINFO = 9,
    ID_OF_BANKMSG_CC_BANKINFO_RESULT = 10,
};

#define NX_BANK_MSG(ClassName)                                                                               \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return BANK_SYSTEM_ID;                                                                               \
    }

// u32 money, u32 game money: a save, and the balances.
class BankAmountsMsg : public FieldMsg<BankAmountsMsg>
{
public:
    int GetType() const override { return BANK_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_uMoney, 32) && io(m_uGameMoney, 32); }

    uint32_t m_uMoney = 0;
    uint32_t m_uGameMoney = 0;
};

// i8 result.
class BankResultMsg : public FieldMsg<BankResultMsg>
{
public:
    int GetType() const override { return BANK_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }

    int8_t m_cResult = 0;
};

class BANKMSG_CC_SAVE : public BankAmountsMsg
{
    TDS_MSG_CLASS(BANKMSG_CC_SAVE, ID_OF_BANKMSG_CC_SAVE)
};

class BANKMSG_CC_SAVE_RESULT : public BankResultMsg
{
    TDS_MSG_CLASS(BANKMSG_CC_SAVE_RESULT, ID_OF_BANKMSG_CC_SAVE_RESULT)
};

// u32 money, u32 game money, the password digest.
class BANKMSG_CC_WITHDRAW : public FieldMsg<BANKMSG_CC_WITHDRAW, BankAmountsMsg>
{
    TDS_MSG_CLASS(BANKMSG_CC_WITHDRAW, ID_OF_BANKMSG_CC_WITHDRAW)
public:
    template <class Io> bool Fields(Io& io) { return BankAmountsMsg::Fields(io) && io(m_strPassword); }

    std::string m_strPassword;
};

class BANKMSG_CC_WITHDRAW_RESULT : public BankResultMsg
{
    TDS_MSG_CLASS(BANKMSG_CC_WITHDRAW_RESULT, ID_OF_BANKMSG_CC_WITHDRAW_RESULT)
};

// The receiver's name, u32 money, u32 game money, the password digest.
class BANKMSG_CC_TRANSFER : public FieldMsg<BANKMSG_CC_TRANSFER>
{
    NX_BANK_MSG(BANKMSG_CC_TRANSFER)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_strReceiver) && io(m_uMoney, 32) && io(m_uGameMoney, 32) && io(m_strPassword);
    }

    std::string m_strReceiver;
    uint32_t m_uMoney = 0;
    uint32_t m_uGameMoney = 0;
    std::string m_strPassword;
};

// i8 result, the sender's and the receiver's names, two u32 (carried).
class BANKMSG_CC_TRANSFER_RESULT : public FieldMsg<BANKMSG_CC_TRANSFER_RESULT>
{
    NX_BANK_MSG(BANKMSG_CC_TRANSFER_RESULT)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_strSender) && io(m_strReceiver) && io(m_uValue1, 32) &&
               io(m_uValue2, 32);
    }

    int8_t m_cResult = 0;
    std::string m_strSender;
    std::string m_strReceiver;
    uint32_t m_uValue1 = 0;
    uint32_t m_uValue2 = 0;
};

// The old and the new password digests.
class BANKMSG_CC_CHANGEPSW : public FieldMsg<BANKMSG_CC_CHANGEPSW>
{
    NX_BANK_MSG(BANKMSG_CC_CHANGEPSW)
public:
    template <class Io> bool Fields(Io& io) { return io(m_strOld) && io(m_strNew); }

    std::string m_strOld;
    std::string m_strNew;
};

class BANKMSG_CC_CHANGEPSW_RESULT : public BankResultMsg
{
    TDS_MSG_CLASS(BANKMSG_CC_CHANGEPSW_RESULT, ID_OF_BANKMSG_CC_CHANGEPSW_RESULT)
};

class BANKMSG_CC_REQUEST_BANKINFO : public FieldMsg<BANKMSG_CC_REQUEST_BANKINFO>
{
    NX_BANK_MSG(BANKMSG_CC_REQUEST_BANKINFO)
public:
    template <class Io> bool Fields(Io&) { return true; }
};

class BANKMSG_CC_BANKINFO_RESULT : public BankAmountsMsg
{
    TDS_MSG_CLASS(BANKMSG_CC_BANKINFO_RESULT, ID_OF_BANKMSG_CC_BANKINFO_RESULT)
};

// The entries of the five results, in the bank system's order.
bool InsertBankFactoryEntries(TDsSystem& system);
} // namespace Nx
