/*
 * Exercises a binary tree of TUtBTreeElement nodes through a one-letter element type: three
 * traversal orders driven by one cursor, value searches from that cursor, a save and load byte
 * stream, and the editing calls that add, replace, detach, clone and remove subtrees. Named writes
 * its letter as the header and the next letter as the body, so saved bytes show both the shape and
 * the order of bodies. Build makes a six-element tree that two tests share, and Walk and Saved
 * turn a tree into a string to compare.
 */
#include "Utility/TUtBTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// An element whose header is one letter, its name.
class Named : public TUtBTreeElement
{
public:
    // m_iValue is the base element's search value, compared by TUtBTreeCompareInt or
    // TUtBTreeCompareFloat in FindFrom and FindNext.
    explicit Named(char c, intptr_t iValue = 0) : m_c(c) { m_iValue = iValue; }
    void WriteHeader(FILE* p) override { std::fputc(m_c, p); }
    void WriteBody(FILE* p) override { std::fputc(m_c + 1, p); }
    // Keeps the body byte it read, so a loaded tree shows which body each element received.
    void ReadBody(FILE* p) override { m_cBody = static_cast<char>(std::fgetc(p)); }
    char m_c;
    char m_cBody = 0;
};

// Creator handed to Load: reads one header letter and returns null at the end of the stream.
TUtBTreeElement* MakeNamed(FILE* p)
{
    const int c = std::fgetc(p);
    return c == EOF ? nullptr : new Named(static_cast<char>(c));
}

// Copy used by CloneRight: keeps the letter and value, but none of the links.
TUtBTreeElement* CloneNamed(const TUtBTreeElement* p)
{
    return new Named(static_cast<const Named*>(p)->m_c, p->m_iValue);
}

std::string Walk(TUtBTree& kTree, TUtBTree::Order eOrder)
{
    kTree.SetOrder(eOrder);
    std::string s;
    for (TUtBTreeElement* p = kTree.First(); p; p = kTree.Next())
        s += static_cast<Named*>(p)->m_c;
    return s;
}

// a
// ├ b
// │ └ (right) d
// └ c
//   ├ e
//   └ f
void Build(TUtBTree& kTree)
{
    auto* a = new Named('a', 1);
    auto* b = new Named('b', 2);
    auto* c = new Named('c', 3);
    auto* e = new Named('e', 2);
    kTree.AddLeft(nullptr, a);
    kTree.AddLeft(a, b);
    kTree.AddRight(a, c);
    kTree.AddRight(b, new Named('d', 4));
    kTree.AddLeft(c, e);
    kTree.AddRight(c, new Named('f', 5));
}

std::string Saved(TUtBTree& kTree)
{
    FILE* p = std::tmpfile();
    kTree.Save(p);
    // After Save, ftell is the number of bytes written; it sizes the string before the rewind
    // reads them back.
    std::string s(static_cast<size_t>(std::ftell(p)), '\0');
    std::rewind(p);
    EXPECT_EQ(std::fread(&s[0], 1, s.size(), p), s.size());
    std::fclose(p);
    return s;
}
} // namespace

TEST(BTree, TraversalOrdersAndTheirCursor)
{
    TUtBTree kTree;
    Build(kTree);
    EXPECT_EQ(kTree.GetCount(), 6);
    // After d (a left child's right child) pre-order goes on at a's right child.
    EXPECT_EQ(Walk(kTree, TUtBTree::PRE_ORDER), "abdcef");
    EXPECT_EQ(Walk(kTree, TUtBTree::IN_ORDER), "bdaecf");
    EXPECT_EQ(Walk(kTree, TUtBTree::POST_ORDER), "dbefca");

    kTree.SetOrder(TUtBTree::PRE_ORDER);
    kTree.First();
    TUtBTreeElement* p = kTree.FindFrom(2, &TUtBTreeCompareInt);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<Named*>(p)->m_c, 'b');
    // FindFrom counts the element under the cursor, so the repeat call returns b again; FindNext
    // starts after it, finds e (value 2), and then finds nothing.
    EXPECT_EQ(kTree.FindFrom(2, &TUtBTreeCompareInt), p); // the cursor itself counts
    p = kTree.FindNext(2, &TUtBTreeCompareInt);
    EXPECT_EQ(static_cast<Named*>(p)->m_c, 'e');
    EXPECT_EQ(kTree.FindNext(2, &TUtBTreeCompareInt), nullptr);

    float f = 2.5f;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    // f's value holds the bit pattern of 2.5f, so TUtBTreeCompareFloat reads both sides as that
    // float.
    kTree.GetRoot()->m_pRight->m_pRight->m_iValue = static_cast<intptr_t>(u);
    kTree.First();
    p = kTree.FindFrom(static_cast<intptr_t>(u), &TUtBTreeCompareFloat);
    EXPECT_EQ(static_cast<Named*>(p)->m_c, 'f');
    EXPECT_EQ(TUtBTreeCompareInt(3, 2), 1);
    EXPECT_EQ(TUtBTreeCompareInt(-3, 2), -1);
}

TEST(BTree, ShapeSavesAndLoadsBack)
{
    // a with a leaf on the left and, on the right, an element with two leaves.
    TUtBTree kTree;
    auto* a = new Named('a');
    auto* c = new Named('c');
    kTree.SetRoot(a);
    kTree.AddLeft(a, new Named('b'));
    kTree.AddRight(a, c);
    kTree.AddLeft(c, new Named('e'));
    kTree.AddRight(c, new Named('f'));
    const std::string sBytes = Saved(kTree);
    // Headers come pre-order, each followed by 0 for an element with children or 1 for a leaf (a,
    // c inner; b, e, f leaves). Then the bodies follow, each the letter after its header: b, c, d,
    // f, g. That is 10 + 5 = 15 bytes.
    EXPECT_EQ(sBytes, std::string("a\0b\1c\0e\1f\1bcdfg", 15));

    FILE* p = std::tmpfile();
    std::fwrite(sBytes.data(), 1, sBytes.size(), p);
    std::rewind(p);
    TUtBTree kBack;
    ASSERT_TRUE(kBack.Load(&MakeNamed, p));
    std::fclose(p);
    EXPECT_EQ(kBack.GetCount(), 5);
    EXPECT_EQ(Walk(kBack, TUtBTree::PRE_ORDER), "abcef");
    // c's body is 'd', the letter after its header.
    EXPECT_EQ(static_cast<Named*>(kBack.GetRoot()->m_pRight)->m_cBody, 'd');
    EXPECT_EQ(Saved(kBack), sBytes);

    // A stream that ends early, or nests without end, loads nothing.
    for (const std::string& sBad : {sBytes.substr(0, 5), std::string(100000, '\0')})
    {
        FILE* q = std::tmpfile();
        std::fwrite(sBad.data(), 1, sBad.size(), q);
        std::rewind(q);
        TUtBTree kBad;
        EXPECT_FALSE(kBad.Load(&MakeNamed, q));
        EXPECT_EQ(kBad.GetRoot(), nullptr);
        EXPECT_EQ(kBad.GetCount(), 0);
        std::fclose(q);
    }
}

TEST(BTree, EditingKeepsCountsLinksAndLeafFlags)
{
    TUtBTree kTree;
    Build(kTree);
    TUtBTreeElement* c = kTree.GetRoot()->m_pRight;

    // Replacing hands the old children and the leaf flag to the new element.
    auto* g = new Named('g');
    // c is replaced by g, which takes over e and f, so the count stays 6.
    ASSERT_TRUE(kTree.ReplaceRight(kTree.GetRoot(), g));
    EXPECT_EQ(g->m_pLeft->m_pParent, g);
    EXPECT_FALSE(g->m_bIsLeaf);
    EXPECT_EQ(Walk(kTree, TUtBTree::PRE_ORDER), "abdgef");
    EXPECT_EQ(kTree.GetCount(), 6);
    (void)c;

    // A taken side refuses an add.
    Named kSpare('x');
    // kSpare lives on the stack; the add is refused, so the tree never takes it.
    EXPECT_FALSE(kTree.AddLeft(kTree.GetRoot(), &kSpare));
    EXPECT_EQ(kTree.FindParent(g->m_pRight), g);

    TUtBTreeElement* b = kTree.GetRoot()->m_pLeft;
    // Detaching b takes b and d out of the count (6 to 4) and frees the root's left side, so the
    // subtree can be attached back there.
    TUtBTreeElement* pSub = kTree.DetachSubtree(b);
    EXPECT_EQ(kTree.GetCount(), 4);
    EXPECT_EQ(pSub->m_pParent, nullptr);
    ASSERT_TRUE(kTree.AttachLeftSubtree(kTree.GetRoot(), pSub));
    EXPECT_EQ(kTree.GetCount(), 6);

    // Clones land on the same side under the target.
    auto* h = new Named('h');
    kTree.AddRight(b->m_pRight, h);
    // The walk shows the root's right subtree (g, e, f) copied through CloneNamed and hung on h's
    // right; with h added, 6 + 1 + 3 = 10.
    kTree.CloneRight(kTree.GetRoot(), h, &CloneNamed);
    EXPECT_EQ(kTree.GetCount(), 10);
    EXPECT_EQ(Walk(kTree, TUtBTree::PRE_ORDER), "abdhgefgef");

    // Removing b drops its whole subtree of b, d, h and the cloned g, e, f, leaving 4.
    kTree.Remove(b);
    EXPECT_EQ(kTree.GetCount(), 4);
    EXPECT_EQ(kTree.GetRoot()->m_pLeft, nullptr);
    kTree.Remove(kTree.GetRoot());
    EXPECT_EQ(kTree.GetCount(), 0);
    EXPECT_EQ(kTree.GetRoot(), nullptr);

    // On an empty tree a null parent makes the root.
    EXPECT_TRUE(kTree.AddLeft(nullptr, new Named('r')));
    EXPECT_EQ(kTree.GetCount(), 1);
    // The new root has no children, so it is flagged as a leaf.
    EXPECT_TRUE(kTree.GetRoot()->m_bIsLeaf);
}
