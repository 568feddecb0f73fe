// A stub of the given type and id that no link stands behind: sends are
// answered true unless told to fail. Deriving classes record what is sent.
// Header-only: it compiles against the core library of the program using it.
#pragma once

#include "Distributed/TDsStub.h"

namespace dvtest
{
class StandInStub : public TDsStub
{
public:
    StandInStub(int iStubType, int iStubID) : m_iStubType(iStubType)
    {
        SetStubInnerID(TUtIntTypeIntID(1, 1));
        SetStubID(iStubID);
    }
    bool SendMsg(TDsMsg*, bool) override { return !m_bFailSends; }
    const char* GetStubName() const override { return "StandInStub"; }
    int GetStubType() const override { return m_iStubType; }
    void _RunRunning(int, float) override {}
    TUtIntTypeIntID _MakeInnerID(int iLocalID) override { return TUtIntTypeIntID(0, iLocalID); }
    void _RecvMsg() override {}
    bool _ConnectLink(bool, float) override { return false; }
    void _OnLinkConnected() override {}
    void _CloseLink(bool) override {}
    bool IsLinkConnected() override { return true; }
    TUtIntTypeIntID Pair() const { return TUtIntTypeIntID(m_iStubType, StubID()); }

    bool m_bFailSends = false;

private:
    int m_iStubType;
};
} // namespace dvtest
