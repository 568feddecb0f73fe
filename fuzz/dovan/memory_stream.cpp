// The bit stream over arbitrary bytes, as a peer could send them. The first
// byte says how many control bytes follow; each pair of control bytes picks a
// read (and its mode and width); the rest of the input is the stream's buffer,
// held in a heap block of exactly its size. Without control bytes every read
// runs in both modes. Reads must stay inside the buffer, never move backwards
// or change the size, and every value read must write and read back unchanged.
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"
#include "Utility/TUtString.h"
#include "testkit/QuietReports.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
void Check(bool bOk)
{
    if (!bOk)
        __builtin_trap();
}

// Writes back what a read produced, in the same mode, and reads it again.
template <typename T, typename W, typename R> void RoundTrip(bool bTyped, const T& value, W write, R read)
{
    TUtMemoryStream out(2048, true);
    out.SetCheckedMode(bTyped);
    Check(write(out, value));
    Check(out.GetErrorState(false) == 0);
    out.SetBitPos(0);
    T again{};
    Check(read(out, again));
    Check(again == value);
}

void ReadOne(TUtMemoryStream& s, uint8_t cOp, uint8_t cWidth)
{
    const bool bTyped = (cOp & 0x80) != 0;
    s.SetCheckedMode(bTyped);
    const uint32_t uPos = uint32_t(s.GetPos());
    const uint32_t uSize = s.GetBitSize();
    switch ((cOp & 0x7F) % 9)
    {
    case 0:
    {
        const int iBits = cWidth % 34; // 33 is refused
        int i = 0;
        if (s.ReadInt(i, iBits))
        {
            Check(iBits == 32 || (i >= 0 && (uint64_t(uint32_t(i)) >> iBits) == 0));
            RoundTrip(
                bTyped, i, [&](TUtMemoryStream& o, int v) { return o.WriteInt(v, iBits); },
                [&](TUtMemoryStream& o, int& v) { return o.ReadInt(v, iBits); });
        }
        break;
    }
    case 1:
    {
        const int iBits = cWidth % 66;
        long long ll = 0;
        if (s.ReadLongLong(ll, iBits))
            RoundTrip(
                bTyped, ll, [&](TUtMemoryStream& o, long long v) { return o.WriteLongLong(v, iBits); },
                [&](TUtMemoryStream& o, long long& v) { return o.ReadLongLong(v, iBits); });
        break;
    }
    case 2:
    {
        bool b = false;
        if (s.ReadBool(b))
            RoundTrip(
                bTyped, b, [](TUtMemoryStream& o, bool v) { return o.WriteBool(v); },
                [](TUtMemoryStream& o, bool& v) { return o.ReadBool(v); });
        break;
    }
    case 3:
    {
        float f = 0;
        if (s.ReadFloat(f, 32))
        {
            uint32_t uPattern;
            std::memcpy(&uPattern, &f, 4);
            RoundTrip(
                bTyped, uPattern,
                [](TUtMemoryStream& o, uint32_t v)
                {
                    float g;
                    std::memcpy(&g, &v, 4);
                    return o.WriteFloat(g, 32);
                },
                [](TUtMemoryStream& o, uint32_t& v)
                {
                    float g;
                    bool r = o.ReadFloat(g, 32);
                    std::memcpy(&v, &g, 4);
                    return r;
                });
        }
        break;
    }
    case 4:
    {
        float f = 0;
        if (s.ReadFloat(f, 10 + cWidth % 22))
            Check(std::isfinite(f));
        break;
    }
    case 5:
    {
        TUtString t;
        if (s.ReadString(t, 32))
        {
            // An 11-bit length field allows texts longer than any writer makes.
            Check(t.GetLength() < 2047);
            if (t.GetLength() < int(TUtMemoryStream::m_iMaxStrLen))
                RoundTrip(
                    bTyped, t, [](TUtMemoryStream& o, const TUtString& v) { return o.WriteString(v, 32); },
                    [](TUtMemoryStream& o, TUtString& v) { return o.ReadString(v, 32); });
        }
        break;
    }
    case 6:
    {
        // The block's size from the stream, or a count the caller took from elsewhere.
        TUtMemoryStream target((cWidth & 0x3F) * 16, true);
        const int iBits = (cWidth & 0x40) ? -1 : int(cWidth) * 9;
        if (s.ReadStream(target, iBits, (cWidth & 0x80) != 0))
            Check(target.GetBitSize() <= target.GetCapacity());
        break;
    }
    case 7:
    {
        uint32_t u = 0;
        s.ReadBitsMsbFirst(u, cWidth % 33);
        break;
    }
    default:
        if (cWidth & 1)
            s.AlignToByte();
        else
            s.SetBitPos(uPos + cWidth % 17); // skip ahead, maybe past the end
        return;
    }
    Check(s.GetPos() >= 0);
    Check(uint32_t(s.GetPos()) >= uPos);
    Check(s.GetBitSize() == uSize);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TUtSetReportHook(&dvtest::QuietReport);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t uControl = std::min<size_t>(data[0] % 64, size - 1);
    const uint8_t* pcControl = data + 1;
    const size_t uBytes = std::min<size_t>(size - 1 - uControl, 1 << 20);

    std::unique_ptr<uint8_t[]> pBuf(new uint8_t[uBytes ? uBytes : 1]);
    std::memcpy(pBuf.get(), data + 1 + uControl, uBytes);
    TUtMemoryStream s(0, false);
    if (uBytes > 0)
        s.AttachBuffer(pBuf.get(), int32_t(uBytes), 0, uint32_t(uBytes * 8));

    if (uControl >= 2)
    {
        for (size_t i = 0; i + 1 < uControl; i += 2)
        {
            if (s.GetPos() < 0)
                s.SetBitPos(0);
            ReadOne(s, pcControl[i], pcControl[i + 1]);
        }
        return 0;
    }
    // Every read, in both modes, from the start.
    for (uint8_t cOp = 0; cOp < 8; ++cOp)
        for (uint8_t cMode : {0x00, 0x80})
        {
            s.SetBitPos(0);
            ReadOne(s, uint8_t(cOp | cMode), 0x48);
        }
    return 0;
}
