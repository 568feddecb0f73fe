// The twin sockets' domain. Every twin socket of a domain (one per process by
// default) shares the domain's UDP socket. One reader takes every datagram of
// it and hands each to the socket whose UDP peer sent it; when several share
// that peer (twin sockets of one process seen from another), the one whose
// keys decipher it gets it. Greetings and keep-alives are taken only from the
// IP address of the socket's TCP peer.
#pragma once

#include "Network/TNwPacket.h"
#include "Network/TNwSocket.h"

#include <cstdint>
#include <list>
#include <map>

class TNwTwinSocket;

// What the twin sockets of a process share: their list and count, the UDP
// socket behind the one reference every socket reads, the twin-ID map of the
// accepting side and the datagram reader. Tests build a second domain to play
// a second process.
class TNwTwinDomain
{
public:
    enum
    {
        MAX_TWIN_ID = 3000,
        DATAGRAMS_PER_PUMP = 64,
        MAX_DATAGRAM = 32791,
    };

    TNwTwinDomain();
    // Deletes every socket still listed and the UDP socket.
    ~TNwTwinDomain();
    TNwTwinDomain(const TNwTwinDomain&) = delete;
    TNwTwinDomain& operator=(const TNwTwinDomain&) = delete;

    static TNwTwinDomain& Default();

    // The shared UDP socket (made on first use).
    TNwSocket* GetUdpSocket();
    bool IsUdpBound() const { return m_bUdpBound; }
    // Binds the shared socket, logging the line under the given lead text.
    bool BindUdp(const TNwSockAddr& addr, const char* pcLead, bool bColon);
    // A fresh shared socket bound to ip:0 takes the old one's place; the old
    // one is deleted (no socket keeps a pointer to it).
    bool RebindUdp(const char* pcIP);

    // The first free twin ID of 1 .. MAX_TWIN_ID, marked used; 0 when all are.
    int AllocateId();
    void ReleaseId(int iId);

    // Reads up to DATAGRAMS_PER_PUMP waiting datagrams and offers each.
    // pcUnknownId is the line for a greeting with an ID nobody has.
    void PumpUdp(const char* pcUnknownId);
    // Hands one datagram to the socket it belongs to (the reader's work; also
    // the entry for the fuzz target).
    void OfferDatagram(const uint8_t* pcData, int iSize, const TNwSockAddr& from, const char* pcUnknownId);

    const std::list<TNwTwinSocket*>& Sockets() const { return m_lstSockets; }
    int GetInitCount() const { return m_nInitCnt; }

private:
    friend class TNwTwinSocket;
    // The datagram in the receive packet, by its size: a packet (22 bytes or
    // more), a greeting (8) or a keep-alive or its reply (4).
    void _Dispatch(int iSize, const TNwSockAddr& from, const char* pcUnknownId);
    void _OfferPacket(int iSize, const TNwSockAddr& from);
    void _OfferGreeting(int iId, const TNwSockAddr& from, const char* pcUnknownId);
    void _OfferKeepAlive(uint32_t nValue, const TNwSockAddr& from);

    std::list<TNwTwinSocket*> m_lstSockets;
    int m_nInitCnt;
    TNwSocket* m_pUdp;
    bool m_bUdpBound;
    std::map<int, TNwTwinSocket*> m_mapIds;
    uint8_t m_abIdUsed[MAX_TWIN_ID];
    TNwPacket m_receivePacket; // every datagram is read into it
    TNwPacket m_trialPacket;   // a copy that a non-committing decipher may change
};
