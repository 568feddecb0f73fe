// The leak check's own probe. With DV_LEAK_PROBE=<bytes> in the environment,
// a suite that includes this header loses one block of that size when its
// tests are over, allocated here and no longer pointed to: a run of the suite
// under its leak suppressions must then fail with that block's report, which
// shows that the suppressions hide the libraries' blocks and none of ours.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace dvtest
{
class LeakProbe : public testing::Environment
{
public:
    void TearDown() override
    {
        const char* pc = std::getenv("DV_LEAK_PROBE");
        const long lBytes = pc ? std::strtol(pc, nullptr, 10) : 0;
        if (lBytes <= 0)
            return;
        // Written through a volatile pointer so that the block is really
        // made, then forgotten.
        s_pBlock = std::malloc(size_t(lBytes));
        std::memset(s_pBlock, 0x5A, size_t(lBytes));
        s_pBlock = nullptr;
    }

private:
    static inline void* volatile s_pBlock = nullptr;
};

inline testing::Environment* const g_pLeakProbe = testing::AddGlobalTestEnvironment(new LeakProbe);
} // namespace dvtest
