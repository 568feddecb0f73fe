// One field list per wire message. A message names its fields once, in
// order, in a member template
//
//   template <class Io> bool Fields(Io& io)
//   {
//       return io(m_cResult, 8) && io(m_iKey, 32) && io(m_strName) && io(m_bOnline) &&
//              io.List(m_kItems, 16, Item::MIN_BITS);
//   }
//
// and derives from TDsFieldMsgT<itself, its family's rules, its base class>,
// which writes SerializeTo and SerializeFrom once by running that list with a
// TDsFieldWriter or a TDsFieldReader over the stream:
//
//   class SMyMsg : public TDsFieldMsgT<SMyMsg, MyRules>
//   {
//       TDS_MSG_CLASS(SMyMsg, ID_OF_SMyMsg)
//       template <class Io> bool Fields(Io& io) { return io(m_cResult, 8) && io(m_strName); }
//       int8_t m_cResult = -1;
//       std::string m_strName;
//   };
//
// What a list may hold, each call answering whether to go on:
//   io(field, n)              an integer of n bits (64 bits for 64-bit fields)
//   io(flag)                  a bool, one bit
//   io(text)                  a std::string or TUtString (the stream's string)
//   io(record)                a nested record with a Fields template of its own
//   io.List(list, n, m)       an n-bit count and the elements (integers of m bits
//                             or records); a received count is checked against
//                             m bits an element before any element is made
//   io.Part(object)           an object's own SerializeTo / SerializeFrom, or
//                             its Write / Read of a memory stream (false on
//                             other streams); list elements without Fields too
//   io.Payload(msg)           a stream message's payload (its length and bytes)
// A message derived from another's layout starts with Base::Fields(io). A
// record that travels inside messages and is written on its own too derives
// from TDsFieldRecordT for its Write and Read.
// io.READING tells the two apart where a layout depends on the direction.
//
// The rules say how a family puts its fields on the wire (see the Rules
// members below); the reader always stops at the first field it cannot read,
// and a field it could not read keeps its value.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsStreamMsg.h"
#include "Utility/TUtContainer.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtStream.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The rules of a family of messages, as static constants of a struct:
//   PLAIN        typed mode off before the first field (else the stream's own)
//   MASK_NARROW  a narrow integer field goes out as its value's low bits (-1 in
//                8 bits is 0xFF); else the stream refuses a value that does not fit
//   WRITE_ALL    a refused field fails the write, but the fields after it are
//                still written; else the writer stops at the first refusal
struct TDsPlainFieldRules
{
    static constexpr bool PLAIN = true;
    static constexpr bool MASK_NARROW = false;
    static constexpr bool WRITE_ALL = false;
};

// How the lists of the field lists are walked, filled and emptied.
template <class List> struct TDsFieldList;

// An owning list of records: an element is made and appended before it is read.
template <class Item> struct TDsFieldList<TUtSTLPtrList<Item>>
{
    typedef Item Element;
    static int Count(const TUtSTLPtrList<Item>& kList) { return kList.Count(); }
    static void Clear(TUtSTLPtrList<Item>& kList) { kList.Clear(); }
    template <class Visit> static bool Each(TUtSTLPtrList<Item>& kList, Visit visit)
    {
        for (Item* p = kList.GetFirst(); p; p = kList.GetNext())
            if (!visit(*p))
                return false;
        return true;
    }
    template <class Read> static bool ReadOne(TUtSTLPtrList<Item>& kList, Read read)
    {
        Item* pItem = new Item();
        kList.PushBack(pItem);
        return read(*pItem);
    }
};

// A list of values: a value is appended once it has been read.
template <class Value> struct TDsFieldList<TUtSafeList<Value>>
{
    typedef Value Element;
    static int Count(const TUtSafeList<Value>& kList) { return kList.Count(); }
    static void Clear(TUtSafeList<Value>& kList) { kList.RemoveAll(); }
    template <class Visit> static bool Each(TUtSafeList<Value>& kList, Visit visit)
    {
        TUtSafePtrListIterator<Value, TUtSafeList<Value>> walk(&kList);
        for (Value* p = walk.First(); p; p = walk.Next())
            if (!visit(*p))
                return false;
        return true;
    }
    template <class Read> static bool ReadOne(TUtSafeList<Value>& kList, Read read)
    {
        Value value{};
        if (!read(value))
            return false;
        kList.PushBack(value);
        return true;
    }
};

// A vector of records or values: an element is made and appended before it
// is read.
template <class Item> struct TDsFieldList<std::vector<Item>>
{
    typedef Item Element;
    static int Count(const std::vector<Item>& kList) { return int(kList.size()); }
    static void Clear(std::vector<Item>& kList) { kList.clear(); }
    template <class Visit> static bool Each(std::vector<Item>& kList, Visit visit)
    {
        for (Item& item : kList)
            if (!visit(item))
                return false;
        return true;
    }
    template <class Read> static bool ReadOne(std::vector<Item>& kList, Read read)
    {
        kList.emplace_back();
        return read(kList.back());
    }
};

// What the writer and the reader share: the stream, nested records and the
// elements of lists.
template <class Io> class TDsFieldIoT
{
public:
    explicit TDsFieldIoT(TUtStream& stream) : m_Stream(stream) {}

    template <class Record> auto operator()(Record& record) -> decltype(record.Fields(std::declval<Io&>()))
    {
        return record.Fields(static_cast<Io&>(*this));
    }
    TUtStream& Stream() { return m_Stream; }
    // The stream as a memory stream; null for other streams.
    TUtMemoryStream* Memory()
    {
        return m_Stream.StreamType() == TUtStream::STREAM_MEMORY ? static_cast<TUtMemoryStream*>(&m_Stream)
                                                                 : nullptr;
    }

protected:
    template <class Value> bool One(Value& element, uint32_t uBits)
    {
        Io& io = static_cast<Io&>(*this);
        if constexpr (std::is_integral<Value>::value)
            return io(element, int(uBits));
        else if constexpr (THasFields<Value>::value)
            return io(element);
        else
            return io.Part(element);
    }

private:
    template <class Value, class = void> struct THasFields : std::false_type
    {
    };
    template <class Value>
    struct THasFields<Value, decltype(void(std::declval<Value&>().Fields(std::declval<Io&>())))>
        : std::true_type
    {
    };

protected:
    TUtStream& m_Stream;
};

// Writes a field list to a stream.
template <class Rules> class TDsFieldWriter : public TDsFieldIoT<TDsFieldWriter<Rules>>
{
    typedef TDsFieldIoT<TDsFieldWriter<Rules>> Io;
    using Io::m_Stream;
    using Io::One;

public:
    static constexpr bool READING = false;
    using Io::operator();
    using Io::Memory;

    explicit TDsFieldWriter(TUtStream& stream) : Io(stream) {}

    template <class Int, typename std::enable_if<
                             std::is_integral<Int>::value && !std::is_same<Int, bool>::value, int>::type = 0>
    bool operator()(const Int& value, int iBits)
    {
        if (sizeof(Int) > 4)
            return Done(m_Stream.WriteLongLong((long long)value, iBits));
        int iValue = int(value);
        if (Rules::MASK_NARROW && iBits < 32)
            iValue = int(unsigned(iValue) & ((1u << iBits) - 1u));
        return Done(m_Stream.WriteInt(iValue, iBits));
    }
    bool operator()(const bool& bValue) { return Done(m_Stream.WriteBool(bValue)); }
    bool operator()(const std::string& sText)
    {
        return Done(m_Stream.WriteString(TUtString(sText.c_str()), 32));
    }
    bool operator()(const TUtString& sText) { return Done(m_Stream.WriteString(sText, 32)); }

    template <class Seq> bool List(Seq& kList, int iCountBits, uint32_t uBitsEach)
    {
        typedef TDsFieldList<Seq> Walk;
        if (!(*this)(Walk::Count(kList), iCountBits))
            return false;
        return Walk::Each(kList, [this, uBitsEach](typename Walk::Element& element)
                          { return One(element, uBitsEach); });
    }
    template <class Object>
    auto Part(Object&& object) -> decltype(object.SerializeTo(std::declval<TUtStream&>()))
    {
        return Done(object.SerializeTo(m_Stream));
    }
    template <class Object>
    auto Part(Object&& object) -> decltype(object.Write(std::declval<TUtMemoryStream&>()))
    {
        TUtMemoryStream* pMemory = Memory();
        return Done(pMemory != nullptr && object.Write(*pMemory));
    }
    bool Payload(TDsStreamMsgBase& msg) { return Done(msg.TDsStreamMsgBase::SerializeTo(m_Stream)); }

    // False once a field was refused.
    bool Ok() const { return m_bOk; }

private:
    bool Done(bool bWritten)
    {
        m_bOk = m_bOk && bWritten;
        return Rules::WRITE_ALL || bWritten;
    }

    bool m_bOk = true;
};

// Reads a field list from a stream, up to the first field it cannot read.
template <class Rules> class TDsFieldReader : public TDsFieldIoT<TDsFieldReader<Rules>>
{
    typedef TDsFieldIoT<TDsFieldReader<Rules>> Io;
    using Io::m_Stream;
    using Io::One;

public:
    static constexpr bool READING = true;
    using Io::operator();
    using Io::Memory;

    explicit TDsFieldReader(TUtStream& stream) : Io(stream) {}

    template <class Int, typename std::enable_if<
                             std::is_integral<Int>::value && !std::is_same<Int, bool>::value, int>::type = 0>
    bool operator()(Int& field, int iBits)
    {
        if (sizeof(Int) > 4)
        {
            long long llValue = 0;
            if (!m_Stream.ReadLongLong(llValue, iBits))
                return false;
            field = Int(llValue);
            return true;
        }
        int iValue = 0;
        if (!m_Stream.ReadInt(iValue, iBits))
            return false;
        field = Int(iValue);
        return true;
    }
    bool operator()(bool& bValue) { return m_Stream.ReadBool(bValue); }
    bool operator()(std::string& sText)
    {
        TUtString sRead;
        if (!m_Stream.ReadString(sRead, 32))
            return false;
        sText.assign(sRead.GetBuffer(), size_t(sRead.GetLength()));
        return true;
    }
    bool operator()(TUtString& sText) { return m_Stream.ReadString(sText, 32); }

    // The list is emptied first; a count the stream's bits cannot hold is
    // refused before any element is made.
    template <class Seq> bool List(Seq& kList, int iCountBits, uint32_t uBitsEach)
    {
        typedef TDsFieldList<Seq> Walk;
        Walk::Clear(kList);
        int iCount = 0;
        if (!(*this)(iCount, iCountBits) || !HasBitsFor(uint32_t(iCount), uBitsEach))
            return false;
        for (int i = 0; i < iCount; ++i)
            if (!Walk::ReadOne(kList, [this, uBitsEach](typename Walk::Element& element)
                               { return One(element, uBitsEach); }))
                return false;
        return true;
    }
    template <class Object>
    auto Part(Object&& object) -> decltype(object.SerializeFrom(std::declval<TUtStream&>()))
    {
        return object.SerializeFrom(m_Stream);
    }
    template <class Object>
    auto Part(Object&& object) -> decltype(object.Read(std::declval<TUtMemoryStream&>()))
    {
        TUtMemoryStream* pMemory = Memory();
        return pMemory != nullptr && object.Read(*pMemory);
    }
    bool Payload(TDsStreamMsgBase& msg) { return msg.TDsStreamMsgBase::SerializeFrom(m_Stream); }

    // Whether a memory stream holds uCount elements of uBitsEach bits after
    // its position; other streams answer true.
    bool HasBitsFor(uint32_t uCount, uint32_t uBitsEach) const
    {
        if (m_Stream.StreamType() != TUtStream::STREAM_MEMORY)
            return true;
        const TUtMemoryStream& memory = static_cast<const TUtMemoryStream&>(m_Stream);
        return memory.GetPos() >= 0 && uint64_t(uCount) * uBitsEach <= memory.GetBitsLeftToRead();
    }

    bool Ok() const { return true; }
};

// Write and Read of a record nested in messages, over Record::Fields; the
// message around it has set the stream's mode.
template <class Record, class Rules> class TDsFieldRecordT
{
public:
    bool Write(TUtStream& stream) const
    {
        TDsFieldWriter<Rules> io(stream);
        // The writer only reads the fields.
        const bool bOk = const_cast<Record&>(static_cast<const Record&>(*this)).Fields(io);
        return bOk && io.Ok();
    }
    bool Read(TUtStream& stream)
    {
        TDsFieldReader<Rules> io(stream);
        return static_cast<Record&>(*this).Fields(io);
    }
};

// SerializeTo and SerializeFrom of Msg, written once over Msg::Fields. Base is
// the class Msg would derive from (TDsMsg, a stream message, another
// message whose layout Msg extends).
template <class Msg, class Rules, class Base = TDsMsg> class TDsFieldMsgT : public Base
{
public:
    using Base::Base;

    bool SerializeTo(TUtStream& stream) override
    {
        if (Rules::PLAIN)
            stream.SetCheckedMode(false);
        TDsFieldWriter<Rules> io(stream);
        const bool bOk = static_cast<Msg*>(this)->Fields(io);
        return bOk && io.Ok();
    }
    bool SerializeFrom(TUtStream& stream) override
    {
        if (Rules::PLAIN)
            stream.SetCheckedMode(false);
        TDsFieldReader<Rules> io(stream);
        return static_cast<Msg*>(this)->Fields(io);
    }
};
