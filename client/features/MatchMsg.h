// The two match messages (system 5) that the region stage sends: the game
// message of a room (SMCMSG_GAME_COMMON, its payload a stream of its own
// written as plain bits) and the request to enter a match
// (SMCMSG_ENTER_REQUEST, whose match id keeps the transport's typed framing:
// a type tag and an end mark around it, unlike the feature messages). The
// rest of the match messages and their factory entries come with the match
// system.
#pragma once

#include "base/FieldMsg.h"

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStreamMsg.h"

#include <cstdint>
#include <string>

namespace Nx
{
enum
{
    MATCH_SYSTEM_ID = 5,
    ID_OF_SMCMSG_ENTER_REQUEST = 1,
    ID_OF_SMCMSG_GAME_COMMON = 3,
};

class SMCMSG_ENTER_REQUEST : public TypedFieldMsg<SMCMSG_ENTER_REQUEST>
{
    TDS_MSG_CLASS(SMCMSG_ENTER_REQUEST, ID_OF_SMCMSG_ENTER_REQUEST)
    int GetType() const override { return MATCH_SYSTEM_ID; }
    // In whatever mode the stream is: the transport sets the typed one.
    template <class Io> bool Fields(Io& io) { return io(m_iMatchID, 32); }

    int32_t m_iMatchID = 0;
};

// Up: 0 in 8 bits, the kind in 8 bits, the text; down: the kind, the text.
class SMCMSG_GAME_COMMON : public FieldMsg<SMCMSG_GAME_COMMON, TDsStreamMsgT<8192>>
{
    TDS_MSG_CLASS(SMCMSG_GAME_COMMON, ID_OF_SMCMSG_GAME_COMMON)
    int GetType() const override { return MATCH_SYSTEM_ID; }
    template <class Io> bool Fields(Io& io) { return io.Payload(*this); }

    // The client's payload into the send stream; false when it did not fit.
    bool WriteUp(int iKind, const std::string& sText);
    // The client's payload from the receive stream (the test server's side).
    bool ReadUp(int& iZero, int& iKind, std::string& sText);
};
} // namespace Nx
