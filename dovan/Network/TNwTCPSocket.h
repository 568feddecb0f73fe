// A packet socket over one TCP connection. Outgoing packets wait in seven send
// channels by type and are written within a byte budget per channel; incoming
// bytes are cut into packets by the receive stream queue, tested (CRC-32, crypt
// check, type) and filed in seven receive channels. Everything runs on the
// main thread: every TCP packet socket is in one registry that PollAll advances.
#pragma once

#include "Network/TNwEncryptor.h"
#include "Network/TNwPacket.h"
#include "Network/TNwSocketBase.h"
#include "Network/TNwStreamQueue.h"
#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

#include <cstdint>
#include <list>
#include <memory>

class TNwTCPSocket : public _TNwSocketBase
{
public:
    enum
    {
        DEFAULT_FLUSH_BUDGET = 500000,
        QUEUE_SIZE_ARGUMENT = 500,
        LISTEN_BACKLOG = 3,
        LONG_RETRY_INDEX = 7, // from this attempt on, retries are a second apart
    };

    // Links create it with reuse off, non-blocking, budget 500000. Without the
    // TCP cipher words in the key file the socket neither connects nor listens.
    explicit TNwTCPSocket(bool bReuseAddress = false, bool bBlocking = false,
                          int iFlushBudget = DEFAULT_FLUSH_BUDGET);
    // A socket on an accepted connection (owned from here).
    explicit TNwTCPSocket(TNwSocket* pAccepted);
    ~TNwTCPSocket() override;

    // The registry count: every constructor begins; the owner ends. When the
    // last one ends, every registered socket is disconnected and deleted.
    static void Begin();
    static void End();
    static int GetInitCount();
    static int GetRegistrySize();

    bool Bind(const char* pcIP, int iPort);
    // 0, or -1 (already connected, or the socket failed).
    int Listen();
    // A new connected socket, or null; only while listening.
    TNwTCPSocket* Accept();
    // 0 (started, or connected when waiting), -1 (refused in this state) or -5
    // (waited and failed). Without wait, PollAll drives the connection.
    int Connect(const char* pcHost, int iPort, float fTimeout, bool bWait, bool bReport);
    void Disconnect();
    // State 0, channels and counters cleared. Orderly closes the handle; else a
    // fresh handle is made for a later connect. A failure (OnError) closes the
    // same way but keeps the packets already received for ReceivePacket.
    void Close(bool bOrderly);

    // Queues a packet of type 0-6 (the socket owns it from here). Not connected:
    // deleted and -1, unless it is a system packet (type 6), which is queued but
    // never written by this socket. Type 3 takes the time to live. Returns 0.
    int Send(TNwPacket* pPacket, int iPacketType, bool bFlush = true, uint32_t nIgnored = 0,
             int iTimeToLive = 0);
    int SendPacket(TNwPacket* pPacket, uint8_t btFlag, int iOffset) override;
    // Flushes channels 0-5: 0 or the first negative channel result.
    int _Send() override;
    // Takes up to 64 packets from the wire: 0, or -1 after a bad packet (or a
    // stream that cannot be followed, which also closes the socket).
    int _Receive() override;
    // The same from another source of the connection's bytes (tests, fuzzing).
    int _ReceiveFrom(TNwStreamSource& source);
    // The next packet by rotation over channels 0-5, or null; with pull the
    // wire is read first (while connected). The caller owns the packet.
    TNwPacket* ReceivePacket(bool bPull);
    int QueuedGuaranteedPackets() const;

    int GetSocketKind() const override { return m_iKind; }
    float GetLatency() const override { return -1.0f; }
    bool OnError(int iCode) override;

    // Advances every registered socket: flush and read when connected, the
    // connect machine when connecting, deletion when released.
    static int PollAll(bool bSend, bool bReceive);

    bool IsConnected() const { return m_iState == STATE_CONNECTED; }
    void SetDeleteFlag(bool bDelete) { m_bDelete = bDelete; }
    bool GetDeleteFlag() const { return m_bDelete; }
    TNwSocket* GetSocket() const { return m_pSocket; }
    int32_t GetFlushBudget() const { return m_nFlushBudget; }
    int32_t GetChannelBudget(int i) const { return m_aiChannelBudgets[i]; }
    int GetRetryIndex() const { return m_btRetryIndex; }
    int GetConnectAttempts() const { return m_nConnectAttempts; }
    const TNwStreamQueue& GetStreamQueue() const { return m_streamQueue; }
    bool HasCipherWords() const { return m_bCipherWords; }

private:
    void _Init(int iFlushBudget);
    int _ProgressConnect() override;
    // Close without forgetting the received packets.
    void _CloseConnection(bool bOrderly);
    // Both directions back at the start of the key streams and the sequence
    // numbers: a new connection's peer starts there.
    void _RestartCipher();

    int32_t m_nFlushBudget;
    int32_t m_nQueueSizeArgument;
    int32_t m_aiChannelBudgets[CHANNEL_COUNT];
    int32_t m_iKind;
    float m_fConnectTimeout;
    uint8_t m_btRetryIndex;
    TNwStreamQueue m_streamQueue;
    TUtTimer m_connectTimeoutTimer;
    TUtTimer m_connectRetryTimer;
    int32_t m_iReceiveIndex;
    TNwSocket* m_pSocket;
    TUtString m_sHost;
    int32_t m_iPort;
    bool m_bReport;
    int32_t m_nConnectAttempts;
    bool m_bCipherWords;
    TNwCipherWords m_words;
    std::unique_ptr<TNwEncryptor> m_pSendEncryptor;
    std::unique_ptr<TNwEncryptor> m_pReceiveEncryptor;
};
