// The update command channel. A command packet is the payload of one transport
// packet (little-endian):
//   u32 command number, 0 to 3 further u32 words,
//   and for commands with a text: its bytes, a NUL and three zero bytes.
// TSvCommandAgent builds these payloads, hands them to its socket (which it
// does not own) and takes received packets back out; it knows no command
// numbers. TSvCommandReader reads a received payload without ever running past
// its length.
#pragma once

#include "Network/TNwPacket.h"
#include "Utility/TUtString.h"

#include <cstdint>
#include <cstring>

// The largest payload the transport carries in one packet.
const int TSV_MAX_PAYLOAD = 32768;

// Writes the words and the text (when not null) into a new packet; null when the
// payload would not fit in one packet.
TNwPacket* TSvBuildCommand(const uint32_t* pnWords, int iWords, const char* pcText);

template <class TSocket> class TSvCommandAgent
{
public:
    explicit TSvCommandAgent(TSocket* pSocket) : m_pSocket(pSocket) {}
    virtual ~TSvCommandAgent() {}
    TSvCommandAgent(const TSvCommandAgent&) = delete;
    TSvCommandAgent& operator=(const TSvCommandAgent&) = delete;

    // The builders: false, and nothing sent, for a null text (or a payload too
    // large for one packet); otherwise what SendPacket answers.
    virtual bool Send3IntStr(uint32_t a, uint32_t b, uint32_t c, const char* pcText, int iType)
    {
        const uint32_t an[3] = {a, b, c};
        return _SendText(an, 3, pcText, iType);
    }
    virtual bool Send2IntStr(uint32_t a, uint32_t b, const char* pcText, int iType)
    {
        const uint32_t an[2] = {a, b};
        return _SendText(an, 2, pcText, iType);
    }
    virtual bool SendIntStr(uint32_t nCommand, const char* pcText, int iType)
    {
        return _SendText(&nCommand, 1, pcText, iType);
    }
    virtual bool Send4Int(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int iType)
    {
        const uint32_t an[4] = {a, b, c, d};
        return _SendWords(an, 4, iType);
    }
    virtual bool Send3Int(uint32_t a, uint32_t b, uint32_t c, int iType)
    {
        const uint32_t an[3] = {a, b, c};
        return _SendWords(an, 3, iType);
    }
    virtual bool Send2Int(uint32_t a, uint32_t b, int iType)
    {
        const uint32_t an[2] = {a, b};
        return _SendWords(an, 2, iType);
    }
    virtual bool Send2IntB(uint32_t a, uint32_t b, int iType) { return Send2Int(a, b, iType); }
    virtual bool SendInt(uint32_t nCommand, int iType) { return _SendWords(&nCommand, 1, iType); }

    // The socket owns the packet from here, also when it refuses it (then it
    // deletes it): true when it was queued.
    virtual bool SendPacket(TNwPacket* pPacket, int iType, bool bFlush)
    {
        return m_pSocket->Send(pPacket, iType, bFlush, 0, 255) == 0;
    }
    // The next received packet (the caller owns it), or null. With pump the
    // socket reads from the network first.
    virtual TNwPacket* Receive(bool bPump) { return m_pSocket->ReceivePacket(bPump); }

    TSocket* GetSocket() const { return m_pSocket; }

private:
    bool _SendText(const uint32_t* pnWords, int iWords, const char* pcText, int iType)
    {
        if (!pcText)
            return false;
        return _Send(TSvBuildCommand(pnWords, iWords, pcText), iType);
    }
    bool _SendWords(const uint32_t* pnWords, int iWords, int iType)
    {
        return _Send(TSvBuildCommand(pnWords, iWords, nullptr), iType);
    }
    bool _Send(TNwPacket* pPacket, int iType) { return pPacket && SendPacket(pPacket, iType, false); }

    TSocket* m_pSocket;
};

// Reads a received command payload front to back. Every read checks the bytes
// left; a failed read leaves the reader failed and gives zero or empty values.
class TSvCommandReader
{
public:
    TSvCommandReader(const uint8_t* pcPayload, int iLength)
        : m_pc(pcPayload), m_iLength(iLength < 0 ? 0 : iLength), m_iPos(0), m_bFailed(false)
    {
    }
    explicit TSvCommandReader(const TNwPacket& packet)
        : TSvCommandReader(packet.Payload(), packet.PayloadSize())
    {
    }

    bool Word(uint32_t& n);
    // The text up to its NUL; the NUL and the (up to three) zero bytes behind it
    // are passed. Fails when no NUL lies within the payload.
    bool Text(TUtString& s);
    // iCount bytes in place (valid while the payload lives).
    bool Bytes(int iCount, const uint8_t*& pc);

    bool Failed() const { return m_bFailed; }
    int Left() const { return m_iLength - m_iPos; }

private:
    const uint8_t* m_pc;
    int m_iLength;
    int m_iPos;
    bool m_bFailed;
};
