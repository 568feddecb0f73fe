/*
 * Rebuilds packets from a TCP byte stream in one fixed buffer. Bytes are appended at m_nEnd; whole
 * packets are handed out from m_nFront through m_view, a packet object laid over the buffer; and
 * both offsets go back to 0 once everything read has been handed out. Each NextPacket call reads
 * at most once, sized from the waiting packet's length field, and yields at most one packet.
 */
#include "Network/TNwStreamQueue.h"

#include "Network/TNwSocket.h"
#include "Utility/TUtAssert.h"

#include <cstring>

int TNwSocketSource::Receive(void* pBuffer, int iSize)
{
    return m_socket.Receive(pBuffer, iSize);
}

TNwStreamQueue::TNwStreamQueue()
    : m_pcQueue(new uint8_t[QUEUE_SIZE]), m_nFront(0), m_nEnd(0), m_nFirstRead(FIRST_READ), m_view(-1)
{
    std::memset(m_pcQueue, 0, QUEUE_SIZE);
}

TNwStreamQueue::~TNwStreamQueue()
{
    m_view.Detach();
    delete[] m_pcQueue;
}

void TNwStreamQueue::Clear()
{
    m_nFront = m_nEnd = 0;
}

TNwPacket* TNwStreamQueue::NextPacket(TNwSocket& socket, int& riResult)
{
    TNwSocketSource source(socket);
    return NextPacket(source, riResult);
}

TNwPacket* TNwStreamQueue::NextPacket(TNwStreamSource& source, int& riResult)
{
    TUT_ASSERT(m_nFront <= m_nEnd);
    // Rewinding only when nothing waits keeps a partial packet where it is; the view is laid over
    // the new front each call.
    if (m_nFront == m_nEnd)
        m_nFront = m_nEnd = 0;
    m_view.Detach();
    m_view.Attach(m_pcQueue + m_nFront, QUEUE_SIZE - m_nFront);

    int iWaiting = m_nEnd - m_nFront;
    int iRead = 0;
    // A length field that is already waiting is checked before any read, so a stream found bad
    // stays bad.
    if (iWaiting >= 2 && (m_view.Length() < TNwPacket::HEADER_SIZE || m_view.Length() > MAX_PACKET))
    {
        riResult = RESULT_BAD_LENGTH;
        return nullptr;
    }
    if (iWaiting == 0)
    {
        iRead = source.Receive(m_pcQueue + m_nEnd, m_nFirstRead);
        if (iRead < 0)
        {
            riResult = RESULT_READ_ERROR;
            return nullptr;
        }
    }
    else
    {
        // Only the rest of the packet being completed (or of its header, while
        // its length is not known yet) is read.
        int iWant = iWaiting == 1 ? TNwPacket::HEADER_SIZE - 1 : int(m_view.Length()) - iWaiting;
        if (iWant >= 1)
        {
            iRead = source.Receive(m_pcQueue + m_nEnd, iWant);
            if (iRead < 0)
            {
                // The connection is gone: the packet can never be completed.
                riResult = RESULT_READ_ERROR;
                return nullptr;
            }
        }
    }
    m_nEnd += iRead;
    // A packet starts at most 32790 bytes in and is at most 32790 long, so the end stays at or
    // below 65580, inside QUEUE_SIZE.
    TUT_ASSERT(m_nEnd < QUEUE_SIZE);
    riResult = iRead;

    iWaiting = m_nEnd - m_nFront;
    if (iWaiting < 2)
        return nullptr;
    int iLength = m_view.Length();
    if (iLength < TNwPacket::HEADER_SIZE || iLength > MAX_PACKET)
    {
        riResult = RESULT_BAD_LENGTH;
        return nullptr;
    }
    if (iLength > iWaiting)
        return nullptr;
    m_nFront += iLength;
    return &m_view;
}
