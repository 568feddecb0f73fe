// Shared by the packet fuzz targets: the pieces a receiver was given, and the
// check that a message it hands out is made of them.
#pragma once

#include "Network/TNwPacket.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

inline void PieceCheck(bool b)
{
    if (!b)
        std::abort();
}

class PieceBook
{
public:
    // bByType: the pieces of each packet type go to an assembler of their own
    // (a socket's channels); otherwise one assembler takes every type.
    explicit PieceBook(bool bByType) : m_bByType(bByType) {}

    // A piece as it was received (deciphered), by type, message number and index.
    void Add(const TNwPacket& piece)
    {
        const uint8_t* p = piece.Payload();
        m_pieces[Key(piece.PacketType(), piece.MessageNo(), piece.PieceIndex())].emplace_back(
            p, p + std::max(0, piece.PayloadSize()));
    }

    // Each piece of the message (index i at i x piece size) is the payload of a
    // piece received with its type, number and index, and the last one ends
    // the message.
    void CheckMessage(const TNwPacket& message) const
    {
        const int iCount = message.PieceCount();
        const int iPieceSize = message.PieceSize();
        PieceCheck(message.HasValidLength() && iCount >= 1);
        const uint8_t* pPayload = message.Payload();
        for (int i = 0; i < iCount; ++i)
        {
            const auto found = m_pieces.find(Key(message.PacketType(), message.MessageNo(), i));
            PieceCheck(found != m_pieces.end());
            bool bMatch = false;
            for (const std::vector<uint8_t>& piece : found->second)
            {
                const int iFrom = iCount == 1 ? 0 : i * iPieceSize;
                const int iEnd = iFrom + int(piece.size());
                if (iEnd > message.PayloadSize() || (i == iCount - 1 && iEnd != message.PayloadSize()))
                    continue;
                bMatch =
                    bMatch || piece.empty() || std::memcmp(pPayload + iFrom, piece.data(), piece.size()) == 0;
            }
            PieceCheck(bMatch);
        }
    }

private:
    typedef std::tuple<int, int, int> KeyType;
    KeyType Key(int iType, int iMessage, int iIndex) const
    {
        return KeyType(m_bByType ? iType : 0, iMessage, iIndex);
    }
    bool m_bByType;
    std::map<KeyType, std::vector<std::vector<uint8_t>>> m_pieces;
};
