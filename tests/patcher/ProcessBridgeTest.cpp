/*
 * Checks the process-bridge utilities without a running bridge. TUtPVPacket writes and reads ints,
 * floats and zero-ended strings at a moving position within a fixed buffer; any step past the end,
 * or any step with no buffer, fails, leaves the position alone and files one report.
 * TUtProcessBridge cannot start here, so each of its operations fails with a not-initialised
 * report, and a TUtProcessVehicle keeps no service name or connected service after a failed call.
 * FileReports gathers the reports that the tests read by title, text and mode.
 */
#include "Utility/TUtProcessBridge.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PatcherPVPacket, TwoIntsFillEightBytesAndAThirdOverflowsBothWays)
{
    FileReports reports;
    TUtPVPacket out(8);
    EXPECT_TRUE(out.WriteInt(-7));
    EXPECT_TRUE(out.WriteInt(0x01020304));
    // A third int would need bytes 8..11 of an 8-byte buffer, so it fails; the position stays at 8
    // and only this one report is filed.
    EXPECT_FALSE(out.WriteInt(9));
    EXPECT_EQ(out.GetPosition(), 8);
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtPVPacket::WriteInt() fail!");
    EXPECT_EQ(reports.All()[0].sText, "buffer overflow !");
    EXPECT_EQ(reports.All()[0].iMode, TUT_REPORT_MODE_SHOW);
    // Ints are stored low byte first: -7 is 0xFFFFFFF9, giving F9 FF FF FF, and 0x01020304 gives
    // 04 03 02 01.
    const uint8_t aGolden[8] = {0xF9, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1};
    EXPECT_EQ(memcmp(out.GetBuffer(), aGolden, 8), 0);

    TUtPVPacket in(out.GetBuffer(), 8);
    EXPECT_EQ(in.ReadInt(), -7);
    EXPECT_EQ(in.ReadInt(), 0x01020304);
    reports.Clear();
    // A read past the end gives 0 and leaves the position at 8.
    EXPECT_EQ(in.ReadInt(), 0);
    EXPECT_EQ(in.GetPosition(), 8);
    EXPECT_EQ(reports.LastText(), "buffer overflow !");
    EXPECT_EQ(reports.All()[0].sTitle, "TUtPVPacket::ReadInt() fail!");
}

TEST(PatcherPVPacket, FloatsAndStringsRoundTripAndAStringNeedsItsZeroByte)
{
    FileReports reports;
    TUtPVPacket out(32);
    EXPECT_TRUE(out.WriteFloat(2.5f));
    EXPECT_TRUE(out.WriteString("hello"));
    EXPECT_TRUE(out.WriteString(""));
    // 4 for the float, 5 letters plus a zero byte for "hello", and a lone zero byte for the empty
    // string.
    EXPECT_EQ(out.GetPosition(), 4 + 6 + 1);
    // "0123456789abcdefghijk" and its zero byte need 22 bytes; 21 are left.
    EXPECT_FALSE(out.WriteString("0123456789abcdefghijk"));
    EXPECT_EQ(reports.LastText(), "buffer overflow !");
    EXPECT_EQ(out.GetPosition(), 11);
    // 20 letters plus the zero byte take exactly the 21 bytes that are left, which ends at 32.
    EXPECT_TRUE(out.WriteString("0123456789abcdefghij"));
    EXPECT_EQ(out.GetPosition(), 32);

    TUtPVPacket in(out.GetBuffer(), 32);
    EXPECT_EQ(in.ReadFloat(), 2.5f);
    EXPECT_STREQ(in.ReadString().GetBuffer(), "hello");
    EXPECT_STREQ(in.ReadString().GetBuffer(), "");
    EXPECT_STREQ(in.ReadString().GetBuffer(), "0123456789abcdefghij");

    // Bytes without a zero byte before the end are no string.
    TUtPVPacket unterminated("abcd", 4);
    reports.Clear();
    EXPECT_STREQ(unterminated.ReadString().GetBuffer(), "");
    // The failed read leaves the position at 0, just as a failed write leaves it unmoved.
    EXPECT_EQ(unterminated.GetPosition(), 0);
    EXPECT_EQ(reports.LastText(), "buffer overflow !");
    EXPECT_EQ(reports.All()[0].sTitle, "TUtPVPacket::ReadString() fail!");
}

TEST(PatcherPVPacket, WithoutABufferEveryOperationFailsAndSaysSo)
{
    FileReports reports;
    TUtPVPacket packet;
    EXPECT_FALSE(packet.WriteInt(1));
    EXPECT_FALSE(packet.WriteFloat(1.0f));
    EXPECT_FALSE(packet.WriteString("a"));
    EXPECT_EQ(packet.ReadInt(), 0);
    EXPECT_EQ(packet.ReadFloat(), 0.0f);
    EXPECT_STREQ(packet.ReadString().GetBuffer(), "");
    // Each call files one report, in call order, so index 2 belongs to WriteString and index 4 to
    // ReadFloat.
    ASSERT_EQ(reports.Count(), 6u);
    for (const FileReport& r : reports.All())
        EXPECT_EQ(r.sText, " buffer not created!");
    EXPECT_EQ(reports.All()[2].sTitle, "TUtPVPacket::WriteString() fail!");
    EXPECT_EQ(reports.All()[4].sTitle, "TUtPVPacket::ReadFloat() fail!");

    packet.Create(4);
    EXPECT_TRUE(packet.WriteInt(3));
    // Release sets the buffer to null and the position and size to 0.
    packet.Release();
    EXPECT_EQ(packet.GetBuffer(), nullptr);
    EXPECT_EQ(packet.GetPosition(), 0);
    EXPECT_EQ(packet.GetSize(), 0);
}

TEST(PatcherProcessBridge, CannotStartHereAndEveryOperationTakesItsNotInitialisedPath)
{
    FileReports reports;
    // Ending a bridge that was never started succeeds and files no report.
    EXPECT_TRUE(TUtProcessBridge::UnInitial());
    EXPECT_TRUE(reports.All().empty());

    EXPECT_FALSE(TUtProcessBridge::Initial());
    ASSERT_EQ(reports.Count(), 1u);
    EXPECT_EQ(reports.All()[0].sTitle, "TUtProcessBridge::Initial() fail!");
    EXPECT_FALSE(TUtProcessBridge::IsStarted());

    TUtProcessVehicle vehicle;
    // Each live vehicle is counted; the count falls back to 0 once it leaves its scope.
    EXPECT_EQ(TUtProcessBridge::GetVehicleCount(), 1);
    struct Case
    {
        const char* pcTitle;
        bool bResult;
    };
    reports.Clear();
    // A braced list evaluates its elements left to right, so report i comes from case i.
    const Case aCases[] = {
        {"TUtProcessBridge::EngageService() fail!", TUtProcessBridge::EngageService("svc", &vehicle)},
        {"TUtProcessBridge::UnEngageService() fail!", TUtProcessBridge::UnEngageService("svc")},
        {"TUtProcessBridge::CloseAllService() fail!", TUtProcessBridge::CloseAllService()},
        {"TUtProcessBridge::Connect() fail!", TUtProcessBridge::Connect("svc", "topic", &vehicle) != 0},
    };
    ASSERT_EQ(reports.Count(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(aCases[i].pcTitle);
        EXPECT_FALSE(aCases[i].bResult);
        EXPECT_EQ(reports.All()[i].sTitle, aCases[i].pcTitle);
        EXPECT_EQ(reports.All()[i].sText, " the bridge have not been initialize!");
    }
    EXPECT_FALSE(TUtProcessBridge::Disconnect(0));
    EXPECT_FALSE(TUtProcessBridge::Disconnect(1));
    uint32_t uResult = 7;
    // SendData sets the result to 0 even when it fails, which is why it starts at 7.
    EXPECT_FALSE(TUtProcessBridge::SendData(1, "x", 1, nullptr, 10, &uResult));
    EXPECT_EQ(uResult, 0u);
    EXPECT_EQ(TUtProcessBridge::GetServiceCount(), 0);
    EXPECT_EQ(TUtProcessBridge::GetConversationCount(), 0);
}

TEST(PatcherProcessBridge, AVehicleKeepsNoNameNorConversationItCouldNotGet)
{
    FileReports reports;
    {
        TUtProcessVehicle vehicle;
        // The failed engage leaves the service name empty.
        EXPECT_FALSE(vehicle.EngageService("mine"));
        EXPECT_STREQ(vehicle.GetServiceName().GetBuffer(), "");
        reports.Clear();
        EXPECT_EQ(vehicle.Connect("other", "topic"), 0u);
        EXPECT_EQ(reports.LastText(), " the service & topic is unavailable!");
        EXPECT_STREQ(vehicle.GetConnectedService().GetBuffer(), "");
        EXPECT_FALSE(vehicle.DisConnect());
        // Sending needs a conversation, even for an empty packet.
        reports.Clear();
        TUtPVPacket empty;
        EXPECT_FALSE(vehicle.Send(empty));
        EXPECT_EQ(reports.LastText(), " no conversation now!");
        EXPECT_EQ(reports.All()[0].sTitle, "TUtProcessVehicle::Send() fail!");
    }
    EXPECT_EQ(TUtProcessBridge::GetVehicleCount(), 0);
}
