// The twin socket: a TCP connection paired with a UDP path between the same two
// hosts. The guaranteed packet types (0, 1, 2, 6) travel over TCP as on the
// TCP packet socket; time-critical, not-guaranteed and most-recent packets
// (3, 4, 5) travel as datagrams through the reliable-UDP channels. The UDP path
// is set up over the fresh TCP connection: the accepting side sends its UDP
// port, a key seed and a twin ID (12 bytes); the connecting side greets over
// UDP with that ID until the accepting side confirms with one byte over TCP.
// The sockets of a process share a UDP socket and its reader (TNwTwinDomain.h).
#pragma once

#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"
#include "Network/TNwSocket.h"
#include "Network/TNwSocketBase.h"
#include "Network/TNwTCPSocket.h"
#include "Network/TNwTwinDomain.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

#include <cstdint>
#include <list>
#include <memory>

class TNwTwinSocket : public _TNwSocketBase
{
public:
    enum
    {
        DEFAULT_FLUSH_BUDGET = 500000,
        MAX_PAYLOAD = 65536,
        INFO_SIZE = 12,
        GREETING_SIZE = 8,
        KEEP_ALIVE_SIZE = 4,
    };

    // On an accepted TCP socket (owned from here) or on a new one. Without both
    // sets of cipher words in the key file it neither connects nor listens.
    TNwTwinSocket(bool bReuseAddress, int iFlushBudget, TNwSocket* pAccepted,
                  TNwTwinDomain* pDomain = nullptr);
    ~TNwTwinSocket() override;

    // The links' factory: counted, budget 500000.
    static TNwTwinSocket* Create(TNwTwinDomain* pDomain = nullptr);
    static void Begin(TNwTwinDomain* pDomain = nullptr);
    // When the last one ends, every socket of the domain is deleted.
    static void End(TNwTwinDomain* pDomain = nullptr);
    // Released: the next poll deletes the socket.
    void Release();

    // Binds the TCP socket; the UDP port is where the accepting side binds the
    // shared UDP socket (0: any).
    bool Bind(const char* pcIP, int iPort, int iUdpPort);
    int Listen();
    // 0 (connected, waiting), -1 (refused in this state, or in progress without
    // wait) or -5 (waited and failed).
    int Connect(const char* pcHost, int iTcpPort, int iUdpPort, float fTimeout, bool bWait, bool bReport);
    // A connected socket, or null. Only while listening.
    TNwTwinSocket* Accept();
    void Disconnect();
    // State 0, channels and counters cleared, a fresh TCP handle. A failure
    // (OnError) closes the same way but keeps the packets already received.
    void Close();

    int Send(TNwPacket* pPacket, int iPacketType, bool bFlush = true, uint32_t nIgnored = 0,
             int iTimeToLive = 0);
    // Over TCP from the offset on; over UDP the whole packet as one datagram
    // (with UDP disabled, nothing is written and the length is returned).
    int SendPacket(TNwPacket* pPacket, uint8_t btOverTcp, int iOffset) override;
    int _Send() override;
    // One TCP packet, then the domain's datagrams: 0, or -1 after a bad packet.
    int _Receive() override;
    TNwPacket* ReceivePacket(bool bPull);
    int QueuedGuaranteedPackets() const;
    // Drives the reconnect state (nothing in the system starts a reconnection).
    bool ReconnectUDPPort();

    int GetSocketKind() const override { return m_iKind; }
    float GetLatency() const override { return 0.0f; }
    bool OnError(int iCode) override;

    static int PollAll(TNwTwinDomain* pDomain = nullptr);

    bool IsIdle() const { return m_iState == STATE_IDLE; }
    bool IsConnected() const { return m_iState == STATE_CONNECTED; }
    bool IsConnecting() const { return m_iState == STATE_CONNECTING || m_iState == STATE_UDP_HANDSHAKE; }
    bool IsFailed() const { return m_iState == STATE_FAILED; }
    TUtString GetLocalIP() const { return m_pTcp->GetLocalAddress().IPText(); }
    int GetLocalPort() const { return m_pTcp->GetLocalAddress().Port(); }
    TUtString GetPeerIP() const { return m_pTcp->GetPeerAddress().IPText(); }
    int GetPeerPort() const { return m_pTcp->GetPeerAddress().Port(); }
    float GetUdpSilence() const { return m_udpSilenceTimer.Elapsed(); }
    void SetUdpEnabled(bool bOn) { m_bUdpEnabled = bOn; }
    bool IsUdpEnabled() const { return m_bUdpEnabled; }
    void SetAcceptingSide(bool bOn) { m_bAcceptingSide = bOn; }
    bool IsAcceptingSide() const { return m_bAcceptingSide; }

    int GetTwinId() const { return m_iTwinId; }
    uint32_t GetKeySeed() const { return m_nKeySeed; }
    const TNwSockAddr& GetUdpPeer() const { return m_udpPeer; }
    void SetUdpPeer(const TNwSockAddr& addr) { m_udpPeer = addr; }
    bool IsConfirmed() const { return m_bConfirmed; }
    int GetPendingCount() const { return int(m_lstPending.size()); }
    int GetReconnectState() const { return m_iReconnectState; }
    void SetReconnectState(int i) { m_iReconnectState = i; }
    TNwSocket* GetTcpSocket() const { return m_pTcp; }
    TNwTwinDomain& GetDomain() const { return *m_pDomain; }
    int32_t GetFlushBudget() const { return m_nFlushBudget; }
    int32_t GetChannelBudget(int i) const { return m_aiChannelBudgets[i]; }
    bool HasCipherWords() const { return m_bCipherWords; }
    // The four encryptors start again from the seed, and so do the sequence
    // numbers: the key exchange of a new connection.
    void Rekey(uint32_t nSeed);

private:
    friend class TNwTwinDomain;
    int _ProgressConnect() override;
    // Close without forgetting the received packets.
    void _CloseConnection();
    bool _ConnectUDPPort(bool bRekey);
    bool _TimedOut();
    int _ReceiveTCP();
    // The connecting side's keep-alive and silence timers of the UDP path.
    void _PollTimers() override;
    // A datagram packet that passed the length and checksum checks.
    void _ReceiveUdpPacket(TNwPacket& packet);
    bool _SendToPeer(const void* pData, int iSize);
    // {twin ID, 0} to the UDP peer.
    void _SendGreeting();
    bool _IsFromTcpPeer(const TNwSockAddr& from) const;

    TNwTwinDomain* m_pDomain;
    int32_t m_iTwinId;
    TNwSockAddr m_udpPeer;
    bool m_bConfirmed;
    bool m_bServerUdpKnown;
    uint32_t m_nKeySeed;
    int32_t m_iReconnectState;
    int32_t m_nFlushBudget;
    int32_t m_nMaxPayload;
    bool m_bUdpEnabled;
    bool m_bAcceptingSide;
    int32_t m_aiChannelBudgets[CHANNEL_COUNT];
    int32_t m_iKind;
    float m_fConnectTimeout;
    TNwStreamQueue m_streamQueue;
    TUtTimer m_connectTimeoutTimer;
    TUtTimer m_keepAliveTimer;
    TUtTimer m_udpSilenceTimer;
    std::list<TNwTwinSocket*> m_lstPending;
    uint8_t m_acHandshake[INFO_SIZE];
    int32_t m_nHandshakeFill;
    int32_t m_iReceiveIndex;
    TNwSocket* m_pTcp;
    TUtString m_sHost;
    int32_t m_iTcpPort;
    int32_t m_iUdpPort;
    bool m_bReport;
    bool m_bCipherWords;
    TNwCipherWords m_udpWords;
    TNwCipherWords m_tcpWords;
    std::unique_ptr<TNwEncryptor> m_pUdpSend, m_pUdpReceive, m_pTcpSend, m_pTcpReceive;
};
