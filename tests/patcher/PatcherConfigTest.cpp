/*
 * Tests TUsPatcherData::ReadConfiguration on plain configuration text written into the scratch
 * folder. The cases cover how the server list is chosen, the switches and their defaults, and the
 * stop at a missing required key. They also cover the fallback to patcher.cfg, entering
 * WorkingPath, refusing paths outside the install, and reading the sample install's enciphered
 * configuration. The fixture writes Updater.cfg and lobby/config/client.ini, then checks the data
 * object's fields, its status text and the recorded log.
 */
#include "update/TUsListFile.h"
#include "update/TUsPatcherData.h"

#include "UpdateTestSupport.h"

#include "platform/KeyFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

namespace
{
// The required keys other than a server address. Its port 8252 is checked back through
// m_iServerPort.
const char* const kRequired = "UpdateServerPort = 8252;\n"
                              "Launcher = \"Launcher.exe\";\n"
                              "Patcher = \"Repair.exe\";\n"
                              "Application = \"client.exe\";\n";

class PatcherConfig : public UpdateDir
{
protected:
    bool Read(const std::string& sText)
    {
        Write("Updater.cfg", sText);
        return m_data.ReadConfiguration("./Updater.cfg");
    }
    // Writes client.ini with one Spnumber in [Section]; that value n selects the key
    // UpdateServerIP_n.
    void SpNumber(const std::string& sValue)
    {
        Write("lobby/config/client.ini", "[Section]\nSpnumber=" + sValue + "\n");
    }
    TUsPatcherData m_data;
    UsLogRecorder m_log;
};

// When client.ini gives n and UpdateServerIP_n exists, that single server is used; without
// client.ini, _0 is tried. Otherwise IP0, IP1 and so on are read up to the first missing number,
// so a gap after IP1 leaves two servers. Spnumber 7 without UpdateServerIP_7 falls back to all
// ten. An emergency port or address makes the count 0, and the host stays the first server unless
// an emergency address replaces it.
TEST_F(PatcherConfig, ServerListFromSpnumberOrTheNumberedKeys)
{
    struct Case
    {
        const char* pcWhat;
        const char* pcSpnumber; // null: no client.ini
        const char* pcServers;
        int iCount;
        const char* pcFirst;
        const char* pcHost;
    };
    const Case cases[] = {
        {"Spnumber server wins over IP0..IP9", "3",
         "UpdateServerIP_3 = sp3; UpdateServerIP0=a; UpdateServerIP1=b; UpdateServerIP2=c; "
         "UpdateServerIP3=d; "
         "UpdateServerIP4=e; UpdateServerIP5=f; UpdateServerIP6=g; UpdateServerIP7=h; UpdateServerIP8=i; "
         "UpdateServerIP9=j;",
         1, "sp3", "sp3"},
        {"no client.ini looks up _0 first", nullptr, "UpdateServerIP_0 = zero; UpdateServerIP0 = a;", 1,
         "zero", "zero"},
        {"a gap stops the list", nullptr, "UpdateServerIP0 = a; UpdateServerIP1 = b; UpdateServerIP3 = d;", 2,
         "a", "a"},
        {"all ten", "7",
         "UpdateServerIP0=a; UpdateServerIP1=b; UpdateServerIP2=c; UpdateServerIP3=d; UpdateServerIP4=e; "
         "UpdateServerIP5=f; UpdateServerIP6=g; UpdateServerIP7=h; UpdateServerIP8=i; UpdateServerIP9=j;",
         10, "a", "a"},
        {"emergency port alone uses the host", nullptr,
         "UpdateServerIP0 = a; UpdateServerIP1 = b; EmergencyUpdateServerPort = 9000;", 0, "a", "a"},
        {"emergency address", nullptr, "UpdateServerIP0 = a; EmergencyUpdateServerIP = e;", 0, "a", "e"},
    };
    for (const Case& c : cases)
    {
        TUsPatcherData data;
        if (c.pcSpnumber)
            SpNumber(c.pcSpnumber);
        else
            std::remove(P("lobby/config/client.ini").c_str());
        Write("Updater.cfg", std::string(kRequired) + c.pcServers + "\n");
        ASSERT_TRUE(data.ReadConfiguration("./Updater.cfg")) << c.pcWhat;
        EXPECT_EQ(data.m_iServerCount, c.iCount) << c.pcWhat;
        EXPECT_STREQ(data.m_asServers[0].GetBuffer(), c.pcFirst) << c.pcWhat;
        EXPECT_STREQ(data.m_sHost.GetBuffer(), c.pcHost) << c.pcWhat;
    }
    // TUsSpnumberOf matches section and key in any letter case and reads the leading number, so
    // "-12abc" gives -12. A key in another section gives 0. "  x1" gives the default 7.
    EXPECT_EQ(TUsSpnumberOf("[section]\nSPNUMBER = -12abc\n"), -12);
    EXPECT_EQ(TUsSpnumberOf("[Other]\nSpnumber=4\n"), 0);
    EXPECT_EQ(TUsProfileInt("  x1", 7), 7);
}

// Force is on only for the value 1; 2 leaves it 0. CompressMode 0 or -1 turns compression off.
// CalculateCheckSum takes one or two numbers, and the second sets verify-on-copy. DebugMode's text
// goes before ".exe" of the application, so client.exe with _d becomes client_d.exe.
TEST_F(PatcherConfig, SwitchesAndTheirDefaults)
{
    struct Case
    {
        const char* pcExtra;
        int iForce, iCompress, iVerify, iOnCopy;
        const char* pcDebugProgram;
    };
    const Case cases[] = {
        {"", 0, 1, 1, 0, ""},
        {"ForceUpdateGames = 1; CompressMode = 1;", 1, 1, 1, 0, ""},
        {"ForceUpdateGames = 2; CompressMode = 0;", 0, 0, 1, 0, ""},
        {"CompressMode = -1; CalculateCheckSum = 0, 1;", 0, 0, 0, 1, ""},
        {"CalculateCheckSum = 0;", 0, 1, 0, 0, ""},
        {"DebugMode = _d;", 0, 1, 1, 0, "client_d.exe"},
    };
    for (const Case& c : cases)
    {
        TUsPatcherData data;
        Write("Updater.cfg", std::string("UpdateServerIP0 = a;") + kRequired + c.pcExtra);
        ASSERT_TRUE(data.ReadConfiguration("./Updater.cfg")) << c.pcExtra;
        EXPECT_EQ(data.m_bForceUpdateGames, c.iForce) << c.pcExtra;
        EXPECT_EQ(data.m_bCompressMode, c.iCompress) << c.pcExtra;
        EXPECT_EQ(data.m_iVerifyChecksum, c.iVerify) << c.pcExtra;
        EXPECT_EQ(data.m_iVerifyOnCopy, c.iOnCopy) << c.pcExtra;
        EXPECT_STREQ(data.m_sDebugApplicationPath.GetBuffer(), c.pcDebugProgram) << c.pcExtra;
        EXPECT_EQ(data.m_iServerPort, 8252);
        EXPECT_EQ(data.m_iConnectTimeout, 5);
        EXPECT_STREQ(data.m_sLicenceName.GetBuffer(), "license.txt");
        EXPECT_STREQ(data.m_sPatcherConfigName.GetBuffer(), "./Updater.cfg");
        EXPECT_STREQ(data.m_sAnnounceName.GetBuffer(), "announce.htm");
    }
    // The log notes the defaults taken for the missing CompressMode and the missing DebugMode.
    EXPECT_TRUE(m_log.Has("TUsPatcher: Can't get parameter CompressMode, set to default value: TRUE  !\n"));
    EXPECT_TRUE(m_log.Has("TUsPatcher: Can not get parameter DebugMode !\n"));

    // With Application "client" (no .exe) the suffix gives just "_d.exe".
    ASSERT_TRUE(
        Read("UpdateServerIP0 = a; UpdateServerPort = 1; Launcher = L; Patcher = P; Application = client; "
             "DebugMode = _d;"));
    EXPECT_STREQ(m_data.m_sDebugApplicationPath.GetBuffer(), "_d.exe");
}

// Each pass drops one required key. Reading stops there, so CompressMode, written after all of
// them, is never read and keeps its default 1. A missing UpdateServerIP0 is reported as
// UpdateServerIP.
TEST_F(PatcherConfig, MissingRequiredKeyNamesItAndStops)
{
    const char* const keys[] = {"UpdateServerIP0", "UpdateServerPort", "Launcher", "Patcher", "Application"};
    const char* const names[] = {"UpdateServerIP", "UpdateServerPort", "Launcher", "Patcher", "Application"};
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        std::string sText;
        for (size_t k = 0; k < std::size(keys); ++k)
            if (k != i)
                sText += std::string(keys[k]) + " = v" + std::to_string(k) + ";\n";
        sText += "CompressMode = 0;\n";
        TUsPatcherData data;
        UsLogRecorder log;
        Write("Updater.cfg", sText);
        EXPECT_FALSE(data.ReadConfiguration("./Updater.cfg"));
        EXPECT_TRUE(log.Has(std::string("TUsPatcher: Can not get parameter ") + names[i] + " !\n"))
            << names[i];
        EXPECT_STREQ(data.m_sStatusText.GetBuffer(), "Can't read config file - ./Updater.cfg\n");
        EXPECT_EQ(data.m_bStatusChanged, 1);
        EXPECT_EQ(data.m_bCompressMode, 1) << "keys after the missing one are not read";
        EXPECT_FALSE(log.HasText("CompressMode"));
    }
}

// When the named file is absent, patcher.cfg in the current folder is read instead. With neither
// file the call fails, sets the status text and logs the name.
TEST_F(PatcherConfig, MissingFileFallsBackToPatcherThenFails)
{
    Write("patcher.cfg", std::string("UpdateServerIP0 = fallback;") + kRequired);
    ASSERT_TRUE(m_data.ReadConfiguration("./config/none.cfg"));
    EXPECT_STREQ(m_data.m_sHost.GetBuffer(), "fallback");

    std::remove(P("patcher.cfg").c_str());
    TUsPatcherData data;
    EXPECT_FALSE(data.ReadConfiguration("./config/none.cfg"));
    EXPECT_STREQ(data.m_sStatusText.GetBuffer(), "Can't read config file - ./config/none.cfg\n");
    EXPECT_TRUE(m_log.Has("TUsPatcher: Can not retrive data from ./config/none.cfg !\n"));
}

// WorkingPath is created when missing and becomes the current folder.
TEST_F(PatcherConfig, WorkingPathIsCreatedAndEntered)
{
    ASSERT_TRUE(Read(std::string("UpdateServerIP0 = a;") + kRequired + "WorkingPath = \"work/here\";"));
    EXPECT_EQ(std::string(TUtGetCurrentDirectory().GetBuffer()), P("work/here"));
}

// Each value climbs out with .., is absolute, has a drive prefix or uses backslashes. Any one of
// them fails the whole read and logs that key as refused.
TEST_F(PatcherConfig, ConfiguredPathsOutsideTheInstallAreRefused)
{
    const std::pair<const char*, const char*> bad[] = {
        {"Launcher", "../Launcher.exe"}, {"Patcher", "/usr/bin/x"},   {"Application", "a/../../b"},
        {"Licence", "..\\\\x.txt"},      {"PatcherCFG", "c:cfg.bcc"}, {"WorkingPath", ".."},
        {"DebugMode", "/../x"},
    };
    for (const auto& entry : bad)
    {
        std::map<std::string, std::string> keys = {{"UpdateServerIP0", "a"},
                                                   {"UpdateServerPort", "1"},
                                                   {"Launcher", "Launcher.exe"},
                                                   {"Patcher", "Repair.exe"},
                                                   {"Application", "client.exe"}};
        keys[entry.first] = entry.second;
        std::string sText;
        for (const auto& kv : keys)
            sText += kv.first + " = \"" + kv.second + "\";\n";
        TUsPatcherData data;
        UsLogRecorder log;
        Write("Updater.cfg", sText);
        EXPECT_FALSE(data.ReadConfiguration("./Updater.cfg")) << entry.first;
        EXPECT_STREQ(data.m_sStatusText.GetBuffer(), "Can't read config file - ./Updater.cfg\n")
            << entry.first;
        EXPECT_TRUE(log.HasText(std::string("parameter ") + entry.first + " refused")) << entry.first;
    }
    // No refused WorkingPath has changed the current folder.
    EXPECT_EQ(std::string(TUtGetCurrentDirectory().GetBuffer()), m_sDir);
}
// The install folder is switched to the sample install only around the read and set back before
// any ASSERT can return early. That keeps later tests in the scratch folder.
TEST_F(PatcherConfig, TheInstallsEncipheredConfigurationReads)
{
    plat::SetInstallFolder(DV_INSTALL_DIR);
    const bool bRead = m_data.ReadConfiguration(DV_INSTALL_DIR "/config/Updater.bcc");
    plat::SetInstallFolder(".");
    ASSERT_TRUE(bRead);
    EXPECT_STREQ(m_data.m_sHost.GetBuffer(), "127.0.0.1");
    EXPECT_EQ(m_data.m_iServerCount, 1);
    EXPECT_STREQ(m_data.m_sLauncherPath.GetBuffer(), "Launcher.exe");
    EXPECT_STREQ(m_data.m_sPatcherPath.GetBuffer(), "Repair.exe");
    EXPECT_STREQ(m_data.m_sApplicationPath.GetBuffer(), "client.exe");
    EXPECT_EQ(m_data.m_bCompressMode, 1);
    EXPECT_EQ(m_data.m_iVerifyChecksum, 1);
    EXPECT_EQ(m_data.m_iVerifyOnCopy, 0);
    // Labels are looked up by name, with a default for a missing one.
    EXPECT_STREQ(m_data.GetLabel("LABEL_PatchFail", "").GetBuffer(), "更新失败!");
    // The sample names its (empty) debug mode: a normal start notes no missing key.
    EXPECT_TRUE(m_data.m_sDebugMode.IsEmpty());
    EXPECT_FALSE(m_log.HasText("Can not get parameter DebugMode"));
    EXPECT_FALSE(Exists(DV_INSTALL_DIR "/config/Updater.cfg")); // only the enciphered file ships
}
} // namespace
