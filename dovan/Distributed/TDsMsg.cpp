#include "Distributed/TDsMsg.h"

#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtReport.h"

namespace
{
// Keys start on a byte boundary of a bit stream.
void AlignKey(TUtStream& stream)
{
    if (stream.StreamType() == TUtStream::STREAM_MEMORY)
        static_cast<TUtMemoryStream&>(stream).AlignToByte();
}
} // namespace

void TDsSerializable::Dump() const
{
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_NONE,
              "Dump Info:", "{ Obj:%s(#0x%x),[ %s ], cmdline: %s} ", GetClassName(), unsigned(GetKey()),
              GetDescription(), GetCmdLine());
}

TUtString TDsSerializable::DumpText() const
{
    TUtString s("{ Obj:");
    s += GetClassName();
    s += "(#";
    s += TUtString(GetKey());
    s += "),[ ";
    s += GetDescription();
    s += " ], cmdline: ";
    s += GetCmdLine();
    s += "}\n";
    return s;
}

bool TDsMsg::SerializeWithKey(TUtStream& stream)
{
    AlignKey(stream);
    if (!stream.WriteInt(GetKey(), 16))
        return false;
    stream.SetCheckedMode(true);
    const bool bOk = SerializeTo(stream);
    stream.SetCheckedMode(false);
    return bOk;
}

TDsMsg* TDsMsg::UnSerialize(TUtStream& stream, TDsSerializableFactory& factory, bool bAllocObjWithNew,
                            bool& bError)
{
    AlignKey(stream);
    int iKey = 0;
    // A key cut short is a stream error of its own (the stream has logged it).
    if (!stream.ReadInt(iKey, 16))
    {
        stream.GetErrorState(true);
        bError = true;
        return nullptr;
    }
    TDsMsg* pMsg = factory.Construct(iKey, &stream, bAllocObjWithNew);
    if (pMsg == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TDsMsg::UnSerialize() error !",
                  "Msg of system Type:%d, MsgID:%d not found", TDsKeyType(iKey), TDsKeyID(iKey));
        bError = true;
        return nullptr;
    }
    bError = false;
    return pMsg;
}
