// Part of every test program: the rule that a test which starts a thread (itself
// or through the code it calls) carries "Thread" in its name, so that the
// ThreadSanitizer build, which runs exactly the tests so named, runs it too.
// Each thread creation is counted, and a test that started one under another
// name fails with the count. Tests named Xvfb are left alone: they run only
// under their X server, whose GL driver and window libraries start threads of
// their own, and never under the ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
std::atomic<unsigned long> g_threadsCreated{0};

using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

bool FollowsTheRule(const testing::TestInfo& info)
{
    const std::string sName = std::string(info.test_suite_name()) + "." + info.name();
    return sName.find("Thread") != std::string::npos || sName.find("Xvfb") != std::string::npos;
}

class ThreadRuleListener : public testing::EmptyTestEventListener
{
public:
    void OnTestStart(const testing::TestInfo&) override { m_uAtStart = g_threadsCreated.load(); }
    void OnTestEnd(const testing::TestInfo& info) override
    {
        const unsigned long uStarted = g_threadsCreated.load() - m_uAtStart;
        if (uStarted > 0 && !FollowsTheRule(info))
            ADD_FAILURE() << "this test started " << uStarted
                          << " thread(s) but its name does not say Thread, so the ThreadSanitizer build "
                             "does not run it: put Thread in its test suite's or its own name";
    }

private:
    unsigned long m_uAtStart = 0;
};

// Installed once the command line is read, after the result printer, so that a
// failure it adds is printed with the test.
class ThreadRuleInstaller : public testing::Environment
{
public:
    void SetUp() override { testing::UnitTest::GetInstance()->listeners().Append(new ThreadRuleListener); }
};

testing::Environment* const g_installer = testing::AddGlobalTestEnvironment(new ThreadRuleInstaller);
} // namespace

// Every thread of the program starts here, whoever asks for it (std::thread, a
// library's worker); the next definition (the sanitizer's or the C library's)
// does the work.
extern "C" int pthread_create(pthread_t* pThread, const pthread_attr_t* pAttr, void* (*pStart)(void*),
                              void* pArg)
{
    static const CreateThread next = reinterpret_cast<CreateThread>(dlsym(RTLD_NEXT, "pthread_create"));
    g_threadsCreated.fetch_add(1);
    return next(pThread, pAttr, pStart, pArg);
}
