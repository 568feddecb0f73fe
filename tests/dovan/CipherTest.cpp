#include "Network/TNwEncryptor.h"

#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(CipherKeyStream, StepIsNotPlusAddendTimesMultiplierWithSignFilledShift)
{
    // Golden values: the second and later steps have the sign bit set before the XOR.
    TNwKeyStream s(0x01234567u, 0x89ABCDEFu);
    EXPECT_EQ(s.Value(), 0x88888888u);
    const uint32_t expected[] = {0x77fe6ebcu, 0x19276c6eu, 0x1979c10eu, 0x7afa832du, 0x20a7d890u, 0x5dac5b99u};
    for (uint32_t n : expected)
    {
        s.Step();
        EXPECT_EQ(s.Value(), n);
    }
    s.SetState(7);
    EXPECT_EQ(s.Value(), 7u);
}

TEST(CipherEncryptor, CryptConsumesOneStepPerFourBytesAndUndoesItself)
{
    TNwEncryptor a(1, 3, 5, 7), b(1, 3, 5, 7);
    uint8_t ac[5] = {1, 2, 3, 4, 5};
    uint32_t w0 = a.StreamValue(1);
    a.Crypt(ac, TNwEncryptor::BODY_STREAM, 5);
    EXPECT_EQ(ac[0], uint8_t(1 ^ w0));
    EXPECT_EQ(ac[3], uint8_t(4 ^ (w0 >> 24)));
    b.Advance(2); // two steps of both streams
    EXPECT_EQ(a.StreamValue(1), b.StreamValue(1));
    EXPECT_NE(a.StreamValue(0), b.StreamValue(0)); // the check stream did not move

    TNwEncryptor c(1, 3, 5, 7);
    c.Crypt(ac, TNwEncryptor::BODY_STREAM, 5);
    EXPECT_EQ(std::vector<uint8_t>(ac, ac + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(CipherEncryptor, CheckWordSeedAndSavedStates)
{
    TNwEncryptor e(10, 21, 30, 41);
    uint32_t v0 = e.StreamValue(0);
    EXPECT_EQ(e.CheckWord(0x1234, TNwEncryptor::CHECK_STREAM), v0 ^ 0x1234u);
    EXPECT_NE(e.StreamValue(0), v0);

    e.Seed(0x80000001u);
    EXPECT_EQ(e.StreamValue(0), 0x80000001u);
    EXPECT_EQ(e.StreamValue(1), 2u); // 2v modulo 2^32

    e.SaveState();
    e.Advance(3);
    e.SaveStateB();
    uint32_t nB0 = e.StreamValue(0), nB1 = e.StreamValue(1);
    e.Advance(1);
    e.RestoreState();
    EXPECT_EQ(e.StreamValue(0), 0x80000001u);
    EXPECT_EQ(e.StreamValue(1), 2u);
    e.RestoreStateB();
    EXPECT_EQ(e.StreamValue(0), nB0);
    EXPECT_EQ(e.StreamValue(1), nB1);
}

TEST(CipherEncryptor, ChecksumAndDigestHelpers)
{
    uint32_t n = 0;
    EXPECT_TRUE(TNwEncryptor::PacketChecksum("123456789", 9, &n));
    EXPECT_EQ(n, 0xCBF43926u);
    uint8_t ac[16];
    EXPECT_TRUE(TNwEncryptor::Md5("abc", 3, ac));
    EXPECT_EQ(ac[0], 0x90);
    EXPECT_EQ(ac[15], 0x72);
}

namespace
{
std::vector<std::string> g_errors;
void Record(int, int iKind, const char* pcTitle, const char* pcText)
{
    g_errors.push_back(std::string(pcTitle) + "|" + pcText);
}

// Points the key file at a folder for one test and restores the report hook.
struct KeyFolder
{
    explicit KeyFolder(const std::string& sFolder)
    {
        plat::SetInstallFolder(sFolder);
        g_errors.clear();
        m_pfnOld = TUtSetReportHook(&Record);
    }
    ~KeyFolder()
    {
        TUtSetReportHook(m_pfnOld);
        plat::SetInstallFolder(".");
    }
    TUtReportHook m_pfnOld;
};
} // namespace

TEST(CipherWords, TheShippedKeyFileHoldsBothSets)
{
    KeyFolder folder(DV_SOURCE_DIR "/data");
    TNwCipherWords tcp, udp;
    ASSERT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, tcp));
    ASSERT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_UDP, udp));
    EXPECT_NE(tcp.anWord[0], udp.anWord[0]);
    TNwEncryptor* p = TNwEncryptor::Create(TNwEncryptor::WORDS_TCP);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->StreamValue(0), tcp.anWord[0] ^ tcp.anWord[1]);
    delete p;
    EXPECT_TRUE(g_errors.empty());
}

TEST(CipherWords, WithoutTheKeyFileNoEncryptorAndTheErrorNamesFileAndLabel)
{
    KeyFolder folder("/nonexistent-install");
    EXPECT_EQ(TNwEncryptor::Create(TNwEncryptor::WORDS_UDP), nullptr);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_NE(g_errors[0].find("TNwEncryptor::LoadWords() error !|"), std::string::npos);
    EXPECT_NE(g_errors[0].find("/nonexistent-install/config/keys.cfg"), std::string::npos) << g_errors[0];
    EXPECT_NE(g_errors[0].find("network.cipher.udp"), std::string::npos) << g_errors[0];
}
