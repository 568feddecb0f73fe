// Message handlers: table dispatch per class level, virtual slots, chains
// through parent handlers and their relinking, duplicate registrations.
#include "Distributed/TDsCoreMsg.h"
#include "Distributed/TDsMsgHandler.h"
#include "MsgTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Records each handler call as "name.what" in call order. It is a function-local static shared by
// all handlers and cleared in HandlerTest::SetUp, so a test compares only its own calls.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> s_calls;
    return s_calls;
}

// A handler with no table of its own.
class PlainHandler : public TDsMsgHandler
{
public:
    // Counts RegisterMsgFunctions calls. The tests expect exactly one, however many messages are
    // handled.
    int m_iRegistrations = 0;

protected:
    void RegisterMsgFunctions() override { ++m_iRegistrations; }
};

class BaseHandler : public TDsMsgHandler
{
    TDS_DECLARE_MSG_MAP(BaseHandler, TDsMsgHandler)
public:
    explicit BaseHandler(const char* pcName) : m_sName(pcName) {}
    int m_iRegistrations = 0;

protected:
    void RegisterMsgFunctions() override
    {
        ++m_iRegistrations;
        TDS_MSG_FUN(ID_OF_TDsMsgPingMsg, OnPing);
        TDS_MSG_FUN(ID_OF_TDsMsgStubConnected, OnConnected);
        // Registered twice: the first stays.
        TDS_MSG_FUN(ID_OF_TDsMsgPingMsg, OnPingAgain);
    }
    virtual bool OnPing(TDsMsg*, TDsStub*)
    {
        Calls().push_back(m_sName + ".base.ping");
        // HandleMsg still answers true for a ping, so the bool a handler function returns does not
        // decide whether the message counts as handled.
        return false; // handled all the same
    }
    bool OnPingAgain(TDsMsg*, TDsStub*)
    {
        Calls().push_back(m_sName + ".again");
        return true;
    }
    // A void handler function is accepted too. It only records whether a stub pointer came with
    // the message.
    void OnConnected(TDsMsg*, TDsStub* pStub)
    {
        Calls().push_back(m_sName + ".connected" + (pStub ? "+stub" : ""));
    }
    std::string m_sName;
};

class DerivedHandler : public BaseHandler
{
    TDS_DECLARE_MSG_MAP(DerivedHandler, BaseHandler)
public:
    using BaseHandler::BaseHandler;

protected:
    void RegisterMsgFunctions() override
    {
        // The base entries are registered first, so ping and connected also resolve at this level.
        BaseHandler::RegisterMsgFunctions();
        TDS_MSG_FUN(ID_OF_TDsMsgNetErrorMsg, OnNetError);
    }
    // The ping entry registered by BaseHandler names the virtual OnPing, so a DerivedHandler
    // receives this override instead of the base function.
    bool OnPing(TDsMsg*, TDsStub*) override
    {
        Calls().push_back(m_sName + ".derived.ping");
        return true;
    }
    bool OnNetError(TDsMsg*, TDsStub*)
    {
        Calls().push_back(m_sName + ".neterror");
        return true;
    }
};

// Handles only what its own table names.
class NetErrorHandler : public TDsMsgHandler
{
    TDS_DECLARE_MSG_MAP(NetErrorHandler, TDsMsgHandler)
public:
    explicit NetErrorHandler(const char* pcName) : m_sName(pcName) {}

protected:
    void RegisterMsgFunctions() override { TDS_MSG_FUN(ID_OF_TDsMsgNetErrorMsg, OnNetError); }
    bool OnNetError(TDsMsg*, TDsStub*)
    {
        Calls().push_back(m_sName + ".neterror");
        return true;
    }
    std::string m_sName;
};

class HandlerTest : public testing::Test
{
protected:
    // Empties the shared call record so earlier tests leave nothing in it.
    void SetUp() override { Calls().clear(); }
    TDsMsgPingMsg m_Ping;
    TDsMsgStubConnected m_Connected;
    TDsMsgNetErrorMsg m_NetError;
    TDsMsgStubDisconnect m_Disconnect;
};
} // namespace

TEST_F(HandlerTest, AHandlerWithoutTableOrParentRegistersOnceAndHandlesNothing)
{
    PlainHandler h;
    EXPECT_FALSE(h.HandleMsg(&m_Ping, nullptr));
    EXPECT_FALSE(h.HandleMsg(&m_Connected, nullptr));
    EXPECT_EQ(h.m_iRegistrations, 1);
    EXPECT_EQ(h.GetParent(), nullptr);
    EXPECT_EQ(h.GetChild(), nullptr);
}

TEST_F(HandlerTest, TablesDispatchByIdThroughVirtualSlotsMostDerivedFirst)
{
    MsgReportRecorder rec;
    BaseHandler base("b");
    EXPECT_TRUE(base.HandleMsg(&m_Ping, nullptr));
    // The pointer only serves as a non-null marker. OnConnected compares it with null and never
    // uses it.
    EXPECT_TRUE(base.HandleMsg(&m_Connected, reinterpret_cast<TDsStub*>(&base)));
    EXPECT_FALSE(base.HandleMsg(&m_NetError, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"b.base.ping", "b.connected+stub"}));
    EXPECT_EQ(base.m_iRegistrations, 1);

    Calls().clear();
    DerivedHandler derived("d");
    EXPECT_TRUE(derived.HandleMsg(&m_Ping, nullptr));
    EXPECT_TRUE(derived.HandleMsg(&m_NetError, nullptr));
    EXPECT_TRUE(derived.HandleMsg(&m_Connected, nullptr));
    // No level registers the disconnect message, so it stays unhandled.
    EXPECT_FALSE(derived.HandleMsg(&m_Disconnect, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"d.derived.ping", "d.neterror", "d.connected"}));
    EXPECT_EQ(derived.m_iRegistrations, 1);
}

TEST_F(HandlerTest, DuplicateRegistrationIsLoggedOnceAndTheFirstFunctionStays)
{
    MsgReportRecorder rec;
    BaseHandler h("h");
    h.HandleMsg(&m_Ping, nullptr);
    h.HandleMsg(&m_Ping, nullptr);
    // Both pings reach OnPing, because the duplicate entry for OnPingAgain never replaces the
    // first.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"h.base.ping", "h.base.ping"}));
    // There is one report despite two HandleMsg calls, since registration runs once per handler.
    ASSERT_EQ(rec.All().size(), 1u) << rec.Dump();
    EXPECT_TRUE(rec.Has("TDS_MSG_FUN() error !!",
                        "Insert msg. function FAIL(Msg:ID_OF_TDsMsgPingMsg, Fun:OnPingAgain)",
                        TUT_REPORT_KIND_ERROR, TUT_REPORT_MODE_SHOW));
}

TEST_F(HandlerTest, AChainDeliversWhatNobodyBelowHandlesToTheParent)
{
    MsgReportRecorder rec;
    PlainHandler x;
    NetErrorHandler p("p");
    x.SetParent(&p);
    auto pH = std::make_unique<BaseHandler>("h");
    // X -> P becomes X -> H -> P.
    x.SetParent(pH.get());
    EXPECT_EQ(x.GetParent(), pH.get());
    EXPECT_EQ(pH->GetParent(), &p);
    EXPECT_EQ(pH->GetChild(), &x);
    EXPECT_EQ(p.GetChild(), pH.get());

    EXPECT_TRUE(x.HandleMsg(&m_Ping, nullptr));
    // Neither X nor H has an entry for the net error message, so it passes up to P.
    EXPECT_TRUE(x.HandleMsg(&m_NetError, nullptr));
    EXPECT_FALSE(x.HandleMsg(&m_Disconnect, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"h.base.ping", "p.neterror"}));

    // Destroying the middle handler leaves X -> P.
    pH.reset();
    EXPECT_EQ(x.GetParent(), &p);
    EXPECT_EQ(p.GetChild(), &x);
    Calls().clear();
    // With H gone, nothing in the chain handles a ping.
    EXPECT_FALSE(x.HandleMsg(&m_Ping, nullptr));
    EXPECT_TRUE(x.HandleMsg(&m_NetError, nullptr));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"p.neterror"}));
}

TEST_F(HandlerTest, DestroyingTheEndsOfAChainClearsTheirNeighbours)
{
    auto pX = std::make_unique<PlainHandler>();
    auto pP = std::make_unique<PlainHandler>();
    PlainHandler h;
    pX->SetParent(pP.get());
    pX->SetParent(&h);
    pP.reset();
    EXPECT_EQ(h.GetParent(), nullptr);
    pX.reset();
    EXPECT_EQ(h.GetChild(), nullptr);
    // Moving a linked handler into another chain takes it out of its first one.
    PlainHandler a, b, c;
    a.SetParent(&b);
    // B already has A as child. Linking C below B takes A out and leaves A without a parent.
    c.SetParent(&b);
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(c.GetParent(), &b);
    EXPECT_EQ(b.GetChild(), &c);
    // Passing nullptr is expected to leave the existing link unchanged.
    c.SetParent(nullptr);
    EXPECT_EQ(c.GetParent(), &b);
}

TEST(HandlerDeathTest, NullMessageAndSelfParentAreProgrammingErrors)
{
    // "fast" runs each statement in a child process. The match is on the failed expression text
    // and exit code 1.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            BaseHandler h("h");
            h.DispatchMsg(nullptr, nullptr);
        },
        testing::ExitedWithCode(1), "exp: \"pMsg != NULL\"");
    EXPECT_EXIT(
        {
            PlainHandler h;
            h.SetParent(&h);
        },
        testing::ExitedWithCode(1), "exp: \"m_pParentMsgHandler != this\"");
}
