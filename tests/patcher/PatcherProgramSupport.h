// The patcher program as a process in an install folder of the test's own:
// the program, the stand-in client as the client, the key file, a
// configuration naming the update server's port, and an empty index.
#pragma once

#include "Utility/TUtConfig.h"

#include "PatcherAppSupport.h"
#include "UpdateServerSupport.h"
#include "testkit/ChildProcess.h"
#include "testkit/LoopbackTools.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace
{
std::vector<std::string> Lines(const std::string& sText)
{
    std::vector<std::string> out;
    std::istringstream in(sText);
    for (std::string s; std::getline(in, s);)
        out.push_back(s);
    return out;
}
} // namespace

class PatcherProgram : public UpdateServerTest
{
protected:
    // An install folder: the program, the stand-in as the client (in lobby/ and
    // beside the program), the key file, the configuration and an empty index.
    // The configuration is the least one, or with bShipped the sample install's
    // (tools/makeconfig/Updater.cfg: its skin and labels too) on this port.
    void Install(const std::string& sInst, int iPort, bool bShipped = false)
    {
        for (const std::string& s : {sInst, sInst + "/config", sInst + "/lobby"})
            MkDir(P(s));
        ASSERT_EQ(::symlink(DV_PATCHER_PATH, P(sInst + "/Repair.exe").c_str()), 0);
        for (const char* pc : {"/lobby/client.exe", "/client.exe"})
            ASSERT_EQ(::symlink(DV_STANDIN_PATH, P(sInst + pc).c_str()), 0);
        Put(P(sInst + "/config/keys.cfg"), Get(DV_SOURCE_DIR "/data/config/keys.cfg"));
        std::string sText = "UpdateServerIP0 = 127.0.0.1;\nUpdateServerPort = " + std::to_string(iPort) +
                            ";\nLauncher = \"Launcher.exe\";\nPatcher = \"Repair.exe\";\n"
                            "Application = \"client.exe\";\nConnectTimeout = 1;\n";
        if (bShipped)
        {
            const std::string sPortLine = "\nUpdateServerPort = 8250;\n";
            sText = Get(DV_SOURCE_DIR "/tools/makeconfig/Updater.cfg");
            const size_t uAt = sText.find(sPortLine);
            ASSERT_NE(uAt, std::string::npos);
            sText.replace(uAt, sPortLine.size(), "\nUpdateServerPort = " + std::to_string(iPort) + ";\n");
        }
        TUtConfiguration config(false);
        ASSERT_TRUE(config.ParseText(sText.c_str()));
        ASSERT_TRUE(config.SaveAs(P(sInst + "/config/Updater.bcc").c_str(), TUtConfiguration::KIND_CRYPT));
        Put(P(sInst + "/update.log"), "");
    }
    int RunPatcher(const std::string& sInst, const std::vector<std::string>& args)
    {
        const plat::ProcessId pid = plat::StartProcess(P(sInst + "/Repair.exe"), args, P(sInst).c_str());
        return pid ? WaitExit(pid, 60) : -3;
    }
    // Runs the stand-in client in inst/lobby with these settings; its record.
    std::vector<std::string> RunStandIn(const std::string& sInst, const std::string& sSettings)
    {
        Put(P(sInst + "/lobby/standin.cfg"), sSettings);
        const plat::ProcessId pid =
            plat::StartProcess(P(sInst + "/lobby/client.exe"), {}, P(sInst + "/lobby").c_str());
        EXPECT_NE(pid, 0);
        EXPECT_EQ(pid ? WaitExit(pid, 90) : -3, 0);
        return Lines(Get(P(sInst + "/lobby/standin.rec")));
    }
    static std::string Find(const std::vector<std::string>& lines, const std::string& sPrefix)
    {
        for (const std::string& s : lines)
            if (s.compare(0, sPrefix.size(), sPrefix) == 0)
                return s;
        return std::string();
    }
    static std::vector<std::string> Records(const std::vector<std::string>& lines)
    {
        std::vector<std::string> out;
        for (const std::string& s : lines)
            if (s.compare(0, 7, "record ") == 0)
                out.push_back(s);
        return out;
    }

    dvtest::ScopedIpcNamespace m_space;
};
