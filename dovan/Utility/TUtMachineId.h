// A short, stable identifier of the computer, sent with every login: 16
// upper-case hexadecimal digits mixed from the first network adapter's
// hardware address and the install folder's filesystem id. The login server
// receives exactly this text, so the mixing rule and the format are fixed.
#pragma once

#include "Utility/TUtString.h"

#include <cstdint>

class TUtMachineId
{
public:
    // Reads the adapter address (the first non-loopback interface by name)
    // and the filesystem id of the program's folder, and makes the text. No
    // adapter gives the empty text; an unreadable filesystem id counts as 0.
    TUtMachineId();
    ~TUtMachineId() {}

    TUtString GetText() const { return m_sText; }

    // The text for an address a0..a5 and a serial whose little-endian bytes
    // are s0..s3: a0+s2, a1, a2+s3, a3+s0, a4, a5+s2, s0, s1 (sums modulo 256),
    // each "%02X".
    static TUtString MakeText(const uint8_t acAddress[6], uint32_t uSerial);

private:
    uint8_t m_acAddress[6];
    uint32_t m_uSerial;
    TUtString m_sText;
};
