// The unit every socket sends and receives: one buffer holding the 22-byte
// header and the payload. Header layout (little-endian):
//   0 u16 length (header + payload)     12 u8  packet type (low 7 bits)
//   2 u32 crypt check                   13 u8  time to live (seconds)
//   6 u32 checksum (CRC-32, field 0)    14 u16 message number
//  10 u16 sequence number               16 u8  piece count, 17 u8 piece index
//                                       18 u16 piece size, 20 two reserved bytes
#pragma once

#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

#include <cstdint>
#include <netinet/in.h>

class TNwEncryptor;

enum TNwPacketType
{
    PT_GUARANTEED_URGENT = 0,
    PT_GUARANTEED_ORDERED = 1,
    PT_GUARANTEED_NOT_ORDERED = 2,
    PT_TIME_CRITICAL = 3,
    PT_NOT_GUARANTEED = 4,
    PT_MOST_RECENT = 5,
    PT_SYSTEM_PACKET = 6,
    PT_ACK = 7,
    PT_DUMMY = 8,
};

class TNwPacket
{
public:
    enum
    {
        HEADER_SIZE = 22,
        SPARE_BYTES = 20, // allocated behind every payload
        MAX_PIECES = 8,
        // The sender's sequence numbers run 0 .. SEQUENCE_WRAP - 1.
        SEQUENCE_WRAP = 65530,
    };
    enum
    {
        OFFSET_LENGTH = 0,
        OFFSET_CRYPT_CHECK = 2,
        OFFSET_CHECKSUM = 6,
        OFFSET_SEQUENCE = 10,
        OFFSET_TYPE = 12,
        OFFSET_TIME_TO_LIVE = 13,
        OFFSET_MESSAGE_NO = 14,
        OFFSET_PIECE_COUNT = 16,
        OFFSET_PIECE_INDEX = 17,
        OFFSET_PIECE_SIZE = 18,
        OFFSET_RESERVED = 20,
    };

    // A negative payload size builds a packet without a buffer, to be attached.
    explicit TNwPacket(int iPayloadSize);
    virtual ~TNwPacket();
    TNwPacket(const TNwPacket&) = delete;
    TNwPacket& operator=(const TNwPacket&) = delete;

    virtual void AttachHeader();
    // Holds an outside buffer of iSize valid bytes (asserts when one is held
    // already). Detach it before the packet dies: the destructor frees a held buffer.
    void Attach(uint8_t* pcBuffer, int32_t iSize);
    uint8_t* Detach();
    // Copies the other packet's length in bytes; CopyHeaderFrom only its header.
    void CopyFrom(const TNwPacket& other);
    void CopyHeaderFrom(const TNwPacket& other);
    // Length = n + header; n = -1 takes the payload size from the cursor.
    void SetLength(int iPayloadSize);

    uint16_t Length() const;
    int PayloadSize() const { return int(Length()) - HEADER_SIZE; }
    uint8_t* Buffer() { return m_pcHeader; }
    const uint8_t* Buffer() const { return m_pcHeader; }
    uint8_t* Payload() { return m_pcPayload; }
    const uint8_t* Payload() const { return m_pcPayload; }
    int32_t AllocSize() const { return m_nAllocSize; }

    uint8_t PacketType() const { return m_pcHeader[OFFSET_TYPE] & 0x7f; }
    void SetPacketType(uint8_t nType) { m_pcHeader[OFFSET_TYPE] = nType; }
    uint8_t TimeToLive() const { return m_pcHeader[OFFSET_TIME_TO_LIVE]; }
    void SetTimeToLive(uint8_t nSeconds) { m_pcHeader[OFFSET_TIME_TO_LIVE] = nSeconds; }
    uint16_t MessageNo() const;
    void SetMessageNo(uint16_t nNumber);
    uint8_t PieceCount() const { return m_pcHeader[OFFSET_PIECE_COUNT]; }
    void SetPieceCount(uint8_t n) { m_pcHeader[OFFSET_PIECE_COUNT] = n; }
    uint8_t PieceIndex() const { return m_pcHeader[OFFSET_PIECE_INDEX]; }
    void SetPieceIndex(uint8_t n) { m_pcHeader[OFFSET_PIECE_INDEX] = n; }
    uint16_t PieceSize() const;
    void SetPieceSize(uint16_t n);
    uint16_t Sequence() const;
    void SetSequence(uint16_t nSequence);
    uint32_t CryptCheck() const;
    uint32_t CheckSum() const;
    bool IsPrepared() const { return m_bPrepared; }
    void SetPrepared(bool bPrepared) { m_bPrepared = bPrepared; }
    // Restarts the age timer; Age is the seconds since (or since construction).
    void Stamp() { m_ageTimer.Reset(false); }
    float Age() const { return m_ageTimer.Elapsed(); }
    bool AllPiecesReceived() const { return m_nPiecesReceived == int32_t(PieceCount()); }
    // The whole type byte is 0, 1, 2 or 6.
    bool IsGuaranteed() const;
    // "PT_..." by type; "PT_UNKNOWN" outside the table.
    static const char* GetTypeName(int iType);

    // Typed payload access at the cursor (little-endian). Reads stop at the
    // payload length: a field that runs past it, or a string without its
    // terminator inside it, is logged and fails (the bool forms return false,
    // the value forms return 0 or an empty text), the cursor stays where it was
    // and ReadFailed() holds until SetCursor. Writing past the buffer is a
    // programming error and asserts.
    bool ReadU8(uint8_t& n);
    bool ReadU16(uint16_t& n);
    bool ReadU32(uint32_t& n);
    bool ReadFloat(float& f);
    bool ReadString(TUtString& s);
    bool ReadStringAt(int iBytePos, TUtString& s) const;
    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    float ReadFloat();
    TNwPacket* WriteU8(uint8_t n);
    void WriteU16(uint16_t n);
    void WriteU32(uint32_t n);
    void WriteFloat(float f);
    TUtString ReadString();
    void WriteString(const char* pcText);
    TUtString ReadStringAt(int iBytePos) const;
    void WriteStringAt(const char* pcText, int iBytePos);
    int GetCursor() const { return m_nCurrentPos; }
    void SetCursor(int iPos)
    {
        m_nCurrentPos = iPos;
        m_bReadFailed = false;
    }
    // A read since the last SetCursor failed.
    bool ReadFailed() const { return m_bReadFailed; }

    // Writes the packet's bytes to the log (a debugging aid).
    void Dump() const;

    // Reassembly of a message sent in pieces: the new packet takes its
    // header from the first piece (false for a count of 0 or above 8).
    bool InitFromPiece(const TNwPacket& piece);
    // Copies a piece in; false (nothing written) for a piece already held, an
    // index not below the count, a payload above the piece size or one that
    // does not fit. The result is AllPiecesReceived.
    bool AddPiece(const TNwPacket& piece);

    // Enciphers bytes 12 .. length-1 and writes the crypt check; the sequence
    // number must be set. Each packet moves the encryptor one step.
    bool Encrypt(TNwEncryptor& encryptor);
    // Deciphers a received packet. False for a duplicate, an older packet, an
    // impossible sequence number or a failed crypt check, and the encryptor is
    // then as before. With commit the receive state moves to this packet;
    // without, the call only looks ahead.
    // bReport false keeps the refusals out of the log (a look-ahead that is
    // expected to fail for all but one of several receivers).
    bool Decrypt(TNwEncryptor& encryptor, int32_t& riLastSequence, bool bCommit, bool bReport = true);
    void SetCheckSum();
    // False on a mismatch; the checksum field is left at zero.
    bool CheckCheckSum();
    // The length field lies within the header and the held bytes.
    bool HasValidLength() const;

    // The datagram peer of the twin socket.
    sockaddr_in& PeerAddress() { return m_peerAddress; }
    const sockaddr_in& PeerAddress() const { return m_peerAddress; }

private:
    uint16_t _Get16(int iOffset) const;
    uint32_t _Get32(int iOffset) const;
    void _Set16(int iOffset, uint16_t n);
    void _Set32(int iOffset, uint32_t n);
    // Payload bytes the buffer can hold.
    int32_t _PayloadRoom() const { return m_nAllocSize - HEADER_SIZE; }
    void _CheckRoom(int iPos, int iBytes) const;
    // Whether iBytes from iPos lie inside the payload; logs and marks the read
    // failed when not.
    bool _CanRead(int iPos, int iBytes, const char* pcWhat) const;

    uint8_t m_abPieceReceived[MAX_PIECES];
    int32_t m_nPiecesReceived;
    uint8_t* m_pcHeader;
    uint8_t* m_pcPayload;
    int32_t m_nAllocSize;
    TUtTimer m_ageTimer;
    bool m_bPrepared;
    int32_t m_nCurrentPos;
    mutable bool m_bReadFailed;
    int32_t m_nHeaderSize;
    sockaddr_in m_peerAddress;
};
