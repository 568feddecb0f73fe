#include "scene/NxResource.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Nx::Resource;
using Nx::TreeNode;

namespace
{
// A document of one entry saved under a path.
void WriteDocument(const std::string& sPath, const char* pcKey)
{
    TreeNode doc;
    doc.Name() = "Root";
    doc.AddChild(pcKey)->Value().SetInt(1);
    ASSERT_TRUE(doc.Save(sPath.c_str(), false));
}

// A "Resource" entry with the given children: "Source" paths and "Serializable" flags.
void AddSource(TreeNode& entry, const std::string& sPath)
{
    entry.AddChild("Source")->Value().SetString(sPath.c_str());
}
void AddSerializable(TreeNode& entry, bool b)
{
    entry.AddChild("serializable")->Value().SetBool(b);
}
} // namespace

TEST(Resource, CreatedByNameIsNotWrittenBack)
{
    NxTest::TempDir dir;
    WriteDocument(dir / "res.cs", "A");
    Resource named((dir / "res").c_str());
    EXPECT_TRUE(named.HasContent());
    EXPECT_FALSE(named.IsSerializable());
    EXPECT_FALSE(named.ShouldSave());
    EXPECT_STREQ(named.GetSource().c_str(), (dir / "res").c_str());
    TreeNode parent;
    parent.Name() = "Core";
    named.Save(parent);
    EXPECT_EQ(parent.Count(), 0u);

    Resource missing((dir / "none").c_str());
    EXPECT_FALSE(missing.HasContent());
    EXPECT_TRUE(missing.GetSource().IsEmpty());
}

TEST(Resource, SourceIsSkippedForContentUnlessForced)
{
    NxTest::TempDir dir;
    WriteDocument(dir / "first.cs", "First");
    WriteDocument(dir / "second.cs", "Second");
    Resource r((dir / "first").c_str());
    TreeNode entry;
    entry.Name() = "Resource";
    AddSource(entry, dir / "second");
    r.Load(entry, false);
    EXPECT_NE(r.GetDocument().FindChild("First"), nullptr) << "content stays without force";
    EXPECT_FALSE(r.IsSerializable());
    r.Load(entry, true);
    EXPECT_NE(r.GetDocument().FindChild("Second"), nullptr);
    EXPECT_TRUE(r.IsSerializable());
    EXPECT_STREQ(r.GetSource().c_str(), (dir / "second").c_str());
}

TEST(Resource, OrderOfSourceAndSerializable)
{
    NxTest::TempDir dir;
    WriteDocument(dir / "doc.cs", "A");
    {
        Resource r((dir / "empty").c_str());
        TreeNode entry;
        AddSource(entry, dir / "doc");
        AddSerializable(entry, false);
        EXPECT_TRUE(r.Load(entry, false));
        EXPECT_TRUE(r.HasContent());
        EXPECT_FALSE(r.ShouldSave()) << "Source, then Serializable = false";
    }
    {
        Resource r((dir / "empty").c_str());
        TreeNode entry;
        AddSerializable(entry, false);
        AddSource(entry, dir / "doc");
        r.Load(entry, false);
        EXPECT_TRUE(r.ShouldSave()) << "the later Source makes it serializable again";
        TreeNode parent;
        parent.Name() = "Core";
        r.Save(parent);
        ASSERT_EQ(parent.Count(), 1u);
        const TreeNode& saved = *parent.ElementAt(0);
        EXPECT_STREQ(saved.Name().c_str(), "Resource");
        EXPECT_STREQ(saved.Value().GetString()->c_str(), (dir / "empty").c_str());
        ASSERT_EQ(saved.Count(), 1u);
        EXPECT_STREQ(saved.ElementAt(0)->Name().c_str(), "Source");
        EXPECT_STREQ(saved.ElementAt(0)->Value().GetString()->c_str(), (dir / "doc").c_str());
    }
    {
        // A value that is not a bool leaves the flag as it was.
        Resource r((dir / "empty").c_str());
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
    WriteDocument(dir / "doc.cs", "A");
    Resource r((dir / "empty").c_str());
    TreeNode entry;
    AddSource(entry, dir / "doc");
    r.Load(entry, false);
    ASSERT_TRUE(r.HasContent());

    TreeNode broken;
    AddSource(broken, dir / "missing");
    r.Load(broken, true);
    EXPECT_FALSE(r.HasContent());
    EXPECT_STREQ(r.GetSource().c_str(), (dir / "doc").c_str());
}
