#include "Matches.h"

#include "features/MatchMsg.h"

#include "Distributed/TDsStub.h"
#include "Distributed/TUtSerialFactEntry.h"
#include "Utility/TUtMemoryStream.h"

namespace platformserver
{
int MatchRecorder::GetSystemID() const
{
    return Nx::MATCH_SYSTEM_ID;
}

bool MatchRecorder::RegisterFactoryEntries()
{
    return InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_GAME_COMMON>) &&
           InsertMsgFactoryEntry(new TUtSerialFactEntryT<Nx::SMCMSG_ENTER_REQUEST>);
}

bool MatchRecorder::DispatchMsg(TDsMsg* pMsg, TDsStub* pStub)
{
    const int iClientID = pStub ? pStub->StubID() : 0;
    if (auto* pGame = dynamic_cast<Nx::SMCMSG_GAME_COMMON*>(pMsg))
    {
        GameMessageRecord kRecord;
        kRecord.iClientID = iClientID;
        TUtMemoryStream& kStream = *pGame->GetRecvStream();
        kRecord.uBits = kStream.GetBitSize();
        // The two bytes and the text's length field must have arrived before
        // they are read.
        if (kRecord.uBits >= 8 + 8 + 11)
            kRecord.bRead = pGame->ReadUp(kRecord.iZero, kRecord.iKind, kRecord.sText) &&
                            uint32_t(kStream.GetPos()) <= kRecord.uBits;
        m_kGameMessages.push_back(kRecord);
        return true;
    }
    if (auto* pEnter = dynamic_cast<Nx::SMCMSG_ENTER_REQUEST*>(pMsg))
    {
        m_kEntries.push_back({pEnter->m_iMatchID, iClientID});
        return true;
    }
    return false;
}
} // namespace platformserver
