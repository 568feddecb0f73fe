/*
 * Turns a remembered password into a stored text value and back, with AES-256-GCM under a 32-byte
 * key kept in its own file. _Key loads the key on first need and caches it; for sealing, it makes
 * a new key when the file is missing or malformed. Seal writes a mark character followed by base64
 * of nonce, ciphertext and tag. It binds the account name as associated data, so the value opens
 * only for the same account. Open passes values without the mark through unchanged, and otherwise
 * needs the key file to exist already. The key is wiped from memory when the file is replaced and
 * on destruction.
 */
#include "features/CtPasswordSeal.h"

#include "Utility/TUtReport.h"
#include "platform/FileSystem.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kSealTitle = "CtPasswordSeal";
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr size_t kKeyBytes = 32;
// Longest password a stored value may carry; a remembered password is typed text.
constexpr size_t kMaxPassword = 1024;

// getrandom may return fewer bytes than asked or be interrupted; this loops until n bytes are
// filled, retries on EINTR and fails on any other error.
bool RandomBytes(unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t got = ::getrandom(p, n, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// Lets the unique_ptr free the OpenSSL context on every return path.
struct CipherFree
{
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
using CipherPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// A read of 0 (end of file) is a failure, so a file shorter than n bytes fails instead of leaving
// the buffer part-filled.
bool ReadWhole(int fd, unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t got = ::read(fd, p, n);
        if (got <= 0)
        {
            if (got < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteWhole(int fd, const unsigned char* p, size_t n)
{
    while (n > 0)
    {
        const ssize_t put = ::write(fd, p, n);
        if (put <= 0)
        {
            if (put < 0 && errno == EINTR)
                continue;
            return false;
        }
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}
} // namespace

CtPasswordSeal::~CtPasswordSeal()
{
    OPENSSL_cleanse(m_acKey, sizeof(m_acKey));
}

void CtPasswordSeal::SetKeyFile(const std::string& sKeyFile)
{
    m_sKeyFile = sKeyFile;
    // Drops the cached key, so the next seal or open reads the new file.
    m_bHaveKey = false;
    OPENSSL_cleanse(m_acKey, sizeof(m_acKey));
}

bool CtPasswordSeal::_Key(bool bCreate)
{
    if (m_bHaveKey)
        return true;
    if (m_sKeyFile.empty())
        return false;

    // O_NOFOLLOW refuses a symbolic link at the key path.
    int fd = plat::OpenFile(m_sKeyFile.c_str(), O_RDONLY | O_NOFOLLOW, 0);
    if (fd >= 0)
    {
        struct stat st;
        // Only a regular file of exactly 32 bytes is taken; a 31- or 33-byte file is treated as
        // damaged.
        const bool bRead = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                           st.st_size == static_cast<off_t>(kKeyBytes) && ReadWhole(fd, m_acKey, kKeyBytes);
        ::close(fd);
        if (bRead)
        {
            m_bHaveKey = true;
            return true;
        }
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kSealTitle, "%s is not a key file",
                  m_sKeyFile.c_str());
        // Open passes false, so only sealing ever replaces a key.
        if (!bCreate)
            return false;
        // Values sealed under it are lost anyway; keep the file for a look, make a new key.
        const std::string sAside = m_sKeyFile + ".damaged";
        // If the damaged file cannot be moved aside, no new key is written over it.
        if (plat::RenamePath(m_sKeyFile.c_str(), sAside.c_str()) != 0)
            return false;
    }
    else if (errno != ENOENT || !bCreate)
    {
        // A missing file when not creating ends quietly; any other error is logged.
        if (errno != ENOENT)
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_WARNING, kSealTitle, "cannot read %s: %s",
                      m_sKeyFile.c_str(), plat::ErrorText(errno).c_str());
        return false;
    }

    // The key is built locally and copied into the member only once the file is written, so a
    // failed write leaves no key loaded.
    unsigned char acKey[kKeyBytes];
    if (!RandomBytes(acKey, sizeof(acKey)))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kSealTitle, "no random bytes for a key");
        return false;
    }
    // O_EXCL fails if something appeared at the path meanwhile; 0600 limits the file to its owner.
    fd = plat::OpenFile(m_sKeyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kSealTitle, "cannot create %s: %s",
                  m_sKeyFile.c_str(), plat::ErrorText(errno).c_str());
        OPENSSL_cleanse(acKey, sizeof(acKey));
        return false;
    }
    // fsync puts the key on disk before any value is sealed under it; on failure the partial file
    // is removed.
    const bool bWritten = WriteWhole(fd, acKey, sizeof(acKey)) && ::fsync(fd) == 0;
    ::close(fd);
    if (!bWritten)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kSealTitle, "cannot write %s",
                  m_sKeyFile.c_str());
        plat::RemoveFile(m_sKeyFile.c_str());
        OPENSSL_cleanse(acKey, sizeof(acKey));
        return false;
    }
    std::memcpy(m_acKey, acKey, sizeof(acKey));
    OPENSSL_cleanse(acKey, sizeof(acKey));
    m_bHaveKey = true;
    return true;
}

bool CtPasswordSeal::Seal(const TUtString& sAccount, const TUtString& sPassword, TUtString& sOut)
{
    // An empty password seals to empty text and needs no key.
    sOut = "";
    if (sPassword.GetLength() == 0)
        return true;
    if (static_cast<size_t>(sPassword.GetLength()) > kMaxPassword || !_Key(true))
        return false;

    const int n = sPassword.GetLength();
    // Nonce (12), ciphertext (same length as the password), tag (16): a 5-character password gives
    // 33 bytes.
    std::vector<unsigned char> kSealed(kNonceBytes + static_cast<size_t>(n) + kTagBytes);
    unsigned char* pNonce = kSealed.data();
    unsigned char* pCipher = pNonce + kNonceBytes;
    unsigned char* pTag = pCipher + n;
    if (!RandomBytes(pNonce, kNonceBytes))
        return false;

    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int iLen = 0;
    // The update with a null output feeds the account as associated data, before the password; the
    // tag is read only after the final step.
    bool bOk = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_acKey, pNonce) == 1 &&
               EVP_EncryptUpdate(ctx.get(), nullptr, &iLen,
                                 reinterpret_cast<const unsigned char*>(sAccount.GetBuffer()),
                                 sAccount.GetLength()) == 1 &&
               EVP_EncryptUpdate(ctx.get(), pCipher, &iLen,
                                 reinterpret_cast<const unsigned char*>(sPassword.GetBuffer()), n) == 1 &&
               EVP_EncryptFinal_ex(ctx.get(), pCipher + iLen, &iLen) == 1 &&
               EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, pTag) == 1;
    if (!bOk)
        return false;

    // Base64 needs 4 characters per started 3 bytes, plus the mark and a terminator: 33 bytes give
    // 44 characters, so 46.
    std::vector<unsigned char> kText(4 * ((kSealed.size() + 2) / 3) + 2);
    kText[0] = static_cast<unsigned char>(kMark);
    const int iText = EVP_EncodeBlock(kText.data() + 1, kSealed.data(), static_cast<int>(kSealed.size()));
    kText[1 + iText] = 0;
    sOut = reinterpret_cast<const char*>(kText.data());
    return true;
}

bool CtPasswordSeal::Open(const TUtString& sAccount, const char* pcStored, TUtString& sOut)
{
    sOut = "";
    if (!pcStored)
        return true;
    if (!IsSealed(pcStored))
    {
        sOut = pcStored;
        return true;
    }
    const char* pcText = pcStored + 1;
    const size_t uText = std::strlen(pcText);
    // Sealed base64 is always a multiple of 4 long, and the cap lies above the longest value Seal
    // makes; without a key file this fails.
    if (uText == 0 || uText % 4 != 0 || uText > 4 * (kMaxPassword + kNonceBytes + kTagBytes) || !_Key(false))
        return false;

    // 3 bytes per 4 characters: 48 characters give 36 bytes.
    std::vector<unsigned char> kSealed(uText / 4 * 3);
    int iDecoded = EVP_DecodeBlock(kSealed.data(), reinterpret_cast<const unsigned char*>(pcText),
                                   static_cast<int>(uText));
    if (iDecoded < 0)
        return false;
    // The block decoder counts padding as bytes.
    if (pcText[uText - 1] == '=')
        --iDecoded;
    // For example, 34 sealed bytes become 48 characters ending in "==": decoded as 36, less 2,
    // gives 34.
    if (pcText[uText - 2] == '=')
        --iDecoded;
    if (iDecoded < kNonceBytes + kTagBytes)
        return false;

    const int n = iDecoded - kNonceBytes - kTagBytes;
    unsigned char* pNonce = kSealed.data();
    unsigned char* pCipher = pNonce + kNonceBytes;
    unsigned char* pTag = pCipher + n;
    // One byte more for the terminator added after decryption.
    std::vector<unsigned char> kPlain(static_cast<size_t>(n) + 1);
    CipherPtr ctx(EVP_CIPHER_CTX_new());
    int iLen = 0;
    int iTotal = 0;
    bool bOk = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, m_acKey, pNonce) == 1 &&
               EVP_DecryptUpdate(ctx.get(), nullptr, &iLen,
                                 reinterpret_cast<const unsigned char*>(sAccount.GetBuffer()),
                                 sAccount.GetLength()) == 1 &&
               EVP_DecryptUpdate(ctx.get(), kPlain.data(), &iLen, pCipher, n) == 1;
    iTotal = iLen;
    // The tag is set before the final step, which fails when the account, the key or the text
    // differ from the seal's.
    bOk = bOk && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, pTag) == 1 &&
          EVP_DecryptFinal_ex(ctx.get(), kPlain.data() + iTotal, &iLen) == 1;
    if (bOk)
    {
        kPlain[static_cast<size_t>(n)] = 0;
        // A zero byte inside would cut the text short: not a password we sealed.
        bOk = std::memchr(kPlain.data(), 0, static_cast<size_t>(n)) == nullptr;
        if (bOk)
            sOut = reinterpret_cast<const char*>(kPlain.data());
    }
    // The decrypted bytes are wiped whether or not the value opened.
    OPENSSL_cleanse(kPlain.data(), kPlain.size());
    return bOk;
}
