// Objects shared between processes: named locks and named shared memory, each in
// a name space of the test's own.
#include "platform/NamedLock.h"
#include "platform/SharedMemory.h"

#include "testkit/IpcNamespace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace
{
// The namespace member lives for the whole test, so every name used in the test body resolves
// under m_space.Space(), as the lock path and the /dev/shm path below show.
class SharedObjects : public testing::Test
{
protected:
    dvtest::ScopedIpcNamespace m_space;
};
} // namespace

TEST_F(SharedObjects, NamedLockExcludesOtherHoldersUntilReleased)
{
    plat::NamedLock first("Updater");
    plat::NamedLock second("Updater");
    plat::NamedLock other("Other");
    EXPECT_NE(first.GetPath().find(m_space.Space() + "Updater.lock"), std::string::npos) << first.GetPath();
    ASSERT_TRUE(first.TryLock());
    // TryLock on a lock this object already holds succeeds again instead of failing.
    EXPECT_TRUE(first.TryLock()); // held already
    EXPECT_FALSE(second.TryLock());
    // An error of 0 tells a refusal by another holder apart from a failure to open or take the
    // lock.
    EXPECT_EQ(second.GetError(), 0); // refused by the holder, not by a fault
    // A different name is an independent lock.
    EXPECT_TRUE(other.TryLock());
    first.Unlock();
    EXPECT_TRUE(second.TryLock());
}

TEST_F(SharedObjects, NamedLockGoesWithTheProcessThatHeldIt)
{
    // The child ends through _exit without calling Unlock, so the parent's TryLock can only
    // succeed if the lock is released when its holding process ends.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        plat::NamedLock lock("Updater");
        _exit(lock.TryLock() ? 0 : 1); // ends without unlocking
    }
    int iStatus = 0;
    ASSERT_EQ(::waitpid(pid, &iStatus, 0), pid);
    // Exit status 0 proves the child really held the lock; without it the parent's success would
    // prove nothing.
    ASSERT_TRUE(WIFEXITED(iStatus) && WEXITSTATUS(iStatus) == 0);
    plat::NamedLock lock("Updater");
    EXPECT_TRUE(lock.TryLock());
}

TEST_F(SharedObjects, SharedMemoryIsSeenByEveryOpenerAndRemovedByItsCreator)
{
    {
        plat::SharedMemory creator;
        creator.SetRemoveOnClose(true);
        ASSERT_EQ(creator.Create("Mem_UpdateInfo", 120), plat::SharedMemory::SHM_OK);
        plat::SharedMemory again;
        // A second Create of an existing name reports SHM_EXISTS rather than attaching to it.
        EXPECT_EQ(again.Create("Mem_UpdateInfo", 120), plat::SharedMemory::SHM_EXISTS);
        struct stat st;
        // The block is a /dev/shm file named by the space prefix plus the name, with mode 0600 and
        // exactly the requested 120 bytes.
        ASSERT_EQ(::stat(("/dev/shm/" + m_space.Space() + "Mem_UpdateInfo").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 120);
        ASSERT_EQ(creator.Map(120), plat::SharedMemory::SHM_OK);
        for (size_t i = 0; i < 120; ++i)
            EXPECT_EQ(creator.GetData()[i], 0) << i;

        plat::SharedMemory opener;
        ASSERT_EQ(opener.Open("Mem_UpdateInfo"), plat::SharedMemory::SHM_OK);
        // Mapping 121 bytes of a 120-byte block fails with SHM_TOO_SMALL and leaves GetData null.
        EXPECT_EQ(opener.Map(121), plat::SharedMemory::SHM_TOO_SMALL);
        EXPECT_EQ(opener.GetData(), nullptr);
        ASSERT_EQ(opener.Map(120), plat::SharedMemory::SHM_OK);
        EXPECT_EQ(opener.GetSize(), 120u);
        // Stores are little-endian whole words, seen through the other mapping.
        plat::StoreShared32(opener.GetData() + 108, 0x01020304u);
        const uint8_t kExpected[4] = {0x04, 0x03, 0x02, 0x01};
        // The word written at offset 108 through the opener reads back, low byte first, through
        // the creator's mapping.
        EXPECT_EQ(std::memcmp(creator.GetData() + 108, kExpected, 4), 0);
        EXPECT_EQ(plat::LoadShared32(creator.GetData() + 108), 0x01020304u);
    }
    plat::SharedMemory late;
    // Leaving the scope closed the creator, which was set to remove on close, so the name is gone
    // and Remove finds nothing.
    EXPECT_EQ(late.Open("Mem_UpdateInfo"), plat::SharedMemory::SHM_NOT_FOUND);
    EXPECT_FALSE(plat::SharedMemory::Remove("Mem_UpdateInfo"));
}

TEST_F(SharedObjects, SharedMemoryOfAnotherUserIsRefused)
{
    plat::SharedMemory creator;
    creator.SetRemoveOnClose(true);
    ASSERT_EQ(creator.Create("Mem_UpdateInfo", 120), plat::SharedMemory::SHM_OK);
    const std::string sPath = "/dev/shm/" + m_space.Space() + "Mem_UpdateInfo";
    // Handing the file to euid + 1 needs privilege, and without it the test is skipped.
    if (::chown(sPath.c_str(), ::geteuid() + 1, ::getegid()) != 0)
        GTEST_SKIP() << "only a privileged user can give the block away";
    plat::SharedMemory opener;
    ASSERT_EQ(opener.Open("Mem_UpdateInfo"), plat::SharedMemory::SHM_OK);
    // Open succeeds, but Map refuses a block owned by another user.
    EXPECT_EQ(opener.Map(120), plat::SharedMemory::SHM_FOREIGN);
    EXPECT_EQ(opener.GetData(), nullptr);
}
