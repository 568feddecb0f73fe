// A binary tree of polymorphic elements with parent links: three traversal
// orders with a stored cursor, searches through a comparison callback, deep
// copies through a cloning callback, and the tree's shape saved to and loaded
// from a stdio stream with per-element hooks.
#pragma once

#include <cstdint>
#include <cstdio>

class TUtBTreeElement
{
public:
    TUtBTreeElement() = default;
    TUtBTreeElement(const TUtBTreeElement&) = delete;
    TUtBTreeElement& operator=(const TUtBTreeElement&) = delete;
    // Destroys both children first.
    virtual ~TUtBTreeElement();
    virtual void WriteHeader(FILE* pStream) {}
    virtual void WriteBody(FILE* pStream) {}
    virtual void ReadBody(FILE* pStream) {}

    // Link a child on a free side: false (the child still adopted) when the side is taken.
    bool AttachLeft(TUtBTreeElement* pChild);
    bool AttachRight(TUtBTreeElement* pChild);
    // The new child takes over the old one's children and leaf flag; the old
    // one is destroyed without them.
    bool ReplaceLeft(TUtBTreeElement* pChild);
    bool ReplaceRight(TUtBTreeElement* pChild);
    // Unlinks from the parent and answers the former parent.
    TUtBTreeElement* Detach();

    intptr_t m_iValue = 0; // what the searches compare
    TUtBTreeElement* m_pParent = nullptr;
    TUtBTreeElement* m_pLeft = nullptr;
    TUtBTreeElement* m_pRight = nullptr;
    bool m_bIsLeaf = true;

private:
    bool _Attach(TUtBTreeElement*& rSide, TUtBTreeElement* pChild);
    bool _Replace(TUtBTreeElement*& rSide, TUtBTreeElement* pChild);
};

// 1 when the first is greater, 0 when equal, -1 when smaller.
typedef int (*TUtBTreeCompare)(intptr_t iValue, intptr_t iKey);
int TUtBTreeCompareInt(intptr_t iValue, intptr_t iKey);
// The low 32 bits of both words as floats.
int TUtBTreeCompareFloat(intptr_t iValue, intptr_t iKey);

// Makes the element whose header starts at the stream's position (null on failure).
typedef TUtBTreeElement* (*TUtBTreeFactory)(FILE* pStream);
// A copy of an element, without its links.
typedef TUtBTreeElement* (*TUtBTreeClone)(const TUtBTreeElement* pSource);

class TUtBTree
{
public:
    enum Order
    {
        PRE_ORDER = 0,
        IN_ORDER = 1,
        POST_ORDER = 2,
    };
    // Deepest tree a stream may describe: a stream of zero bytes would
    // otherwise nest once per byte.
    static constexpr int MAX_LOAD_DEPTH = 4096;

    TUtBTree() = default;
    ~TUtBTree() { Clear(); }
    TUtBTree(const TUtBTree&) = delete;
    TUtBTree& operator=(const TUtBTree&) = delete;

    bool SetRoot(TUtBTreeElement* pElement);
    bool ReplaceRoot(TUtBTreeElement* pElement);
    // A null parent means the root.
    bool AddLeft(TUtBTreeElement* pParent, TUtBTreeElement* pElement);
    bool AddRight(TUtBTreeElement* pParent, TUtBTreeElement* pElement);
    bool ReplaceLeft(TUtBTreeElement* pParent, TUtBTreeElement* pElement);
    bool ReplaceRight(TUtBTreeElement* pParent, TUtBTreeElement* pElement);
    // Whole subtrees hung in place; their size joins the count.
    bool AttachRootSubtree(TUtBTreeElement* pElement);
    bool AttachLeftSubtree(TUtBTreeElement* pParent, TUtBTreeElement* pElement);
    void Remove(TUtBTreeElement* pElement);
    TUtBTreeElement* DetachSubtree(TUtBTreeElement* pElement);
    void Clear();
    int Recount();
    TUtBTreeElement* FindParent(TUtBTreeElement* pElement);

    void SetOrder(Order eOrder) { m_eOrder = eOrder; }
    TUtBTreeElement* First();
    TUtBTreeElement* Next();
    TUtBTreeElement* FindFrom(intptr_t iKey, TUtBTreeCompare pfnCompare);
    TUtBTreeElement* FindNext(intptr_t iKey, TUtBTreeCompare pfnCompare);

    void CloneLeft(const TUtBTreeElement* pSource, TUtBTreeElement* pTargetParent, TUtBTreeClone pfnClone);
    void CloneRight(const TUtBTreeElement* pSource, TUtBTreeElement* pTargetParent, TUtBTreeClone pfnClone);

    bool Save(FILE* pStream);
    // Replaces the tree; on a short or too deep stream nothing is kept.
    bool Load(TUtBTreeFactory pfnFactory, FILE* pStream);

    int GetCount() const { return m_iCount; }
    TUtBTreeElement* GetRoot() const { return m_pRoot; }
    TUtBTreeElement* GetCurrent() const { return m_pCurrent; }

private:
    TUtBTreeElement* _Step(TUtBTreeElement* pElement) const;
    TUtBTreeElement* _Start() const;
    bool _Add(TUtBTreeElement* pParent, TUtBTreeElement* pElement, bool bLeft);
    TUtBTreeElement* _LoadShape(TUtBTreeFactory pfnFactory, FILE* pStream, int iDepth, bool& rbFailed);

    int m_iCount = 0;
    TUtBTreeElement* m_pRoot = nullptr;
    Order m_eOrder = PRE_ORDER;
    TUtBTreeElement* m_pCurrent = nullptr;
};
