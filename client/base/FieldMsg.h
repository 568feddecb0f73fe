// The client's wire messages list their fields once (Fields, see
// Distributed/TDsFields.h) and derive from FieldMsg, which writes and reads
// them as the feature messages do: typed mode off, a narrow integer field as
// its value's low bits (an 8-bit -1 is 0xFF), and a write that stops at the
// first field the stream refuses.
//
//   class SMyMsg : public Nx::FieldMsg<SMyMsg>
//   {
//       TDS_MSG_CLASS(SMyMsg, ID_OF_SMyMsg)
//       int GetType() const override { return MY_SYSTEM_ID; }
//       template <class Io> bool Fields(Io& io) { return io(m_cResult, 8) && io(m_strName); }
//       int8_t m_cResult = -1;
//       std::string m_strName;
//   };
#pragma once

#include "Distributed/TDsFields.h"

namespace Nx
{
struct FeatureFieldRules
{
    static constexpr bool PLAIN = true;
    static constexpr bool MASK_NARROW = true;
    static constexpr bool WRITE_ALL = false;
};

// Base: TDsMsg, a stream message, or the message whose layout Msg extends.
template <class Msg, class Base = TDsMsg> using FieldMsg = TDsFieldMsgT<Msg, FeatureFieldRules, Base>;
// The same fields in the stream's own mode (the transport's typed one),
// for the few messages that keep it.
struct TypedFieldRules
{
    static constexpr bool PLAIN = false;
    static constexpr bool MASK_NARROW = true;
    static constexpr bool WRITE_ALL = false;
};
template <class Msg, class Base = TDsMsg> using TypedFieldMsg = TDsFieldMsgT<Msg, TypedFieldRules, Base>;

// Write and Read of a record that the messages carry.
template <class Record> using FieldRecord = TDsFieldRecordT<Record, FeatureFieldRules>;
} // namespace Nx
