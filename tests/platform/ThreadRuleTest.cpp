// The thread rule that every test program holds (tests/threadrule) at work: this
// program runs itself on two sample tests that each start a thread; the one
// whose name does not say so fails, naming the rule, and the other passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace
{
const char* const kSamples = "DV_THREAD_RULE_SAMPLES";

void StartAWorker()
{
    std::thread worker([] {});
    worker.join();
}

class Sample : public testing::Test
{
public:
    void TestBody() override { StartAWorker(); }
};

// The samples exist only in the child run that asks for them.
const bool g_bSamples = []
{
    if (!std::getenv(kSamples))
        return false;
    testing::RegisterTest("RuleSample", "StartsAWorker", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new Sample; });
    testing::RegisterTest("RuleSample", "StartsAWorkerThread", nullptr, nullptr, __FILE__, __LINE__,
                          []() -> testing::Test* { return new Sample; });
    return true;
}();

struct ChildRun
{
    int iExit = -1;
    std::string sOutput;
};

ChildRun RunSample(const char* pcTest)
{
    ChildRun run;
    char acSelf[4096];
    const ssize_t nSelf = readlink("/proc/self/exe", acSelf, sizeof(acSelf) - 1);
    if (nSelf <= 0)
        return run;
    const std::string sCommand = std::string(kSamples) + "=1 '" + std::string(acSelf, size_t(nSelf)) +
                                 "' --gtest_filter=RuleSample." + pcTest + " 2>&1";
    FILE* pPipe = popen(sCommand.c_str(), "r");
    if (!pPipe)
        return run;
    char acBuffer[4096];
    size_t n;
    while ((n = fread(acBuffer, 1, sizeof(acBuffer), pPipe)) > 0)
        run.sOutput.append(acBuffer, n);
    const int iStatus = pclose(pPipe);
    run.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return run;
}
} // namespace

TEST(ThreadRule, FailsATestThatStartsAThreadUnderAnotherName)
{
    const ChildRun run = RunSample("StartsAWorker");
    EXPECT_EQ(1, run.iExit) << run.sOutput;
    EXPECT_NE(std::string::npos, run.sOutput.find("started 1 thread(s) but its name does not say Thread"))
        << run.sOutput;
    EXPECT_NE(std::string::npos, run.sOutput.find("[  FAILED  ] RuleSample.StartsAWorker")) << run.sOutput;
}

TEST(ThreadRule, PassesATestNamedSo)
{
    const ChildRun run = RunSample("StartsAWorkerThread");
    EXPECT_EQ(0, run.iExit) << run.sOutput;
    EXPECT_NE(std::string::npos, run.sOutput.find("[       OK ] RuleSample.StartsAWorkerThread"))
        << run.sOutput;
}
