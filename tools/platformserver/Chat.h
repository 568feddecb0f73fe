// The chat side of the platform server (system 105). The community relays
// private lines between connected players and channel lines to every
// connected player, and lists an account's unread private records when its
// client connects; the region carries desk lines to the players of the
// sender's desk and speaker lines, after its own cost walk over the
// install's "chat" table, to every player of the region.
//
// Identities come from the stubs: a line speaks for the account its stub
// runs under, names come from the scenario, and a speaker id other than the
// sender's own passes only from an account whose GM right reaches
// ROBOTTALKLEVEL, for a robot player. Result codes (Scenario.h): private 0
// relayed, 2 no such player connected, 3 the sender may not speak, 5 the
// receiver holds the sender on his black list (connected or not), 1 a
// sender field that is not the stub's player; channel and desk 0, 2 a line
// within a second of the last, 1 refused otherwise; speaker 0, 1 item
// missing, 2 game money too low, 4 refused (muted, or a speaker id not its
// own to use).
#pragma once

#include "Scenario.h"
#include "Systems/VSvSystem.h"
#include "features/ChatMsg.h"
#include "tables/FeatureTables.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class TDsStub;

namespace platformserver
{
class Directory;
class RegionApp;

class ChatServiceBase : public VSvSystem
{
public:
    static constexpr int64_t FLOOD_SECONDS = 1;

    ChatServiceBase(const Scenario& kScenario, Directory& kDirectory);

    int GetSystemID() const override { return Nx::chat::CHAT_SYSTEM_ID; }
    bool RegisterFactoryEntries() override;
    void OnStubDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;

    // A client's stub runs under the account.
    virtual void OnClientOnline(int iAccountID, TDsStub* pStub) { m_kOnline[iAccountID] = pStub; }
    bool IsOnline(int iAccountID) const { return m_kOnline.count(iAccountID) != 0; }
    // Lines relayed or broadcast so far, to how many stubs in all.
    int GetDeliveryCount() const { return m_iDeliveries; }

protected:
    int AccountOf(TDsStub* pStub) const;
    // The account of a client stub that plays a player; 0, logged, else.
    int SenderAccount(TDsMsg* pMsg, TDsStub* pStub) const;
    const ScenarioPlayer* PlayerOfAccount(int iAccountID) const;
    const ScenarioPlayer* PlayerByID(int iPlayerID) const;
    bool MaySpeak(int iAccountID) const;
    // A channel or desk line within FLOOD_SECONDS of the account's last
    // accepted one (which the client's own timer would have held back).
    bool TooSoon(int iAccountID);
    // A speaker id other than the sender's own: a robot, and a sender whose
    // GM right reaches the robot-talk level.
    bool MayTalkAs(const ScenarioPlayer& kSender, int iSpeakerID) const;
    bool Send(TDsMsg& msg, TDsStub* pStub);
    void Deliver(TDsMsg& msg, TDsStub* pStub);

    const Scenario& m_kScenario;
    Directory& m_kDirectory;
    std::map<int, TDsStub*> m_kOnline;
    // Monotonic nanoseconds of each account's last accepted line.
    std::map<int, int64_t> m_kLastLine;
    int m_iDeliveries = 0;
};

class ChatCommunityService : public ChatServiceBase
{
public:
    using ChatServiceBase::ChatServiceBase;
    TUtString GetName() const override { return "ChatCommunityService"; }
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;
    // Its unread records follow.
    void OnClientOnline(int iAccountID, TDsStub* pStub) override;
    // Whether the receiver's account holds the sender's on its black list;
    // without one no private line is refused for it.
    void SetBlackList(std::function<bool(int iReceiverAccount, int iSenderAccount)> fnIsBlack)
    {
        m_fnIsBlack = std::move(fnIsBlack);
    }

private:
    int OnPrivate(Nx::chat::SChatMsgPrivate& msg, int iAccountID, TDsStub* pStub);
    int OnGroup(Nx::chat::SChatMsgGroup& msg, int iAccountID);

    std::function<bool(int, int)> m_fnIsBlack;
};

class ChatRegionService : public ChatServiceBase
{
public:
    ChatRegionService(const Scenario& kScenario, Directory& kDirectory, RegionApp& kRegion);
    TUtString GetName() const override { return "ChatRegionService"; }
    bool DispatchMsg(TDsMsg* pMsg, TDsStub* pStub) override;

private:
    int OnDesk(Nx::chat::SChatCmRgMsgGroup& msg, int iAccountID);
    int OnSpeaker(Nx::chat::SChatClRgMsgBroadcast& msg, int iAccountID);
    int DeskOf(int iPlayerID);

    RegionApp& m_kRegion;
    Nx::ChatTable m_kTable;
};
} // namespace platformserver
