/*
 * Tests how Nx::Resource gets its content and whether it is written back. Each test makes a
 * temporary folder, sets it as the data folder, and writes small documents into it. A resource
 * either loads the document with its own name or is loaded from a "Resource" entry whose Source
 * and Serializable children are applied in the order they appear. The checks then read the loaded
 * content, the kept source, the serializable flag, and what Save adds to a parent node.
 */
#include "core/NxResource.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

using Nx::Resource;
using Nx::TreeNode;

namespace
{
// A document of one entry saved under a path.
void WriteDocument(const std::string& sPath, const char* pcKey)
{
    // Each document holds one child named by the key, so a test can tell which file was loaded by
    // looking up that key.
    TreeNode doc;
    doc.Name() = "Root";
    doc.AddChild(pcKey)->Value().SetInt(1);
    // A fatal assertion in a void helper returns only from the helper, so the calling test keeps
    // running after a failed save.
    ASSERT_TRUE(doc.Save(sPath.c_str(), false));
}

// A "Resource" entry with the given children: "Source" paths and "Serializable" flags.
void AddSource(TreeNode& entry, const std::string& sPath)
{
    entry.AddChild("Source")->Value().SetString(sPath.c_str());
}
void AddSerializable(TreeNode& entry, bool b)
{
    // The key is lowercase, unlike the "Serializable" written elsewhere; the second block of
    // OrderOfSourceAndSerializable only passes if this key is still read.
    entry.AddChild("serializable")->Value().SetBool(b);
}

} // namespace

TEST(Resource, CreatedByNameIsNotWrittenBack)
{
    NxTest::TempDir dir;
    NxTest::InDataFolder folder(dir.Path());
    WriteDocument(dir / "res.cs", "A");
    // A resource built by name loads "res.cs" but is not marked serializable, so Save below must
    // add nothing to the parent.
    Resource named("res");
    EXPECT_TRUE(named.HasContent());
    EXPECT_FALSE(named.IsSerializable());
    EXPECT_FALSE(named.ShouldSave());
    EXPECT_STREQ(named.GetSource().c_str(), "res");
    TreeNode parent;
    parent.Name() = "Core";
    named.Save(parent);
    EXPECT_EQ(parent.Count(), 0u);

    // Without "none.cs" there is no content, and the source stays empty rather than taking the
    // name.
    Resource missing("none");
    EXPECT_FALSE(missing.HasContent());
    EXPECT_TRUE(missing.GetSource().IsEmpty());
}

TEST(Resource, SourceIsSkippedForContentUnlessForced)
{
    NxTest::TempDir dir;
    NxTest::InDataFolder folder(dir.Path());
    WriteDocument(dir / "first.cs", "First");
    WriteDocument(dir / "second.cs", "Second");
    Resource r("first");
    TreeNode entry;
    entry.Name() = "Resource";
    AddSource(entry, "second");
    // The resource already holds "first", so an unforced Load leaves both content and flag alone;
    // the forced Load replaces the content, takes "second" as its source and becomes serializable.
    r.Load(entry, false);
    EXPECT_NE(r.GetDocument().FindChild("First"), nullptr) << "content stays without force";
    EXPECT_FALSE(r.IsSerializable());
    r.Load(entry, true);
    EXPECT_NE(r.GetDocument().FindChild("Second"), nullptr);
    EXPECT_TRUE(r.IsSerializable());
    EXPECT_STREQ(r.GetSource().c_str(), "second");
}

TEST(Resource, OrderOfSourceAndSerializable)
{
    NxTest::TempDir dir;
    NxTest::InDataFolder folder(dir.Path());
    WriteDocument(dir / "doc.cs", "A");
    {
        // No "empty.cs" exists, so the resource starts without content and the Source loads even
        // without force.
        Resource r("empty");
        TreeNode entry;
        AddSource(entry, "doc");
        AddSerializable(entry, false);
        EXPECT_TRUE(r.Load(entry, false));
        EXPECT_TRUE(r.HasContent());
        EXPECT_FALSE(r.ShouldSave()) << "Source, then Serializable = false";
    }
    {
        Resource r("empty");
        TreeNode entry;
        // Children apply in order: the false flag comes first and the later Source sets it back to
        // serializable.
        AddSerializable(entry, false);
        AddSource(entry, "doc");
        r.Load(entry, false);
        EXPECT_TRUE(r.ShouldSave()) << "the later Source makes it serializable again";
        TreeNode parent;
        parent.Name() = "Core";
        // Save writes one "Resource" node whose value is the resource's name and whose only child
        // is its Source, with no Serializable child.
        r.Save(parent);
        ASSERT_EQ(parent.Count(), 1u);
        const TreeNode& saved = *parent.ElementAt(0);
        EXPECT_STREQ(saved.Name().c_str(), "Resource");
        EXPECT_STREQ(saved.Value().GetString()->c_str(), "empty");
        ASSERT_EQ(saved.Count(), 1u);
        EXPECT_STREQ(saved.ElementAt(0)->Name().c_str(), "Source");
        EXPECT_STREQ(saved.ElementAt(0)->Value().GetString()->c_str(), "doc");
    }
    {
        // A value that is not a bool leaves the flag as it was.
        Resource r("empty");
        r.SetSerializable(true);
        TreeNode entry;
        entry.AddChild("Serializable")->Value().SetString("maybe");
        r.Load(entry, false);
        EXPECT_TRUE(r.IsSerializable());
    }
}

TEST(Resource, UnreadableSourceLeavesItEmptyAndKeepsTheOldSource)
{
    NxTest::TempDir dir;
    NxTest::InDataFolder folder(dir.Path());
    WriteDocument(dir / "doc.cs", "A");
    Resource r("empty");
    TreeNode entry;
    AddSource(entry, "doc");
    r.Load(entry, false);
    ASSERT_TRUE(r.HasContent());

    TreeNode broken;
    AddSource(broken, "missing");
    // A forced load from an unreadable source drops the content but keeps "doc" as the source.
    r.Load(broken, true);
    EXPECT_FALSE(r.HasContent());
    EXPECT_STREQ(r.GetSource().c_str(), "doc");
}

// A source from a document that leaves the data folder is refused before any
// file is looked at, and the resource keeps its old source.
TEST(Resource, SourcesOutsideTheDataFolderAreRefused)
{
    NxTest::TempDir dir;
    WriteDocument(dir / "outside.cs", "Outside");
    // The data folder is dir/data, so "outside.cs" sits one level above it.
    ASSERT_EQ(mkdir((dir / "data").c_str(), 0700), 0);
    WriteDocument(dir / "data/inside.cs", "Inside");
    ASSERT_EQ(mkdir((dir / "data/sub").c_str(), 0700), 0);
    NxTest::InDataFolder folder(dir / "data");
    NxTest::LogCapture log;

    Resource r("inside");
    ASSERT_TRUE(r.HasContent());
    // The paths are an absolute path, ".." steps with either slash, a leading backslash and a
    // drive prefix; each must be refused.
    for (const std::string& sSource :
         {dir / "outside", std::string("../outside"), std::string("sub/../../outside"),
          std::string("sub\\..\\..\\outside"), std::string("\\outside"), std::string("C:outside")})
    {
        TreeNode entry;
        AddSource(entry, sSource);
        r.Load(entry, true);
        EXPECT_FALSE(r.HasContent()) << sSource;
        EXPECT_STREQ(r.GetSource().c_str(), "inside") << sSource;
        // Construction by name goes through the same check, so none of these paths gives content
        // there either.
        EXPECT_FALSE(Resource(sSource.c_str()).HasContent()) << sSource;
    }
    // Any ".." part is refused, even one that comes back; a "." part is harmless.
    TreeNode back;
    // "sub/../inside" would resolve to "inside" within the folder, but the ".." part alone causes
    // the refusal.
    AddSource(back, "sub/../inside");
    r.Load(back, true);
    EXPECT_FALSE(r.HasContent());
    TreeNode inside;
    // The backslash counts as a separator here, and the "." part leaves the path inside the
    // folder.
    AddSource(inside, ".\\inside");
    r.Load(inside, true);
    EXPECT_TRUE(r.HasContent());
    // The warning quotes the path as written in the entry.
    EXPECT_NE(log.Text().find("[WARNING] Resource::LoadFrom(): \"../outside\" lies outside the data folder"),
              std::string::npos)
        << log.Text();
}
