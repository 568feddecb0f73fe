// The client driver's drive file and its switch: the file's keys and every
// refusal with a reason that never repeats a value; without DV_CLIENT_DRIVE
// no driver is made.
#include "program/ClientDriver.h"

#include "testkit/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// Saves the drive variable when built and puts it back, or removes it, when destroyed, so a test
// that sets or unsets it leaves the environment as it found it, even when an ASSERT ends the test
// early.
class DriveFileEnv
{
public:
    DriveFileEnv()
    {
        const char* pc = std::getenv(Nx::CLIENT_DRIVE_VARIABLE);
        // Tells an unset variable from one set to an empty value; without it the destructor would
        // set an empty value where there was none.
        m_bHad = pc != nullptr;
        if (pc)
            m_sOld = pc;
    }
    ~DriveFileEnv()
    {
        if (m_bHad)
            ::setenv(Nx::CLIENT_DRIVE_VARIABLE, m_sOld.c_str(), 1);
        else
            ::unsetenv(Nx::CLIENT_DRIVE_VARIABLE);
    }

private:
    bool m_bHad = false;
    std::string m_sOld;
};
} // namespace

// Each case writes its text to the same file and reads it into a DriveFile that already holds
// earlier values, then checks either that the read succeeds or the exact reason it fails.
TEST(ClientDriveFile, ReadsItsKeysAndRefusesWhatItCannotUse)
{
    dvtest::ScratchFolder kDir("drivefile");
    const struct
    {
        const char* pcName;
        std::string sText;
        // A null error means the case must read.
        const char* pcError; // null: read
    } kCases[] = {
        {"all four, CRLF, a comment and an empty line",
         "# the chain's drive\r\naccount=alice\r\n\r\npassword=a=b c\r\nroom=1001\r\nshots=/tmp/x y\r\n",
         nullptr},
        {"the account alone", "account=bob\n", nullptr},
        {"no account", "password=s3cret\nroom=1001\n", "no account"},
        {"an empty account", "account=\n", "no account"},
        {"a line without =", "account=alice\nhunter2\n", "line 2: no \"=\""},
        {"an unknown key names the key only", "account=alice\npasword=hunter2\n",
         "line 2: unknown key \"pasword\""},
        {"a repeated key", "account=alice\naccount=bob\n", "line 2: \"account\" again"},
        {"a room of letters", "account=alice\nroom=abc\n", "line 2: the room is not a region id"},
        {"a room of 0", "account=alice\nroom=0\n", "line 2: the room is not a region id"},
        {"a negative room", "account=alice\nroom=-5\n", "line 2: the room is not a region id"},
        {"a room with a sign", "account=alice\nroom=+5\n", "line 2: the room is not a region id"},
        {"a room past int", "account=alice\nroom=2147483648\n", "line 2: the room is not a region id"},
        {"a room with a tail", "account=alice\nroom=12x\n", "line 2: the room is not a region id"},
        {"larger than 64 KiB", "account=alice\n# " + std::string(70000, 'x') + "\n", "is larger than 64 KiB"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.pcName);
        const std::string sPath = kDir / "drive.txt";
        ASSERT_TRUE(dvtest::PutFile(sPath, c.sText));
        // These earlier values show that a refusal leaves every field as it was.
        Nx::DriveFile kFile{"earlier", "earlier secret", 7, "/earlier"};
        std::string sError;
        const bool bRead = Nx::ReadDriveFile(sPath, kFile, sError);
        if (c.pcError)
        {
            EXPECT_FALSE(bRead);
            EXPECT_EQ(c.pcError, sError);
            // The refusal may name a key but never a value: in the misspelled-key case "hunter2"
            // follows the key, so only "pasword" may appear.
            EXPECT_EQ(std::string::npos, sError.find("hunter2"));
            EXPECT_EQ(std::string::npos, sError.find("s3cret"));
            // Nothing of a refused file reaches the caller, not even the lines before the fault.
            EXPECT_EQ("earlier", kFile.sAccount);
            EXPECT_EQ("earlier secret", kFile.sPassword);
            EXPECT_EQ(7, kFile.iRoom);
            EXPECT_EQ("/earlier", kFile.sShots);
        }
        else
            EXPECT_TRUE(bRead) << sError;
    }

    // Reads the first case again into a default DriveFile to check the parsed values: the CRLF is
    // removed and the value keeps every "=" after the first, so "password=a=b c" gives "a=b c".
    ASSERT_TRUE(dvtest::PutFile(kDir / "drive.txt", kCases[0].sText));
    Nx::DriveFile kFile;
    std::string sError;
    ASSERT_TRUE(Nx::ReadDriveFile(kDir / "drive.txt", kFile, sError));
    EXPECT_EQ("alice", kFile.sAccount);
    EXPECT_EQ("a=b c", kFile.sPassword) << "the value runs from the first \"=\" to the line's end";
    EXPECT_EQ(1001, kFile.iRoom);
    EXPECT_EQ("/tmp/x y", kFile.sShots);

    // A file that does not exist fails with a fixed reason that names no path.
    EXPECT_FALSE(Nx::ReadDriveFile(kDir / "missing.txt", kFile, sError));
    EXPECT_EQ("cannot be read", sError);
}

TEST(ClientDriveFile, OnlyTheVariableMakesADriver)
{
    DriveFileEnv kRestore;
    dvtest::ScratchFolder kDir("driveenv");
    ::unsetenv(Nx::CLIENT_DRIVE_VARIABLE);
    // An unset variable, an empty one and one naming a file that cannot be read each give a null
    // driver.
    EXPECT_EQ(nullptr, Nx::MakeClientDriverFromEnvironment());
    ::setenv(Nx::CLIENT_DRIVE_VARIABLE, "", 1);
    EXPECT_EQ(nullptr, Nx::MakeClientDriverFromEnvironment());
    // A file it cannot use makes none either.
    ::setenv(Nx::CLIENT_DRIVE_VARIABLE, (kDir / "missing.txt").c_str(), 1);
    EXPECT_EQ(nullptr, Nx::MakeClientDriverFromEnvironment());
    ASSERT_TRUE(dvtest::PutFile(kDir / "drive.txt", "account=alice\n"));
    ::setenv(Nx::CLIENT_DRIVE_VARIABLE, (kDir / "drive.txt").c_str(), 1);
    // Only a file that reads makes a driver; here it holds just the account, the only key the file
    // must have.
    std::unique_ptr<Nx::ClientDriver> pDriver = Nx::MakeClientDriverFromEnvironment();
    ASSERT_NE(nullptr, pDriver);
    // A new driver starts by waiting for the login panel.
    EXPECT_EQ(Nx::ClientDriver::Step::WaitLogin, pDriver->GetStep());
}
