// linkpeer: the far end of the link tests' two-process exchange. It connects a
// message link to a port on 127.0.0.1, rebuilds every message it receives
// through the core message factory and answers each connect-checking message
// with a connect-setting message made from its fields, in the same kind
// (guaranteed when its connection type is 1). Once it has answered the given
// number it waits for the other side to close.
//
//   linkpeer <install folder> <protocol 1|3> <tcp port> <udp port> <count>
//
// Exit code 0 on success, 1 on bad arguments, 2 on a time-out, 3 on an
// unexpected message.
#include "Distributed/TDsCoreMsg.h"
#include "Network/TDsAddress.h"
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwNetwork.h"
#include "platform/Clock.h"
#include "platform/KeyFile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
bool ParseInt(const char* pcText, int iMin, int iMax, int& iOut)
{
    char* pcEnd = nullptr;
    const long l = std::strtol(pcText, &pcEnd, 10);
    if (pcEnd == pcText || *pcEnd != '\0' || l < iMin || l > iMax)
        return false;
    iOut = int(l);
    return true;
}

class Deadline
{
public:
    explicit Deadline(int iSeconds) : m_end(std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds))
    {
    }
    bool Passed() const { return std::chrono::steady_clock::now() > m_end; }

private:
    std::chrono::steady_clock::time_point m_end;
};

void Step(TDsTransportLayer& layer)
{
    layer.Run(0, 0.001f);
    plat::SleepMilliseconds(1);
}
} // namespace

int main(int argc, char** argv)
{
    int iProtocol = 0, iPort = 0, iUdpPort = 0, iCount = 0;
    if (argc != 6 || !ParseInt(argv[2], 1, 3, iProtocol) || !ParseInt(argv[3], 1, 65534, iPort) ||
        !ParseInt(argv[4], 0, 65535, iUdpPort) || !ParseInt(argv[5], 0, 100000, iCount))
    {
        std::fprintf(stderr,
                     "usage: linkpeer <install folder> <protocol 1|3> <tcp port> <udp port> <count>\n");
        return 1;
    }
    plat::SetInstallFolder(argv[1]);
    TNwNetwork::Initialize();

    TDsTransportLayer& layer = *TDsTransportLayer::Instance();
    layer.SetRunInterval(0.0f); // poll on every step
    TDsSystemMsgFactory factory;
    TDsTransportLayerLink* pLink = layer.CreateLink(iProtocol);
    pLink->SetMsgFactory(&factory);
    pLink->SetConnectAddr(TDsAddress("127.0.0.1", iPort, iUdpPort));

    int iResult = 0;
    Deadline deadline(30);
    while (!pLink->Connect(true, 10.0f, true, true) && !deadline.Passed())
        Step(layer);

    int iAnswered = 0;
    while (iResult == 0 && iAnswered < iCount)
    {
        if (deadline.Passed())
        {
            std::fprintf(stderr, "linkpeer: %d of %d messages answered before the time-out\n", iAnswered,
                         iCount);
            iResult = 2;
            break;
        }
        Step(layer);
        bool bError = false;
        while (TDsMsg* pMsg = pLink->RecvMsg(true, bError))
        {
            std::unique_ptr<TDsMsg> owned(pMsg);
            TDsMsgStubConnectChecking* pCheck = dynamic_cast<TDsMsgStubConnectChecking*>(pMsg);
            if (pCheck == nullptr)
            {
                std::fprintf(stderr, "linkpeer: unexpected message %s\n", pMsg->GetClassName());
                iResult = 3;
                break;
            }
            TDsMsgStubConnectSetting answer;
            answer.m_iStubType = pCheck->m_iStubType;
            answer.m_InnerID = TUtIntTypeIntID(pCheck->m_iLocalID, pCheck->m_iLocalID * 3);
            pLink->SendMsg(&answer, pCheck->m_iConnectionType == 1);
            ++iAnswered;
        }
        pLink->Flush();
    }

    // The other side closes once it has every answer.
    while (iResult == 0 && pLink->IsConnected() && !deadline.Passed())
        Step(layer);
    layer.RecycleLink(pLink);
    for (int i = 0; i < 3; ++i)
        Step(layer);
    return iResult;
}
