// Arbitrary bits as a peer sends them to the synchronised values and the
// fixed sync messages. The first byte picks the reader: 0-3 an element of
// type code 1-4 (a definition, then values until the bits run out), 4 a run
// of fixed messages of system 118 with their keys.
//
// Properties: a refused definition leaves the element as it was; a taken one
// keeps every value inside its range (never a NaN, never a text past its
// maximum); an element that can write itself again is read back by a fresh
// element as the same definition and value (a float within its steps); every
// message built is written and read back to the same bits.
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScLongLong.h"
#include "Sync/TScMsg.h"
#include "Sync/TScString.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "testkit/QuietReports.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
void Check(bool bOk)
{
    if (!bOk)
        __builtin_trap();
}

std::unique_ptr<TScElement> MakeElement(int iType)
{
    switch (iType)
    {
    case TScElement::TYPE_INTEGER:
        return std::make_unique<TScInteger>();
    case TScElement::TYPE_FLOAT:
        return std::make_unique<TScFloat>();
    case TScElement::TYPE_STRING:
        return std::make_unique<TScString>("", TScString::MAX_DEFINED_LENGTH);
    default:
        return std::make_unique<TScLongLong>();
    }
}

std::string Bits(const TUtMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetByteSize()) +
           std::to_string(s.GetBitSize());
}

// The definition as the element would write it: what a refused read must not change.
std::string DefinitionBits(TScElement& e)
{
    TUtMemoryStream s(128);
    e.SerializeDefinitionTo(s);
    return Bits(s);
}

template <class E> bool InRange(const TScElement& e)
{
    const auto& v = static_cast<const E&>(e);
    return v.GetValue() >= v.GetMin() && v.GetValue() <= v.GetMax();
}

bool ValueIsSound(const TScElement& e)
{
    switch (e.GetType())
    {
    case TScElement::TYPE_INTEGER:
        return InRange<TScInteger>(e);
    case TScElement::TYPE_FLOAT:
        return InRange<TScFloat>(e); // false for a NaN as well
    case TScElement::TYPE_STRING:
    {
        const auto& s = static_cast<const TScString&>(e);
        return s.GetValue().GetLength() <= s.GetMaxLength();
    }
    default:
        return InRange<TScLongLong>(e);
    }
}

template <class E> bool SameValue(const TScElement& a, const TScElement& b)
{
    return static_cast<const E&>(a).GetValue() == static_cast<const E&>(b).GetValue();
}

// b read back what a wrote: the grid point at or below a float's value, one
// step lower at most when the value sat at the top of its field.
bool SameValueAfterTrip(const TScElement& a, const TScElement& b)
{
    switch (a.GetType())
    {
    case TScElement::TYPE_INTEGER:
        return SameValue<TScInteger>(a, b);
    case TScElement::TYPE_STRING:
        return static_cast<const TScString&>(a).GetValue() == static_cast<const TScString&>(b).GetValue();
    case TScElement::TYPE_FLOAT:
    {
        const auto& fa = static_cast<const TScFloat&>(a);
        const auto& fb = static_cast<const TScFloat&>(b);
        if (fa.GetBitLength() >= 32)
            return fa.GetValue() == fb.GetValue();
        const double d = double(fa.GetValue()) - double(fb.GetValue());
        const double dSlack =
            1e-6 * std::fmax(std::fabs(double(fa.GetValue())), std::fabs(double(fa.GetMin())));
        return d >= -dSlack && d <= 2 * double(fa.GetError()) + dSlack;
    }
    default:
        return SameValue<TScLongLong>(a, b);
    }
}

void FuzzElement(int iType, TUtMemoryStream& in)
{
    std::unique_ptr<TScElement> p = MakeElement(iType);
    const std::string sBefore = DefinitionBits(*p);
    if (!p->SerializeDefinitionFrom(in))
    {
        Check(DefinitionBits(*p) == sBefore);
        return;
    }
    Check(ValueIsSound(*p));
    for (int i = 0; i < 256 && p->SerializeFrom(in, (i & 1) != 0); ++i)
        Check(ValueIsSound(*p));

    TUtMemoryStream out(4096);
    if (!p->SerializeAllTo(out, true, true))
    {
        Check(out.GetBitSize() == 0);
        return;
    }
    out.SetBitPos(0);
    std::unique_ptr<TScElement> pBack = MakeElement(iType);
    Check(pBack->SerializeAllFrom(out));
    Check(DefinitionBits(*pBack) == DefinitionBits(*p));
    Check(SameValueAfterTrip(*p, *pBack));
}

TDsSerializableFactory& Factory()
{
    static TDsSerializableFactory* s_pFactory = []
    {
        auto* f = new TDsSerializableFactory();
        f->SetRegistryRange(0, TDS_MAX_SYSTEM_ID, 1, TDS_MAX_MSG_ID);
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgConnect>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgDisconnect>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSyncLevelChanged>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromOwner>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFromProxy>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMsgSwitchSyncRoleFailRslt>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnect>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgConnected>());
        f->RegisterFactoryEntry(new TUtSerialFactEntryT<TScMapMsgDisconnect>());
        return f;
    }();
    return *s_pFactory;
}

void FuzzMessages(TUtMemoryStream& in)
{
    TDsSerializableFactory& factory = Factory();
    for (int i = 0; i < 64 && in.GetPos() >= 0 && uint32_t(in.GetPos()) < in.GetCapacity(); ++i)
    {
        bool bError = false;
        std::unique_ptr<TDsMsg> pMsg(TDsMsg::UnSerialize(in, factory, true, bError));
        if (!pMsg)
        {
            Check(bError);
            return;
        }
        TUtMemoryStream first(64);
        Check(pMsg->SerializeWithKey(first));
        first.SetBitPos(0);
        std::unique_ptr<TDsMsg> pBack(TDsMsg::UnSerialize(first, factory, true, bError));
        Check(pBack && !bError);
        TUtMemoryStream second(64);
        Check(pBack->SerializeWithKey(second));
        Check(Bits(first) == Bits(second));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    TUtSetReportHook(&dvtest::QuietReport);
    // An exact-size copy, so that the sanitizer sees any read past the input.
    const size_t uBytes = size - 1;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[uBytes]);
    std::memcpy(buffer.get(), data + 1, uBytes);
    TUtMemoryStream in(buffer.get(), int32_t(uBytes), 0, uint32_t(uBytes * 8));
    const int iMode = data[0] % 5;
    if (iMode < 4)
        FuzzElement(iMode + 1, in);
    else
        FuzzMessages(in);
    return 0;
}
