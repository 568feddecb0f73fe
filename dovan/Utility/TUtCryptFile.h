// A binary file whose bytes on disk are XORed with a repeating key. It replaces the
// file's two byte operations, so every binary value the typed operators move
// (lengths, numbers, string bytes) passes through the cipher. One key position runs
// on through reads and writes for the object's whole life: the cipher stream is the
// key repeated from the file's first byte, so writing 7 bytes at once or 3 and then
// 4 gives the same file. There is no header and no check value; a wrong key gives
// wrong bytes. The cipher hides data; it does not protect it.
#pragma once

#include "Utility/TUtFile.h"

class TUtCryptFile : public TUtFile
{
public:
    // A binary TUtFile (MODE_BINARY added). A mode holding MODE_TEXT is a caller's
    // mistake (assertion); MODE_COMPRESS is dropped, since the cipher works on the
    // stream itself.
    TUtCryptFile(const TUtString& sKey, const TUtString& sPath, uint32_t uMode);
    TUtCryptFile(const TUtString& sKey, FILE* pStream, uint32_t uMode, bool bOwns);
    ~TUtCryptFile() override;

    // false (and no change) for an empty key. The key position is not reset.
    bool SetKey(const TUtString& sKey);
    // XOR size bytes of source into target from the current key position and advance
    // it. false for an empty key, a null buffer or size <= 0. The same operation.
    bool Encrypt(void* pTarget, const void* pSource, int32_t iSize);
    bool Decrypt(void* pTarget, const void* pSource, int32_t iSize);

    // A read that delivers some but not all of the bytes asked for (a truncated
    // file) is reported; the bytes that came are deciphered all the same, so the
    // key stays aligned with the file.
    uint32_t Read(void* pBuffer, uint32_t uSize) override;
    uint32_t Write(const void* pBuffer, uint32_t uSize) override;

private:
    static uint32_t _CheckMode(uint32_t mode);
    void _Apply(uint8_t* pTarget, const uint8_t* pSource, size_t size);

    TUtString m_sKey;
    int32_t m_iKeyPosition;
};
