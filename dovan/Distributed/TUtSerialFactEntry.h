// The factory entry of one message class: a default-constructed prototype of
// the class, and the entry interface's operations over it.
#pragma once

#include "Distributed/TDsMsg.h"
#include "Distributed/TDsSerializableFactory.h"
#include "Utility/TUtStream.h"

template <class Msg> class TUtSerialFactEntryT : public TDsSerializableFactoryEntry
{
public:
    int GetType() const override { return m_Prototype.GetType(); }
    int GetID() const override { return m_Prototype.GetID(); }
    int GetKey() const override { return m_Prototype.GetKey(); }
    const char* GetCmdLine() const override { return m_Prototype.GetCmdLine(); }
    TDsMsg* GetPrototype() override { return &m_Prototype; }
    TDsSerializableFactoryEntry* CloneEntry() const override { return new TUtSerialFactEntryT<Msg>(); }

    TDsMsg* CreateCopy(const TDsMsg& msg) const override
    {
        // The key finds the entry; the class must match as well, or the copy
        // would read fields the source does not have.
        const Msg* pSource = dynamic_cast<const Msg*>(&msg);
        if (pSource == nullptr)
            return nullptr;
        Msg* pMsg = new Msg();
        *pMsg = *pSource;
        return pMsg;
    }

    TDsMsg* Create(TUtStream* pStream) const override
    {
        Msg* pMsg = new Msg();
        if (pStream != nullptr)
            Read(*pMsg, *pStream);
        return pMsg;
    }

    TDsMsg* ReadPrototype(TUtStream* pStream) override
    {
        if (pStream != nullptr)
            Read(m_Prototype, *pStream);
        return &m_Prototype;
    }

private:
    // Fields are read in typed mode. A reader that fails without an error of
    // the stream's own (a field of another type, say) leaves error 5, so that
    // the factory refuses the message like any other short read.
    static void Read(Msg& msg, TUtStream& stream)
    {
        stream.SetCheckedMode(true);
        const bool bOk = msg.SerializeFrom(stream);
        stream.SetCheckedMode(false);
        if (!bOk && stream.GetErrorState(false) == TUtStream::ERROR_NONE)
            stream.SetLastError(TUtStream::ERROR_VALUE_RANGE, false);
    }

    Msg m_Prototype;
};
