// Outside input of a middleware application. The first byte's low bit picks
// the path:
// - 0: the rest is a configuration text, read by both direct connections in
//   both modes. A retrieval that succeeds appended exactly one connect
//   address (or set the accept address) with the configured host and a port
//   of 16 bits; one that fails left the addresses as they were.
// - 1: the rest is bits of received messages (key, then fields), built by
//   the application's own factory and handed to it with one of three
//   unconnected stubs (the second byte picks): the server manager, whose
//   shutdown requests the application honours, a client, whose requests it
//   ignores, and a virtual stub. The quit flag is set only by a shutdown
//   request with its exit flag from the server manager; only the virtual
//   stub keeps an announced remote address; an echo's time is recorded only
//   when it came home.
#include "App/VSvApp.h"
#include "Connections/VSvConnections.h"
#include "Messages/VSvSystemMsg.h"
#include "Network/TNwNetwork.h"
#include "Utility/TUtConfig.h"
#include "Utility/TUtMemoryStream.h"
#include "Utility/TUtTimer.h"
#include "platform/Clock.h"
#include "testkit/FuzzMessages.h"
#include "testkit/QuietReports.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
class FuzzApp : public VSvApp
{
public:
    FuzzApp() : VSvApp(30.0f) { AllowShutdownFrom(VSV_SERVER_MANAGER_STUB); }
    TUtString GetAppName() override { return "FuzzApp"; }
};

struct World
{
    World()
    {
        dvtest::SilenceReports();
        // Logged addresses resolve host names: never over the network here.
        TNwNetwork::Initialize();
        TNwNetwork::SetResolver([](const char*) { return std::vector<uint32_t>{0x7F000001u}; });
        // The application measures its fast timer once: on a hand-driven clock.
        plat::ManualClock kClock;
        plat::ScopedClockSource kScope(kClock);
        kClock.SetAdvancePerRead(10000);
        TUtFastTimer::Calibrate(1.0f, true);
        pApp.reset(new FuzzApp());
    }
    std::unique_ptr<FuzzApp> pApp;
    VSvServerManagerStub kServerManager;
    VSvClientStub kClient;
    VSvVirStub kVirtual;
};

World& TheWorld()
{
    static World* s_pWorld = new World();
    return *s_pWorld;
}

template <class Connection> void CheckConnection(const TUtConfiguration& kConfig, TDsApp* pApp)
{
    Connection kConnect;
    kConnect.Init(TDS_CON_CONNECT, pApp);
    kConnect.GetConnectInfo()->Insert(TDsAddress("127.0.0.1", 1, TDsAddress::UNASSIGNED_PORT));
    const bool bConnect = kConnect.RetrieveConnecionInfo(kConfig);
    const std::vector<TDsAddress>& kAddrs = kConnect.GetConnectInfo()->GetAddrs();
    if (kAddrs.size() != (bConnect ? 2u : 1u) || kAddrs[0].GetPort() != 1)
        __builtin_trap();
    if (bConnect && (kAddrs[1].GetPort() < 0 || kAddrs[1].GetPort() > 0xFFFF))
        __builtin_trap();

    Connection kAccept;
    kAccept.Init(TDS_CON_ACCEPT, pApp);
    kAccept.GetAcceptInfo()->SetAddr(TDsAddress("127.0.0.1", 2, TDsAddress::UNASSIGNED_PORT));
    const bool bAccept = kAccept.RetrieveConnecionInfo(kConfig);
    const TDsAddress addr = kAccept.GetAcceptInfo()->GetAddr();
    if (!bAccept && (addr.GetPort() != 2 || !(addr.GetHost() == "127.0.0.1")))
        __builtin_trap();
    if (bAccept && (addr.GetPort() < 0 || addr.GetPort() > 0xFFFF ||
                    !(addr.GetHost() == *kConfig.GetValue("CLIENTACCEPTADDRESS"))))
        __builtin_trap();
}

void Messages(World& w, const uint8_t* data, size_t size)
{
    TDsStub* apStubs[] = {&w.kServerManager, &w.kClient, &w.kVirtual};
    TDsStub* pStub = apStubs[data[0] % 3];
    if (size < 2)
        return;
    dvtest::FuzzMessageInput input(data, size);
    FuzzApp& kApp = *w.pApp;
    input.ForEach(*kApp.GetMsgFactory(), true, 32,
                  [&](TDsMsg* pMsg, uint32_t)
                  {
                      kApp.SetQuit(false);
                      w.kVirtual.SetRemoteAddress(TDsAddress());
                      VSvStub* pMixIn = VSvStub::GetVSvStub(pStub);
                      pMixIn->SetEchoTime(0xFFFFFFFFu);
                      auto* pStop = dynamic_cast<VSvMsgShutdownProcess*>(pMsg);
                      auto* pAnswer = dynamic_cast<VSvMsgRemoteAddress*>(pMsg);
                      auto* pEcho = dynamic_cast<VSvMsgEcho*>(pMsg);
                      const bool bStops = pStop && pStop->m_bExit && pStub == &w.kServerManager;
                      const bool bEchoHome = pEcho && pEcho->m_iBounces == 0;
                      const TUtString sAnnounced = pAnswer ? pAnswer->m_Address.GetHost() : TUtString();
                      kApp.HandleMsg(pMsg, pStub);
                      if (kApp.GetQuit() != bStops)
                          __builtin_trap();
                      if (!bEchoHome && pMixIn->GetEchoTime() != 0xFFFFFFFFu)
                          __builtin_trap();
                      const bool bKept = !(w.kVirtual.GetRemoteAddress().GetHost() == "");
                      if (bKept && !(pAnswer && pStub == &w.kVirtual &&
                                     w.kVirtual.GetRemoteAddress().GetHost() == sAnnounced))
                          __builtin_trap();
                      return true;
                  });
    kApp.SetQuit(false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 4096)
        return 0;
    World& w = TheWorld();
    if ((data[0] & 1) == 0)
    {
        TUtConfiguration kConfig(true);
        kConfig.ParseText(TUtString(std::string(reinterpret_cast<const char*>(data + 1), size - 1)));
        CheckConnection<VSvServerManagerFromClientConnection>(kConfig, w.pApp.get());
        CheckConnection<VSvMasterLoginFromClientConnection>(kConfig, w.pApp.get());
        return 0;
    }
    Messages(w, data + 1, size - 1);
    return 0;
}
