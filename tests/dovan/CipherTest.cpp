/*
 * Tests for the packet cipher. TNwKeyStream steps a 32-bit state, and TNwEncryptor runs a check
 * stream and a body stream with two save slots. A sender's TNwPacket is enciphered with an
 * encryptor and then checksummed. A receiver checks the checksum, then decrypts against its own
 * encryptor and last sequence number, stepping once per packet number so that lost packets are
 * skipped. Duplicate, late, resized or forged packets are refused and leave the receiver's state
 * as it was. Further tests cover the CRC-32 and MD5 helpers and loading the cipher words from the
 * install's key file.
 */
#include "Network/TNwEncryptor.h"

#include "Network/TNwPacket.h"
#include "platform/KeyFile.h"

#include "SocketTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(CipherKeyStream, StepIsNotPlusAddendTimesMultiplierWithSignFilledShift)
{
    // Golden values: the second and later steps have the sign bit set before the XOR.
    TNwKeyStream s(0x01234567u, 0x89ABCDEFu);
    // The starting value is the XOR of the two words: 0x01234567 ^ 0x89ABCDEF = 0x88888888.
    EXPECT_EQ(s.Value(), 0x88888888u);
    const uint32_t expected[] = {0x77fe6ebcu, 0x19276c6eu, 0x1979c10eu,
                                 0x7afa832du, 0x20a7d890u, 0x5dac5b99u};
    for (uint32_t n : expected)
    {
        s.Step();
        EXPECT_EQ(s.Value(), n);
    }
    // SetState replaces the value directly, with no step.
    s.SetState(7);
    EXPECT_EQ(s.Value(), 7u);
}

TEST(CipherEncryptor, CryptConsumesOneStepPerFourBytesAndUndoesItself)
{
    TNwEncryptor a(1, 3, 5, 7), b(1, 3, 5, 7);
    uint8_t ac[5] = {1, 2, 3, 4, 5};
    // Crypt XORs bytes with the body stream value, low byte first, and takes one step per four
    // bytes started, so 5 bytes take two steps.
    uint32_t w0 = a.StreamValue(1);
    a.Crypt(ac, TNwEncryptor::BODY_STREAM, 5);
    EXPECT_EQ(ac[0], uint8_t(1 ^ w0));
    EXPECT_EQ(ac[3], uint8_t(4 ^ (w0 >> 24)));
    b.Advance(2); // two steps of both streams
    EXPECT_EQ(a.StreamValue(1), b.StreamValue(1));
    EXPECT_NE(a.StreamValue(0), b.StreamValue(0)); // the check stream did not move

    // A fresh encryptor with the same words gives the same stream, so a second Crypt restores the
    // plain bytes.
    TNwEncryptor c(1, 3, 5, 7);
    c.Crypt(ac, TNwEncryptor::BODY_STREAM, 5);
    EXPECT_EQ(std::vector<uint8_t>(ac, ac + 5), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

TEST(CipherEncryptor, CheckWordSeedAndSavedStates)
{
    TNwEncryptor e(10, 21, 30, 41);
    uint32_t v0 = e.StreamValue(0);
    // CheckWord XORs the check stream's current value into the word and then steps that stream.
    EXPECT_EQ(e.CheckWord(0x1234, TNwEncryptor::CHECK_STREAM), v0 ^ 0x1234u);
    EXPECT_NE(e.StreamValue(0), v0);

    // Seed sets the check stream to the value and the body stream to twice that value.
    e.Seed(0x80000001u);
    EXPECT_EQ(e.StreamValue(0), 0x80000001u);
    EXPECT_EQ(e.StreamValue(1), 2u); // 2v modulo 2^32

    // The two save slots are independent: each restore returns to its own snapshot, whatever
    // happened after it.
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
    // The nine digits give the well-known CRC-32 check value, and the MD5 of "abc" is checked by
    // its first and last bytes.
    EXPECT_TRUE(TNwEncryptor::PacketChecksum("123456789", 9, &n));
    EXPECT_EQ(n, 0xCBF43926u);
    uint8_t ac[16];
    EXPECT_TRUE(TNwEncryptor::Md5("abc", 3, ac));
    EXPECT_EQ(ac[0], 0x90);
    EXPECT_EQ(ac[15], 0x72);
}

TEST(CipherEncryptor, FileChecksumIsTheMd5OfTheWholeFile)
{
    char acPath[] = "/tmp/dv_md5_XXXXXX";
    int fd = mkstemp(acPath);
    ASSERT_GE(fd, 0);
    std::string sText(200000, 'a'); // several read chunks
    ASSERT_EQ(write(fd, sText.data(), sText.size()), ssize_t(sText.size()));
    close(fd);

    uint8_t acFile[16], acBuffer[16];
    ASSERT_TRUE(TNwEncryptor::CalculateFileChecksum(acPath, acFile));
    TNwEncryptor::Md5(sText.data(), sText.size(), acBuffer);
    EXPECT_EQ(std::vector<uint8_t>(acFile, acFile + 16), std::vector<uint8_t>(acBuffer, acBuffer + 16));
    unlink(acPath);

    // A missing file gives false and a line on stdout, and leaves the output bytes at their 0x5A
    // fill.
    StdoutCapture out;
    uint8_t acOut[16];
    std::memset(acOut, 0x5A, sizeof(acOut));
    EXPECT_FALSE(TNwEncryptor::CalculateFileChecksum(acPath, acOut));
    EXPECT_EQ(acOut[0], 0x5A);
    EXPECT_TRUE(out.Has(std::string("TNwEncryptor:: Unable to caculate file checksum: ") + acPath + "\n"));
}

namespace
{
// Points the key file at a folder for one test.
struct KeyFolder
{
    // Resets the folder on destruction, so later tests do not read this folder's key file.
    explicit KeyFolder(const std::string& sFolder) { plat::SetInstallFolder(sFolder); }
    ~KeyFolder() { plat::SetInstallFolder("."); }
};
} // namespace

TEST(CipherWords, TheShippedKeyFileHoldsBothSets)
{
    KeyFolder folder(DV_SOURCE_DIR "/data");
    ReportRecorder rec;
    TNwCipherWords tcp, udp;
    ASSERT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, tcp));
    ASSERT_TRUE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_UDP, udp));
    EXPECT_NE(tcp.anWord[0], udp.anWord[0]);
    TNwEncryptor* p = TNwEncryptor::Create(TNwEncryptor::WORDS_TCP);
    ASSERT_NE(p, nullptr);
    // A created encryptor starts its check stream at the XOR of the first two words, as the key
    // stream does.
    EXPECT_EQ(p->StreamValue(0), tcp.anWord[0] ^ tcp.anWord[1]);
    delete p;
    EXPECT_TRUE(rec.Get().empty());
}

TEST(CipherWords, WithoutTheKeyFileNoEncryptorAndTheErrorNamesFileAndLabel)
{
    KeyFolder folder("/nonexistent-install");
    ReportRecorder rec;
    // Without a key file Create returns null, and exactly one report names the file path and the
    // missing label.
    EXPECT_EQ(TNwEncryptor::Create(TNwEncryptor::WORDS_UDP), nullptr);
    ASSERT_EQ(rec.Get().size(), 1u);
    const std::string& sLine = rec.Get()[0];
    EXPECT_EQ(sLine.find("TNwEncryptor::LoadWords() error !|"), 0u);
    EXPECT_NE(sLine.find("/nonexistent-install/config/keys.cfg"), std::string::npos) << sLine;
    EXPECT_NE(sLine.find("network.cipher.udp"), std::string::npos) << sLine;
}

TEST(CipherWords, ASetWithTheWrongNumberOfWordsIsRefused)
{
    char acFolder[] = "/tmp/dv_keys_XXXXXX";
    ASSERT_NE(mkdtemp(acFolder), nullptr);
    std::string sConfig = std::string(acFolder) + "/config";
    mkdir(sConfig.c_str(), 0700);
    std::string sFile = sConfig + "/keys.cfg";
    FILE* pFile = fopen(sFile.c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    // The tcp label holds three words; LoadWords needs exactly four and reports the count and the
    // file.
    fputs("network.cipher.tcp = 1, 2, 3\n", pFile);
    fclose(pFile);
    {
        KeyFolder folder(acFolder);
        ReportRecorder rec;
        TNwCipherWords words;
        EXPECT_FALSE(TNwEncryptor::LoadWords(TNwEncryptor::WORDS_TCP, words));
        ASSERT_EQ(rec.Get().size(), 1u);
        EXPECT_NE(rec.Get()[0].find("\"network.cipher.tcp\" must hold 4 words, not 3"), std::string::npos)
            << rec.Get()[0];
        EXPECT_NE(rec.Get()[0].find(sFile), std::string::npos) << rec.Get()[0];
    }
    unlink(sFile.c_str());
    rmdir(sConfig.c_str());
    rmdir(acFolder);
}

// ---------------------------------------------------------------------------
// The packet cipher between a sending and a receiving encryptor.

namespace
{
// Fixed words, so that each sender and Receiver starts from the same stream state.
const TNwCipherWords kWords = {{0x11111111u, 0x22222223u, 0x33333333u, 0x44444445u}};

std::unique_ptr<TNwPacket> Plain(uint16_t nSequence, const std::string& sPayload)
{
    std::unique_ptr<TNwPacket> p(new TNwPacket(int(sPayload.size())));
    std::memcpy(p->Payload(), sPayload.data(), sPayload.size());
    p->SetPacketType(PT_GUARANTEED_ORDERED);
    p->SetMessageNo(7);
    p->SetPieceSize(uint16_t(sPayload.size()));
    p->SetSequence(nSequence);
    return p;
}

// As the socket sends: sequence number set, enciphered, checksummed.
std::unique_ptr<TNwPacket> Sent(TNwEncryptor& e, uint16_t nSequence, const std::string& sPayload)
{
    auto p = Plain(nSequence, sPayload);
    EXPECT_TRUE(p->Encrypt(e));
    p->SetCheckSum();
    return p;
}

std::vector<uint8_t> Bytes(const TNwPacket& p)
{
    return std::vector<uint8_t>(p.Buffer(), p.Buffer() + p.Length());
}

std::string Payload(const TNwPacket& p)
{
    return std::string(reinterpret_cast<const char*>(p.Payload()), size_t(p.PayloadSize()));
}

// A receiving end: its encryptor and last sequence number.
struct Receiver
{
    TNwEncryptor e{kWords};
    int32_t iLast = -1;

    // Mirrors a socket receive: the checksum first, then a decryption that commits the new stream
    // state and iLast.
    bool Take(TNwPacket& p) { return p.CheckCheckSum() && p.Decrypt(e, iLast, true); }
    std::pair<uint32_t, uint32_t> State() const { return {e.StreamValue(0), e.StreamValue(1)}; }
};
} // namespace

TEST(PacketCipher, GoldenWireBytes)
{
    // Computed independently from the stream definition and zlib's CRC-32.
    TNwEncryptor e(kWords);
    // The encryptor is shared, so p1 is enciphered one step after p0.
    auto p0 = Sent(e, 0, "hello");
    EXPECT_EQ(Bytes(*p0), (std::vector<uint8_t>{0x1b, 0x00, 0x29, 0x33, 0x33, 0x33, 0x65, 0xd6, 0x73,
                                                0x33, 0x29, 0x33, 0x77, 0x77, 0x70, 0x77, 0xca, 0xcc,
                                                0x62, 0x45, 0xa2, 0x5b, 0xf6, 0x34, 0x1c, 0xed, 0x30}));
    // An empty payload still enciphers the ten header bytes from offset 12.
    auto p1 = Sent(e, 1, "");
    EXPECT_EQ(Bytes(*p1),
              (std::vector<uint8_t>{0x16, 0x00, 0x04, 0x11, 0xb7, 0x3f, 0x35, 0x1c, 0xf5, 0x6f, 0x05,
                                    0x11, 0xca, 0xcc, 0x60, 0x45, 0xa3, 0x5b, 0x9e, 0x51, 0x70, 0x81}));
}

TEST(PacketCipher, EachPacketMovesTheStreamsOneStepWhateverItsSize)
{
    TNwEncryptor a(kWords), b(kWords);
    // Even 1000 bytes move both streams exactly one step per packet, unlike Crypt's one step per
    // four bytes.
    Sent(a, 0, std::string(1000, 'x'));
    b.Advance(1);
    EXPECT_EQ(a.StreamValue(0), b.StreamValue(0));
    EXPECT_EQ(a.StreamValue(1), b.StreamValue(1));
}

TEST(PacketCipher, InOrderAndLostPacketsDecipher)
{
    TNwEncryptor send(kWords);
    auto p0 = Sent(send, 0, "first packet");
    auto p1 = Sent(send, 1, "second, longer packet");
    auto p2 = Sent(send, 2, "third");
    auto p3 = Sent(send, 3, "fourth");

    Receiver r;
    ASSERT_TRUE(r.Take(*p0));
    EXPECT_EQ(Payload(*p0), "first packet");
    EXPECT_EQ(p0->Sequence(), 0);
    EXPECT_EQ(p0->PacketType(), PT_GUARANTEED_ORDERED);
    EXPECT_EQ(p0->MessageNo(), 7);
    EXPECT_EQ(p0->CheckSum(), 0u); // left at zero by the check
    // p1 and p2 lost: the receiver skips two steps.
    ASSERT_TRUE(r.Take(*p3));
    EXPECT_EQ(Payload(*p3), "fourth");
    // iLast follows the sequence number of the packet accepted.
    EXPECT_EQ(r.iLast, 3);
}

TEST(PacketCipher, DuplicateAndLatePacketsAreRefusedAndLeaveTheStateAlone)
{
    TNwEncryptor send(kWords);
    auto p0 = Sent(send, 0, "zero");
    auto p1 = Sent(send, 1, "one");
    auto p2 = Sent(send, 2, "two");
    auto p3 = Sent(send, 3, "three");
    // Copies p0's bytes before the receiver deciphers p0 in place, so the copy can be replayed as
    // a duplicate.
    std::vector<uint8_t> dup = Bytes(*p0);

    Receiver r;
    ASSERT_TRUE(r.Take(*p0));

    // Attach makes the packet read the vector's bytes, and Detach undoes that before the vector is
    // destroyed.
    TNwPacket again(-1);
    again.Attach(dup.data(), int32_t(dup.size()));
    auto before = r.State();
    {
        StdoutCapture out;
        EXPECT_FALSE(r.Take(again));
        EXPECT_TRUE(out.Has("TNwPacket::Decrypt(), duplicated packet received\n"));
    }
    // A refused packet leaves both streams and iLast as they were, so the next packet in order
    // still deciphers.
    EXPECT_EQ(r.State(), before);
    EXPECT_EQ(r.iLast, 0);
    again.Detach();

    ASSERT_TRUE(r.Take(*p2)); // p1 comes late
    before = r.State();
    {
        StdoutCapture out;
        EXPECT_FALSE(r.Take(*p1));
        EXPECT_TRUE(out.Has("TNwPacket::Encounter an out-of-order packet, undecryptable\n"));
    }
    EXPECT_EQ(r.State(), before);
    EXPECT_EQ(r.iLast, 2);

    ASSERT_TRUE(r.Take(*p3));
    EXPECT_EQ(Payload(*p3), "three");
}

TEST(PacketCipher, ChangedLengthFailsTheCryptCheckAndTheNextPacketStillDeciphers)
{
    TNwEncryptor send(kWords);
    auto p0 = Sent(send, 0, "zero");
    auto p1 = Sent(send, 1, "one, cut short");
    auto p2 = Sent(send, 2, "two");

    Receiver r;
    ASSERT_TRUE(r.Take(*p0));
    p1->Buffer()[0] -= 3; // a shorter length that still passes its (recomputed) checksum
    p1->SetCheckSum();
    StdoutCapture out;
    auto before = r.State();
    // The recomputed checksum passes, so it is the size check inside Decrypt that refuses the
    // packet, without committing any state.
    EXPECT_FALSE(r.Take(*p1));
    EXPECT_TRUE(out.Has("TNwPacket::Decrypt(), size check fail\n"));
    EXPECT_EQ(r.State(), before);
    EXPECT_EQ(r.iLast, 0);

    ASSERT_TRUE(r.Take(*p2));
    EXPECT_EQ(Payload(*p2), "two");
}

TEST(PacketCipher, TamperedBytesFailTheChecksum)
{
    TNwEncryptor send(kWords);
    auto p0 = Sent(send, 0, "payload");
    // One flipped bit at each offset, in the header or the payload, must fail the checksum.
    for (int iOffset : {0, 2, 10, 12, 25})
    {
        std::vector<uint8_t> bytes = Bytes(*p0);
        bytes[size_t(iOffset)] ^= 0x01;
        TNwPacket view(-1);
        view.Attach(bytes.data(), int32_t(bytes.size()));
        StdoutCapture out;
        EXPECT_FALSE(view.CheckCheckSum()) << "offset " << iOffset;
        if (iOffset != 0) // a changed length may also fail the length check first
        {
            EXPECT_TRUE(out.Has("TNwPacket::CheckCheckSum(), checksum fail\n")) << "offset " << iOffset;
        }
        view.Detach();
    }
}

TEST(PacketCipher, LengthOutsideTheHeldBytesIsRefusedBeforeAnyRead)
{
    TNwEncryptor e(kWords);
    int32_t iLast = -1;
    // Against 30 held bytes, 21 is below the 22-byte empty packet and 31 runs past the end. 0 is
    // refused too, and all three calls refuse on length alone.
    for (uint16_t nLength : {0, 21, 31})
    {
        std::vector<uint8_t> bytes(30, 0);
        bytes[0] = uint8_t(nLength);
        TNwPacket view(-1);
        view.Attach(bytes.data(), int32_t(bytes.size()));
        StdoutCapture out;
        EXPECT_FALSE(view.HasValidLength());
        EXPECT_FALSE(view.CheckCheckSum());
        EXPECT_FALSE(view.Decrypt(e, iLast, true));
        EXPECT_TRUE(out.Has("TNwPacket::CheckCheckSum(), bad packet length\n"));
        EXPECT_TRUE(out.Has("TNwPacket::Decrypt(), bad packet length\n"));
        view.Detach();
    }
}

TEST(PacketCipher, SequenceWraps)
{
    // 65529 is followed by 0.
    {
        TNwEncryptor send(kWords);
        auto pLast = Sent(send, 65529, "last before the wrap");
        auto pFirst = Sent(send, 0, "first after");
        Receiver r;
        // With iLast at 65528, 65529 is the next number, and after it 0 counts as the next one,
        // not a repeat.
        r.iLast = 65528;
        ASSERT_TRUE(r.Take(*pLast));
        ASSERT_TRUE(r.Take(*pFirst));
        EXPECT_EQ(Payload(*pFirst), "first after");
        EXPECT_EQ(r.iLast, 0);
    }
    // From 40000 to 5 is a wrap over 25535 packets, 25534 of them lost.
    {
        TNwEncryptor send(kWords);
        auto p40000 = Sent(send, 40000, "forty thousand");
        // The lost numbers are 40001 to 65529 and 0 to 4: 25529 + 5 = 25534 steps, matching the
        // receiver's jump to 5.
        send.Advance(25534);
        auto p5 = Sent(send, 5, "five");
        Receiver r;
        r.iLast = 39999;
        ASSERT_TRUE(r.Take(*p40000));
        ASSERT_TRUE(r.Take(*p5));
        EXPECT_EQ(Payload(*p5), "five");
        EXPECT_EQ(r.iLast, 5);
    }
    // From 100 back to 50 is an old packet, not a wrap.
    {
        TNwEncryptor send(kWords);
        auto p50 = Sent(send, 50, "fifty");
        Receiver r;
        r.iLast = 100;
        StdoutCapture out;
        EXPECT_FALSE(r.Take(*p50));
        EXPECT_TRUE(out.Has("TNwPacket::Encounter an out-of-order packet, undecryptable\n"));
    }
}

TEST(PacketCipher, ForgedSequenceNumberIsRefusedNotAsserted)
{
    // A packet numbered 65535, which no sender produces, is accepted as far
    // ahead; the next one would then need a negative step count.
    TNwEncryptor send(kWords);
    // The sender steps 65535 times to match the receiver's jump from -1 to 65535.
    send.Advance(65535);
    auto pForged = Sent(send, 65535, "forged");
    auto pNext = Sent(send, 0, "next");
    Receiver r;
    ASSERT_TRUE(r.Take(*pForged));
    EXPECT_EQ(r.iLast, 65535);
    auto before = r.State();
    StdoutCapture out;
    EXPECT_FALSE(r.Take(*pNext));
    EXPECT_TRUE(out.Has("TNwPacket::Decrypt(), bad sequence number\n"));
    EXPECT_EQ(r.State(), before);
    EXPECT_EQ(r.iLast, 65535);
}

TEST(PacketCipher, LookAheadWithoutCommitLeavesTheReceiveState)
{
    TNwEncryptor send(kWords);
    auto p0 = Sent(send, 0, "peek");
    Receiver r;
    ASSERT_TRUE(p0->CheckCheckSum());
    auto before = r.State();
    // Passing false deciphers the packet in place but leaves the encryptor's streams and iLast
    // untouched.
    ASSERT_TRUE(p0->Decrypt(r.e, r.iLast, false));
    EXPECT_EQ(Payload(*p0), "peek");
    EXPECT_EQ(r.State(), before);
    EXPECT_EQ(r.iLast, -1);
}
