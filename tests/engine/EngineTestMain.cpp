// The engine tests read the shipped key file and log into their own folder.
#include "basic/NxLog.h"
#include "platform/KeyFile.h"

#include <gtest/gtest.h>

namespace
{
class EngineEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        Nx::LogOpen("engine_test.rep");
    }
};
const testing::Environment* const s_pEnvironment = testing::AddGlobalTestEnvironment(new EngineEnvironment);
} // namespace
