/*
 * Builds the identifier text once, at construction, from the adapter address and the program
 * folder's filesystem id, and keeps it for GetText; MakeText holds the mixing rule and can be
 * called on its own.
 */
#include "Utility/TUtMachineId.h"

#include "platform/SystemFacts.h"

#include <cstring>

TUtMachineId::TUtMachineId() : m_acAddress{0, 0, 0, 0, 0, 0}, m_uSerial(0)
{
    if (!plat::ReadAdapterAddress(m_acAddress))
    {
        // A failed read may have left part of an address behind; it is cleared and m_sText stays
        // empty.
        std::memset(m_acAddress, 0, sizeof(m_acAddress));
        return;
    }
    uint32_t uSerial = 0;
    std::string sFolder = plat::ProgramFolder();
    if (!sFolder.empty() && plat::ReadFilesystemId(sFolder.c_str(), uSerial))
        m_uSerial = uSerial;
    m_sText = MakeText(m_acAddress, m_uSerial);
}

TUtString TUtMachineId::MakeText(const uint8_t acAddress[6], uint32_t uSerial)
{
    // Example: address 00 11 22 33 44 55 with serial 0x04030201 gives 03 11 26 34 44 58 01 02,
    // that is "0311263444580102"; the serial's top byte only reaches the third address byte.
    const uint8_t s0 = static_cast<uint8_t>(uSerial), s1 = static_cast<uint8_t>(uSerial >> 8);
    const uint8_t s2 = static_cast<uint8_t>(uSerial >> 16), s3 = static_cast<uint8_t>(uSerial >> 24);
    const uint8_t b[8] = {
        static_cast<uint8_t>(acAddress[0] + s2),
        acAddress[1],
        static_cast<uint8_t>(acAddress[2] + s3),
        static_cast<uint8_t>(acAddress[3] + s0),
        acAddress[4],
        static_cast<uint8_t>(acAddress[5] + s2),
        s0,
        s1,
    };
    TUtString sText;
    sText.Format("%02X%02X%02X%02X%02X%02X%02X%02X", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    return sText;
}
