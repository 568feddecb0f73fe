// Send and receive channels of the packet sockets, one of each per packet
// type. A send channel queues the packets handed to its socket and writes them
// within a byte budget through the socket's SendPacket; a receive channel
// rebuilds each verified packet into a packet of its own and hands packets out
// by its own rule. A channel owns every packet it holds; a packet it drops is
// deleted. This file holds the two abstract bases, the message-number rules,
// the rebuilding of messages from pieces and the TCP channel family.
#pragma once

#include <cstdint>
#include <list>
#include <map>

class TNwPacket;
class _TNwSocketBase;

// Message numbers of a channel run 0 .. 65530 and then from 0 again.
int TNwNextMessageNo(int32_t& riCounter);
// Whether 16-bit message number a is newer than b: with d = |a - b|, a is newer
// when d < 32766 and a > b, or d >= 32766 and a < b (a wrap).
bool TNwIsNewerMessageNo(int32_t a, int32_t b);

// Marks a packet as the single piece of message iMessageNo.
void TNwSetSinglePiece(TNwPacket* pPacket, int iMessageNo);
void TNwDeletePackets(std::list<TNwPacket*>& lst);
// A time-critical packet whose turn to be written came: false when its age
// (whole seconds) reached its time to live, else its time to live is lowered
// by its age and true.
bool TNwSpendTimeToLive(TNwPacket* pPacket);

class TNwSendChannel
{
public:
    explicit TNwSendChannel(_TNwSocketBase* pSocket) : m_pSocket(pSocket) {}
    virtual ~TNwSendChannel() {}
    TNwSendChannel(const TNwSendChannel&) = delete;
    TNwSendChannel& operator=(const TNwSendChannel&) = delete;

    // Takes the packet (the channel owns it from here). The result is 0 or, for
    // a dropped packet, a size the channel names.
    virtual int Send(TNwPacket* pPacket, int iMaxPayload) = 0;
    // Writes queued packets within the budget: bytes handled or a negative error.
    virtual int _Send(int iBudget) = 0;
    // Deletes every queued packet; message numbers start again at 0.
    virtual void Clear() = 0;
    virtual int Count() const = 0;
    // The front packet is numbered for the stream but not wholly written: no
    // other packet may go on the stream before it.
    virtual bool HasStartedPacket() const { return false; }

    _TNwSocketBase* GetSocket() const { return m_pSocket; }
    void SetSocket(_TNwSocketBase* pSocket) { m_pSocket = pSocket; }

protected:
    _TNwSocketBase* m_pSocket;
};

class TNwReceiveChannel
{
public:
    explicit TNwReceiveChannel(_TNwSocketBase* pSocket) : m_pSocket(pSocket) {}
    virtual ~TNwReceiveChannel() {}
    TNwReceiveChannel(const TNwReceiveChannel&) = delete;
    TNwReceiveChannel& operator=(const TNwReceiveChannel&) = delete;

    // The next packet by the channel's rule, or null; the caller owns it.
    virtual TNwPacket* GetPacket() = 0;
    // Files a received packet. The packet itself is not kept (it may be a view
    // into a socket's stream); true when a complete message was filed.
    virtual bool PutPacket(TNwPacket* pPacket) = 0;
    virtual int Count() const = 0;
    virtual void Clear() = 0;

    _TNwSocketBase* GetSocket() const { return m_pSocket; }
    void SetSocket(_TNwSocketBase* pSocket) { m_pSocket = pSocket; }

protected:
    _TNwSocketBase* m_pSocket;
};

// Rebuilds messages from their pieces. Pieces come from the wire: a piece whose
// header cannot describe a message the system sends is refused with a log line
// before any packet is made, and at most MAX_PARTIAL_MESSAGES messages wait for
// pieces (the oldest one gives way).
class TNwPieceAssembler
{
public:
    enum
    {
        MAX_PIECES = 8,
        MAX_MESSAGE_PAYLOAD = 32768,
        MAX_PARTIAL_MESSAGES = 16,
    };

    // With bStampOnCompletion, a message that a later piece completes gets its
    // age timer restarted then.
    explicit TNwPieceAssembler(bool bStampOnCompletion);
    ~TNwPieceAssembler();
    TNwPieceAssembler(const TNwPieceAssembler&) = delete;
    TNwPieceAssembler& operator=(const TNwPieceAssembler&) = delete;

    // Piece count 1 .. 8, index below the count, piece size x count (32 bits)
    // 1 .. 32768, payload not above the piece size. Logs and returns false otherwise.
    static bool CheckPiece(const TNwPacket& piece);

    // The complete message (the caller owns it) or null: incomplete, refused
    // or a piece already held.
    TNwPacket* Add(const TNwPacket& piece);
    // Deletes the partial message with the lowest number when it is older
    // than the time-out (seconds).
    void DropFirstOlderThan(float fSeconds);
    // Deletes every partial message numbered below n.
    void DropBelow(int32_t n);
    void Clear();
    int Count() const { return int(m_mapPartial.size()); }
    bool Holds(uint16_t nMessageNo) const { return m_mapPartial.count(nMessageNo) != 0; }

private:
    struct Partial
    {
        TNwPacket* pPacket;
        uint64_t nSerial; // order of arrival: the smallest is the oldest
    };
    void _DropOldest();

    std::map<uint16_t, Partial> m_mapPartial;
    uint64_t m_nNextSerial;
    bool m_bStampOnCompletion;
};

// ---------------------------------------------------------------------------
// TCP send channels

class TNwTCPSendChannel : public TNwSendChannel
{
public:
    enum
    {
        // With this many queued packets and nothing written, the list is too long.
        MAX_PACKET_LIST = 200,
    };

    explicit TNwTCPSendChannel(_TNwSocketBase* pSocket);
    ~TNwTCPSendChannel() override;

    // Numbers the packet as a single piece and queues it. Returns 0.
    int Send(TNwPacket* pPacket, int iMaxPayload) override;
    // Writes from the front while the bytes handled are below the budget (at
    // least one packet is tried). A packet the socket takes only in part stays
    // at the front and continues at its first unsent byte on the next call.
    // Bytes handled; -7 when nothing could be written (-9 with MAX_PACKET_LIST
    // or more queued); -1 after a socket error (the socket's OnError ran).
    int _Send(int iBudget) override;
    void Clear() override;
    int Count() const override { return int(m_lstPackets.size()); }
    bool HasStartedPacket() const override;

    // Bytes of the front packet the socket has taken, 0 when none.
    int GetPartialOffset() const { return m_nPartialOffset; }
    int GetNextMessageNo() const { return m_nMessageNo; }
    const std::list<TNwPacket*>& Packets() const { return m_lstPackets; }

protected:
    // Sets the single-piece header and appends the packet.
    void _Queue(TNwPacket* pPacket, int iMessageNo);
    // Before the first byte of the front packet is written: false drops it.
    virtual bool _PrepareFront(TNwPacket* pPacket);
    virtual void _ReportSendError(int iResult);

    int32_t m_nMessageNo;
    int32_t m_nPartialOffset;
    std::list<TNwPacket*> m_lstPackets;
};

// Holds only the newest packet. A packet already partly written stays until it
// is complete, since the stream needs whole packets.
class TNwTCPMostRecentSendChannel : public TNwTCPSendChannel
{
public:
    explicit TNwTCPMostRecentSendChannel(_TNwSocketBase* pSocket) : TNwTCPSendChannel(pSocket) {}
    int Send(TNwPacket* pPacket, int iMaxPayload) override;
};

// Drops packets older than their time to live: when queued, and when their turn
// to be written comes (a packet's time to live is lowered by its age then).
class TNwTCPTimeCriticalSendChannel : public TNwTCPSendChannel
{
public:
    explicit TNwTCPTimeCriticalSendChannel(_TNwSocketBase* pSocket) : TNwTCPSendChannel(pSocket) {}
    int Send(TNwPacket* pPacket, int iMaxPayload) override;

protected:
    bool _PrepareFront(TNwPacket* pPacket) override;
    void _ReportSendError(int iResult) override;
};

// ---------------------------------------------------------------------------
// TCP receive channels

class TNwTCPReceiveChannel : public TNwReceiveChannel
{
public:
    explicit TNwTCPReceiveChannel(_TNwSocketBase* pSocket);
    ~TNwTCPReceiveChannel() override;

    // The first complete packet, or null.
    TNwPacket* GetPacket() override;
    bool PutPacket(TNwPacket* pPacket) override;
    int Count() const override { return int(m_lstPackets.size()); }
    void Clear() override;

    int PartialCount() const { return m_assembler.Count(); }

protected:
    std::list<TNwPacket*> m_lstPackets;
    TNwPieceAssembler m_assembler;
};

// Hands out a packet only while its age is within its time to live.
class TNwTCPTimeCriticalReceiveChannel : public TNwTCPReceiveChannel
{
public:
    explicit TNwTCPTimeCriticalReceiveChannel(_TNwSocketBase* pSocket) : TNwTCPReceiveChannel(pSocket) {}
    TNwPacket* GetPacket() override;
};

// Hands out the newest packet and deletes the older ones.
class TNwTCPMostRecentReceiveChannel : public TNwTCPReceiveChannel
{
public:
    explicit TNwTCPMostRecentReceiveChannel(_TNwSocketBase* pSocket) : TNwTCPReceiveChannel(pSocket) {}
    TNwPacket* GetPacket() override;
};

// Keeps nothing (no socket files system packets here; both sockets use the
// plain channel for them).
class TNwTCPSystemReceiveChannel : public TNwTCPReceiveChannel
{
public:
    explicit TNwTCPSystemReceiveChannel(_TNwSocketBase* pSocket) : TNwTCPReceiveChannel(pSocket) {}
    TNwPacket* GetPacket() override { return nullptr; }
    bool PutPacket(TNwPacket* pPacket) override;
};
