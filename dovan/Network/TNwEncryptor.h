// The per-direction packet cipher: two 32-bit key streams, one for the crypt
// check and one for the packet body, both ends built from the same four words.
// It hides traffic; it does not authenticate the peer.
#pragma once

#include <cstddef>
#include <cstdint>

class TNwKeyStream
{
public:
    TNwKeyStream(uint32_t nAddend, uint32_t nMultiplier)
        : m_nState(nAddend ^ nMultiplier), m_nAddend(nAddend), m_nMultiplier(nMultiplier)
    {
    }

    uint32_t Value() const { return m_nState; }
    void SetState(uint32_t nState) { m_nState = nState; }
    void Step()
    {
        uint32_t s = (~m_nState + m_nAddend) * m_nMultiplier;
        // Arithmetic shift: the sign bit fills the vacated high bits.
        uint32_t nShifted = (s >> 16) | ((s & 0x80000000u) ? 0xFFFF0000u : 0u);
        m_nState = s ^ nShifted;
    }

private:
    uint32_t m_nState;
    uint32_t m_nAddend;
    uint32_t m_nMultiplier;
};

// The four construction words: (addend, multiplier) of the check stream, then
// of the body stream.
struct TNwCipherWords
{
    uint32_t anWord[4];
};

class TNwEncryptor
{
public:
    enum
    {
        CHECK_STREAM = 0,
        BODY_STREAM = 1,
    };
    // The two sets of construction words in the install's key file.
    enum
    {
        WORDS_TCP = 0, // TCP packet sockets and the twin socket's TCP side
        WORDS_UDP = 1, // the twin socket's UDP side
    };

    // Reads the four words of a set from config/keys.cfg. False, with an error
    // naming the file and the label, when they are missing or malformed.
    static bool LoadWords(int iSet, TNwCipherWords& words);
    static const char* WordsLabel(int iSet);
    // A new encryptor from a set of words, or null (error reported).
    static TNwEncryptor* Create(int iSet);

    TNwEncryptor(uint32_t nAddend0, uint32_t nMultiplier0, uint32_t nAddend1, uint32_t nMultiplier1);
    explicit TNwEncryptor(const TNwCipherWords& words);
    ~TNwEncryptor();

    TNwEncryptor(const TNwEncryptor&) = delete;
    TNwEncryptor& operator=(const TNwEncryptor&) = delete;

    // Re-keying of the twin socket: check stream = v, body stream = 2v.
    void Seed(uint32_t nValue);

    void SaveState();
    void RestoreState();
    void SaveStateB();
    void RestoreStateB();

    // n times: step the check stream, then the body stream.
    void Advance(uint32_t nCount);
    // The stream's value XOR the given value; the stream steps.
    uint32_t CheckWord(uint32_t nValue, int iStream);
    uint32_t XorWord(uint32_t nWord, int iStream);
    // XOR in place with the stream, one step per 4 bytes (a tail of 1-3 bytes takes a whole step).
    void Crypt(uint8_t* pcBytes, int iStream, size_t nCount);

    static bool PacketChecksum(const void* pData, size_t nSize, uint32_t* pnOut);
    static bool Md5(const void* pData, size_t nSize, uint8_t acOut[16]);
    // MD5 of a whole file; false, with a line in the log, when it cannot be read.
    static bool CalculateFileChecksum(const char* pcFileName, uint8_t acOut[16]);

    uint32_t StreamValue(int iStream) const { return m_apStream[iStream]->Value(); }

private:
    TNwKeyStream* m_apStream[2];
    uint32_t m_anSavedA[2];
    uint32_t m_anSavedB[2];
};
