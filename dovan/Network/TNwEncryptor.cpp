/*
 * Builds and runs the two-stream XOR packet cipher and hosts the checksum helpers. Create reads
 * four construction words from the key file through LoadWords and builds the two TNwKeyStream
 * objects. Seed, the save/restore pairs and Advance position the streams, and CheckWord and Crypt
 * consume one step per use. Two independent save slots (A and B) let a caller try a decipher ahead
 * and then return to either the starting state or a state part way through. The static helpers
 * wrap CRC-32 and MD5, including a chunked MD5 of a file.
 */
#include "Network/TNwEncryptor.h"

#include "Network/TNwDebugOut.h"
#include "Utility/TUtCRC32.h"
#include "Utility/TUtFile.h"
#include "Utility/TUtMD5.h"
#include "Utility/TUtReport.h"
#include "platform/KeyFile.h"

#include <cstring>
#include <vector>

const char* TNwEncryptor::WordsLabel(int iSet)
{
    return iSet == WORDS_UDP ? "network.cipher.udp" : "network.cipher.tcp";
}

bool TNwEncryptor::LoadWords(int iSet, TNwCipherWords& words)
{
    const char* pcLabel = WordsLabel(iSet);
    std::vector<uint32_t> values;
    plat::KeyResult result = plat::ReadKeyU32List(pcLabel, values);
    // A read that succeeds with the wrong count becomes a failure naming the key file, the label
    // and the count found, e.g. "must hold 4 words, not 3".
    if (result && values.size() != 4)
        result = plat::KeyResult::Fail("key file \"" + plat::GetKeyFilePath() + "\": label \"" + pcLabel +
                                       "\" must hold 4 words, not " + std::to_string(values.size()));
    // A reader failure whose message lacks the label gets it appended, so every logged message
    // names the label.
    if (!result && result.sMessage.find(pcLabel) == std::string::npos)
        result.sMessage += std::string("; label \"") + pcLabel + "\" is unavailable";
    if (!result)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "TNwEncryptor::LoadWords() error !", "%s",
                  result.sMessage.c_str());
        return false;
    }
    // Words 0 and 1 build the check stream and words 2 and 3 the body stream, through the
    // four-word constructor.
    for (int i = 0; i < 4; ++i)
        words.anWord[i] = values[i];
    return true;
}

TNwEncryptor* TNwEncryptor::Create(int iSet)
{
    TNwCipherWords words;
    if (!LoadWords(iSet, words))
        return nullptr;
    return new TNwEncryptor(words);
}

// Each stream starts in state addend XOR multiplier. Both save slots start at zero, so a restore
// before any save sets both states to 0.
TNwEncryptor::TNwEncryptor(uint32_t nAddend0, uint32_t nMultiplier0, uint32_t nAddend1, uint32_t nMultiplier1)
    : m_apStream{new TNwKeyStream(nAddend0, nMultiplier0), new TNwKeyStream(nAddend1, nMultiplier1)},
      m_anSavedA{0, 0}, m_anSavedB{0, 0}
{
}

TNwEncryptor::TNwEncryptor(const TNwCipherWords& words)
    : TNwEncryptor(words.anWord[0], words.anWord[1], words.anWord[2], words.anWord[3])
{
}

TNwEncryptor::~TNwEncryptor()
{
    // The encryptor owns both streams, which is why copying is deleted.
    delete m_apStream[0];
    delete m_apStream[1];
}

void TNwEncryptor::Seed(uint32_t nValue)
{
    m_apStream[0]->SetState(nValue);
    // The doubling wraps modulo 2^32: a seed of 0x80000001 gives the body stream 2.
    m_apStream[1]->SetState(nValue * 2u);
}

void TNwEncryptor::SaveState()
{
    // Only the current states are saved; addends and multipliers never change after construction.
    m_anSavedA[0] = m_apStream[0]->Value();
    m_anSavedA[1] = m_apStream[1]->Value();
}

void TNwEncryptor::RestoreState()
{
    m_apStream[0]->SetState(m_anSavedA[0]);
    m_apStream[1]->SetState(m_anSavedA[1]);
}

void TNwEncryptor::SaveStateB()
{
    m_anSavedB[0] = m_apStream[0]->Value();
    m_anSavedB[1] = m_apStream[1]->Value();
}

void TNwEncryptor::RestoreStateB()
{
    m_apStream[0]->SetState(m_anSavedB[0]);
    m_apStream[1]->SetState(m_anSavedB[1]);
}

void TNwEncryptor::Advance(uint32_t nCount)
{
    // Both streams step together, so after Advance(3) each has stepped three times.
    for (uint32_t i = 0; i < nCount; ++i)
    {
        m_apStream[0]->Step();
        m_apStream[1]->Step();
    }
}

uint32_t TNwEncryptor::CheckWord(uint32_t nValue, int iStream)
{
    // The value is taken before the step, so the first call after a seed XORs with the seeded
    // state itself.
    uint32_t nResult = m_apStream[iStream]->Value() ^ nValue;
    m_apStream[iStream]->Step();
    return nResult;
}

uint32_t TNwEncryptor::XorWord(uint32_t nWord, int iStream)
{
    return CheckWord(nWord, iStream);
}

void TNwEncryptor::Crypt(uint8_t* pcBytes, int iStream, size_t nCount)
{
    TNwKeyStream& stream = *m_apStream[iStream];
    size_t i = 0;
    // Each whole 4-byte group takes one word, low byte first. A 10-byte span uses two words for
    // bytes 0-7 and a third for the last 2 bytes, of which only the low two bytes are used.
    for (; i + 4 <= nCount; i += 4)
    {
        uint32_t w = stream.Value();
        stream.Step();
        pcBytes[i] ^= uint8_t(w);
        pcBytes[i + 1] ^= uint8_t(w >> 8);
        pcBytes[i + 2] ^= uint8_t(w >> 16);
        pcBytes[i + 3] ^= uint8_t(w >> 24);
    }
    if (i < nCount)
    {
        uint32_t w = stream.Value();
        stream.Step();
        for (; i < nCount; ++i, w >>= 8)
            pcBytes[i] ^= uint8_t(w);
    }
}

bool TNwEncryptor::PacketChecksum(const void* pData, size_t nSize, uint32_t* pnOut)
{
    TUtCrc32(pData, nSize, pnOut);
    return true;
}

bool TNwEncryptor::Md5(const void* pData, size_t nSize, uint8_t acOut[16])
{
    TUtMd5(pData, nSize, acOut);
    return true;
}

bool TNwEncryptor::CalculateFileChecksum(const char* pcFileName, uint8_t acOut[16])
{
    TUtString sName(pcFileName);
    TUtFile file(sName, TUtFile::MODE_READ | TUtFile::MODE_BINARY);
    if (!file.IsOpen())
    {
        TNwDebugOut(
            (TUtString("TNwEncryptor:: Unable to caculate file checksum: ") + sName + "\n").GetBuffer());
        return false;
    }
    std::memset(acOut, 0, 4);
    // Digested in chunks: memory does not grow with the file.
    uint32_t nSize = file.GetFileSize();
    uint64_t nRead = 0;
    TUtMd5Context context;
    TUtMd5Init(&context);
    std::vector<uint8_t> chunk(65536);
    uint32_t n;
    // Reading stops at the first zero-length read. The byte total is then compared with the size
    // the file reported, and a short read fails without a digest.
    while ((n = file.Read(chunk.data(), uint32_t(chunk.size()))) > 0)
    {
        TUtMd5Update(&context, chunk.data(), n);
        nRead += n;
    }
    if (nRead != nSize)
    {
        TNwDebugOut((TUtString("TNwEncryptor:: Caculate checksum error: ") + sName + "\n").GetBuffer());
        return false;
    }
    TUtMd5Final(acOut, &context);
    return true;
}
