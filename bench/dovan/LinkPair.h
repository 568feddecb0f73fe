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

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdlib>

namespace linkbench
{
// Every connected TCP socket of the process writes each send at once
// (TCP_NODELAY); the number of sockets set. Once a connection has carried
// bytes both ways (the stubs' hand-shake), the kernel holds a small write
// back until the peer acknowledges the last one, and the receiver then takes
// many frames' bytes in one read; a connection that never carried an answer
// sends every write at once. Two pairs compared frame by frame must cost the
// kernel the same: one segment sent and one read per frame on each.
inline int SendEveryWriteAtOnce()
{
    int n = 0;
    DIR* pDir = ::opendir("/proc/self/fd");
    if (pDir == nullptr)
        return 0;
    while (const dirent* pEntry = ::readdir(pDir))
    {
        const int fd = std::atoi(pEntry->d_name);
        int iProtocol = 0, iListening = 0;
        socklen_t uSize = sizeof(int);
        if (fd <= 2 || ::getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &iProtocol, &uSize) != 0 ||
            iProtocol != IPPROTO_TCP)
            continue;
        uSize = sizeof(int);
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &iListening, &uSize) != 0 || iListening)
            continue;
        const int iOn = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &iOn, sizeof(iOn)) == 0)
            ++n;
    }
    ::closedir(pDir);
    return n;
}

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
