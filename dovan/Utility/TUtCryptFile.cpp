/*
 * Applies a repeating-key XOR to every byte a TUtFile moves. Read and Write are overridden and
 * both go through _Apply, which advances one shared key position. _CheckMode forces a binary,
 * uncompressed mode before the base class opens the stream, and each constructor then forbids any
 * later compression.
 */
#include "Utility/TUtCryptFile.h"

#include "Utility/TUtAssert.h"
#include "Utility/TUtReport.h"

#include <algorithm>

uint32_t TUtCryptFile::_CheckMode(uint32_t mode)
{
    TUT_ASSERT((mode & MODE_TEXT) == false);
    return (mode | MODE_BINARY) & ~static_cast<uint32_t>(MODE_COMPRESS);
}

TUtCryptFile::TUtCryptFile(const TUtString& sKey, const TUtString& sPath, uint32_t uMode)
    : TUtFile(sPath, _CheckMode(uMode)), m_sKey(sKey), m_iKeyPosition(0)
{
    _ForbidCompress();
}

TUtCryptFile::TUtCryptFile(const TUtString& sKey, FILE* pStream, uint32_t uMode, bool bOwns)
    : TUtFile(pStream, _CheckMode(uMode), bOwns), m_sKey(sKey), m_iKeyPosition(0)
{
    _ForbidCompress();
}

TUtCryptFile::~TUtCryptFile() = default;

bool TUtCryptFile::SetKey(const TUtString& sKey)
{
    if (sKey.GetLength() == 0)
        return false;
    m_sKey = sKey;
    // The old position is kept but brought into the range of the new key: position 5 with a 3-byte
    // key becomes 2.
    m_iKeyPosition %= m_sKey.GetLength();
    return true;
}

void TUtCryptFile::_Apply(uint8_t* pTarget, const uint8_t* pSource, size_t size)
{
    const int32_t iKeyLength = m_sKey.GetLength();
    // An empty key copies the bytes unchanged. SetKey refuses an empty key, so only a constructor
    // can set one.
    if (iKeyLength == 0)
    {
        std::copy(pSource, pSource + size, pTarget);
        return;
    }
    const uint8_t* pKey = reinterpret_cast<const uint8_t*>(m_sKey.GetBuffer());
    int32_t k = m_iKeyPosition;
    for (size_t i = 0; i < size; ++i)
    {
        pTarget[i] = pSource[i] ^ pKey[k];
        // The index wraps: with a key length of 4 and position 3, byte i uses key byte 3 and byte
        // i+1 uses key byte 0.
        if (++k == iKeyLength)
            k = 0;
    }
    m_iKeyPosition = k;
}

bool TUtCryptFile::Encrypt(void* pTarget, const void* pSource, int32_t iSize)
{
    if (m_sKey.GetLength() == 0 || !pTarget || !pSource || iSize <= 0)
        return false;
    _Apply(static_cast<uint8_t*>(pTarget), static_cast<const uint8_t*>(pSource), static_cast<size_t>(iSize));
    return true;
}

bool TUtCryptFile::Decrypt(void* pTarget, const void* pSource, int32_t iSize)
{
    // XOR is its own inverse, so decrypting is the same operation as encrypting.
    return Encrypt(pTarget, pSource, iSize);
}

uint32_t TUtCryptFile::Read(void* pBuffer, uint32_t uSize)
{
    _ScopedLock lock(_LockObject());
    if (!m_pFile || uSize == 0)
        return 0;
    // Read in place and decipher there: nothing to allocate.
    const size_t got = std::fread(pBuffer, 1, uSize, m_pFile);
    uint8_t* p = static_cast<uint8_t*>(pBuffer);
    _Apply(p, p, got);
    if (got > 0 && got < uSize)
        TUtReport(TUT_REPORT_MODE_SHOW, TUT_REPORT_KIND_ERROR, "TUtCryptFile::Read() warning !",
                  "Read Error, read size: %d, file: %s", static_cast<int>(uSize), m_sName.GetBuffer());
    return static_cast<uint32_t>(got);
}

uint32_t TUtCryptFile::Write(const void* pBuffer, uint32_t uSize)
{
    _ScopedLock lock(_LockObject());
    if (!m_pFile || uSize == 0)
        return 0;
    // Encipher through a small block; the key advances only by what was written.
    const uint8_t* p = static_cast<const uint8_t*>(pBuffer);
    uint8_t acBlock[4096];
    uint32_t done = 0;
    while (done < uSize)
    {
        const uint32_t n = std::min<uint32_t>(sizeof(acBlock), uSize - done);
        // Saved because _Apply advances by all n bytes. On a short write the position is
        // recomputed to cover only the bytes written: with position 2 before, a key length of 5
        // and 3 bytes written, the position becomes 0.
        const int32_t iKeyBefore = m_iKeyPosition;
        _Apply(acBlock, p + done, n);
        const size_t written = std::fwrite(acBlock, 1, n, m_pFile);
        done += static_cast<uint32_t>(written);
        if (written < n)
        {
            if (m_sKey.GetLength() > 0)
                m_iKeyPosition = static_cast<int32_t>((iKeyBefore + written) % m_sKey.GetLength());
            break;
        }
    }
    return done;
}
