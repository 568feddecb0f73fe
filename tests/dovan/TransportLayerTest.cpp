/*
 * Tests the transport layer's throttled polling and its list of links. Run(timestamp, elapsed)
 * first checks whether the accumulated time has reached the run interval. If it has, Run calls the
 * links' run-all hook with that call's own arguments and restarts the accumulator; otherwise it
 * adds the elapsed time. The fixture swaps the run-all hook for RecordPoll, so polls are counted
 * rather than made, and swaps the debug-line hook to capture warnings, putting both back in
 * TearDown. Separate tests cover link creation, recycling and ownership, the shared Instance, and
 * the disconnect-reason names.
 */
#include "Network/TDsTransportLayer.h"
#include "Network/TDsTransportLayerLink.h"
#include "Network/TNwDebug.h"

#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// One intercepted poll, holding the arguments that Run passed to the run-all hook.
struct PollCall
{
    int iTimeStamp;
    float fElapsed;
};
// Kept at file scope so that the free-function hooks can reach it; SetUp clears it, and s_lines,
// for each test.
std::vector<PollCall> s_polls;

bool RecordPoll(int iTimeStamp, float fElapsed)
{
    s_polls.push_back({iTimeStamp, fElapsed});
    return true;
}

std::vector<std::string> s_lines;

void RecordLine(int, int, const char* pcText)
{
    s_lines.push_back(pcText);
}

// Counts the socket polls instead of polling, and catches the debug lines.
class TransportLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_polls.clear();
        s_lines.clear();
        // The previous hooks are kept so that TearDown can restore them after every test.
        m_pfnOldPoll = TDsTransportLayerLink::SetRunAllHook(&RecordPoll);
        m_pfnOldLine = TNwSetDebugLineHook(&RecordLine);
    }
    void TearDown() override
    {
        TDsTransportLayerLink::SetRunAllHook(m_pfnOldPoll);
        TNwSetDebugLineHook(m_pfnOldLine);
    }

    // The 1-based numbers of the calls, out of iCalls, that polled.
    std::vector<int> PollingCalls(TDsTransportLayer& layer, float fElapsed, int iCalls)
    {
        // A call counts as polling when it grew s_polls. The timestamp passed is the call's
        // 1-based number.
        std::vector<int> calls;
        for (int i = 1; i <= iCalls; ++i)
        {
            const size_t nBefore = s_polls.size();
            layer.Run(i, fElapsed);
            if (s_polls.size() != nBefore)
                calls.push_back(i);
        }
        return calls;
    }

    TDsTransportLayerLink::RunAllHook m_pfnOldPoll = nullptr;
    TNwDebugLineHook m_pfnOldLine = nullptr;
};
} // namespace

TEST_F(TransportLayerTest, PollsOnlyOnceTheAccumulatedTimeHasReachedTheInterval)
{
    struct Case
    {
        float fInterval, fElapsed;
        int iCalls;
        std::vector<int> expected;
    };
    // In the first case the check comes before the addition: after four calls the sum is 1.0, so
    // call 5 polls without adding its 0.25 and the sum restarts at 0, giving 5, 10 and 15. In the
    // second, four steps of 0.3 give 1.2 before call 5 polls. In the third, call 1 adds 2.0 and
    // call 2 polls.
    const Case cases[] = {
        {1.0f, 0.25f, 15, {5, 10, 15}}, // the test comes before the addition
        {1.0f, 0.3f, 10, {5, 10}},      // 1.2 s gathered before the poll
        {0.5f, 2.0f, 6, {2, 4, 6}},     // a step longer than the interval polls every second call
        {0.5f, 0.0f, 20, {}},           // no time passes, no poll
    };
    for (const Case& c : cases)
    {
        // A fresh layer for each case, so that no accumulated time carries over.
        TDsTransportLayer layer;
        layer.SetRunInterval(c.fInterval);
        EXPECT_EQ(c.expected, PollingCalls(layer, c.fElapsed, c.iCalls))
            << "interval " << c.fInterval << ", elapsed " << c.fElapsed;
    }
}

TEST_F(TransportLayerTest, APollPassesBothArgumentsAlongAndStartsTheTimeAgain)
{
    TDsTransportLayer layer;
    // Defaults: an interval of 1 s and nothing accumulated.
    EXPECT_FLOAT_EQ(1.0f, layer.GetRunInterval());
    EXPECT_FLOAT_EQ(0.0f, layer.GetAccumulatedTime());
    layer.Run(10, 0.75f);
    layer.Run(11, 0.5f);
    EXPECT_FLOAT_EQ(1.25f, layer.GetAccumulatedTime());
    EXPECT_TRUE(s_polls.empty());

    // 1.25 already reaches the interval, so this call polls with timestamp 12 and elapsed 0.125,
    // and the sum restarts at exactly 0.
    layer.Run(12, 0.125f);
    ASSERT_EQ(1u, s_polls.size());
    EXPECT_EQ(12, s_polls[0].iTimeStamp);
    EXPECT_FLOAT_EQ(0.125f, s_polls[0].fElapsed);
    EXPECT_FLOAT_EQ(0.0f, layer.GetAccumulatedTime()); // the polling call's time is not added
}

TEST_F(TransportLayerTest, ANotANumberElapsedTimeDoesNotStopThePolling)
{
    // The recorder catches the warning report, which Has matches by title, text and a third value
    // of 2.
    MsgReportRecorder reports;
    TDsTransportLayer layer;
    // The NaN step is dropped with a warning rather than added. Every comparison with a NaN sum is
    // false, so it would never reach the interval again.
    layer.Run(1, NAN);
    EXPECT_FLOAT_EQ(0.0f, layer.GetAccumulatedTime());
    EXPECT_TRUE(
        reports.Has("TDsTransportLayer::Run() warning !", "elapsed time is not a number, ignored", 2));
    // Afterwards, steps of 0.5 give sums of 0.5 and then 1.0, so the third call's check passes and
    // it polls.
    EXPECT_EQ((std::vector<int>{3}), PollingCalls(layer, 0.5f, 3));
}

TEST_F(TransportLayerTest, LinksAreListedInOrderAndCarryTheirLayerAndProtocol)
{
    TDsTransportLayer layer;
    // CreateLink builds a link bound to this layer with the given protocol and a link type of 0.
    // AddLink lists a link that was built outside, and GetLinkCount counts both kinds.
    TDsTransportLayerLink* pTcp = layer.CreateLink(1);
    TDsTransportLayerLink* pTwin = layer.CreateLink(3);
    TDsTransportLayerLink* pAdded = new TDsTransportLayerLink(&layer, 1);
    layer.AddLink(pAdded);

    EXPECT_EQ(3, layer.GetLinkCount());
    EXPECT_EQ(&layer, pTcp->GetTransportLayer());
    EXPECT_EQ(1, pTcp->GetProtocol());
    EXPECT_EQ(3, pTwin->GetProtocol());
    EXPECT_EQ(0, pTwin->GetLinkType());
    EXPECT_TRUE(layer.HasLink(pAdded));

    // RecycleLink unlists the link, leaves the others listed and writes no debug line for a link
    // this layer holds.
    layer.RecycleLink(pTwin);
    EXPECT_EQ(2, layer.GetLinkCount());
    EXPECT_FALSE(layer.HasLink(pTwin));
    EXPECT_TRUE(layer.HasLink(pTcp));
    layer.RecycleLink(pTcp);
    layer.RecycleLink(pAdded);
    EXPECT_EQ(0, layer.GetLinkCount());
    EXPECT_TRUE(s_lines.empty());
}

TEST_F(TransportLayerTest, RecyclingNothingIsSilentAndAStrangeLinkIsLeftAloneWithAWarning)
{
    TDsTransportLayer layer;
    TDsTransportLayer other;
    TDsTransportLayerLink* pMine = layer.CreateLink(1);
    TDsTransportLayerLink* pTheirs = other.CreateLink(3);

    // A null link is ignored without a warning.
    layer.RecycleLink(nullptr);
    EXPECT_TRUE(s_lines.empty());

    // A link listed by another layer is not found here. It gives one warning line, and the link
    // stays listed by its own layer and still usable.
    layer.RecycleLink(pTheirs);
    ASSERT_EQ(1u, s_lines.size());
    EXPECT_EQ("Warning, TDsTransportLayer::RecycleLink(), cannot find link in list\n", s_lines[0]);
    // Not deleted: still listed by its own layer and usable.
    EXPECT_EQ(3, pTheirs->GetProtocol());
    EXPECT_TRUE(other.HasLink(pTheirs));
    EXPECT_EQ(1, layer.GetLinkCount());

    // Each layer recycles its own link; the line count staying at 1 shows that neither call
    // warned.
    other.RecycleLink(pTheirs);
    layer.RecycleLink(pMine);
    EXPECT_EQ(1u, s_lines.size());
}

TEST_F(TransportLayerTest, TheLayerDoesNotDeleteTheLinksItStillLists)
{
    TDsTransportLayerLink* pLink = nullptr;
    {
        TDsTransportLayer layer;
        // The layer's destructor leaves the links it lists alive, so the test owns pLink
        // afterwards and deletes it.
        pLink = layer.CreateLink(1);
    }
    // Still alive (the sanitizer would see a use after free otherwise).
    EXPECT_EQ(1, pLink->GetProtocol());
    delete pLink;
}

TEST(TransportLayerInstance, IsOneInstanceWhoseIntervalCallersSet)
{
    // Instance returns the same pointer on every call. The old interval is restored at the end
    // because the instance outlives this test.
    TDsTransportLayer* pLayer = TDsTransportLayer::Instance();
    ASSERT_NE(nullptr, pLayer);
    EXPECT_EQ(pLayer, TDsTransportLayer::Instance());
    const float fOld = pLayer->GetRunInterval();
    pLayer->SetRunInterval(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(1.0f / 30.0f, TDsTransportLayer::Instance()->GetRunInterval());
    pLayer->SetRunInterval(fOld);
}

TEST(DisconnectReasonName, NamesTheEightReasonsAndNothingElse)
{
    // Values 0 to 7 have names. 8, -1 and both int extremes give "Undefined", which checks that
    // the lookup bounds the value on both sides.
    const std::pair<int, const char*> cases[] = {
        {0, "Unknown"},
        {1, "Connect Timeout"},
        {2, "Connecting Timeout"},
        {3, "Type ID mismatch"},
        {4, "Disconnect count down"},
        {5, "Remote request"},
        {6, "Can't route"},
        {7, "Stub lost"},
        {8, "Undefined"},
        {-1, "Undefined"},
        {INT_MIN, "Undefined"},
        {INT_MAX, "Undefined"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.second, GetDisconnectReasonName(c.first)) << c.first;
}
