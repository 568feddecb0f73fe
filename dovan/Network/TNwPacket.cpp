/*
 * Implements the packet buffer: a 22-byte little-endian header and the payload in one allocation,
 * typed reads and writes at a cursor, reassembly of messages split into up to 8 pieces, and the
 * cipher and CRC-32 steps. A sender writes the payload, sets the length (SetLength(-1) takes it
 * from the cursor) and the sequence number, then calls Encrypt and SetCheckSum. A receiver runs
 * CheckCheckSum, then Decrypt, then reads. The length field bounds every read, while the
 * allocation bounds writes. Pieces of one message are copied into a packet started with
 * InitFromPiece and sized for all of them.
 */
#include "Network/TNwPacket.h"

#include "Network/TNwDebugOut.h"
#include "Network/TNwEncryptor.h"
#include "Utility/TUtAssert.h"
#include "Utility/TUtCRC32.h"
#include "Utility/TUtFormat.h"
#include "Utility/TUtReport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Indexed by TNwPacketType value and bounded by PT_DUMMY in GetTypeName, so the table must keep
// one entry per type in enum order.
const char* const s_apcTypeNames[] = {
    "PT_GUARANTEED_URGENT",
    "PT_GUARANTEED_ORDERED",
    "PT_GUARANTEED_NOT_ORDERED",
    "PT_TIME_CRITICAL",
    "PT_NOT_GUARANTEED",
    "PT_MOST_RECENT",
    "PT_SYSTEM_PACKET",
    "PT_ACK",
    "PT_DUMMY",
};
} // namespace

TNwPacket::TNwPacket(int iPayloadSize)
    : m_abPieceReceived{}, m_nPiecesReceived(0), m_pcHeader(nullptr), m_pcPayload(nullptr), m_nAllocSize(0),
      m_ageTimer(0.0f), m_bPrepared(false), m_nCurrentPos(0), m_bReadFailed(false), m_nHeaderSize(HEADER_SIZE)
{
    std::memset(&m_peerAddress, 0, sizeof(m_peerAddress));
    m_peerAddress.sin_family = AF_INET;
    // A negative size leaves the packet with no buffer and an allocation size of 0, for Attach to
    // fill.
    if (iPayloadSize < 0)
        return;

    // Computed in 64 bits so a size near INT32_MAX cannot overflow. A 100-byte payload allocates
    // 100 + 22 + 20 = 142 bytes.
    int64_t nAlloc = int64_t(iPayloadSize) + HEADER_SIZE + SPARE_BYTES;
    m_pcHeader = nAlloc <= INT32_MAX ? new (std::nothrow) uint8_t[size_t(nAlloc)] : nullptr;
    if (!m_pcHeader)
    {
        TNwDebugOut("TNwPacket:Error, cannot allocate memory\n");
        TUT_ASSERT(m_pcHeader != NULL);
    }
    m_nAllocSize = int32_t(nAlloc);
    // Header and payload zeroed; a guard byte just behind the payload is never sent.
    std::memset(m_pcHeader, 0, size_t(iPayloadSize) + HEADER_SIZE + 1);
    m_pcHeader[iPayloadSize + HEADER_SIZE] = 0xFF;
    AttachHeader();
    // The length field counts the header, so a 100-byte payload stores 122.
    _Set16(OFFSET_LENGTH, uint16_t(iPayloadSize + HEADER_SIZE));
    // A new packet is a single piece of type PT_DUMMY until the caller sets otherwise.
    SetPieceCount(1);
    SetPacketType(PT_DUMMY);
}

TNwPacket::~TNwPacket()
{
    delete[] m_pcHeader;
}

void TNwPacket::AttachHeader()
{
    TUT_ASSERT(m_pcHeader != NULL);
    // The payload pointer is always derived from the header pointer, so it is recomputed after
    // every buffer change.
    m_pcPayload = m_pcHeader + HEADER_SIZE;
}

void TNwPacket::Attach(uint8_t* pcBuffer, int32_t iSize)
{
    if (m_pcHeader)
    {
        TNwDebugOut("TNwPacket: detaching an existing buffer, might cause memory leak\n");
        TUT_ASSERT(m_pcHeader == NULL);
    }
    m_pcHeader = pcBuffer;
    // iSize becomes the bound used by _PayloadRoom and HasValidLength. The length field is not
    // touched, so it is whatever the attached bytes already hold.
    m_nAllocSize = iSize;
    AttachHeader();
}

uint8_t* TNwPacket::Detach()
{
    uint8_t* pc = m_pcHeader;
    m_pcHeader = nullptr;
    m_pcPayload = nullptr;
    // With no buffer held, the header getters must not be used until a new Attach.
    m_nAllocSize = 0;
    return pc;
}

void TNwPacket::CopyFrom(const TNwPacket& other)
{
    TUT_ASSERT(other.Length() <= m_nAllocSize);
    // Only Length() bytes are copied, header and payload, not the spare bytes. The cursor and the
    // piece tracking are unchanged.
    std::memcpy(m_pcHeader, other.m_pcHeader, other.Length());
    AttachHeader();
}

void TNwPacket::CopyHeaderFrom(const TNwPacket& other)
{
    TUT_ASSERT(m_nHeaderSize == other.m_nHeaderSize);
    // Only the 22 header bytes are copied, so the length field now describes the other packet's
    // payload.
    std::memcpy(m_pcHeader, other.m_pcHeader, HEADER_SIZE);
    AttachHeader();
}

void TNwPacket::SetLength(int iPayloadSize)
{
    // After writing a u32 and a u16 the cursor is 6, which gives a length of 28.
    if (iPayloadSize == -1)
        iPayloadSize = m_nCurrentPos;
    TUT_ASSERT(iPayloadSize >= 0 && iPayloadSize <= _PayloadRoom() && iPayloadSize + HEADER_SIZE <= 0xFFFF);
    _Set16(OFFSET_LENGTH, uint16_t(iPayloadSize + HEADER_SIZE));
}

uint16_t TNwPacket::_Get16(int iOffset) const
{
    const uint8_t* p = m_pcHeader + iOffset;
    // Little-endian: the bytes 0x34, 0x12 read as 0x1234.
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t TNwPacket::_Get32(int iOffset) const
{
    return TUtGetU32(m_pcHeader + iOffset);
}

void TNwPacket::_Set16(int iOffset, uint16_t n)
{
    m_pcHeader[iOffset] = uint8_t(n);
    m_pcHeader[iOffset + 1] = uint8_t(n >> 8);
}

void TNwPacket::_Set32(int iOffset, uint32_t n)
{
    for (int i = 0; i < 4; ++i)
        m_pcHeader[iOffset + i] = uint8_t(n >> (8 * i));
}

uint16_t TNwPacket::Length() const
{
    return _Get16(OFFSET_LENGTH);
}

uint16_t TNwPacket::MessageNo() const
{
    return _Get16(OFFSET_MESSAGE_NO);
}

void TNwPacket::SetMessageNo(uint16_t nNumber)
{
    _Set16(OFFSET_MESSAGE_NO, nNumber);
}

uint16_t TNwPacket::PieceSize() const
{
    return _Get16(OFFSET_PIECE_SIZE);
}

void TNwPacket::SetPieceSize(uint16_t n)
{
    _Set16(OFFSET_PIECE_SIZE, n);
}

uint16_t TNwPacket::Sequence() const
{
    return _Get16(OFFSET_SEQUENCE);
}

void TNwPacket::SetSequence(uint16_t nSequence)
{
    _Set16(OFFSET_SEQUENCE, nSequence);
}

uint32_t TNwPacket::CryptCheck() const
{
    return _Get32(OFFSET_CRYPT_CHECK);
}

uint32_t TNwPacket::CheckSum() const
{
    return _Get32(OFFSET_CHECKSUM);
}

bool TNwPacket::IsGuaranteed() const
{
    // The whole byte is tested, unlike PacketType, which masks bit 7, so a guaranteed type with
    // bit 7 set counts as not guaranteed.
    uint8_t n = m_pcHeader[OFFSET_TYPE];
    return n == PT_GUARANTEED_URGENT || n == PT_GUARANTEED_ORDERED || n == PT_GUARANTEED_NOT_ORDERED ||
           n == PT_SYSTEM_PACKET;
}

const char* TNwPacket::GetTypeName(int iType)
{
    if (iType < 0 || iType > PT_DUMMY)
        return "PT_UNKNOWN";
    return s_apcTypeNames[iType];
}

bool TNwPacket::HasValidLength() const
{
    // Every read bound rests on this test: a header is held, the allocation is at least 22 bytes,
    // and the length lies between 22 and the allocation. A length field of 10 fails.
    return m_pcHeader && m_nAllocSize >= HEADER_SIZE && Length() >= HEADER_SIZE && Length() <= m_nAllocSize;
}

// ---------------------------------------------------------------------------
// Typed payload access

void TNwPacket::_CheckRoom(int iPos, int iBytes) const
{
    TUT_ASSERT(iPos >= 0 && iPos + iBytes <= _PayloadRoom());
}

bool TNwPacket::_CanRead(int iPos, int iBytes, const char* pcWhat) const
{
    // A received packet's buffer may hold more than its length (the stream
    // queue behind a TCP packet, the spare bytes): only the payload counts.
    const int iPayload = HasValidLength() ? std::min(PayloadSize(), _PayloadRoom()) : 0;
    // Written as iPos <= iPayload - iBytes so no sum can overflow. With a 10-byte payload, a u32
    // at 7 fails because 7 > 6.
    if (iPos >= 0 && iBytes <= iPayload && iPos <= iPayload - iBytes)
        return true;
    m_bReadFailed = true;
    // The type and message number are read only when a header is there to read; otherwise -1 and 0
    // are logged.
    const bool bHeader = iPayload > 0 || HasValidLength();
    TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TNwPacket::Read() error !",
              "%s at payload byte %d runs past the %d-byte payload (packet type %d, message %u)", pcWhat,
              iPos, iPayload, bHeader ? PacketType() : -1, bHeader ? unsigned(MessageNo()) : 0u);
    return false;
}

bool TNwPacket::ReadU8(uint8_t& n)
{
    if (!_CanRead(m_nCurrentPos, 1, "a u8"))
        return false;
    // The cursor moves only after the check passes, so a failed read leaves it in place.
    n = m_pcPayload[m_nCurrentPos++];
    return true;
}

bool TNwPacket::ReadU16(uint16_t& n)
{
    if (!_CanRead(m_nCurrentPos, 2, "a u16"))
        return false;
    // Adding HEADER_SIZE turns the payload position into a buffer offset, because _Get16 indexes
    // from the start of the header.
    n = _Get16(HEADER_SIZE + m_nCurrentPos);
    m_nCurrentPos += 2;
    return true;
}

bool TNwPacket::ReadU32(uint32_t& n)
{
    if (!_CanRead(m_nCurrentPos, 4, "a u32"))
        return false;
    n = _Get32(HEADER_SIZE + m_nCurrentPos);
    m_nCurrentPos += 4;
    return true;
}

bool TNwPacket::ReadFloat(float& f)
{
    uint32_t n = 0;
    if (!ReadU32(n))
        return false;
    // The four bytes are taken bit for bit as a float, matching WriteFloat.
    std::memcpy(&f, &n, sizeof(f));
    return true;
}

uint8_t TNwPacket::ReadU8()
{
    uint8_t n = 0;
    // The value forms discard the bool and return 0 on failure, so only ReadFailed tells a failure
    // from a real zero.
    ReadU8(n);
    return n;
}

uint16_t TNwPacket::ReadU16()
{
    uint16_t n = 0;
    ReadU16(n);
    return n;
}

uint32_t TNwPacket::ReadU32()
{
    uint32_t n = 0;
    ReadU32(n);
    return n;
}

float TNwPacket::ReadFloat()
{
    float f = 0.0f;
    ReadFloat(f);
    return f;
}

TNwPacket* TNwPacket::WriteU8(uint8_t n)
{
    // Writes are bounded by the allocation, not by the length field, and they do not update the
    // length; SetLength must follow.
    _CheckRoom(m_nCurrentPos, 1);
    m_pcPayload[m_nCurrentPos++] = n;
    return this;
}

void TNwPacket::WriteU16(uint16_t n)
{
    _CheckRoom(m_nCurrentPos, 2);
    _Set16(HEADER_SIZE + m_nCurrentPos, n);
    m_nCurrentPos += 2;
}

void TNwPacket::WriteU32(uint32_t n)
{
    _CheckRoom(m_nCurrentPos, 4);
    _Set32(HEADER_SIZE + m_nCurrentPos, n);
    m_nCurrentPos += 4;
}

void TNwPacket::WriteFloat(float f)
{
    uint32_t n;
    std::memcpy(&n, &f, sizeof(n));
    WriteU32(n);
}

bool TNwPacket::ReadStringAt(int iBytePos, TUtString& s) const
{
    if (!_CanRead(iBytePos, 1, "a string"))
        return false;
    // _CanRead has passed for one byte, so nLeft is at least 1. strnlen never scans past the
    // payload even without a terminator.
    const size_t nLeft = size_t(std::min(PayloadSize(), _PayloadRoom()) - iBytePos);
    const char* pc = reinterpret_cast<const char*>(m_pcPayload + iBytePos);
    const size_t nLength = strnlen(pc, nLeft);
    // nLength == nLeft means no zero byte was found, e.g. "abc" as the last payload bytes with no
    // terminator.
    if (nLength == nLeft)
    {
        m_bReadFailed = true;
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TNwPacket::Read() error !",
                  "the string at payload byte %d has no terminator in the %d-byte payload (packet type %d, "
                  "message %u)",
                  iBytePos, PayloadSize(), PacketType(), unsigned(MessageNo()));
        return false;
    }
    s = TUtString(pc);
    return true;
}

bool TNwPacket::ReadString(TUtString& s)
{
    if (!ReadStringAt(m_nCurrentPos, s))
        return false;
    // The cursor moves past the terminator too: "abc" advances it by 4.
    m_nCurrentPos += s.GetLength() + 1;
    return true;
}

TUtString TNwPacket::ReadStringAt(int iBytePos) const
{
    TUtString s;
    ReadStringAt(iBytePos, s);
    return s;
}

TUtString TNwPacket::ReadString()
{
    TUtString s;
    ReadString(s);
    return s;
}

void TNwPacket::WriteStringAt(const char* pcText, int iBytePos)
{
    // A null text writes an empty string, which is just the one terminator byte.
    size_t nLength = pcText ? std::strlen(pcText) : 0;
    TUT_ASSERT(nLength < size_t(INT32_MAX));
    _CheckRoom(iBytePos, int(nLength) + 1);
    if (nLength)
        std::memcpy(m_pcPayload + iBytePos, pcText, nLength);
    m_pcPayload[iBytePos + int(nLength)] = 0;
}

void TNwPacket::WriteString(const char* pcText)
{
    WriteStringAt(pcText, m_nCurrentPos);
    m_nCurrentPos += int(pcText ? std::strlen(pcText) : 0) + 1;
}

void TNwPacket::Dump() const
{
    TNwDebugOut("TNwPacket: Receive a packet, encrypted data:\n");
    std::string sLine;
    // An invalid length dumps nothing but the line end.
    int iLength = HasValidLength() ? Length() : 0;
    for (int i = 0; i < iLength; ++i)
    {
        // Bytes print as signed decimals, so 0xFF shows as -1. The text is flushed once it passes
        // 3000 characters.
        sLine += std::to_string(int(int8_t(m_pcHeader[i]))) + " ";
        if (sLine.size() > 3000)
        {
            TNwDebugOut(sLine.c_str());
            sLine.clear();
        }
    }
    sLine += "\n";
    TNwDebugOut(sLine.c_str());
}

// ---------------------------------------------------------------------------
// Reassembly

bool TNwPacket::InitFromPiece(const TNwPacket& piece)
{
    // Clearing the received flags lets the same packet be reused for another message.
    std::memset(m_abPieceReceived, 0, sizeof(m_abPieceReceived));
    m_nPiecesReceived = 0;
    // The type byte is copied whole, including bit 7.
    m_pcHeader[OFFSET_TYPE] = piece.m_pcHeader[OFFSET_TYPE];
    SetTimeToLive(piece.TimeToLive());
    SetMessageNo(piece.MessageNo());
    SetPieceCount(piece.PieceCount());
    SetPieceSize(piece.PieceSize());
    // The header fields are copied even when the count is invalid. AddPiece then refuses every
    // piece, because it checks the count again.
    return piece.PieceCount() >= 1 && piece.PieceCount() <= MAX_PIECES;
}

bool TNwPacket::AddPiece(const TNwPacket& piece)
{
    int iIndex = piece.PieceIndex();
    int iCount = PieceCount();
    if (iIndex >= iCount)
        return false;

    // Pieces come from the wire: everything that sizes the copy is checked
    // before a byte is written.
    int iPieceSize = PieceSize();
    int iPayload = piece.HasValidLength() ? piece.PayloadSize() : -1;
    // The end offset of this piece in the payload, in 64 bits: piece size 1000, index 2 and
    // payload 300 give 2300.
    int64_t nEnd = int64_t(iPieceSize) * iIndex + (iPayload > 0 ? iPayload : 0);
    bool bLast = iIndex == iCount - 1;
    // The flag array is indexed only when the count is at most 8; since the index is below the
    // count, it stays inside the array.
    if (iCount <= MAX_PIECES && m_abPieceReceived[iIndex])
        return false;
    // Besides fitting the buffer, the last piece's end must keep the total length within the
    // 16-bit field.
    if (iCount > MAX_PIECES || iPayload < 0 || iPayload > iPieceSize || nEnd > _PayloadRoom() ||
        (bLast && nEnd + HEADER_SIZE > 0xFFFF))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TNwPacket::AddPiece() error !",
                  "piece refused: count %d, index %d, piece size %d, payload %d", iCount, iIndex, iPieceSize,
                  iPayload);
        return false;
    }

    if (iPayload > 0)
        std::memcpy(m_pcPayload + iPieceSize * iIndex, piece.m_pcPayload, size_t(iPayload));
    m_abPieceReceived[iIndex] = 1;
    ++m_nPiecesReceived;
    // Only the last piece sets the length, from its own end: pieces of 1000 bytes with a last
    // piece of 300 at index 2 give a payload of 2300 and a length of 2322.
    if (bLast)
        _Set16(OFFSET_LENGTH, uint16_t(nEnd + HEADER_SIZE));
    // Completion counts pieces, not bytes.
    return AllPiecesReceived();
}

// ---------------------------------------------------------------------------
// Cipher and checksum

bool TNwPacket::Encrypt(TNwEncryptor& encryptor)
{
    TUT_ASSERT(HasValidLength());
    encryptor.SaveState();
    // The check word is the length XOR the check stream's value. The receiver recomputes it the
    // same way to confirm that its stream position matches.
    uint32_t nCheck = encryptor.CheckWord(Length(), TNwEncryptor::CHECK_STREAM);
    _Set32(OFFSET_CRYPT_CHECK, nCheck);
    // The low 16 bits of the check mask the sequence number; the receiver removes the mask with
    // the same XOR before deciphering anything.
    SetSequence(uint16_t(Sequence() ^ (nCheck & 0xFFFF)));
    // Enciphering starts at offset 12, so the length, crypt check, checksum and sequence (bytes
    // 0-11) stay readable.
    encryptor.Crypt(m_pcHeader + OFFSET_TYPE, TNwEncryptor::BODY_STREAM, size_t(Length() - OFFSET_TYPE));
    // Every packet moves the streams exactly one step, whatever its size.
    encryptor.RestoreState();
    encryptor.Advance(1);
    return true;
}

bool TNwPacket::Decrypt(TNwEncryptor& encryptor, int32_t& riLastSequence, bool bCommit, bool bReport)
{
    if (!HasValidLength())
    {
        if (bReport)
            TNwDebugOut("TNwPacket::Decrypt(), bad packet length\n");
        return false;
    }
    encryptor.SaveState();
    // Both slots now hold the entry state, so any refusal before the catch-up can restore it.
    encryptor.SaveStateB();

    // The sequence number is unmasked with the low half of the crypt check, the reverse of
    // Encrypt.
    int32_t iSequence = int32_t(Sequence() ^ (CryptCheck() & 0xFFFF));
    // The difference from the last accepted number is how many packets the streams must catch up:
    // with last 10 and this 13, two were lost and the streams advance 2 before checking.
    int32_t iUpdateCnt = iSequence - riLastSequence;
    if (iUpdateCnt < 0)
    {
        // A backward step under 32766 is an old or reordered packet; a larger one is read as a
        // wrap. Last 65528 and this 2 give -65526, then 2 + 65530 - 65528 = 4 steps.
        if (-iUpdateCnt < 32766)
        {
            if (bReport)
                TNwDebugOut("TNwPacket::Encounter an out-of-order packet, undecryptable\n");
            return false;
        }
        // The sender's counter wrapped.
        iUpdateCnt = iSequence + SEQUENCE_WRAP - riLastSequence;
    }
    if (iUpdateCnt < 0)
    {
        // Only a sequence number no sender produces (above 65529) gets here.
        if (bReport)
            TNwDebugOut("TNwPacket::Decrypt(), bad sequence number\n");
        return false;
    }
    if (iUpdateCnt == 0)
    {
        if (bReport)
            TNwDebugOut("TNwPacket::Decrypt(), duplicated packet received\n");
        return false;
    }
    if (iUpdateCnt > 1)
        encryptor.Advance(uint32_t(iUpdateCnt - 1)); // packets lost in between
    // Slot B now holds the position just before this packet's check step.
    encryptor.SaveStateB();

    // On a mismatch, slot A brings back the entry state and undoes the catch-up advance.
    if (encryptor.CheckWord(Length(), TNwEncryptor::CHECK_STREAM) != CryptCheck())
    {
        if (bReport)
            TNwDebugOut("TNwPacket::Decrypt(), size check fail\n");
        encryptor.RestoreState();
        return false;
    }
    encryptor.Crypt(m_pcHeader + OFFSET_TYPE, TNwEncryptor::BODY_STREAM, size_t(Length() - OFFSET_TYPE));
    SetSequence(uint16_t(iSequence));

    if (bCommit)
    {
        // Commit returns to just before the check step and takes one step, the same as the
        // sender's Encrypt, so both sides move one step per packet.
        encryptor.RestoreStateB();
        riLastSequence = iSequence;
        encryptor.Advance(1);
    }
    else
    {
        // A look-ahead restores the entry state and leaves the last sequence alone. The packet
        // itself stays deciphered.
        encryptor.RestoreState();
    }
    return true;
}

void TNwPacket::SetCheckSum()
{
    TUT_ASSERT(HasValidLength());
    // The field is zeroed before hashing so the CRC does not cover itself; CheckCheckSum zeroes it
    // the same way.
    _Set32(OFFSET_CHECKSUM, 0);
    uint32_t nCrc;
    // Encrypt must run before this, because it rewrites the crypt check, the sequence and the
    // body, all of which the CRC covers.
    TNwEncryptor::PacketChecksum(m_pcHeader, Length(), &nCrc);
    _Set32(OFFSET_CHECKSUM, nCrc);
}

bool TNwPacket::CheckCheckSum()
{
    if (!HasValidLength())
    {
        TNwDebugOut("TNwPacket::CheckCheckSum(), bad packet length\n");
        return false;
    }
    // Run this before Decrypt, which changes the sequence and body bytes that the sender's CRC
    // covered.
    uint32_t nStored = CheckSum();
    _Set32(OFFSET_CHECKSUM, 0);
    uint32_t nCrc;
    TNwEncryptor::PacketChecksum(m_pcHeader, Length(), &nCrc);
    if (nCrc != nStored)
    {
        TNwDebugOut("TNwPacket::CheckCheckSum(), checksum fail\n");
        return false;
    }
    return true;
}
