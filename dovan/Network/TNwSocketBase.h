// The base of the two packet sockets (TCP and twin): connection state, the
// send and receive sequence counters the cipher relies on, the seven send and
// seven receive channels indexed by packet type, the "send buffer full" flags
// with their timer, traffic statistics and a random generator. It also holds
// what both sockets do alike: the poll of a registry of sockets, the send loop
// over the channels and the acceptance of each received packet.
#pragma once

#include "Utility/TUtR250.h"
#include "Utility/TUtTimer.h"

#include <cstdint>
#include <list>

class TNwEncryptor;
class TNwPacket;
class TNwSendChannel;
class TNwReceiveChannel;
class TNwStreamQueue;
class TNwStreamSource;

class _TNwSocketBase
{
public:
    enum
    {
        CHANNEL_COUNT = 7,
        // Sequence numbers run 0 .. SEQUENCE_WRAP - 1, then from 0 again.
        SEQUENCE_WRAP = 65530,
        // What the smallest-size statistics start from after a reset.
        SMALLEST_AFTER_RESET = 32791,
        SOCKET_KIND = 5,
    };
    // The derived sockets' state machine.
    enum
    {
        STATE_IDLE = 0,
        STATE_CONNECTED = 1,
        STATE_LISTENING = 2,
        STATE_CONNECTING = 3,
        STATE_UDP_HANDSHAKE = 4, // twin socket only
        STATE_FAILED = 6,
    };
    // SendPacket's flag: the TCP channels write over the stream.
    enum
    {
        SEND_OVER_UDP = 0,
        SEND_OVER_TCP = 1,
    };

    _TNwSocketBase();
    virtual ~_TNwSocketBase();
    _TNwSocketBase(const _TNwSocketBase&) = delete;
    _TNwSocketBase& operator=(const _TNwSocketBase&) = delete;

    // SOCKET_KIND for both packet sockets.
    virtual int GetSocketKind() const = 0;
    // Seconds; negative when not measured.
    virtual float GetLatency() const = 0;
    // Closes the connection after a failure; the code becomes the last error.
    virtual bool OnError(int iCode) = 0;
    // Writes a packet from an offset on: bytes accepted (0 when none could be
    // taken now) or a negative error. Called by the channels.
    virtual int SendPacket(TNwPacket* pPacket, uint8_t btFlag, int iOffset) = 0;
    // Flushes the send channels: 0 or the first negative channel result.
    virtual int _Send() = 0;
    // Takes packets from the wire: 0, or TNW_FAILED after a bad packet.
    virtual int _Receive() = 0;

    // The number for the next TCP (UDP) packet: 0, 1, ... SEQUENCE_WRAP - 1, 0, ...
    int NextSequence();
    int NextUdpSequence();

    bool IsAnySendBufferFull() const;
    int QueuedSendPackets() const;
    int QueuedReceivedPackets() const;
    // More queued send packets than the queued-packet limit.
    bool IsSendQueueLong() const;
    void ResetCounter();
    // Packets sent, send-buffer-full events and the spare counter to 0 (the
    // links' counter reset; the other statistics stay).
    void ResetSentCounters() { m_nPacketsSent = m_nSendBufferFullCount = m_nUnused = 0; }

    int GetState() const { return m_iState; }
    void SetState(int iState) { m_iState = iState; }
    int GetLastErrorCode() const { return m_iLastError; }
    TNwSendChannel* GetSendChannel(int i) const { return m_apSendChannels[i]; }
    TNwReceiveChannel* GetReceiveChannel(int i) const { return m_apReceiveChannels[i]; }
    bool IsSendBufferFull(int i) const { return m_abSendBufferFull[i] != 0; }

    int32_t GetPacketsSent() const { return m_nPacketsSent; }
    int32_t GetPacketsReceived() const { return m_nPacketsReceived; }
    int32_t GetBytesSent() const { return m_nBytesSent; }
    int32_t GetBytesReceived() const { return m_nBytesReceived; }
    int32_t GetPayloadBytesSent() const { return m_nPayloadBytesSent; }
    int32_t GetPayloadBytesReceived() const { return m_nPayloadBytesReceived; }
    int32_t GetLargestSent() const { return m_nLargestSent; }
    int32_t GetSmallestSent() const { return m_nSmallestSent; }
    int32_t GetLargestReceived() const { return m_nLargestReceived; }
    int32_t GetSmallestReceived() const { return m_nSmallestReceived; }
    int32_t GetUdpDecipherFailures() const { return m_nUdpDecipherFailures; }
    int32_t GetTcpDecipherFailures() const { return m_nTcpDecipherFailures; }
    int32_t GetUdpPacketsReceived() const { return m_nUdpPacketsReceived; }
    int32_t GetUdpPacketsLost() const { return m_nUdpPacketsLost; }
    int32_t GetSendBufferFullCount() const { return m_nSendBufferFullCount; }
    // Nothing advances it; it is reset with the others.
    int32_t GetSpareCounter() const { return m_nUnused; }
    int32_t GetLastTcpSequence() const { return m_iLastTcpSequence; }
    int32_t GetLastUdpSequence() const { return m_iLastUdpSequence; }

    bool GetEncipher() const { return m_btEncipher != 0; }
    void SetEncipher(bool bOn) { m_btEncipher = bOn ? 1 : 0; }
    uint8_t GetOptionByte() const { return m_btOption; }
    void SetOptionByte(uint8_t bt) { m_btOption = bt; }
    float GetSendBufferFullTimeout() const { return m_fSendBufferFullTimeout; }
    void SetSendBufferFullTimeout(float f) { m_fSendBufferFullTimeout = f; }
    int GetPacketsPerPump() const { return m_nPacketsPerPump; }
    // Packets taken from the wire per receive poll (64 unless raised; at least 1).
    void SetPacketsPerPump(int n) { m_nPacketsPerPump = n < 1 ? 1 : n; }
    TUtR250& GetRandom() { return m_random; }

protected:
    // The connect machine's step, polled while connecting.
    virtual int _ProgressConnect() = 0;
    // Run by each poll of a connected socket after its flush and read.
    virtual void _PollTimers() {}
    // One poll of a socket: flush and read when connected, the connect machine
    // when connecting. false: the socket was released and is to be deleted.
    bool _Poll(bool bSend, bool bReceive);
    // Polls every socket of a registry, deleting the released ones.
    template <class Socket> static void _PollList(std::list<Socket*>& sockets, bool bSend, bool bReceive);

    // The send loop: the system channel first when asked (it gives up at its
    // first negative result), then channels 0-5 in order, each within its
    // budget. A full channel raises its flag (reported the first time) and
    // closes the socket once the flag has stood longer than the time-out; a
    // channel holding too many unwritten packets closes it at once. A channel
    // left with a started stream packet ends the loop, and the next one begins
    // with it. pcOwner names the socket class in the report texts.
    int _FlushChannels(const int32_t aiBudgets[CHANNEL_COUNT], bool bSystemFirst, const char* pcOwner);
    // The flags, reports and closes that follow channel i's flush result r; r.
    int _OnChannelFlushed(int i, int r, const char* pcOwner);
    // Whether channel i holds a started stream packet (remembered for the next flush).
    bool _HoldsStartedPacket(int iChannel);
    // The acceptance of one received packet: checksum (a datagram's was tested
    // by the reader that chose this socket), decipher with pDecipher unless it
    // is null, packet type; then it is counted and filed in the receive channel
    // of its type. A refused packet is dropped and reported, and its code
    // (TNW_BAD_CHECKSUM, TNW_DECIPHER_FAILED, TNW_BAD_PACKET_TYPE) returned; a
    // stream packet's code also becomes the network's last error. A decipher
    // failure is counted in the path's failure counter.
    int _AcceptPacket(TNwPacket* pPacket, TNwEncryptor* pDecipher, bool bDatagram);
    // Takes up to iMaxPackets packets from a stream through the acceptance
    // step: TNW_OK, or TNW_FAILED after a refused packet or a stream that can
    // no longer be followed (reported under pcTitle; the socket closes, as it
    // does when the read fails).
    int _ReceiveStream(TNwStreamQueue& queue, TNwStreamSource& source, TNwEncryptor* pDecipher,
                       int iMaxPackets, const char* pcTitle);

    // Statistics of one packet written (or attempted) and one received.
    void _CountSent(int iLength);
    void _CountReceived(int iLength);
    // Per-channel shares of a flush budget (the system channel's share is
    // unlimited), truncated and held within 32 bits.
    static void _SplitBudget(int iFlushBudget, int32_t aiBudgets[CHANNEL_COUNT]);
    // Deletes the fourteen channels.
    void _DeleteChannels();
    // Hands a packet to the send channel of its type; a time-critical packet
    // takes its time to live and its age starts now.
    void _QueueInChannel(TNwPacket* pPacket, int iPacketType, int iTimeToLive, int iSendArgument);
    // Empties every send channel and lowers the full flags (a closed connection).
    void _ClearSendChannels();
    // Forgets the packets received and not taken yet.
    void _ClearReceiveChannels();
    void _ClearChannels()
    {
        _ClearSendChannels();
        _ClearReceiveChannels();
    }
    // The next packet of channels 0-5 in rotation from riIndex, which moves
    // past the channel that gave one; null when none holds a packet.
    TNwPacket* _TakeInRotation(int32_t& riIndex);
    // The error of a socket whose cipher words are missing from the key file.
    static void _ReportMissingWords(const char* pcTitle);

    int32_t m_iNextTcpSequence;
    int32_t m_iLastTcpSequence;
    int32_t m_iNextUdpSequence;
    int32_t m_iLastUdpSequence;
    int32_t m_nLargestSent, m_nSmallestSent, m_nLargestReceived, m_nSmallestReceived;
    int32_t m_iState;
    int32_t m_nPacketsSent, m_nPacketsReceived;
    int32_t m_nUdpDecipherFailures, m_nTcpDecipherFailures, m_nUdpPacketsReceived, m_nUdpPacketsLost;
    int32_t m_nBytesSent, m_nBytesReceived, m_nPayloadBytesSent, m_nPayloadBytesReceived;
    int32_t m_iLastError;
    int32_t m_nSendBufferFullCount;
    int32_t m_nUnused;
    uint8_t m_btEncipher;
    uint8_t m_btOption;
    uint8_t m_abSendBufferFull[CHANNEL_COUNT];
    float m_fSendBufferFullTimeout;
    TNwSendChannel* m_apSendChannels[CHANNEL_COUNT];
    TNwReceiveChannel* m_apReceiveChannels[CHANNEL_COUNT];
    int32_t m_nQueuedPacketLimit;
    int32_t m_nPacketsPerPump;
    TUtTimer m_sendBufferFullTimer;
    TUtR250 m_random;
    bool m_bDelete; // released: the next poll deletes the socket
    // The channel whose front packet is on the stream in part (or numbered
    // and not written yet), -1 when none.
    int32_t m_iStartedChannel;
};

template <class Socket> void _TNwSocketBase::_PollList(std::list<Socket*>& sockets, bool bSend, bool bReceive)
{
    for (auto it = sockets.begin(); it != sockets.end();)
    {
        Socket* pSocket = *it;
        if (static_cast<_TNwSocketBase*>(pSocket)->_Poll(bSend, bReceive))
        {
            ++it;
            continue;
        }
        it = sockets.erase(it);
        delete pSocket;
    }
}
