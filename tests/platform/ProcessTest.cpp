#include "platform/Process.h"

#include "testkit/ScratchTest.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The test program doubles as the child: started with "--dv-echo-args FILE",
// it writes its working folder and its arguments, one per line, to FILE and
// ends before the tests run. A descriptor number passed after the file lets
// it report whether that descriptor was inherited.
namespace
{
void EchoArgsIfAsked(int argc, char** argv, char**)
{
    if (argc < 3 || std::strcmp(argv[1], "--dv-echo-args") != 0)
        return;
    FILE* f = std::fopen(argv[2], "w");
    if (!f)
        _exit(3);
    char acCwd[PATH_MAX] = "";
    if (!getcwd(acCwd, sizeof(acCwd)))
        acCwd[0] = 0;
    std::fprintf(f, "%s\n", acCwd);
    for (int i = 3; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    _exit(7);
}
__attribute__((section(".init_array"), used)) void (*s_pfnEcho)(int, char**, char**) = &EchoArgsIfAsked;

std::string SelfPath()
{
    char acPath[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
    return n > 0 ? std::string(acPath, n) : std::string();
}

std::vector<std::string> ReadLines(const std::string& sPath)
{
    std::ifstream in(sPath);
    std::vector<std::string> lines;
    for (std::string s; std::getline(in, s);)
        lines.push_back(s);
    return lines;
}

class ProcessTest : public ScratchTest
{
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        m_sOut = m_sDir + "/out.txt";
    }
    std::string m_sOut;
};
} // namespace

TEST_F(ProcessTest, ArgumentsArriveVerbatimAndWorkingFolderIsHonoured)
{
    const std::string sWork = m_sDir + "/work";
    ASSERT_EQ(mkdir(sWork.c_str(), 0700), 0);
    const std::vector<std::string> args = {
        "--dv-echo-args", m_sOut, "two words", "\"quoted\"", "it's", "a\\b", "$HOME;ls", "*", ""};
    plat::ProcessId pid = plat::StartProcess(SelfPath(), args, sWork.c_str());
    ASSERT_NE(pid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 7);

    std::vector<std::string> lines = ReadLines(m_sOut);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], sWork);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              std::vector<std::string>(args.begin() + 2, args.end()));
}

TEST_F(ProcessTest, RelativeProgramPathIsTheCallersNotTheWorkingFolders)
{
    // "../x" started in "../" must name the caller's ../x, as it did.
    const std::string sWork = m_sDir + "/work";
    ASSERT_EQ(mkdir(sWork.c_str(), 0700), 0);
    char acOld[PATH_MAX];
    ASSERT_NE(getcwd(acOld, sizeof(acOld)), nullptr);
    const std::string sSelf = SelfPath();
    const size_t iSlash = sSelf.rfind('/');
    ASSERT_EQ(chdir(sSelf.substr(0, iSlash).c_str()), 0);
    plat::ProcessId pid =
        plat::StartProcess("./" + sSelf.substr(iSlash + 1), {"--dv-echo-args", m_sOut}, "..");
    ASSERT_EQ(chdir(acOld), 0);
    ASSERT_NE(pid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 7);
}

TEST_F(ProcessTest, DescriptorsAreNotInherited)
{
    // A lock file held by the parent must not stay held by its child.
    int fd = open((m_sDir + "/held").c_str(), O_CREAT | O_RDWR, 0600); // no O_CLOEXEC on purpose
    ASSERT_GE(fd, 3);
    const std::string sFd = "/proc/self/fd/" + std::to_string(fd);
    plat::ProcessId pid = plat::StartProcess("/bin/test", {"-e", sFd}, nullptr);
    ASSERT_NE(pid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 1) << "descriptor " << fd << " reached the child";
    close(fd);
    std::remove((m_sDir + "/held").c_str());
}

TEST_F(ProcessTest, FailuresGiveNoProcess)
{
    EXPECT_EQ(plat::StartProcess("", {}, nullptr), 0);
    EXPECT_EQ(plat::StartProcess(m_sDir + "/missing", {}, nullptr), 0);
    EXPECT_EQ(plat::StartProcess("dv-no-such-program-anywhere", {}, nullptr), 0);
    EXPECT_EQ(plat::StartProcess(SelfPath(), {"--dv-echo-args", m_sOut}, (m_sDir + "/nofolder").c_str()), 0);
    EXPECT_FALSE(plat::WaitProcess(0, true, nullptr));
}

TEST_F(ProcessTest, BareNameIsFoundInPath)
{
    plat::ProcessId pid = plat::StartProcess("true", {}, nullptr);
    ASSERT_NE(pid, 0);
    int iCode = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iCode));
    EXPECT_EQ(iCode, 0);
}

TEST(CommandLine, SplitsAsTheWindowsRuntimeAndJoinsBack)
{
    struct Case
    {
        const char* pcLine;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"  a \t b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b", {"a\\\\b"}},        // backslashes alone stay
        {"\"a\\\"b\"", {"a\"b"}},      // \" is a quote
        {"\"a\\\\\" b", {"a\\", "b"}}, // \\" is a backslash and a closing quote
        {"a\\\\\\\"b", {"a\\\"b"}},    // \\\" is a backslash and a quote
        {"\"\"", {""}},                // an empty argument
        {"\"a\"\"b\"", {"a\"b"}},      // "" inside a group is a quote
        {"x\"y z\"w", {"xy zw"}},      // quotes group inside a word
        {"-p \"zr/game -id 1000 -P \\\"a b\\\"\" ", {"-p", "zr/game -id 1000 -P \"a b\""}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(plat::SplitCommandLine(c.pcLine), c.args) << c.pcLine;
        EXPECT_EQ(plat::SplitCommandLine(plat::JoinCommandLine(c.args)), c.args) << c.pcLine;
    }
    const std::vector<std::string> hard = {"a b", "", "q\"", "t\\", "t\\\"x", "\\\\srv\\x y\\", "plain"};
    EXPECT_EQ(plat::SplitCommandLine(plat::JoinCommandLine(hard)), hard);
    EXPECT_EQ(plat::JoinCommandLine({"zr/game", "a"}), "zr/game a");
}

// A program's standard input and output through pipes: what goes in comes back
// line by line, closing the input ends it, and a stream not asked for stays
// the caller's.
TEST(ProcessPipeTest, InputAndOutputPipesCarryLinesAndClosingInputEndsTheProgram)
{
    plat::ProcessPipes kPipes;
    kPipes.bInput = true;
    kPipes.bOutput = true;
    const plat::ProcessId pid = plat::StartProcess("cat", {}, nullptr, kPipes);
    ASSERT_NE(pid, 0);
    ASSERT_GE(kPipes.iInput, 0);
    ASSERT_GE(kPipes.iOutput, 0);
    EXPECT_NE(fcntl(kPipes.iInput, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(kPipes.iOutput, F_GETFD) & FD_CLOEXEC, 0);

    const std::string sText = "first\nsecond\n";
    ASSERT_EQ(write(kPipes.iInput, sText.data(), sText.size()), ssize_t(sText.size()));
    std::string sLine;
    ASSERT_TRUE(plat::ReadLine(kPipes.iOutput, sLine, 10000));
    EXPECT_EQ(sLine, "first");
    ASSERT_TRUE(plat::ReadLine(kPipes.iOutput, sLine, 10000));
    EXPECT_EQ(sLine, "second");
    // Nothing more comes while the input stays open.
    EXPECT_FALSE(plat::ReadLine(kPipes.iOutput, sLine, 20));
    EXPECT_EQ(sLine, "");

    close(kPipes.iInput);
    EXPECT_FALSE(plat::ReadLine(kPipes.iOutput, sLine, 10000)); // end of file
    int iExit = -1;
    ASSERT_TRUE(plat::WaitProcess(pid, true, &iExit));
    EXPECT_EQ(iExit, 0);
    close(kPipes.iOutput);
}

TEST(ProcessPipeTest, OnlyTheAskedPipeIsMadeAndAFailedStartLeavesNone)
{
    plat::ProcessPipes kOut;
    kOut.bOutput = true;
    const plat::ProcessId pid = plat::StartProcess("echo", {"a", "b"}, nullptr, kOut);
    ASSERT_NE(pid, 0);
    EXPECT_EQ(kOut.iInput, -1);
    std::string sLine;
    ASSERT_TRUE(plat::ReadLine(kOut.iOutput, sLine, 10000));
    EXPECT_EQ(sLine, "a b");
    EXPECT_TRUE(plat::WaitProcess(pid, true, nullptr));
    close(kOut.iOutput);

    // A line longer than the limit is refused with what came.
    plat::ProcessPipes kLong;
    kLong.bOutput = true;
    const plat::ProcessId pidLong = plat::StartProcess("echo", {"abcdefgh"}, nullptr, kLong);
    ASSERT_NE(pidLong, 0);
    EXPECT_FALSE(plat::ReadLine(kLong.iOutput, sLine, 10000, 4));
    EXPECT_EQ(sLine, "abcd");
    EXPECT_TRUE(plat::WaitProcess(pidLong, true, nullptr));
    close(kLong.iOutput);

    plat::ProcessPipes kNone;
    kNone.bInput = kNone.bOutput = true;
    EXPECT_EQ(plat::StartProcess("dv-no-such-program-anywhere", {}, nullptr, kNone), 0);
    EXPECT_EQ(kNone.iInput, -1);
    EXPECT_EQ(kNone.iOutput, -1);
}
