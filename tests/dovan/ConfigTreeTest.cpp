/*
 * Tests for the lookup, edit and cursor methods of TUtConfiguration, and for copying and its
 * stream form. ValuesOf selects a label and walks its value cursor. Dump walks GetFirst/GetNext,
 * which yield each label with its values joined by ','. The label, value and entry cursors are
 * checked to move independently. Serialize writes a head of file name, plain and crypt extensions
 * and kind, then an entry count and the entries. Deserialize replaces the head settings, merges
 * the entries, and raises a report at the first read that fails.
 */
#include "Utility/TUtConfig.h"
#include "Utility/TUtMemoryStream.h"

#include "testkit/FileReports.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{
// The "<absent>" result tells a missing label apart from a label with no values, which gives an
// empty vector.
std::vector<std::string> ValuesOf(TUtConfiguration& config, const char* pcLabel)
{
    std::vector<std::string> out;
    if (!config.SelectLabel(pcLabel))
        return {"<absent>"};
    for (const TUtString* p = config.FirstValue(); p; p = config.NextValue())
        out.push_back(p->GetBuffer());
    return out;
}

// Each entry becomes "label:v1,v2;", with labels in byte order, so "b = …; a = …" dumps a first.
std::string Dump(TUtConfiguration& config)
{
    std::string s;
    TUtString sLabel, sValues;
    for (bool b = config.GetFirst(sLabel, sValues); b; b = config.GetNext(sLabel, sValues))
        s += std::string(sLabel.GetBuffer()) + ":" + sValues.GetBuffer() + ";";
    return s;
}
} // namespace

// GetValue(label, out) copies the first value and leaves out unchanged when the label is missing
// or has no values. SetValue replaces the first value, adds one to an empty label, or creates the
// label. AddLabel keeps the values of an existing label. Removing an absent label changes nothing.
TEST(UtConfigTree, LookupsAndChangesByLabel)
{
    TUtConfiguration config;
    ASSERT_TRUE(config.ParseText("a = x, y; n = ,;"));
    TUtString sOut("unchanged");
    EXPECT_TRUE(config.GetValue("a", sOut));
    EXPECT_STREQ(sOut.GetBuffer(), "x");
    EXPECT_FALSE(config.GetValue("zz", sOut));
    EXPECT_STREQ(sOut.GetBuffer(), "x");
    // A label without values has no first value to give or replace.
    EXPECT_EQ(config.GetValue("n"), nullptr);
    EXPECT_FALSE(config.GetValue("n", sOut));
    config.SetValue("n", "first");
    EXPECT_EQ(ValuesOf(config, "n"), (std::vector<std::string>{"first"}));

    config.SetValue("a", "z");
    EXPECT_EQ(ValuesOf(config, "a"), (std::vector<std::string>{"z", "y"}));
    config.SetValue("new", "v");
    EXPECT_EQ(ValuesOf(config, "new"), (std::vector<std::string>{"v"}));
    config.AddLabel("new");
    EXPECT_EQ(ValuesOf(config, "new"), (std::vector<std::string>{"v"}));
    config.AddLabel("bare");
    EXPECT_EQ(config.LabelCount(), 4);
    config.Remove("bare");
    config.Remove("absent");
    EXPECT_EQ(config.LabelCount(), 3);
    EXPECT_EQ(ValuesOf(config, "bare"), (std::vector<std::string>{"<absent>"}));
}

// After SelectLabel, the value index is -1 for a label with values, 0 for a label without, and -1
// with ValueCount -1 when nothing is selected. Once NextValue returns null the index stays on the
// last value. SeekValue(n) makes the next NextValue return value n, or null when n is out of
// range.
TEST(UtConfigTree, LabelAndValueCursors)
{
    TUtConfiguration config;
    ASSERT_TRUE(config.ParseText("b = 1, 2, 3; a = ,; c = 9;"));
    EXPECT_EQ(Dump(config), "a:;b:1,2,3;c:9;");

    ASSERT_TRUE(config.SelectLabel("b"));
    EXPECT_EQ(config.ValueCount(), 3);
    EXPECT_EQ(config.CurrentValueIndex(), -1); // on the first value, none returned
    EXPECT_STREQ(config.FirstValue()->GetBuffer(), "1");
    EXPECT_EQ(config.CurrentValueIndex(), 0);
    EXPECT_STREQ(config.NextValue()->GetBuffer(), "2");
    EXPECT_EQ(config.CurrentValueIndex(), 1);
    EXPECT_STREQ(config.NextValue()->GetBuffer(), "3");
    EXPECT_EQ(config.NextValue(), nullptr);
    EXPECT_EQ(config.CurrentValueIndex(), 2);
    config.SeekValue(1);
    EXPECT_STREQ(config.NextValue()->GetBuffer(), "2");
    config.SeekValue(10);
    EXPECT_EQ(config.NextValue(), nullptr);

    // From 1,2,3: SetValueAt(5) appends to give 1,2,3,4; SetValueAt(0) gives one,2,3,4;
    // InsertValueAt(1) gives one,1.5,2,3,4; InsertValueAt(9) appends 5; AppendValue adds 6;
    // negative indexes change nothing.
    config.SetValueAt(5, "4"); // beyond: appended
    config.SetValueAt(0, "one");
    config.SetValueAt(-1, "ignored");
    config.InsertValueAt(1, "1.5");
    config.InsertValueAt(9, "5");
    config.InsertValueAt(-2, "ignored");
    config.AppendValue("6");
    EXPECT_EQ(ValuesOf(config, "b"), (std::vector<std::string>{"one", "1.5", "2", "3", "4", "5", "6"}));
    TUtString sText;
    EXPECT_TRUE(config.FormatCurrentEntry(sText));
    EXPECT_STREQ(sText.GetBuffer(), "b = one,1.5,2,3,4,5,6;");

    ASSERT_TRUE(config.SelectLabel("a"));
    EXPECT_EQ(config.ValueCount(), 0);
    EXPECT_EQ(config.CurrentValueIndex(), 0);
    EXPECT_EQ(config.FirstValue(), nullptr);

    // A failed selection leaves no label selected, so value edits do nothing and create no label.
    EXPECT_FALSE(config.SelectLabel("zz"));
    EXPECT_EQ(config.ValueCount(), -1);
    EXPECT_EQ(config.CurrentValueIndex(), -1);
    EXPECT_EQ(config.FirstValue(), nullptr);
    EXPECT_FALSE(config.FormatCurrentEntry(sText));
    config.AppendValue("nowhere");
    config.SetValueAt(0, "nowhere");
    EXPECT_EQ(config.LabelCount(), 3);

    // Walking the labels; removing the current one leaves no dangling cursor.
    EXPECT_STREQ(config.FirstLabel()->GetBuffer(), "a");
    EXPECT_STREQ(config.NextLabel()->GetBuffer(), "b");
    // Removing b ends the label walk instead of moving on to c, and the value cursor returns null.
    config.Remove("b");
    EXPECT_EQ(config.NextValue(), nullptr);
    EXPECT_EQ(config.NextLabel(), nullptr);
    EXPECT_EQ(config.NextLabel(), nullptr);

    // The entry cursor is a walk of its own.
    TUtString sLabel;
    // The entry cursor is not moved by SelectLabel; after a, it goes straight to c because b was
    // removed.
    const TUtConfiguration::Values* pValues = config.FirstEntry(sLabel);
    ASSERT_NE(pValues, nullptr);
    EXPECT_STREQ(sLabel.GetBuffer(), "a");
    EXPECT_TRUE(config.SelectLabel("c"));
    pValues = config.NextEntry(sLabel);
    EXPECT_STREQ(sLabel.GetBuffer(), "c");
    EXPECT_EQ(pValues->size(), 1u);
    EXPECT_EQ(config.NextEntry(sLabel), nullptr);
    TUtConfiguration empty;
    EXPECT_EQ(empty.FirstEntry(sLabel), nullptr);
    EXPECT_EQ(empty.FirstLabel(), nullptr);
    EXPECT_FALSE(empty.GetFirst(sLabel, sText));
}

// Copy with false appends the source values after the target's. The labels are upper-cased because
// the target ignores case, and a label without values arrives as an empty entry. With true, the
// file name, extensions and kind are taken from the source too.
TEST(UtConfigTree, CopyAppendsTheSourceValues)
{
    TUtConfiguration source(false), target(true);
    ASSERT_TRUE(source.ParseText("a = 1; b = x, y; e = ,;"));
    ASSERT_TRUE(target.ParseText("A = 2;"));
    EXPECT_TRUE(target.Copy(source, false));
    EXPECT_EQ(Dump(target), "A:2,1;B:x,y;E:;");
    EXPECT_EQ(target.GetKind(), TUtConfiguration::KIND_PLAIN);

    // With the settings: file name, extensions and kind come too.
    char acName[] = "/tmp/dv_config_copy_XXXXXX.bcc";
    // The suffix length of 4 keeps ".bcc" at the end of the generated name, so Create treats the
    // file as crypt; the file is unlinked afterwards.
    const int fd = ::mkstemps(acName, 4);
    ASSERT_GE(fd, 0);
    ::close(fd);
    TUtConfiguration settings;
    ASSERT_TRUE(settings.Create(acName));
    EXPECT_EQ(settings.GetKind(), TUtConfiguration::KIND_CRYPT);
    settings.Copy(source, true);
    EXPECT_EQ(settings.GetFileName(), "");
    EXPECT_EQ(settings.GetKind(), TUtConfiguration::KIND_PLAIN);
    ::unlink(acName);
}

// Serialize leaves the writer's checked mode on as it found it, and after Deserialize the reader's
// checked mode is off. The ignore-case target upper-cases the incoming labels and appends 7000
// after its own PORT value. The extensions come back as cfg and bcc.
TEST(UtConfigTree, StreamFormRoundTripsAndKeepsTypedMode)
{
    TUtConfiguration config;
    ASSERT_TRUE(config.ParseText("port = 7000; hosts = \"a b\", 长c; none = ,;"));

    TUtMemoryStream stream(4096);
    stream.SetCheckedMode(true);
    config.Serialize(stream);
    EXPECT_TRUE(stream.GetCheckedMode());
    EXPECT_EQ(stream.GetErrorState(false), 0);

    TUtMemoryStream in(stream.GetBuffer(), int32_t(stream.GetByteSize()));
    TUtConfiguration back(true);
    back.ParseText("PORT = 1;");
    ASSERT_TRUE(back.Deserialize(in));
    EXPECT_FALSE(in.GetCheckedMode());
    EXPECT_EQ(Dump(back), "HOSTS:a b,长c;NONE:;PORT:1,7000;");
    EXPECT_EQ(back.GetKind(), config.GetKind());
    EXPECT_EQ(back.GetPlainExtension(), "cfg");
    EXPECT_EQ(back.GetCryptExtension(), "bcc");
}

// An empty configuration writes the empty file name, "cfg", "bcc", the kind 1 and an entry count
// of 0, each with a width argument of 32.
TEST(UtConfigTree, EmptyConfigurationWritesTheHeadAndACountOfZero)
{
    TUtConfiguration config;
    TUtMemoryStream stream(256);
    config.Serialize(stream);

    TUtMemoryStream expected(256);
    expected.WriteString("", 32);
    expected.WriteString("cfg", 32);
    expected.WriteString("bcc", 32);
    expected.WriteInt(1, 32);
    expected.WriteInt(0, 32);
    ASSERT_EQ(stream.GetBitSize(), expected.GetBitSize());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stream.GetBuffer()), stream.GetByteSize()),
              std::string(reinterpret_cast<char*>(expected.GetBuffer()), expected.GetByteSize()));

    // Into another object: the settings are replaced, no entry comes.
    TUtConfiguration other;
    TUtMemoryStream first(256);
    first.WriteString("f.bcc", 32);
    first.WriteString("cfg", 32);
    first.WriteString("bcc", 32);
    first.WriteInt(2, 32);
    first.WriteInt(0, 32);
    TUtMemoryStream firstIn(first.GetBuffer(), int32_t(first.GetByteSize()));
    ASSERT_TRUE(other.Deserialize(firstIn));
    EXPECT_EQ(other.GetKind(), 2);
    TUtMemoryStream in(stream.GetBuffer(), int32_t(stream.GetByteSize()));
    ASSERT_TRUE(other.Deserialize(in));
    EXPECT_EQ(other.GetFileName(), "");
    EXPECT_EQ(other.GetKind(), 1);
    EXPECT_EQ(other.LabelCount(), 0);
}

// Each stream carries a valid head and a declared entry count, followed by iWritten entries. Each
// entry holds "label", a declared value count and a single value "v". A fixed filler word follows,
// so reads past the entries find stray bits instead of the end. Deserialize must fail, and its
// last report must name the bad count or the entry index.
TEST(UtConfigTree, DamagedStreamsStopAtTheFirstFailedRead)
{
    struct Case
    {
        const char* pcWhat;
        int iEntries; // declared
        int iWritten; // entries present
        int iValues;  // declared per entry
        const char* pcReport;
    } cases[] = {
        {"inflated entry count", 0x7FFFFFFF, 1, 1, "entry count 2147483647 does not fit the stream"},
        {"negative entry count", -1, 0, 0, "entry count -1 does not fit the stream"},
        {"truncated entries", 3, 1, 1, "entry 1 of 3 cannot be read"},
        {"inflated value count", 1, 1, 0x7FFFFFFF, "entry 0 of 1 cannot be read (value count 2147483647)"},
        {"missing values", 1, 1, 5, "entry 0 of 1 cannot be read (value count 5)"},
    };
    for (const Case& c : cases)
    {
        TUtMemoryStream stream(512);
        stream.WriteString("f", 32);
        stream.WriteString("cfg", 32);
        stream.WriteString("bcc", 32);
        stream.WriteInt(1, 32);
        stream.WriteInt(c.iEntries, 32);
        for (int e = 0; e < c.iWritten; ++e)
        {
            stream.WriteString("label", 32);
            stream.WriteInt(c.iValues, 32);
            stream.WriteString("v", 32);
        }
        // What follows in a message is whatever comes next: here other bits.
        stream.WriteInt(0x5A5A5A5A, 32);
        TUtMemoryStream in(stream.GetBuffer(), int32_t(stream.GetByteSize()));
        FileReports reports;
        TUtConfiguration config;
        EXPECT_FALSE(config.Deserialize(in)) << c.pcWhat;
        ASSERT_GE(reports.Count(), 1u) << c.pcWhat;
        EXPECT_EQ(reports.All().back().sTitle, "TUtConfiguration::Deserialize() error !") << c.pcWhat;
        EXPECT_EQ(reports.All().back().sText, c.pcReport) << c.pcWhat;
        // An entry fully read before the failure may stay, hence at most one label.
        EXPECT_LE(config.LabelCount(), 1) << c.pcWhat;
    }
    // A head cut short.
    TUtMemoryStream shortStream(2);
    FileReports reports;
    TUtConfiguration config;
    EXPECT_FALSE(config.Deserialize(shortStream));
    EXPECT_EQ(reports.All().back().sText, "configuration head cannot be read");
}
