// Arbitrary bits as a peer sends them to a sync object: an element list (as
// the scene messages carry it), then content blocks for the elements it
// built. The first byte picks the content form: bit 0 full or changed, bit 1
// download or upload, bits 2-3 the view's download level / 25.
//
// Properties: a list read (whole or in part) never passes the update
// messages' size and writes back to the same definitions bit for bit; every
// value a content block applies stays inside its range; a refused block or
// list never reads past the input.
#include "Sync/TScConnectedSyncBase.h"
#include "Sync/TScFloat.h"
#include "Sync/TScInteger.h"
#include "Sync/TScLongLong.h"
#include "Sync/TScString.h"
#include "Sync/TScSyncObj.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "testkit/QuietReports.h"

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

// A proxy-side object that frees the elements it built.
class FuzzObj : public TScSyncObj
{
public:
    ~FuzzObj() override
    {
        for (int i = 0; i < GetSyncElementCount(); ++i)
            delete GetSyncElement(i);
    }
};

template <class E> bool InRange(const TScElement* p)
{
    const auto* e = static_cast<const E*>(p);
    return e->GetValue() >= e->GetMin() && e->GetValue() <= e->GetMax();
}

bool Sound(const TScElement* p)
{
    switch (p->GetType())
    {
    case TScElement::TYPE_INTEGER:
        return InRange<TScInteger>(p);
    case TScElement::TYPE_FLOAT:
        return InRange<TScFloat>(p);
    case TScElement::TYPE_LONGLONG:
        return InRange<TScLongLong>(p);
    default:
    {
        const auto* s = static_cast<const TScString*>(p);
        return s->GetValue().GetLength() <= s->GetMaxLength();
    }
    }
}

std::string Definitions(TScSyncObj& obj)
{
    TUtMemoryStream s(TScSyncObj::MAX_CONTENT_BYTES * 8);
    obj.SerializeSyncElementList(s, true, false);
    return std::string(reinterpret_cast<const char*>(s.GetBuffer()), s.GetByteSize()) +
           std::to_string(s.GetBitSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 8192)
        return 0;
    TUtSetReportHook(&dvtest::QuietReport);
    const uint8_t uMode = data[0];
    const size_t uBytes = size - 1;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[uBytes]);
    std::memcpy(buffer.get(), data + 1, uBytes);
    TUtMemoryStream in(buffer.get(), int32_t(uBytes), 0, uint32_t(uBytes * 8));

    FuzzObj obj;
    obj.UnSerializeSyncElementList(in);
    Check(obj.GetAllElementsMaxBits() / 8 + 1 <= TScSyncObj::MAX_CONTENT_BYTES);
    Check(in.GetPos() >= 0 && uint32_t(in.GetPos()) <= in.GetCapacity());
    for (int i = 0; i < obj.GetSyncElementCount(); ++i)
        Check(Sound(obj.GetSyncElement(i)));

    // The definitions read back as the same definitions.
    {
        TUtMemoryStream list(TScSyncObj::MAX_CONTENT_BYTES * 8);
        if (obj.SerializeSyncElementList(list, true, false))
        {
            list.SetBitPos(0);
            FuzzObj copy;
            Check(copy.UnSerializeSyncElementList(list));
            Check(Definitions(copy) == Definitions(obj));
        }
    }

    TScConnectedSyncObj view(&obj);
    view.SetSyncLevels(((uMode >> 2) & 3) * 25 + 25, 99);
    const bool bFull = (uMode & 1) != 0;
    const bool bDownload = (uMode & 2) != 0;
    for (int k = 0; k < 16 && obj.ReadContent(&in, &view, bFull, bDownload); ++k)
    {
        Check(in.GetPos() >= 0 && uint32_t(in.GetPos()) <= in.GetCapacity());
        for (int i = 0; i < obj.GetSyncElementCount(); ++i)
            Check(Sound(obj.GetSyncElement(i)));
        obj.ApplyReceivedContent();
    }
    return 0;
}
