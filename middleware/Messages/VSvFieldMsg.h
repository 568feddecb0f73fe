// The middleware's messages list their fields once (Fields, see
// Distributed/TDsFields.h) and derive from VSvFieldMsg, which puts them on
// the wire as the middleware does: typed mode off, integers as the stream
// takes them (a value that does not fit its bits is refused), and a write
// that goes on after a refused field, failing as a whole.
//
//   class VSvMsgMine : public VSvFieldMsg<VSvMsgMine>
//   {
//       TDS_MSG_CLASS(VSvMsgMine, ID_OF_VSvMsgMine)
//       template <class Io> bool Fields(Io& io) { return io(m_iReason, 4) && io(m_iID, 32); }
//       int32_t m_iReason = 0;
//       int32_t m_iID = 0;
//   };
#pragma once

#include "Distributed/TDsFields.h"

struct VSvFieldRules
{
    static constexpr bool PLAIN = true;
    static constexpr bool MASK_NARROW = false;
    static constexpr bool WRITE_ALL = true;
};

// Base: TDsMsg, a stream message, or the message whose layout Msg extends.
template <class Msg, class Base = TDsMsg> using VSvFieldMsg = TDsFieldMsgT<Msg, VSvFieldRules, Base>;

// A message without a body: not even the mode switch.
struct VSvNoBodyRules
{
    static constexpr bool PLAIN = false;
    static constexpr bool MASK_NARROW = false;
    static constexpr bool WRITE_ALL = true;
};
