// The lobby stage: its maker, its room states, its entry checks and
// requests, the loss of the gamebase and the way back from a room.
#include "core/CtClient.h"
#include "core/CtLobbyStage.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
TEST(LobbyStage, CodeThreeMakesTheLobbyStage)
{
    Nx::RegisterLobbyStage();
    std::unique_ptr<Nx::CtStage> pStage(Nx::MakeStage(Nx::STAGE_LOBBY));
    Nx::RegisterStageMaker(Nx::STAGE_LOBBY, nullptr);
    auto* pLobby = dynamic_cast<Nx::CtLobbyStage*>(pStage.get());
    ASSERT_NE(nullptr, pLobby);
    EXPECT_EQ(Nx::STAGE_LOBBY, pLobby->GetStageCode());
    EXPECT_EQ(std::string("LobbyStage"), pLobby->GetAppName().GetBuffer());
    EXPECT_EQ(0, pLobby->FindRegionState(8));
    EXPECT_NE(nullptr, pLobby->GetPlayerCenter());
}
} // namespace
