// The link benchmark's pair of message links on 127.0.0.1, also the floor
// the stub benchmark measures its path against.
#pragma once

#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwNetwork.h"
#include "Network/TNwTCPSocket.h"
#include "platform/KeyFile.h"

#include "testkit/LinkTestSupport.h"

#include <benchmark/benchmark.h>

#include <poll.h>

#include <cstdint>

namespace linkbench
{
// A connector link and the link its acceptor made, over TCP on 127.0.0.1.
struct LinkPair
{
    TDsTransportLayer layer;
    LinkTestFactory factory;
    TDsTransportLayerLink* pAcceptor = nullptr;
    TDsTransportLayerLink* pSender = nullptr;
    TDsTransportLayerLink* pReceiver = nullptr;
    // Off when another pair in the process ends the network after this one.
    bool bEndNetwork = true;

    bool Open()
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        layer.SetRunInterval(0.0f);
        pAcceptor = layer.CreateLink(TDSLINKPROTOCOL_TCP);
        if (!pAcceptor->BindAndListen(TDsAddress("127.0.0.1", 0, TDsAddress::UNASSIGNED_PORT)))
            return false;
        pSender = layer.CreateLink(TDSLINKPROTOCOL_TCP);
        pSender->SetConnectAddr(
            TDsAddress("127.0.0.1", pAcceptor->GetLocalAddress().GetPort(), TDsAddress::UNASSIGNED_PORT));
        bool bConnected = false;
        for (int i = 0; i < 5000 && !(bConnected && pReceiver && pReceiver->IsConnected()); ++i)
        {
            bConnected = pSender->Connect(true, 5.0f, false, true);
            if (!pReceiver)
                pReceiver = pAcceptor->Accept();
            layer.Run(0, 0.0f);
            ::poll(nullptr, 0, 1);
        }
        if (!pReceiver || !bConnected)
            return false;
        pReceiver->SetMsgFactory(&factory);
        return true;
    }
    // Rebuilt messages taken out.
    int64_t Drain()
    {
        int64_t n = 0;
        bool bError = false;
        while (TDsMsg* p = pReceiver->RecvMsg(false, bError))
        {
            benchmark::DoNotOptimize(p);
            ++n;
        }
        return n;
    }
    ~LinkPair()
    {
        for (TDsTransportLayerLink* p : {pReceiver, pSender, pAcceptor})
            if (p)
                layer.RecycleLink(p);
        layer.Run(0, 0.0f);
        while (bEndNetwork && TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
    }
};
} // namespace linkbench
