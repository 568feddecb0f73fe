// The reliable-UDP channels of the twin socket, for the packet types that
// travel as datagrams (time critical, not guaranteed, most recent). The send
// channels write each packet as one datagram and never continue a partial
// write; the receive channels tolerate loss, drop stale partial messages and
// keep only the newest most-recent packet. Ownership as for every channel.
#pragma once

#include "Network/TNwChannel.h"

#include <cstdint>
#include <list>

class TNwRUDPSendChannel : public TNwSendChannel
{
public:
    explicit TNwRUDPSendChannel(_TNwSocketBase* pSocket);
    ~TNwRUDPSendChannel() override;

    // Numbers the packet as a single piece and queues it; a payload above the
    // max is dropped and its size returned. Otherwise 0.
    int Send(TNwPacket* pPacket, int iMaxPayload) override;
    void Clear() override;
    int Count() const override { return int(m_lstPackets.size()); }

    int GetNextMessageNo() const { return m_nMessageNo; }
    const std::list<TNwPacket*>& Packets() const { return m_lstPackets; }

protected:
    int32_t m_nMessageNo;
    std::list<TNwPacket*> m_lstPackets;
};

class TNwRUDPNotGuaranteedSendChannel : public TNwRUDPSendChannel
{
public:
    explicit TNwRUDPNotGuaranteedSendChannel(_TNwSocketBase* pSocket) : TNwRUDPSendChannel(pSocket) {}
    // Writes queued packets as datagrams while the bytes handled are below the
    // budget. A failed write fails the socket (state 6) and gives -5; the rest
    // of the queue stays.
    int _Send(int iBudget) override;

protected:
    // Before a packet is written: false drops it unsent.
    virtual bool _PrepareFront(TNwPacket* pPacket) { return true; }
};

// Holds only the newest packet.
class TNwRUDPMostRecentSendChannel : public TNwRUDPNotGuaranteedSendChannel
{
public:
    explicit TNwRUDPMostRecentSendChannel(_TNwSocketBase* pSocket) : TNwRUDPNotGuaranteedSendChannel(pSocket)
    {
    }
    int Send(TNwPacket* pPacket, int iMaxPayload) override;
};

// Drops packets older than their time to live, when queued and when written
// (a written packet's time to live is lowered by its age).
class TNwRUDPTimeCriticalSendChannel : public TNwRUDPNotGuaranteedSendChannel
{
public:
    explicit TNwRUDPTimeCriticalSendChannel(_TNwSocketBase* pSocket)
        : TNwRUDPNotGuaranteedSendChannel(pSocket)
    {
    }
    int Send(TNwPacket* pPacket, int iMaxPayload) override;

protected:
    bool _PrepareFront(TNwPacket* pPacket) override;
};

// Its Count is 0, so a socket's count of queued received packets leaves the
// datagram channels out.
class TNwRUDPReceiveChannel : public TNwReceiveChannel
{
public:
    // A partial message older than the time-out (seconds) is dropped.
    TNwRUDPReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout, int iUnused);
    ~TNwRUDPReceiveChannel() override;

    int Count() const override { return 0; }
    void Clear() override;

    int ListedCount() const { return int(m_lstPackets.size()); }
    int GetPartialTimeout() const { return m_nPartialTimeout; }

protected:
    int32_t m_nUnused;
    int32_t m_nPartialTimeout;
    std::list<TNwPacket*> m_lstPackets;
};

class TNwRUDPNotGuaranteedReceiveChannel : public TNwRUDPReceiveChannel
{
public:
    TNwRUDPNotGuaranteedReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout, int iUnused);

    // The first listed packet, or null.
    TNwPacket* GetPacket() override;
    // Files a complete message; then the partial message with the lowest
    // number goes when it is older than the time-out. Always true.
    bool PutPacket(TNwPacket* pPacket) override;
    void Clear() override;

    int PartialCount() const { return m_assembler.Count(); }

protected:
    TNwPieceAssembler m_assembler;
};

// Keeps only the newest message: a packet that is not newer than the last one
// delivered (by the message-number window) is refused.
class TNwRUDPMostRecentReceiveChannel : public TNwRUDPNotGuaranteedReceiveChannel
{
public:
    TNwRUDPMostRecentReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout, int iUnused);

    bool PutPacket(TNwPacket* pPacket) override;
    void Clear() override;

    int32_t GetMostRecentMsgNo() const { return m_nMostRecentMsgNo; }

private:
    int32_t m_nMostRecentMsgNo;
};

// Hands out a packet only while its age and half the socket's latency are
// within its time to live.
class TNwRUDPTimeCriticalReceiveChannel : public TNwRUDPNotGuaranteedReceiveChannel
{
public:
    TNwRUDPTimeCriticalReceiveChannel(_TNwSocketBase* pSocket, int iPartialTimeout, int iUnused)
        : TNwRUDPNotGuaranteedReceiveChannel(pSocket, iPartialTimeout, iUnused)
    {
    }
    TNwPacket* GetPacket() override;
};
