/*
 * Exercises the property tree's two document forms, text and binary, by building trees, writing
 * them and reading them back. ExpectSameTree walks two trees in step and compares names and the
 * printed text of every value, passing over unnamed children, which neither writer keeps. Golden
 * tests pin the exact text layout and the binary bytes, and the round-trip test goes from text to
 * binary to text through files whose form is chosen by extension. The remaining tests cover the
 * forgiving text parser, the names and strings the text writer refuses, lookup of a file by name,
 * scrambled binary documents that need the engine keys, and damaged or too deeply nested input.
 */
#include "basic/NxKeys.h"
#include "basic/NxLog.h"
#include "basic/NxTreeNode.h"
#include "platform/KeyFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using Nx::String;
using Nx::TreeNode;
using Nx::TreeValue;

namespace
{
// Writes at indent 0, expects success, and returns exactly Length bytes as a std::string, so
// multi-byte Chinese stays whole.
std::string WrittenText(const TreeNode& node)
{
    String out;
    EXPECT_TRUE(node.WriteText(out, 0));
    return std::string(out.c_str(), out.Length());
}

// ReadText replaces what node held; the parser test reuses one node across all its cases.
bool ParseText(TreeNode& node, const char* pcText)
{
    return node.ReadText(String(pcText));
}

// A document with every kind of value, Chinese text included.
void BuildSample(TreeNode& root)
{
    // Clearing first lets the sample be built into a node that already holds a tree.
    root.Clear();
    root.Name() = "Root";
    root.AddChild("Name")->Value().SetString("中文 名字");
    root.AddChild("Count")->Value().SetInt(3);
    TreeNode* pBig = root.AddChild("Big");
    pBig->AddChild("Inner")->Value().SetBool(true);
    root.AddChild("After")->Value().SetFloat(1.5f);
    TreeNode* pValues = root.AddChild("Values");
    for (int32_t i : {1, 2, 3})
        pValues->Value().IntArray().Push(i);
    root.AddChild("Unsigned")->Value().SetUInt(4000000000u);
    root.AddChild("Short")->Value().SetUShort(65535);
    root.AddChild("Pair")->Value().SetShort2(Nx::Vector2i(-3, 4));
    root.AddChild("Size")->Value().SetFloat2(Nx::Vector2f(0.5f, 2));
    root.AddChild("Pos")->Value().SetFloat3(Nx::Vector3f(1, -2, 3.25f));
    root.AddChild("Rot")->Value().SetFloat4(Nx::Quaternion(0, 0, 0, 1));
    root.AddChild("Tint")->Value().SetColor(Nx::Color4ub(255, 128, 0, 64));
    // A string full of the text form's punctuation, which must survive inside quotes.
    root.AddChild("Url")->Value().SetString("http://host/a=b {x} | ~");
    TreeNode* pList = root.AddChild("List");
    // Array strings with blanks, braces and one empty entry test quoting inside an array.
    for (const char* pc : {"一", " two ", "{3}", ""})
        pList->Value().StringArray().Push(String(pc));
    root.AddChild("Flags")->Value().BoolArray().Push(true);
    root.AddChild("Empty");
    root.AddChild(""); // unnamed: written by neither form
    root.AddChild("中文节点")->AddChild("子")->Value().SetInt(-7);
}

// Every named node and every set value, compared through the text form of each value.
void ExpectSameTree(const TreeNode& a, const TreeNode& b)
{
    EXPECT_STREQ(a.Name().c_str(), b.Name().c_str());
    String sa, sb;
    a.Value().Print(sa, 0);
    b.Value().Print(sb, 0);
    EXPECT_STREQ(sa.c_str(), sb.c_str()) << a.Name().c_str();
    // j walks b's children separately, so unnamed children in either tree are passed over and the
    // named ones are paired in order.
    uint32_t j = 0;
    for (uint32_t i = 0; i < a.Count(); ++i)
    {
        if (a.ElementAt(i)->Name().IsEmpty())
            continue;
        while (j < b.Count() && b.ElementAt(j)->Name().IsEmpty())
            ++j;
        ASSERT_LT(j, b.Count()) << a.ElementAt(i)->Name().c_str();
        ExpectSameTree(*a.ElementAt(i), *b.ElementAt(j++));
    }
    // j must have reached the end of b, so b holds nothing after the last pair.
    EXPECT_EQ(j, b.Count()) << a.Name().c_str();
}

} // namespace

TEST(TreeNode, TextFormGolden)
{
    TreeNode root;
    root.Name() = "Root";
    root.AddChild("Name")->Value().SetString("中文");
    root.AddChild("Count")->Value().SetInt(3);
    root.AddChild("Big")->AddChild("Inner")->Value().SetBool(true);
    root.AddChild("After")->Value().SetFloat(1.5f);
    TreeNode* pValues = root.AddChild("Values");
    for (int32_t i : {1, 2, 3})
        pValues->Value().IntArray().Push(i);
    root.AddChild("Last");
    // An unnamed child is left out of the text even though it has a value.
    root.AddChild("")->Value().SetInt(9);

    // A child with children of its own stands between blank lines, a value is written as name =
    // value, floats get six decimals, and a child with neither value nor children is written as
    // its bare name.
    EXPECT_EQ(WrittenText(root), "Root\n"
                                 "{\n"
                                 "\tName = \"中文\"\n"
                                 "\tCount = 3\n"
                                 "\n"
                                 "\tBig\n"
                                 "\t{\n"
                                 "\t\tInner = true\n"
                                 "\t}\n"
                                 "\n"
                                 "\tAfter = 1.500000\n"
                                 "\n"
                                 "\tValues = Int[]\n"
                                 "\t{\n"
                                 "\t\t1 2 3\n"
                                 "\t}\n"
                                 "\n"
                                 "\tLast\n"
                                 "}\n");

    NxTest::TempDir dir;
    ASSERT_TRUE(root.Save((dir / "doc.cs").c_str(), false));
    std::string sFile = NxTest::ReadFile(dir / "doc.cs");
    // A text file is the 7-byte header, //NxA and two newlines, followed by exactly the text form.
    EXPECT_EQ(sFile.substr(0, 7), "//NxA\n\n");
    EXPECT_EQ(sFile.substr(7), WrittenText(root));

    // The root with a value and no children is one line, and reads back.
    TreeNode single;
    single.Name() = "Only";
    single.Value().SetFloat3(Nx::Vector3f(1, 2, 3));
    EXPECT_EQ(WrittenText(single), "Only = 1.000000 2.000000 3.000000\n");
    TreeNode back;
    ASSERT_TRUE(back.ReadText(String(WrittenText(single).c_str())));
    ExpectSameTree(single, back);
}

TEST(TreeNode, BinaryFormGolden)
{
    TreeNode root;
    root.Name() = "Root";
    root.AddChild("A")->Value().SetInt(1);
    root.AddChild(""); // not counted, not written
    root.AddChild("S")->Value().SetString("hi");
    Nx::ByteBuffer body;
    ASSERT_TRUE(root.WriteBinary(body));
    // These bytes pin the binary form; the unnamed child adds none of them.
    EXPECT_EQ(NxTest::Hex(body.Data(), body.Size()),
              "04 52 6f 6f 74 00 02 01 41 02 01 00 00 00 00 01 53 0b 02 68 69 00");

    // The file: the signature word, then the body scrambled with it.
    NxTest::TempDir dir;
    ASSERT_TRUE(root.Save((dir / "doc.bcs").c_str(), true));
    std::string sFile = NxTest::ReadFile(dir / "doc.bcs");
    EXPECT_EQ(NxTest::Hex(sFile.data(), sFile.size()),
              "25 f4 27 f2 30 3f 30 45 08 35 36 28 06 70 48 3c 50 55 21 34 74 47 48 28 41 44");
    TreeNode back;
    ASSERT_TRUE(back.Load((dir / "doc.bcs").c_str()));
    // Reading the file back gives both named children; the unnamed one is gone, hence the count of
    // 2.
    ExpectSameTree(root, back);
    EXPECT_EQ(back.Count(), 2u);

    // A name of 300 bytes has its count as 0xFF and a 32-bit word.
    TreeNode longName;
    longName.Name() = String(std::string(300, 'n').c_str());
    Nx::ByteBuffer longBody;
    ASSERT_TRUE(longName.WriteBinary(longBody));
    EXPECT_EQ(NxTest::Hex(longBody.Data(), 5), "ff 2c 01 00 00");
    // The total is the 5 bytes shown above, the 300 bytes of the name and 2 more.
    EXPECT_EQ(longBody.Size(), 5u + 300u + 2u);

    TreeNode unnamed;
    Nx::ByteBuffer nothing;
    // A nameless root cannot be written: WriteBinary fails and leaves the buffer empty, and Save
    // fails as well.
    EXPECT_FALSE(unnamed.WriteBinary(nothing));
    EXPECT_EQ(nothing.Size(), 0u);
    EXPECT_FALSE(unnamed.Save((dir / "x.bcs").c_str(), true));

    // The binary form can carry an unnamed root: it reads, and then neither
    // writer takes it (a failure, not an empty file).
    const std::string sUnnamedRoot("\x00\x00\x01\x01"
                                   "A\x02\x05\x00\x00\x00\x00",
                                   11);
    // This 11-byte document loads with one child even though its root has no name.
    ASSERT_TRUE(unnamed.LoadFromMemory(sUnnamedRoot.data(), uint32_t(sUnnamedRoot.size()), true));
    EXPECT_EQ(unnamed.Count(), 1u);
    Nx::ByteBuffer refused;
    // WriteDocument fails in both forms for the nameless root.
    EXPECT_FALSE(unnamed.WriteDocument(refused, true, "unnamed"));
    EXPECT_FALSE(unnamed.WriteDocument(refused, false, "unnamed"));
    EXPECT_FALSE(unnamed.Save((dir / "x.cs").c_str(), false));
}

TEST(TreeNode, RoundTripsKeepEveryNamedNodeAndValue)
{
    TreeNode root;
    BuildSample(root);
    NxTest::TempDir dir;
    // The extension is matched regardless of case: .CS picks the text form, as the //NxA header
    // shows.
    ASSERT_TRUE(root.SaveByExtension((dir / "a.CS").c_str()));
    EXPECT_EQ(NxTest::ReadFile(dir / "a.CS").substr(0, 5), "//NxA");
    TreeNode fromText;
    ASSERT_TRUE(fromText.Load((dir / "a.CS").c_str()));
    ExpectSameTree(root, fromText);

    // .bin picks the binary form, which does not start with that header.
    ASSERT_TRUE(fromText.SaveByExtension((dir / "a.bin").c_str()));
    EXPECT_NE(NxTest::ReadFile(dir / "a.bin").substr(0, 5), "//NxA");
    TreeNode fromBinary;
    ASSERT_TRUE(fromBinary.Load((dir / "a.bin").c_str()));
    ExpectSameTree(root, fromBinary);

    ASSERT_TRUE(fromBinary.Save((dir / "b.txt").c_str(), false));
    // Text written from the binary copy matches the first text file byte for byte, so nothing was
    // lost or reformatted along the way.
    EXPECT_EQ(NxTest::ReadFile(dir / "b.txt"), NxTest::ReadFile(dir / "a.CS")) << "text to binary to text";

    // FindChild matches names regardless of case: "NAME" finds "Name".
    const TreeNode* pName = fromBinary.FindChild("NAME");
    ASSERT_NE(pName, nullptr);
    EXPECT_STREQ(pName->Value().GetString()->c_str(), "中文 名字");
    const TreeNode* pChinese = fromBinary.FindChild("中文节点");
    ASSERT_NE(pChinese, nullptr);
    int32_t i = 0;
    ASSERT_TRUE(pChinese->FindChild("子")->Value().GetInt(i));
    EXPECT_EQ(i, -7);
    const TreeNode* pList = fromBinary.FindChild("List");
    // All four strings of List come back, the empty one included.
    ASSERT_EQ(pList->Value().ArrayCount(), 4u);
    uint32_t u = 0;
    // 4000000000 does not fit an int32 and still reads back as unsigned through the text form.
    ASSERT_TRUE(fromText.FindChild("Unsigned")->Value().GetUInt(u));
    EXPECT_EQ(u, 4000000000u);
}

TEST(TreeNode, TolerantTextParser)
{
    TreeNode node;
    // Comments after values and names; a comment line where a name is expected is a node.
    ASSERT_TRUE(ParseText(node, "Root // the root\n{\n\tPos = 1 2 3 // comment\n\t// note\n\tNext = 2\n}\n"));
    // Three children: Pos, the "// note" node and Next; the comment after Pos's values is dropped.
    ASSERT_EQ(node.Count(), 3u);
    Nx::Vector3f pos;
    ASSERT_TRUE(node.FindChild("Pos")->Value().GetFloat3(pos));
    EXPECT_EQ(pos, Nx::Vector3f(1, 2, 3));
    EXPECT_STREQ(node.ElementAt(1)->Name().c_str(), "// note");
    EXPECT_FALSE(node.ElementAt(1)->Value().IsSet());

    // A Float array after its name; values spread over lines.
    ASSERT_TRUE(ParseText(node, "Root\n{\n\tName = Float[]\n\t{\n\t\t1.5\n\t\t2\n\t}\n\tTail = x\n}"));
    // Two floats written on separate lines are read into one array.
    ASSERT_EQ(node.FindChild("Name")->Value().ArrayCount(), 2u);
    EXPECT_NE(node.FindChild("Tail"), nullptr);

    // A damaged child is dropped with the rest of its block; siblings before it stay.
    {
        NxTest::LogCapture log;
        // The empty Int[] block makes Bad damaged: A survives, Bad and C do not, and the text
        // after the root's block is ignored, yet ReadText still succeeds.
        ASSERT_TRUE(ParseText(node, "Root\n{\n\tA = 1\n\tBad = Int[]\n\t{\n\t}\n\tC = 3\n}\nIgnored\n"));
        ASSERT_EQ(node.Count(), 1u);
        EXPECT_STREQ(node.ElementAt(0)->Name().c_str(), "A");
        EXPECT_NE(log.Text().find("\"Bad\" in \"Root\" is damaged"), std::string::npos) << log.Text();
    }
    // A block whose closing brace is missing fails.
    EXPECT_FALSE(ParseText(node, "Root\n{\n\tA = 1\n\tB\n\t{\n\t\tC = 2\n}\n"));
    // Blocks without children and values without braces.
    ASSERT_TRUE(ParseText(node, "Root{A=1\nB{}C=\"x\"}"));
    // A, B and C are all found with no line breaks between them.
    EXPECT_EQ(node.Count(), 3u);
    // Braces and "//" inside quoted strings stay strings.
    ASSERT_TRUE(ParseText(node, "Root\n{\n\tA = \"a{b}//c\" // note\n\tB = \"}\"\n\tC = 1\n}"));
    ASSERT_EQ(node.Count(), 3u);
    EXPECT_STREQ(node.ElementAt(0)->Value().GetString()->c_str(), "a{b}//c");
    EXPECT_STREQ(node.ElementAt(1)->Value().GetString()->c_str(), "}");
    // Chinese names and values are text.
    ASSERT_TRUE(ParseText(node, "根\n{\n\t名字 = \"值\"\n\t标题 = 中文\n}"));
    ASSERT_EQ(node.Count(), 2u);
    EXPECT_STREQ(node.ElementAt(0)->Name().c_str(), "名字");
    EXPECT_STREQ(node.ElementAt(1)->Value().GetString()->c_str(), "中文");
    // A GBK trail byte that equals a brace does not count as one.
    ASSERT_TRUE(ParseText(node, "Root\n{\n\tA = \"\x81\x7D\"\n\t\x81\x7B = 1\n}"));
    ASSERT_EQ(node.Count(), 2u);
    EXPECT_STREQ(node.ElementAt(1)->Name().c_str(), "\x81\x7B");
    // Nothing to read.
    EXPECT_FALSE(ParseText(node, "   "));
    EXPECT_FALSE(ParseText(node, "= 1"));
}

TEST(TreeNode, TextWriterRefusesWhatCannotReadBack)
{
    NxTest::LogCapture log;
    TreeNode root;
    root.Name() = "Root";
    root.AddChild("Quote")->Value().SetString("say \"hi\"");
    // out starts non-empty to show that a refused write leaves it untouched.
    String out("kept");
    EXPECT_FALSE(root.WriteText(out, 0));
    EXPECT_STREQ(out.c_str(), "kept");
    // The log names the child whose string holds a double quote.
    EXPECT_NE(log.Text().find("\"Quote\" holds a double quote"), std::string::npos) << log.Text();
    NxTest::TempDir dir;
    EXPECT_FALSE(root.Save((dir / "q.cs").c_str(), false));
    // A refused text save leaves no file behind.
    EXPECT_FALSE(NxTest::FileExists(dir / "q.cs"));
    EXPECT_TRUE(root.Save((dir / "q.bcs").c_str(), true)) << "the binary form keeps any string";
    TreeNode back;
    ASSERT_TRUE(back.Load((dir / "q.bcs").c_str()));
    // The quote survives the binary form, and the lookup by "quote" again ignores case.
    EXPECT_STREQ(back.FindChild("quote")->Value().GetString()->c_str(), "say \"hi\"");

    for (const char* pcName : {"a=b", "a{", " lead", "trail ", "a//b", "tab\x01", "q\"uote"})
    {
        // Names holding '=', '{', "//" after other text, a double quote or a control byte, or with
        // a blank at either end, are refused.
        EXPECT_FALSE(TreeNode::IsTextSafeName(String(pcName))) << pcName;
    }
    for (const char* pcName : {"Plain", "With Blank", "中文", "\x81\x7D", "/x", "// note"})
    {
        // Accepted: inner blanks, Chinese, a GBK pair whose second byte equals a brace, a single
        // slash, and a name that starts with //, which the parser turns comment lines into.
        EXPECT_TRUE(TreeNode::IsTextSafeName(String(pcName))) << pcName;
    }
}

TEST(TreeNode, FileLookupAndForms)
{
    NxTest::TempDir dir;
    TreeNode doc;
    doc.Name() = "Root";
    doc.AddChild("Key")->Value().SetInt(5);

    ASSERT_TRUE(doc.Save((dir / "scene.bcs").c_str(), true));
    TreeNode found;
    // A name without an extension finds scene.bcs.
    ASSERT_TRUE(found.Load((dir / "scene").c_str())) << "scene finds scene.bcs";
    ASSERT_TRUE(doc.Save((dir / "other.cs").c_str(), false));
    // A .xml name finds the .cs file with the same stem.
    ASSERT_TRUE(found.Load((dir / "other.xml").c_str())) << "other.xml finds other.cs";
    EXPECT_NE(found.FindChild("key"), nullptr);
    ASSERT_TRUE(doc.Save((dir / "both.xml.bcs").c_str(), true));
    ASSERT_TRUE(doc.Save((dir / "both.cs").c_str(), false));
    found.Clear();
    // With both both.xml.bcs and both.cs present, the load still succeeds.
    ASSERT_TRUE(found.Load((dir / "both.xml").c_str()));

    // The content decides the form, not the name.
    ASSERT_TRUE(doc.Save((dir / "text.bcs").c_str(), false));
    ASSERT_TRUE(found.Load((dir / "text.bcs").c_str()));
    ASSERT_TRUE(doc.Save((dir / "binary.cs").c_str(), true));
    ASSERT_TRUE(found.Load((dir / "binary.cs").c_str()));
    EXPECT_NE(found.FindChild("key"), nullptr);

    // Not documents.
    NxTest::LogCapture log;
    // A file that does not exist fails with a "no document" message.
    EXPECT_FALSE(found.Load((dir / "missing").c_str()));
    NxTest::WriteFile(dir / "short.cs", "//N");
    // Three bytes are too short for the header.
    EXPECT_FALSE(found.Load((dir / "short.cs").c_str()));
    NxTest::WriteFile(dir / "other.txt", "plain text");
    // Text without the header is not a property document.
    EXPECT_FALSE(found.Load((dir / "other.txt").c_str()));
    NxTest::WriteFile(dir / "broken.cs", "//NxA\n\nRoot\n{\n");
    // A correct header over an unclosed block is reported as damaged, together with the file name.
    EXPECT_FALSE(found.Load((dir / "broken.cs").c_str()));
    std::string sLog = log.Text();
    EXPECT_NE(sLog.find("no document"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("is not a property document"), std::string::npos) << sLog;
    EXPECT_NE(sLog.find("broken.cs\" is damaged"), std::string::npos) << sLog;
}

TEST(TreeNode, ScrambledDocumentsNeedTheKeyFile)
{
    NxTest::TempDir dir;
    TreeNode doc;
    doc.Name() = "Root";
    ASSERT_TRUE(doc.Save((dir / "doc.bcs").c_str(), true));
    ASSERT_TRUE(doc.Save((dir / "doc.cs").c_str(), false));

    ::mkdir((dir / "install").c_str(), 0700);
    ::mkdir((dir / "install/config").c_str(), 0700);
    NxTest::WriteFile(dir / "install/config/keys.cfg", "# no engine words\n");
    std::string sOld = plat::GetInstallFolder();
    plat::SetInstallFolder(dir / "install");
    // After the reset the keys come from this file, as the log naming its path shows.
    Nx::ResetEngineKeys();
    {
        NxTest::LogCapture log;
        TreeNode back;
        // The binary load fails, with a log naming the document, the key and the key file.
        EXPECT_FALSE(back.Load((dir / "doc.bcs").c_str()));
        std::string sLog = log.Text();
        EXPECT_NE(sLog.find(dir / "doc.bcs"), std::string::npos) << sLog;
        EXPECT_NE(sLog.find("engine.document.signature"), std::string::npos) << sLog;
        EXPECT_NE(sLog.find(dir / "install/config/keys.cfg"), std::string::npos) << sLog;
        EXPECT_TRUE(back.Load((dir / "doc.cs").c_str())) << "text documents need no key";
        // Without the key, writing a binary document fails too.
        EXPECT_FALSE(doc.Save((dir / "new.bcs").c_str(), true));
    }
    // The old folder and keys are restored for later tests; only EXPECT checks come before this,
    // so these lines always run.
    plat::SetInstallFolder(sOld);
    Nx::ResetEngineKeys();
}

TEST(TreeNode, DamagedInputFailsCleanly)
{
    // Nesting beyond the cap fails in both forms.
    std::string sDeep = "R";
    // 300 levels of "{N" go deeper than the cap of 256 that the log reports.
    for (int i = 0; i < 300; ++i)
        sDeep += "{N";
    sDeep += std::string(300, '}');
    TreeNode node;
    {
        NxTest::LogCapture log;
        // The text reader drops the child that is too deep, logs it and still succeeds.
        ASSERT_TRUE(node.ReadText(String(sDeep.c_str()))) << "the deep child is dropped";
        EXPECT_NE(log.Text().find("nested deeper than 256"), std::string::npos);
    }
    uint32_t uDepth = 0;
    // Following first children down counts the depth that was kept.
    for (const TreeNode* p = &node; p->Count(); p = p->ElementAt(0))
        ++uDepth;
    EXPECT_LE(uDepth, TreeNode::MAX_DEPTH);

    std::string sBinary;
    for (int i = 0; i < 300; ++i)
        sBinary += std::string("\x01N\x00\x01", 4);
    sBinary += std::string("\x01N\x00\x00", 4);
    // The same 300-level nesting in binary fails outright instead.
    EXPECT_FALSE(node.LoadFromMemory(sBinary.data(), uint32_t(sBinary.size()), true));

    // Counts larger than what is left fail before anything is sized.
    const std::string cases[] = {
        std::string("\x04Ro", 3),
        std::string("\x01R\x00\xff\xff\xff\xff\x7f", 8),
        std::string("\x01R\x00\x02\x01"
                    "A\x00\x00",
                    8),
        std::string("\x01R\x0b\xff\xff\xff\xff\x7f", 8),
        std::string(""),
    };
    // Every case must fail, including the empty buffer.
    for (const std::string& s : cases)
        EXPECT_FALSE(node.LoadFromMemory(s.data(), uint32_t(s.size()), true))
            << NxTest::Hex(s.data(), s.size());
    const std::string ok("\x01R\x00\x01\x01"
                         "A\x02\x05\x00\x00\x00\x00",
                         12);
    // A well-formed document still loads after the failures, and its child A holds 5.
    ASSERT_TRUE(node.LoadFromMemory(ok.data(), uint32_t(ok.size()), true));
    int32_t i = 0;
    ASSERT_TRUE(node.FindChild("a")->Value().GetInt(i));
    EXPECT_EQ(i, 5);
}
