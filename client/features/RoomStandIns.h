// The program's room systems until their own arrive: registered under their
// names and ids, they accept every call and do nothing. The main match takes
// any player.
#pragma once

#include "base/RoomSystems.h"

namespace Nx
{
class StandInMainMatch : public MainMatch
{
public:
    void EnterScene() override {}
    bool TakePlayer(Player*) override { return true; }
    void Refresh() override {}
};

class StandInMatchSystem : public MatchSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
    MainMatch* BuildMainMatch(int, const RegionEntry*) override { return &m_kMain; }
    MainMatch* GetMainMatch() const override { return const_cast<StandInMainMatch*>(&m_kMain); }
    void KickPlayerRequest(int) override {}
    void PlayerNoentryRequest(int) override {}
    void PlayerNospeakRequest(int) override {}
    void PlayerPigRequest(int) override {}
    void ActionRequest(int, int) override {}

private:
    StandInMainMatch m_kMain;
};

class StandInMarketSystem : public MarketSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
};

class StandInRewardSystem : public RewardSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
};

class StandInPetitionSystem : public PetitionSystem
{
public:
    void Update(int, float) override {}
};

class StandInMailSystem : public MailSystem
{
public:
    bool RegisterFactoryEntries() override { return true; }
    void DropMails() override {}
    void RequestUnreadMailNum() override {}
};
} // namespace Nx
