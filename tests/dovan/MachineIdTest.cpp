#include "Utility/TUtMachineId.h"

#include "SystemInfoFakes.h"

#include <gtest/gtest.h>

#include <cctype>

TEST(MachineId, MixesAddressAndSerialIntoSixteenDigits)
{
    struct Case
    {
        uint8_t acAddress[6];
        uint32_t uSerial;
        const char* pcText;
    } cases[] = {
        {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, 0x12345678, "341A3DB44D927856"},
        // The sums wrap modulo 256 (F0 + 20 = 10, FF + 20 = 1F).
        {{0xF0, 0x01, 0x02, 0x03, 0x04, 0xFF}, 0x20202020, "10012223041F2020"},
        {{0, 0, 0, 0, 0, 0}, 0, "0000000000000000"},
        // b1 and b4 are the plain address bytes; the digits are upper case.
        {{0xab, 0xcd, 0xef, 0x01, 0x23, 0x45}, 0xFFFFFFFF, "AACDEE002344FFFF"},
        // The last four digits are the two low serial bytes, least significant first.
        {{0, 0, 0, 0, 0, 0}, 0x00003412, "0000001200001234"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(TUtMachineId::MakeText(c.acAddress, c.uSerial).GetBuffer(), c.pcText);
}

TEST(MachineId, ComesFromTheAdapterAndTheFilesystem)
{
    fake::FakeMachine m;
    EXPECT_STREQ(TUtMachineId().GetText().GetBuffer(), "341A3DB44D927856");
    // No adapter: the empty text, never a partly filled one.
    m.adapterOk = false;
    EXPECT_STREQ(TUtMachineId().GetText().GetBuffer(), "");
    // No filesystem id: the serial counts as 0.
    m.adapterOk = true;
    m.fsidOk = false;
    EXPECT_STREQ(TUtMachineId().GetText().GetBuffer(), "001A2B3C4D5E0000");
}

TEST(MachineId, TheRealMachineGivesAStableText)
{
    uint8_t acAddress[6];
    const bool bAdapter = plat::ReadAdapterAddress(acAddress);
    TUtString sFirst = TUtMachineId().GetText();
    if (!bAdapter)
    {
        EXPECT_TRUE(sFirst.IsEmpty());
        return;
    }
    ASSERT_EQ(sFirst.GetLength(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(sFirst.GetAt(i))) &&
                    !std::islower(static_cast<unsigned char>(sFirst.GetAt(i))))
            << sFirst.GetBuffer();
    EXPECT_EQ(TUtMachineId().GetText(), sFirst);
}
