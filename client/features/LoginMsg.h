// The login messages of system 3 between the client and the master login
// server: the login with its result, the gamebase list and the selection,
// and a test text. Every body is untyped bits in the order the members are
// declared; the gamebase list is a stream message whose stream holds a
// count and the entries.
//
// The login carries the password as a plain text field: the transport's
// cipher is all that covers it on the wire, a form the servers fix. No
// message here describes its fields to a log.
#pragma once

#include "base/FieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Distributed/TUtSerialFactEntry.h"

#include <cstdint>
#include <string>
#include <vector>

class TUtMemoryStream;

namespace Nx
{
namespace Login
{
// Overwrites the text's bytes before it is emptied: a password held in
// memory goes as soon as it is used.
void WipeText(std::string& sText);

enum
{
    LOGIN_SYSTEM_ID = 3,
    ID_OF_SIMSG_TEST = 1,
    ID_OF_SLMSG_LOGIN = 2,
    ID_OF_SLMSG_LOGIN_RESULT = 3,
    ID_OF_SLMSG_GAMEBASE_LIST = 4,
    ID_OF_SLMSG_CLIENT_SELECT_GAMEBASE = 5,
};

// Results of a login: 1 accepts; the local server refuses with 2 (unknown
// account), 3 (wrong password), 4 (locked account) and 5 (version too old).
enum
{
    LOGIN_RESULT_ACCEPTED = 1,
    LOGIN_RESULT_UNKNOWN_ACCOUNT = 2,
    LOGIN_RESULT_WRONG_PASSWORD = 3,
    LOGIN_RESULT_LOCKED = 4,
    LOGIN_RESULT_VERSION = 5,
};

// The id and class name of a login message.
#define NX_LOGIN_MSG(ClassName)                                                                              \
    TDS_MSG_CLASS(ClassName, ID_OF_##ClassName)                                                              \
    int GetType() const override                                                                             \
    {                                                                                                        \
        return LOGIN_SYSTEM_ID;                                                                              \
    }

// Text.
class SIMSG_TEST : public FieldMsg<SIMSG_TEST>
{
    NX_LOGIN_MSG(SIMSG_TEST)
public:
    template <class Io> bool Fields(Io& io) { return io(m_sText); }

    std::string m_sText;
};

// Account, password (texts), version (32 bits), machine identifier (text).
class SLMSG_LOGIN : public FieldMsg<SLMSG_LOGIN>
{
    NX_LOGIN_MSG(SLMSG_LOGIN)
public:
    ~SLMSG_LOGIN() override;
    template <class Io> bool Fields(Io& io)
    {
        return io(m_sAccount) && io(m_sPassword) && io(m_uVersion, 32) && io(m_sMachineID);
    }
    // The password does not outlive a message read again.
    void Reset() override;

    std::string m_sAccount;
    std::string m_sPassword;
    uint32_t m_uVersion = 0;
    std::string m_sMachineID;
};

// Result (signed 8 bits), identity key, account id (32 bits each).
class SLMSG_LOGIN_RESULT : public FieldMsg<SLMSG_LOGIN_RESULT>
{
    NX_LOGIN_MSG(SLMSG_LOGIN_RESULT)
public:
    template <class Io> bool Fields(Io& io)
    {
        return io(m_cResult, 8) && io(m_iIdentityKey, 32) && io(m_iAccountID, 32);
    }

    int8_t m_cResult = 0;
    int32_t m_iIdentityKey = 0;
    int32_t m_iAccountID = 0;
};

// One entry of the gamebase list: the id in 16 bits, a 32-bit value the
// client does not use.
struct GamebaseEntry
{
    uint16_t wID = 0;
    uint32_t uValue = 0;
};

// The stream holds the count (8 bits) and then the entries.
class SLMSG_GAMEBASE_LIST : public TDsStreamMsgT<8192>
{
    NX_LOGIN_MSG(SLMSG_GAMEBASE_LIST)
public:
    // The list into the send stream from its start; false when more than
    // 255 entries are given or the stream cannot hold them.
    bool WriteList(const std::vector<GamebaseEntry>& kEntries);
};

// The stream message is read where it arrives and never copied: its
// factory entry's copy is a programming error.
class GamebaseListEntry : public TUtSerialFactEntryT<SLMSG_GAMEBASE_LIST>
{
public:
    TDsSerializableFactoryEntry* CloneEntry() const override { return new GamebaseListEntry(); }
    TDsMsg* CreateCopy(const TDsMsg& msg) const override;
};

// Gamebase id (8 bits), the client's gamebase value (32 bits).
class SLMSG_CLIENT_SELECT_GAMEBASE : public FieldMsg<SLMSG_CLIENT_SELECT_GAMEBASE>
{
    NX_LOGIN_MSG(SLMSG_CLIENT_SELECT_GAMEBASE)
public:
    template <class Io> bool Fields(Io& io) { return io(m_btGamebaseID, 8) && io(m_iGamebaseValue, 32); }

    uint8_t m_btGamebaseID = 0;
    int32_t m_iGamebaseValue = 0;
};
} // namespace Login
} // namespace Nx
