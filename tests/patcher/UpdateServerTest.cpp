/*
 * These tests start the update server on a release built in SetUp, talk to it over loopback
 * through ScriptClient, and check both the parsed replies and the "cN ..." lines of its
 * transcript, where N counts connections from 1. Fault tests pass --fault with count=1 and then
 * open a second connection, which must be served normally and leave no c2 fault line. The
 * command-line test runs the binary directly and checks the exit status and the last line of
 * standard error. Each server started in a loop is stopped before the next start, and TearDown
 * stops any that is left.
 */
#include "UpdateServerSupport.h"

#include "testkit/ChildProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
TEST_F(UpdateServerTest, NormalConversation)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    ScriptClient client;
    ASSERT_TRUE(client.Connect(iPort));
    // Both requests are sent before waiting, so the replies are expected at indexes 0 and 1 in the
    // same order.
    ASSERT_TRUE(client.Agent().SendIntStr(1001, "VERSION", PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(client.Agent().SendIntStr(1011, "1.2", PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(client.Until([&] { return client.replies.size() >= 2; }));
    EXPECT_EQ(client.replies[0].nCommand, 1002u);
    EXPECT_EQ(client.replies[0].sText, Entries(P("rel/version.log")).at("DataVersion"));
    EXPECT_EQ(client.replies[1].nCommand, 1012u);
    EXPECT_EQ(client.replies[1].sText, "1.2");

    // replies keeps growing across requests, so nFrom marks where this Fetch's replies begin.
    size_t nFrom = client.replies.size();
    ASSERT_TRUE(client.Fetch("nupdate.log"));
    ASSERT_GE(client.replies.size(), nFrom + 3);
    EXPECT_EQ(client.replies[nFrom].nCommand, 1004u);
    // An accepted request begins with a 1004 carrying 1, then a 1005 with the size and name, then
    // the 1006 pieces.
    EXPECT_EQ(client.replies[nFrom].words, std::vector<uint32_t>{1});
    const Reply& info = client.replies[nFrom + 1];
    EXPECT_EQ(info.nCommand, 1005u);
    // The announced size is that of the stored, gzipped rel/nupdate.log, while the unpacked bytes
    // must equal rel/update.log.
    EXPECT_EQ(info.words[0], Get(P("rel/nupdate.log")).size());
    EXPECT_EQ(info.sText, "nupdate.log");
    EXPECT_EQ(GunzipText(client.Data(nFrom)), Get(P("rel/update.log")));

    nFrom = client.replies.size();
    // The C++ literal is sub\b.txt, a backslash-separated name, and the reply echoes it unchanged.
    ASSERT_TRUE(client.Fetch("sub\\b.txt"));
    EXPECT_EQ(client.replies[nFrom + 1].sText, "sub\\b.txt"); // the name as requested
    EXPECT_EQ(GunzipText(client.Data(nFrom)), "beta");

    nFrom = client.replies.size();
    ASSERT_TRUE(client.Fetch("big.bin"));
    EXPECT_EQ(GunzipText(client.Data(nFrom)), m_sBig);
    int iPieces = 0;
    for (size_t i = nFrom; i < client.replies.size(); ++i)
        if (client.replies[i].nCommand == 1006)
        {
            ++iPieces;
            // Every piece is at most 16384 bytes, and big.bin must need more than one.
            EXPECT_LE(client.replies[i].sData.size(), 16384u);
        }
    EXPECT_GT(iPieces, 1);

    // Each name must be refused with a 1004 carrying 0. update.log is refused here even though it
    // exists in rel/ and was compared above.
    for (const char* pc : {"missing.txt", "../rel/a.txt", "/etc/passwd", "update.log"})
    {
        nFrom = client.replies.size();
        ASSERT_TRUE(client.Fetch(pc)) << pc;
        EXPECT_EQ(client.replies[nFrom].nCommand, 1004u) << pc;
        EXPECT_EQ(client.replies[nFrom].words, std::vector<uint32_t>{0}) << pc;
    }
    // The wait is for the server to log 1010, the last command sent, before the earlier transcript
    // lines are checked.
    ASSERT_TRUE(client.Agent().SendInt(1010, PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(client.Until([&] { return TranscriptHas("c1 recv 1010"); }));
    EXPECT_TRUE(TranscriptHas("c1 recv 1003 sub\\b.txt"));
    // The test accepts either the refusal reason line or a logged 1004 0.
    EXPECT_TRUE(TranscriptHas("c1 refused name ../rel/a.txt (a \".\" or \"..\" part)") ||
                client.Until([&] { return TranscriptHas("c1 send 1004 0"); }));
}

TEST_F(UpdateServerTest, FaultSwitches)
{
    struct Case
    {
        std::string sFault;
        std::string sFile;
        std::function<void(const ScriptClient&, size_t)> check;
        size_t nExtra;
    };
    const std::string sAlpha = "alpha";
    // Each fault has count=1, so only the first connection meets it.
    const Case cases[] = {
        {"wrongdigest:file=a.txt,count=1", "a.txt",
         [&](const ScriptClient& c, size_t) { EXPECT_NE(GunzipText(c.Data()), sAlpha); }, 0},
        {"othername:file=a.txt,count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_NE(c.Find(1005)->sText, "a.txt"); }, 0},
        {"unlistedname:count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_EQ(c.Find(1005)->sText, "not_in_the_list.bin"); }, 0},
        {"unsafename:form=2,count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_EQ(c.Find(1005)->sText, "a/../../x"); }, 0},
        {"unsafename:form=3,count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_EQ(c.Find(1005)->sText, "..\\..\\x"); }, 0},
        {"disconnect:file=big.bin,after=100,count=1", "big.bin",
         [](const ScriptClient& c, size_t)
         {
             // What arrived before the close is handed out before the close.
             EXPECT_EQ(c.Data().size(), 100u);
             // The server closed after 100 bytes of data.
             EXPECT_FALSE(c.IsConnected());
         },
         0},
        {"shortdata:count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_TRUE(c.Find(1006)->bBroken); }, 0},
        {"nonul:count=1", "a.txt", [](const ScriptClient& c, size_t) { EXPECT_TRUE(c.Find(1005)->bBroken); },
         0},
        {"tiny:count=1", "a.txt",
         [](const ScriptClient& c, size_t)
         {
             // A 2-byte payload cannot hold the first uint32 word, so Parse marks it broken.
             EXPECT_EQ(c.replies.back().iPayload, 2);
             EXPECT_TRUE(c.replies.back().bBroken);
         },
         0},
        {"oversize:count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_EQ(c.Data().size(), c.Find(1005)->words[0] + 1000u); },
         1000},
        {"notfound:file=a.txt,count=1", "a.txt",
         [](const ScriptClient& c, size_t) { EXPECT_EQ(c.Find(1004)->words, std::vector<uint32_t>{0}); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sFault);
        // Every case starts a fresh server, so its fault count and connection numbering begin
        // anew. Stop at the loop's end clears m_pid for the next Start.
        const int iPort = Start({"--fault", c.sFault});
        ASSERT_NE(iPort, 0);
        ScriptClient faulty;
        ASSERT_TRUE(faulty.Connect(iPort));
        ASSERT_TRUE(faulty.Fetch(c.sFile, c.nExtra));
        c.check(faulty, 0);
        // The fault kind is the text before ':'. For example, "wrongdigest:file=a.txt,count=1"
        // gives "c1 fault wrongdigest a.txt".
        const std::string sKind = c.sFault.substr(0, c.sFault.find(':'));
        EXPECT_TRUE(TranscriptHas("c1 fault " + sKind + " " + c.sFile));

        // The count is used up: the next connection is served cleanly.
        ScriptClient clean;
        ASSERT_TRUE(clean.Connect(iPort));
        ASSERT_TRUE(clean.Fetch(c.sFile));
        ASSERT_NE(clean.Find(1005), nullptr);
        EXPECT_EQ(clean.Find(1005)->sText, c.sFile);
        // The second connection is logged as c2 and must get the true content of the same file.
        EXPECT_EQ(GunzipText(clean.Data()), c.sFile == "a.txt" ? sAlpha : m_sBig);
        EXPECT_FALSE(TranscriptHas("c2 fault " + sKind + " " + c.sFile));
        Stop();
    }
}

TEST_F(UpdateServerTest, CommandFaults)
{
    struct Case
    {
        std::string sFault;
        uint32_t nCommand;
        const char* pcText;
        std::vector<uint32_t> expected; // the commands received, in order
    };
    // The version case replaces the echoed 1.2 with 1.3. The begin and bye cases add a 1014 or a
    // 1100 after the normal 1002.
    const Case cases[] = {
        {"version:text=1.3,count=1", 1011, "1.2", {1012}},
        {"begin:command=1001,count=1", 1001, "VERSION", {1002, 1014}},
        {"bye:command=1001,count=1", 1001, "VERSION", {1002, 1100}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sFault);
        const int iPort = Start({"--fault", c.sFault});
        ASSERT_NE(iPort, 0);
        ScriptClient client;
        ASSERT_TRUE(client.Connect(iPort));
        ASSERT_TRUE(client.Agent().SendIntStr(c.nCommand, c.pcText, PT_GUARANTEED_ORDERED));
        // The wait is only for the expected number of replies. The comparison below then requires
        // exactly the expected commands in order.
        ASSERT_TRUE(client.Until([&] { return client.replies.size() >= c.expected.size(); }));
        std::vector<uint32_t> got;
        for (const Reply& r : client.replies)
            got.push_back(r.nCommand);
        EXPECT_EQ(got, c.expected);
        if (c.nCommand == 1011)
        {
            EXPECT_EQ(client.replies[0].sText, "1.3");
        }
        const std::string sKind = c.sFault.substr(0, c.sFault.find(':'));
        // For command faults the transcript names the command number, for example "c1 fault begin
        // 1001".
        EXPECT_TRUE(TranscriptHas("c1 fault " + sKind + " " + std::to_string(c.nCommand)));

        // The count is used up: the next connection gets the plain reply alone.
        ScriptClient clean;
        ASSERT_TRUE(clean.Connect(iPort));
        ASSERT_TRUE(clean.Agent().SendIntStr(c.nCommand, c.pcText, PT_GUARANTEED_ORDERED));
        ASSERT_TRUE(clean.Agent().SendInt(1010, PT_GUARANTEED_ORDERED));
        // The server must have logged 1010 before the count is checked, so a late extra reply to
        // the first command would have had time to show up.
        ASSERT_TRUE(clean.Until([&] { return !clean.replies.empty() && TranscriptHas("c2 recv 1010"); }));
        ASSERT_EQ(clean.replies.size(), 1u);
        EXPECT_EQ(clean.replies[0].nCommand, c.expected[0]);
        EXPECT_EQ(clean.replies[0].sText,
                  c.nCommand == 1011 ? "1.2" : Entries(P("rel/version.log")).at("DataVersion"));
        Stop();
    }
}

TEST_F(UpdateServerTest, SilenceKeepsTheConnectionOpen)
{
    const int iPort = Start({"--fault", "silence:command=1001,count=1"});
    ASSERT_NE(iPort, 0);
    ScriptClient client;
    ASSERT_TRUE(client.Connect(iPort));
    ASSERT_TRUE(client.Agent().SendIntStr(1001, "VERSION", PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(client.Agent().SendIntStr(1003, "a.txt", PT_GUARANTEED_ORDERED));
    // The server still reads the connection but answers nothing.
    ASSERT_TRUE(client.Until([&] { return TranscriptHas("c1 recv 1003 a.txt"); }));
    EXPECT_TRUE(TranscriptHas("c1 fault silence 1001"));
    EXPECT_TRUE(client.replies.empty());
    EXPECT_TRUE(client.IsConnected());

    // The silence fault had count=1, so the second connection gets its file.
    ScriptClient next;
    ASSERT_TRUE(next.Connect(iPort));
    ASSERT_TRUE(next.Fetch("a.txt"));
    EXPECT_EQ(GunzipText(next.Data()), "alpha");
}

TEST_F(UpdateServerTest, ExitMidFileEndsTheServer)
{
    // This fault has no count. The server itself exits with status 3 once 5000 bytes of big.bin
    // have gone out.
    const int iPort = Start({"--fault", "exit:file=big.bin,after=5000"});
    ASSERT_NE(iPort, 0);
    ScriptClient client;
    ASSERT_TRUE(client.Connect(iPort));
    ASSERT_TRUE(client.Fetch("big.bin"));
    EXPECT_LE(client.Data().size(), 5000u);
    EXPECT_FALSE(client.IsConnected());
    // The process is reaped here and m_pid cleared so that TearDown's Stop does not signal an
    // already reaped process.
    ASSERT_TRUE(plat::WaitProcess(m_pid, true, &m_iExit));
    m_pid = 0;
    EXPECT_EQ(m_iExit, 3);
    EXPECT_TRUE(TranscriptHas("c1 exit after 5000 bytes of big.bin"));
}

TEST_F(UpdateServerTest, TwoClientsReceiveTheirOwnFilesInterleaved)
{
    // c1's copy of big.bin is throttled to two seconds, and c2 asks only once c1's
    // first piece went out: both transfers are then open together on the server
    // whatever the machine's load (unthrottled, c1 could be served whole before
    // c2's request was even read).
    const int iPort = Start({"--fault", "throttle:file=big.bin,count=1,rate=200000"});
    ASSERT_NE(iPort, 0);
    ScriptClient one, two;
    ASSERT_TRUE(one.Connect(iPort));
    ASSERT_TRUE(two.Connect(iPort));
    // c1 asks for two files back to back, so its data is big.bin's stored bytes followed by
    // a.txt's.
    ASSERT_TRUE(one.Agent().SendIntStr(1003, "big.bin", PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(one.Agent().SendIntStr(1003, "a.txt", PT_GUARANTEED_ORDERED));
    // rfind(prefix, 0) == 0 is a prefix test, here for the first logged c1 piece.
    ASSERT_TRUE(one.Until(
        [&]
        {
            for (const std::string& s : Transcript())
                if (s.rfind("c1 send 1006", 0) == 0)
                    return true;
            return false;
        }));
    // This request is sent only after that first c1 piece was logged.
    ASSERT_TRUE(two.Agent().SendIntStr(1003, "big.bin", PT_GUARANTEED_ORDERED));
    const auto whole = [&](ScriptClient& c)
    {
        c.Drain();
        // A client is whole once it holds the stored sizes of both files together.
        return c.Data().size() >= Get(P("rel/big.bin")).size() + Get(P("rel/a.txt")).size();
    };
    ASSERT_TRUE(one.Until(
        [&]
        {
            // two is drained inside one's Until because Until drains only one's own socket.
            two.Drain();
            return whole(one) && two.Data().size() >= Get(P("rel/big.bin")).size();
        }));
    EXPECT_EQ(GunzipText(two.Data()), m_sBig);
    const std::string sOne = one.Data();
    // one's data is split at big.bin's stored size and each part is unpacked on its own.
    EXPECT_EQ(GunzipText(sOne.substr(0, Get(P("rel/big.bin")).size())), m_sBig);
    EXPECT_EQ(GunzipText(sOne.substr(Get(P("rel/big.bin")).size())), "alpha");

    // Between c1's first and last piece c2 was served too.
    const auto lines = Transcript();
    // nFirst starts at lines.size(), so with no c1 piece logged the counting loop below does not
    // run.
    size_t nFirst = lines.size(), nLast = 0, nOther = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("c1 send 1006", 0) == 0)
        {
            nFirst = std::min(nFirst, i);
            nLast = i;
        }
    for (size_t i = nFirst; i < nLast; ++i)
        nOther += lines[i].rfind("c2 send 1006", 0) == 0;
    EXPECT_GT(nOther, 0u);
}

TEST_F(UpdateServerTest, BadRequestsCloseTheConnectionOrAreIgnored)
{
    const int iPort = Start();
    ASSERT_NE(iPort, 0);
    ScriptClient ignored;
    ASSERT_TRUE(ignored.Connect(iPort));
    // An unknown command is logged and ignored, and the following 1001 is still answered, so the
    // connection stays open.
    ASSERT_TRUE(ignored.Agent().SendInt(4242, PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(ignored.Agent().SendIntStr(1001, "VERSION", PT_GUARANTEED_ORDERED));
    ASSERT_TRUE(ignored.Until([&] { return !ignored.replies.empty(); }));
    EXPECT_EQ(ignored.replies[0].nCommand, 1002u);
    EXPECT_TRUE(TranscriptHas("c1 recv 4242 unknown, ignored"));

    struct Case
    {
        const char* pcWhat;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"short payload", {0xEB, 0x03}},
        {"text without NUL", {0xEB, 0x03, 0, 0, 'a', '.', 't', 'x', 't'}},
    };
    for (const Case& c : cases)
    {
        ScriptClient bad;
        ASSERT_TRUE(bad.Connect(iPort));
        // The payload bytes are copied raw into a packet, so the server receives them exactly as
        // written in the table.
        TNwPacket* p = new TNwPacket(int(c.payload.size()));
        std::memcpy(p->Payload(), c.payload.data(), c.payload.size());
        ASSERT_TRUE(bad.Agent().SendPacket(p, PT_GUARANTEED_ORDERED, false));
        // Each malformed packet must make the server close the connection within Until's limit.
        EXPECT_TRUE(bad.Until([&] { return !bad.IsConnected(); })) << c.pcWhat;
    }
}

TEST_F(UpdateServerTest, OnlyTheLoopbackAddressIsServed)
{
    int iCode = -1;
    const plat::ProcessId pid = plat::StartProcess(
        DV_UPDATESERVER_PATH, {"--release", "rel", "--port", "0", "--bind", "0.0.0.0"}, m_sDir.c_str());
    ASSERT_NE(pid, 0);
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 2);
}

// A bad command line, or an install folder without the key file's cipher
// words, ends it before it listens: its last line on standard error says
// what is wrong, naming the option or the file (a refused command line is
// followed by the usage).
TEST_F(UpdateServerTest, ABadCommandLineOrInstallEndsItSayingWhy)
{
    // An empty keys.cfg gives an install folder whose key file exists but has no cipher words.
    Write("nowords/config/keys.cfg", "");
    const std::vector<std::string> kServe = {"--release", "rel", "--port", "0"};
    // Serving prepends a valid release and port, so only the option under test is wrong.
    const auto Serving = [&](std::vector<std::string> extra)
    {
        extra.insert(extra.begin(), kServe.begin(), kServe.end());
        return extra;
    };
    const std::string sWords = "updateserver: no cipher words in ";
    const std::string sFolder = " (--install names the install folder)";
    const struct
    {
        std::vector<std::string> kArgs;
        int iExit;
        std::string sWhy;
    } kCases[] = {
        {{"--bogus"}, 2, "updateserver: unknown option --bogus"},
        {{"--release"}, 2, "updateserver: --release needs a value"},
        {{"--release", "--port", "0"}, 2, "updateserver: --release needs a value"},
        {Serving({"--port", "abc"}), 2, "updateserver: --port abc: not a port number (0 to 65535)"},
        {Serving({"--install", P("missing")}), 1, sWords + P("missing") + "/config/keys.cfg" + sFolder},
        {Serving({"--install", P("nowords")}), 1, sWords + P("nowords") + "/config/keys.cfg" + sFolder},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.kArgs));
        const dvtest::TerminalRun kRun = dvtest::RunFromATerminal(DV_UPDATESERVER_PATH, c.kArgs, m_sDir);
        EXPECT_EQ(kRun.iExit, c.iExit);
        // Standard output must not contain "port ".
        EXPECT_EQ(kRun.sOut.find("port "), std::string::npos) << kRun.sOut;
        std::string sErr = kRun.sErr;
        // Exit status 2 cases must print the usage after the reason. Status 1 cases must not.
        const bool bUsage = c.iExit == 2;
        const size_t nUsage = sErr.find("\nusage: updateserver --release");
        EXPECT_EQ(bUsage, nUsage != std::string::npos) << sErr;
        if (bUsage && nUsage != std::string::npos)
            sErr.resize(nUsage + 1);
        ASSERT_FALSE(sErr.empty());
        // The trailing newline is dropped and the text after the last remaining newline is taken.
        // For example, "a\nupdateserver: unknown option --bogus\n" gives "updateserver: unknown
        // option --bogus".
        sErr.pop_back();
        EXPECT_EQ(sErr.substr(sErr.rfind('\n') + 1), c.sWhy) << sErr;
    }
}
} // namespace
