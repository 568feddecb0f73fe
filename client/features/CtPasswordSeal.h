// Remembered passwords are kept enciphered: the byte 0x01, then base64 of a
// fresh 12-byte nonce, the AES-256-GCM ciphertext and its 16-byte tag, with
// the account name as associated data. The 32-byte key is drawn from the
// system's random source into a key file of mode 0600 when first needed.
//
// This protects a store file copied or read on its own; it does not protect
// against a process of the same user, which can read the key file too.
#pragma once

#include "Utility/TUtString.h"

#include <string>

class CtPasswordSeal
{
public:
    explicit CtPasswordSeal(std::string sKeyFile = std::string()) : m_sKeyFile(std::move(sKeyFile)) {}
    ~CtPasswordSeal();
    CtPasswordSeal(const CtPasswordSeal&) = delete;
    CtPasswordSeal& operator=(const CtPasswordSeal&) = delete;

    void SetKeyFile(const std::string& sKeyFile);

    // The stored form of a password (an empty password stays empty). False,
    // with sOut empty, when no key can be had: the password is then not kept.
    bool Seal(const TUtString& sAccount, const TUtString& sPassword, TUtString& sOut);

    // The password of a stored value. A value that does not start with 0x01 is
    // an older client's clear text and is given back as it is. False, with
    // sOut empty, when a sealed value does not decipher.
    bool Open(const TUtString& sAccount, const char* pcStored, TUtString& sOut);

    static bool IsSealed(const char* pcStored) { return pcStored && pcStored[0] == kMark; }

private:
    static constexpr char kMark = 0x01;
    bool _Key(bool bCreate);

    std::string m_sKeyFile;
    unsigned char m_acKey[32] = {};
    bool m_bHaveKey = false;
};
