// The region's side of the match system (system 5), as far as the client
// sends to it today: every game message (SMCMSG_GAME_COMMON) and match entry
// request (SMCMSG_ENTER_REQUEST) is recorded, nothing is answered.
#pragma once

#include "Systems/VSvSystem.h"

#include <cstdint>
#include <string>
#include <vector>

class TDsStub;

namespace platformserver
{
// A game message as it arrived: its payload's size, its three fields and
// the stub's client id. A payload too short for them keeps bRead false.
struct GameMessageRecord
{
    uint32_t uBits = 0;
    bool bRead = false;
    int iZero = -1;
    int iKind = -1;
    std::string sText;
    int iClientID = 0;
};

struct MatchEntryRecord
{
    int iMatchID = 0;
    int iClientID = 0;
};

class MatchRecorder : public VSvSystem
{
public:
    TUtString GetName() const override { return "MatchRecorder"; }
    int GetSystemID() const override;
    bool RegisterFactoryEntries() override;
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

    const std::vector<GameMessageRecord>& GetGameMessages() const { return m_kGameMessages; }
    const std::vector<MatchEntryRecord>& GetEntries() const { return m_kEntries; }

private:
    std::vector<GameMessageRecord> m_kGameMessages;
    std::vector<MatchEntryRecord> m_kEntries;
};
} // namespace platformserver
