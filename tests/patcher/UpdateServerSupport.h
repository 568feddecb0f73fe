// The local update server as the tests meet it: a release made by makerelease
// from a small tree, the server process started on a free port of 127.0.0.1, and
// a scripted client on the command agent and a TCP packet socket.
#pragma once

#include "update/TSvCommandAgent.h"
#include "update/TUsGzip.h"

#include "Network/TNwNetwork.h"
#include "Network/TNwSocket.h"
#include "Network/TNwTCPSocket.h"
#include "platform/KeyFile.h"
#include "platform/Process.h"

#include "UpdateTestSupport.h"

#include <poll.h>
#include <signal.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One command as the client read it; broken when the payload was cut short.
struct Reply
{
    // The first uint32 word of the payload. It stays 0 when the packet is too short to hold one.
    uint32_t nCommand = 0;
    // Parse fills this for 1004 (exactly one word) and 1005 (up to two words). It stays empty for
    // every other command.
    std::vector<uint32_t> words;
    std::string sText;
    // Set only for a 1006 whose length word and that many bytes were both read. A broken 1006
    // leaves it empty.
    std::string sData;
    // The payload size as received, kept even when parsing fails, so a test can check the length
    // of a cut-short packet.
    int iPayload = 0;
    bool bBroken = false;
};

// The program's exit status, or -2 when it had to be killed after the limit.
inline int WaitExit(plat::ProcessId pid, int iSeconds)
{
    // Each turn waits non-blocking and then sleeps about 1 ms. With iSeconds = 3 that is up to
    // 3000 checks before SIGKILL, and the blocking wait afterwards reaps the killed child.
    int iCode = -1;
    for (int i = 0; i < iSeconds * 1000; ++i)
    {
        if (plat::WaitProcess(pid, false, &iCode))
            return iCode;
        ::poll(nullptr, 0, 1);
    }
    ::kill(pid_t(pid), SIGKILL);
    plat::WaitProcess(pid, true, &iCode);
    return -2;
}

inline std::string GunzipText(const std::string& in)
{
    std::string out;
    // If the input does not unpack, this returns a marker text instead of whatever partial output
    // was produced, so comparisons with expected content fail.
    return TUsGunzipBytes(in, out) ? out : "(not gzip)";
}

class ScriptClient
{
public:
    bool Connect(int iPort)
    {
        m_pSocket = new TNwTCPSocket();
        m_pSocket->Connect("127.0.0.1", iPort, 5.0f, false, false);
        // The connect is only started here. Until pumps the sockets until it completes, and the
        // agent is created only afterwards, so Agent() before a successful Connect dereferences a
        // null pointer.
        if (!Until([&] { return m_pSocket->IsConnected(); }))
            return false;
        m_pAgent.reset(new TSvCommandAgent<TNwTCPSocket>(m_pSocket));
        return true;
    }
    TSvCommandAgent<TNwTCPSocket>& Agent() { return *m_pAgent; }
    bool IsConnected() const { return m_pSocket && m_pSocket->IsConnected(); }

    // Polls every socket until the condition holds (about five seconds at most).
    template <typename Done> bool Until(Done done)
    {
        // Each turn polls the sockets and then drains them, so done() sees replies parsed in that
        // same turn. The 1 ms sleep bounds the total wait.
        for (int i = 0; i < 5000; ++i)
        {
            TNwTCPSocket::PollAll(true, true);
            Drain();
            if (done())
                return true;
            ::poll(nullptr, 0, 1);
        }
        return false;
    }
    void Drain()
    {
        while (m_pSocket)
        {
            // ReceivePacket(false) yields one packet or null when none is queued. The unique_ptr
            // deletes each packet once Parse has copied what it needs.
            std::unique_ptr<TNwPacket> p(m_pSocket->ReceivePacket(false));
            if (!p)
                break;
            replies.push_back(Parse(*p));
        }
    }
    static Reply Parse(const TNwPacket& packet)
    {
        Reply r;
        r.iPayload = packet.PayloadSize();
        TSvCommandReader reader(packet);
        // bOK chains through every read below, so once one read fails the later reads are skipped
        // and the reply is marked broken.
        bool bOK = reader.Word(r.nCommand);
        uint32_t n = 0;
        TUtString s;
        const uint8_t* pc = nullptr;
        switch (r.nCommand)
        {
        case 1002:
        case 1012:
        case 1014:
            bOK = bOK && reader.Text(s);
            break;
        case 1004:
            bOK = bOK && reader.Word(n);
            // The word is pushed even when its read failed (it is then 0), so a 1004 always has
            // words[0]. Fetch relies on this when it indexes words[0].
            r.words.push_back(n);
            break;
        case 1005:
            for (int i = 0; i < 2 && bOK; ++i)
                if ((bOK = reader.Word(n)))
                    r.words.push_back(n);
            bOK = bOK && reader.Text(s);
            break;
        case 1006:
            // The payload is a length word followed by that many bytes. A length larger than what
            // remains fails Bytes and marks the reply broken.
            bOK = bOK && reader.Word(n) && reader.Bytes(int(n), pc);
            if (bOK)
                r.sData.assign(reinterpret_cast<const char*>(pc), n);
            break;
        default:
            break;
        }
        // sText stays empty for commands that carry no text.
        r.sText = s.GetBuffer();
        r.bBroken = !bOK;
        return r;
    }

    // Requests a file and collects until it is whole (or refused, broken, cut off).
    bool Fetch(const std::string& sName, size_t nExtra = 0)
    {
        // Replies accumulate across requests, so only those from this index on belong to this
        // file.
        const size_t nFirst = replies.size();
        if (!m_pAgent->SendIntStr(1003, sName.c_str(), PT_GUARANTEED_ORDERED))
            return false;
        return Until(
            [&]
            {
                // size_t(-1) means no 1005 has been seen yet. Nothing completes until a size has
                // been announced, apart from a break, a refusal or a disconnect.
                size_t nAnnounced = size_t(-1), nGot = 0;
                for (size_t i = nFirst; i < replies.size(); ++i)
                {
                    const Reply& r = replies[i];
                    if (r.bBroken || (r.nCommand == 1004 && r.words[0] == 0))
                        return true;
                    if (r.nCommand == 1005)
                        nAnnounced = r.words[0];
                    if (r.nCommand == 1006)
                        nGot += r.sData.size();
                }
                // For example, if a 1005 announces 30 and nExtra is 0, waiting stops once the 1006
                // pieces total at least 30 bytes. With nExtra = 1000 it waits for 1030 bytes. A
                // closed connection also ends the wait.
                return (nAnnounced != size_t(-1) && nGot >= nAnnounced + nExtra) || !IsConnected();
            });
    }
    // The bytes of every 1006 from reply index on.
    std::string Data(size_t nFrom = 0) const
    {
        // The pieces are concatenated in arrival order with no boundary between files, so callers
        // pass the index where one Fetch began.
        std::string s;
        for (size_t i = nFrom; i < replies.size(); ++i)
            if (replies[i].nCommand == 1006)
                s += replies[i].sData;
        return s;
    }
    const Reply* Find(uint32_t nCommand) const
    {
        // This scans every reply ever received, so on a connection with several requests it
        // returns the first one, not the latest.
        for (const Reply& r : replies)
            if (r.nCommand == nCommand)
                return &r;
        return nullptr;
    }

    // Every parsed packet of this connection, in arrival order. Tests index into it with a saved
    // starting size.
    std::vector<Reply> replies;

private:
    TNwTCPSocket* m_pSocket = nullptr; // the registry deletes it
    std::unique_ptr<TSvCommandAgent<TNwTCPSocket>> m_pAgent;
};

// A release of src/ (a.txt, sub/b.txt, big.bin of 400 KB: pieces for several turns) in rel/ and the
// server started over it.
class UpdateServerTest : public UpdateDir
{
protected:
    void SetUp() override
    {
        UpdateDir::SetUp();
        // The install folder is set, and the network initialized, before any socket is made.
        // TearDown undoes both.
        plat::SetInstallFolder(DV_SOURCE_DIR "/data");
        TNwNetwork::Initialize();
        Write("src/a.txt", "alpha");
        Write("src/sub/b.txt", "beta");
        // A fixed seed and shift-xor steps give the same 400000 bytes on every run. They are kept
        // in m_sBig to compare with the unpacked download.
        std::string sBig(400000, '\0');
        uint32_t x = 2463534242u;
        for (char& c : sBig)
        {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x);
        }
        Write("src/big.bin", sBig);
        m_sBig = sBig;
        int iCode = -1;
        // makerelease runs in the test directory with the relative paths src and rel. A failing
        // ASSERT returns from SetUp and the test is skipped.
        const plat::ProcessId pid = plat::StartProcess(DV_MAKERELEASE_PATH, {"src", "rel"}, m_sDir.c_str());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
        ASSERT_EQ(iCode, 0);
    }
    void TearDown() override
    {
        Stop();
        // End is called until the count reaches zero, undoing however many initializations the
        // test made.
        while (TNwTCPSocket::GetInitCount() > 0)
            TNwTCPSocket::End();
        plat::SetInstallFolder(".");
        UpdateDir::TearDown();
    }
    // Adds files to the release's source and makes the release again.
    void Release(const std::map<std::string, std::string>& files)
    {
        // Write adds or overwrites a source file. makerelease then rebuilds rel/ from the whole
        // src/.
        for (const auto& f : files)
            Write("src/" + f.first, f.second);
        int iCode = -1;
        const plat::ProcessId pid = plat::StartProcess(DV_MAKERELEASE_PATH, {"src", "rel"}, m_sDir.c_str());
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
        ASSERT_EQ(iCode, 0);
    }
    // Starts the server with these extra arguments; its port, or 0.
    int Start(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> args = {
            "--release",   "rel",  "--port",       "0",         "--install", DV_SOURCE_DIR "/data",
            "--port-file", "port", "--transcript", "transcript"};
        args.insert(args.end(), extra.begin(), extra.end());
        // A port file left by an earlier Start in the same test would otherwise be read as the new
        // server's port.
        std::remove(P("port").c_str());
        m_pid = plat::StartProcess(DV_UPDATESERVER_PATH, args, m_sDir.c_str());
        // The server is given --port 0 and reports the port it got through the port file. This
        // loop waits up to about 5000 turns for that file to have text.
        for (int i = 0; m_pid && i < 5000; ++i)
        {
            const std::string s = Get(P("port"));
            if (!s.empty())
                return std::atoi(s.c_str());
            // If the server ends before writing the port file, its status is kept in m_iExit and 0
            // is returned.
            if (plat::WaitProcess(m_pid, false, &m_iExit))
            {
                m_pid = 0;
                break;
            }
            ::poll(nullptr, 0, 1);
        }
        return 0;
    }
    void Stop()
    {
        if (!m_pid)
            return;
        ::kill(pid_t(m_pid), SIGTERM);
        // SIGTERM is sent and then the process is reaped with a blocking wait, so m_iExit holds
        // its final status.
        plat::WaitProcess(m_pid, true, &m_iExit);
        m_pid = 0;
    }
    std::vector<std::string> Transcript() const
    {
        std::vector<std::string> lines;
        // The file is read afresh on each call, so polling inside Until sees lines the server has
        // just appended.
        std::ifstream f(P("transcript"));
        for (std::string s; std::getline(f, s);)
            lines.push_back(s);
        return lines;
    }
    bool TranscriptHas(const std::string& sLine) const
    {
        for (const std::string& s : Transcript())
            if (s == sLine)
                return true;
        return false;
    }

    plat::ProcessId m_pid = 0;
    int m_iExit = -1;
    std::string m_sBig;
};
