// Cuts a TCP byte stream into packets for the packet sockets.
#pragma once

#include "Network/TNwPacket.h"

#include <cstdint>

class TNwSocket;

// Where the stream queue reads from: a socket, or bytes of a test or fuzz run.
class TNwStreamSource
{
public:
    virtual ~TNwStreamSource() {}
    // Bytes read (up to iSize), 0 when none are ready, negative on an error.
    virtual int Receive(void* pBuffer, int iSize) = 0;
};

// The stream of a connected TCP socket.
class TNwSocketSource : public TNwStreamSource
{
public:
    explicit TNwSocketSource(TNwSocket& socket) : m_socket(socket) {}
    int Receive(void* pBuffer, int iSize) override;

private:
    TNwSocket& m_socket;
};

// Cuts a TCP byte stream into packets in place. A packet starts within the
// first read of at most FIRST_READ bytes and is at most MAX_PACKET bytes, and
// later reads never go past the packet being completed, so it always ends
// inside the queue.
class TNwStreamQueue
{
public:
    enum
    {
        QUEUE_SIZE = 65592,
        FIRST_READ = 32791,
        MAX_PACKET = 32790, // a 32768-byte payload and the header
    };
    // NextPacket's result besides the bytes read.
    enum
    {
        RESULT_READ_ERROR = -1,
        RESULT_BAD_LENGTH = -2,
    };

    TNwStreamQueue();
    ~TNwStreamQueue();
    TNwStreamQueue(const TNwStreamQueue&) = delete;
    TNwStreamQueue& operator=(const TNwStreamQueue&) = delete;

    // The next whole packet, a view into the queue valid until the next call,
    // or null. riResult: the bytes read by this call, RESULT_READ_ERROR when
    // the read failed, or RESULT_BAD_LENGTH when the waiting packet's length
    // field is below the header size or above MAX_PACKET (the stream cannot be
    // followed any more).
    TNwPacket* NextPacket(TNwStreamSource& source, int& riResult);
    TNwPacket* NextPacket(TNwSocket& socket, int& riResult);

    bool IsEmpty() const { return m_nFront == m_nEnd; }
    int Available() const { return m_nEnd - m_nFront; }
    // Forgets every byte (a new connection starts a new stream).
    void Clear();

private:
    uint8_t* m_pcQueue;
    int32_t m_nFront;
    int32_t m_nEnd;
    int32_t m_nFirstRead;
    TNwPacket m_view;
};
