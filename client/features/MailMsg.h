// The mail messages of system 108 between the client and the community
// server, and the mail record they carry.
//
// Unlike the other feature messages, every mail body travels in the
// stream's typed mode: each field with its type tag, bit count and end mark.
// A body switches typed mode on before its first field and off after its
// last, whether it was written or read. A message that ends before its last
// field is refused whole; a list's count is checked against the bits left
// before any record is made, and a count of 0 or below holds no records.
#pragma once

#include "base/FieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Utility/TUtStream.h"

#include <cstdint>
#include <string>
#include <vector>

class TDsSystem;

namespace Nx
{
namespace mail
{
enum
{
    MAIL_SYSTEM_ID = 108,
};

enum
{
    ID_OF_CCmMailSysMsg_RequestUnreadMailNum = 2,
    ID_OF_CCmMailSysMsg_OpenMailBox = 3,
    ID_OF_CCmMailSysMsg_SendMail = 4,
    ID_OF_CCmMailSysMsg_ReadMail = 5,
    ID_OF_CCmMailSysMsg_DeleteMail = 6,
    ID_OF_CCmMailSysMsg_GainAttachedPackage = 7,
    ID_OF_CCmCtMailSysMsg_RequestUnreadMailNumResult = 17,
    ID_OF_CCmCtMailSysMsg_OpenMailBoxResult = 18,
    ID_OF_CCmCtMailSysMsg_SendMailResult = 19,
    ID_OF_CCmCtMailSysMsg_ReadMailResult = 20,
    ID_OF_CCmCtMailSysMsg_DeleteMailResult = 21,
    ID_OF_CCmCtMailSysMsg_GainAttachedPackageResult = 22,
    ID_OF_CCmCtMailSysMsg_RecvedNewMail = 23,
};

// The result code every request but the open reads as success.
enum
{
    MAIL_RESULT_OK = 1,
    // The one failure of the open result.
    MAIL_OPEN_FAILED = 2,
};

// The field rules of the mail family: the stream's typed mode (which the
// message sets), narrow fields as their low bits.
struct MailFieldRules
{
    static constexpr bool PLAIN = false;
    static constexpr bool MASK_NARROW = true;
    static constexpr bool WRITE_ALL = false;
};

// One mail. Days left is the client's own and never travels.
class CMailDetails
{
public:
    enum
    {
        TYPE_PLAIN = 3,
        TYPE_ATTACHMENT = 4,
    };
    // The fewest bits a record takes in typed mode: every field's tag, bit
    // count and end mark, the strings empty.
    static constexpr uint32_t TYPED_INT_FRAME = 3 + 7 + 3;
    static constexpr uint32_t TYPED_EMPTY_STRING = 3 + 11 + 8 + 3;
    static constexpr uint32_t MIN_BITS = (8 + TYPED_INT_FRAME) + 6 * (32 + TYPED_INT_FRAME) +
                                         6 * TYPED_EMPTY_STRING + 2 * (1 + TYPED_INT_FRAME);

    virtual ~CMailDetails() = default;

    template <class Io> bool Fields(Io& io)
    {
        return io(m_cMailType, 8) && io(m_iMailID, 32) && io(m_iSenderID, 32) && io(m_iThirdID, 32) &&
               io(m_iItemID, 32) && io(m_iItemCount, 32) && io(m_iMoney, 32) && io(m_strSenderName) &&
               io(m_strReceiverName) && io(m_strSubject) && io(m_strText) && io(m_bRead) &&
               io(m_strSendTime) && io(m_bSecondFlag) && io(m_strReadTime);
    }
    // The fifteen wire members in the stream's current mode.
    bool Pack(TUtStream& stream) const;
    // Days left keeps its value.
    bool Unpack(TUtStream& stream);

    bool HasAttachment() const { return m_iMoney >= 1 || m_iItemCount >= 1; }

    uint8_t m_cMailType = TYPE_PLAIN;
    int32_t m_iMailID = 0;
    int32_t m_iSenderID = 0;
    // Carried, not read.
    int32_t m_iThirdID = 0;
    std::string m_strSenderName;
    std::string m_strReceiverName;
    std::string m_strSubject;
    // "year-month-day hour:minute:second"
    std::string m_strSendTime;
    std::string m_strReadTime;
    bool m_bRead = false;
    // Carried, not read.
    bool m_bSecondFlag = false;
    int32_t m_iDaysLeft = 0;
    // Meaningful while the item count is above 0.
    int32_t m_iItemID = 0;
    int32_t m_iItemCount = 0;
    int32_t m_iMoney = 0;
    std::string m_strText;
};

// The mail family's base: typed mode on around the field list.
template <class Msg> class MailMsg : public TDsFieldMsgT<Msg, MailFieldRules>
{
    typedef TDsFieldMsgT<Msg, MailFieldRules> Base;

public:
    int GetType() const override { return MAIL_SYSTEM_ID; }
    bool SerializeTo(TUtStream& stream) override
    {
        stream.SetCheckedMode(true);
        const bool bOk = Base::SerializeTo(stream);
        stream.SetCheckedMode(false);
        return bOk;
    }
    bool SerializeFrom(TUtStream& stream) override
    {
        stream.SetCheckedMode(true);
        const bool bOk = Base::SerializeFrom(stream);
        stream.SetCheckedMode(false);
        return bOk;
    }
};

// A signed 32-bit count and that many records. A received count of 0 or
// below holds none; one the bits left cannot hold is refused before any
// record is made.
template <class Io> bool MailListFields(Io& io, std::vector<CMailDetails>& kMails)
{
    int32_t iCount = int32_t(kMails.size());
    if (!io(iCount, 32))
        return false;
    if constexpr (Io::READING)
    {
        kMails.clear();
        if (iCount <= 0)
            return true;
        if (!io.HasBitsFor(uint32_t(iCount), CMailDetails::MIN_BITS))
            return false;
        kMails.reserve(size_t(iCount));
        CMailDetails kMail;
        for (int32_t i = 0; i < iCount; ++i)
        {
            if (!io(kMail))
                return false;
            kMails.push_back(kMail);
        }
        return true;
    }
    else
    {
        for (CMailDetails& kMail : kMails)
            if (!io(kMail))
                return false;
        return true;
    }
}

#define NX_MAIL_MSG(ClassName) TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)

// The requests carry the sending player's id; -1 without a main player.
class CCmMailSysMsg_RequestUnreadMailNum : public MailMsg<CCmMailSysMsg_RequestUnreadMailNum>
{
    NX_MAIL_MSG(CCmMailSysMsg_RequestUnreadMailNum)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32); }
    int32_t m_iPlayerID = -1;
};

class CCmMailSysMsg_OpenMailBox : public MailMsg<CCmMailSysMsg_OpenMailBox>
{
    NX_MAIL_MSG(CCmMailSysMsg_OpenMailBox)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32); }
    int32_t m_iPlayerID = -1;
};

class CCmMailSysMsg_SendMail : public MailMsg<CCmMailSysMsg_SendMail>
{
    NX_MAIL_MSG(CCmMailSysMsg_SendMail)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32) && io(m_kMail); }
    int32_t m_iPlayerID = -1;
    CMailDetails m_kMail;
};

// Player id, then the mail id: read, delete and take-attachment requests.
template <class Msg> class MailIdRequest : public MailMsg<Msg>
{
public:
    template <class Io> bool Fields(Io& io) { return io(m_iPlayerID, 32) && io(m_iMailID, 32); }
    int32_t m_iPlayerID = -1;
    int32_t m_iMailID = -1;
};

class CCmMailSysMsg_ReadMail : public MailIdRequest<CCmMailSysMsg_ReadMail>
{
    NX_MAIL_MSG(CCmMailSysMsg_ReadMail)
};

class CCmMailSysMsg_DeleteMail : public MailIdRequest<CCmMailSysMsg_DeleteMail>
{
    NX_MAIL_MSG(CCmMailSysMsg_DeleteMail)
};

class CCmMailSysMsg_GainAttachedPackage : public MailIdRequest<CCmMailSysMsg_GainAttachedPackage>
{
    NX_MAIL_MSG(CCmMailSysMsg_GainAttachedPackage)
};

class CCmCtMailSysMsg_RequestUnreadMailNumResult : public MailMsg<CCmCtMailSysMsg_RequestUnreadMailNumResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_RequestUnreadMailNumResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_iUnreadNum, 32); }
    int32_t m_iUnreadNum = 0;
};

// The result first, then the mailbox. Any result but 2 is success.
class CCmCtMailSysMsg_OpenMailBoxResult : public MailMsg<CCmCtMailSysMsg_OpenMailBoxResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_OpenMailBoxResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8) && MailListFields(io, m_kMails); }
    uint8_t m_cResult = 0;
    std::vector<CMailDetails> m_kMails;
};

// Only the result travels; the record stays in memory.
class CCmCtMailSysMsg_SendMailResult : public MailMsg<CCmCtMailSysMsg_SendMailResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_SendMailResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8); }
    uint8_t m_cResult = 0;
    CMailDetails m_kMail;
};

// The result first, then the whole record.
class CCmCtMailSysMsg_ReadMailResult : public MailMsg<CCmCtMailSysMsg_ReadMailResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_ReadMailResult)
public:
    template <class Io> bool Fields(Io& io) { return io(m_cResult, 8) && io(m_kMail); }
    uint8_t m_cResult = 0;
    CMailDetails m_kMail;
};

// The mail id first, then the result: delete and take-attachment results.
template <class Msg> class MailIdResult : public MailMsg<Msg>
{
public:
    template <class Io> bool Fields(Io& io) { return io(m_iMailID, 32) && io(m_cResult, 8); }
    int32_t m_iMailID = -1;
    uint8_t m_cResult = 0;
};

class CCmCtMailSysMsg_DeleteMailResult : public MailIdResult<CCmCtMailSysMsg_DeleteMailResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_DeleteMailResult)
};

class CCmCtMailSysMsg_GainAttachedPackageResult
    : public MailIdResult<CCmCtMailSysMsg_GainAttachedPackageResult>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_GainAttachedPackageResult)
};

class CCmCtMailSysMsg_RecvedNewMail : public MailMsg<CCmCtMailSysMsg_RecvedNewMail>
{
    NX_MAIL_MSG(CCmCtMailSysMsg_RecvedNewMail)
public:
    template <class Io> bool Fields(Io& io) { return MailListFields(io, m_kMails); }
    std::vector<CMailDetails> m_kMails;
};

#undef NX_MAIL_MSG

// The seven kinds the client receives, in the order 17 to 23.
bool InsertMailFactoryEntries(TDsSystem& system);
// The six kinds a server receives (the local test server's side).
bool InsertMailRequestEntries(TDsSystem& system);
} // namespace mail
} // namespace Nx
