#include "basic/NxKeys.h"
#include "basic/NxRandom.h"
#include "platform/KeyFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using Nx::Random;

TEST(Random, XorshiftGoldenSequence)
{
    // The published xorshift128 start state gives the published first words.
    const uint32_t auWords[3] = {362436069u, 521288629u, 88675123u};
    Random r;
    r.Seed(123456789u, auWords);
    const uint32_t expected[] = {0xDCA345EAu, 0x1B5116E6u, 0x951049AAu,
                                 0xD88D00B0u, 0x1EC7825Eu, 0x8DB24146u};
    for (uint32_t u : expected)
        EXPECT_EQ(r.Next(), u);
}

TEST(Random, ShippedWordsGoldenSequence)
{
    // Every scrambled file of the install depends on these words: the sequence is frozen.
    Random r(0x1234);
    const uint32_t expected[] = {0x354AA655u, 0xCC1E176Fu, 0x88247769u,
                                 0x610D65C6u, 0x01151FBCu, 0x3D8CD59Eu};
    for (uint32_t u : expected)
        EXPECT_EQ(r.GenerateUint(), u);
}

TEST(Random, SeedRestartsAndDefaultsCount)
{
    Random a(77), b(77);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(a.Next(), b.Next());
    uint32_t uFirst = Random(5).Next();
    a.Seed(5);
    EXPECT_EQ(a.Next(), uFirst);

    Random::SetSeedCounter(40);
    Random c, d;
    EXPECT_EQ(c.x, 40u);
    EXPECT_EQ(d.x, 41u);
    EXPECT_EQ(Random::SeedCounter(), 42u);
    EXPECT_EQ(c.y, Random(0).y);
}

TEST(Random, FloatAndDoubleRanges)
{
    struct Case
    {
        uint32_t uW;
        float fFloat, fRange;
        double dDouble;
    };
    // w is set directly: the conversions of one step's result.
    const Case cases[] = {
        {0, 0.0f, 0.0f, 0.0},
        {0xFFFFFFFFu, 1.0f, -4.656612873e-10f, 1.0},
        {0xFFFFFF80u, 1.0f, -5.96046448e-08f, 0.99999997019767761},
        {0xFFFFFF7Fu, 0.99999994f, -6.0070306e-08f, 0.99999997019767761},
        {0x7FFFFFFFu, 0.5f, 1.0f, 0.5},
        {0x80000000u, 0.5f, -1.0f, 0.5},
    };
    for (const Case& c : cases)
    {
        // A state whose next w is c.uW: x = y = z = 0 and w such that w ^ w >> 19 = uW.
        uint32_t w = c.uW;
        for (int i = 0; i < 3; ++i)
            w = c.uW ^ (w >> 19);
        Random r;
        r.x = r.y = r.z = 0;
        r.w = w;
        Random s = r, t = r;
        float f = r.GenerateFloat();
        EXPECT_EQ(f, c.fFloat) << std::hex << c.uW;
        EXPECT_FLOAT_EQ(s.GenerateRangeFloat(), c.fRange) << std::hex << c.uW;
        EXPECT_NEAR(t.GenerateDouble(), c.dDouble, 1e-9) << std::hex << c.uW;
        EXPECT_EQ(t.w, c.uW);
    }
    // All bits set gives exactly 1.0 from GenerateDouble.
    uint32_t w = 0xFFFFFFFFu;
    for (int i = 0; i < 3; ++i)
        w = 0xFFFFFFFFu ^ (w >> 19);
    Random r;
    r.x = r.y = r.z = 0;
    r.w = w;
    EXPECT_EQ(r.GenerateDouble(), 1.0);
}

TEST(Scramble, InvolutionKeyAlphabetAndGolden)
{
    // Golden: 16 bytes scrambled with the shipped words and the document signature.
    uint32_t uSignature = 0;
    ASSERT_TRUE(Nx::GetDocumentSignature(uSignature));
    EXPECT_EQ(uSignature, 0xF227F425u);
    char acData[] = "ABCDEFGHIJKLMNOP";
    ASSERT_TRUE(Nx::ScrambleBuffer(acData, 16, uSignature, 32));
    EXPECT_EQ(NxTest::Hex(acData, 16), "75 2f 1c 6e 39 73 73 61 0e 38 02 70 1d 1b 6e 65");
    ASSERT_TRUE(Nx::ScrambleBuffer(acData, 16, uSignature, 32));
    EXPECT_STREQ(acData, "ABCDEFGHIJKLMNOP");

    // Scrambling zero bytes reveals the key: every key byte is printable 33..125.
    std::string sZeros(32 * 4, '\0');
    ASSERT_TRUE(Nx::ScrambleBuffer(&sZeros[0], uint32_t(sZeros.size()), 99, 32));
    for (char c : sZeros)
    {
        EXPECT_GE(uint8_t(c), 33);
        EXPECT_LE(uint8_t(c), 125);
    }
    EXPECT_EQ(sZeros.substr(0, 32), sZeros.substr(32, 32)) << "the key repeats every 32 bytes";

    // Length 0 draws a key (the seed counter moves); null or key length 0 do nothing.
    uint32_t uCounter = Random::SeedCounter();
    ASSERT_TRUE(Nx::ScrambleBuffer(acData, 0, 1, 32));
    EXPECT_EQ(Random::SeedCounter(), uCounter + 1);
    EXPECT_TRUE(Nx::ScrambleBuffer(nullptr, 16, 1, 32));
    EXPECT_TRUE(Nx::ScrambleBuffer(acData, 16, 1, 0));
    EXPECT_EQ(Random::SeedCounter(), uCounter + 1);
    EXPECT_STREQ(acData, "ABCDEFGHIJKLMNOP");
    // A key of one byte XORs every byte with it.
    ASSERT_TRUE(Nx::ScrambleBuffer(acData, 16, 1, 1));
    EXPECT_EQ(acData[0] ^ 'A', acData[1] ^ 'B');
}

TEST(Scramble, FailsWithoutTheWordsNamingFileAndLabel)
{
    NxTest::TempDir dir;
    ::mkdir((dir / "config").c_str(), 0700);
    NxTest::WriteFile(dir / "config/keys.cfg", "# nothing for the engine\n");
    std::string sOld = plat::GetInstallFolder();
    plat::SetInstallFolder(dir.Path());
    Nx::ResetEngineKeys();

    std::string sError;
    uint32_t auWords[3];
    EXPECT_FALSE(Nx::GetRandomWords(auWords, &sError));
    EXPECT_NE(sError.find(dir / "config/keys.cfg"), std::string::npos) << sError;
    EXPECT_NE(sError.find("engine.random.words"), std::string::npos) << sError;
    char acData[] = "abc";
    EXPECT_FALSE(Nx::ScrambleBuffer(acData, 3, 1, 32));
    EXPECT_STREQ(acData, "abc");
    // A generator still works, on stand-in words.
    EXPECT_FALSE(Random::FixedWords(auWords));
    Random r(1);
    EXPECT_NE(r.Next(), 0u);

    // A list of the wrong length is refused with its label.
    NxTest::WriteFile(dir / "config/keys.cfg", "engine.random.words = 1 2\n");
    plat::ReloadKeyFile();
    EXPECT_FALSE(Nx::GetRandomWords(auWords, &sError));
    EXPECT_NE(sError.find("must hold 3 numbers"), std::string::npos) << sError;

    plat::SetInstallFolder(sOld);
    Nx::ResetEngineKeys();
    EXPECT_TRUE(Nx::GetRandomWords(auWords));
}
