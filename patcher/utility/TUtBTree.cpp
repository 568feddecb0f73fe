/*
 * Keeps a binary tree of TUtBTreeElement nodes linked by parent, left and right pointers, where
 * each element's destructor deletes both children, so deleting one element frees its whole
 * subtree. TUtBTree holds the root, an element count and a cursor m_pCurrent. The cursor walks the
 * tree in the order set by m_eOrder through _Start and _Step, which climb parent links instead of
 * using a stack. Save writes every header and leaf flag in pre-order and then every body. Load
 * rebuilds the shape through a factory and then reads the bodies in the same pre-order.
 */
#include "Utility/TUtBTree.h"

#include <cstring>

namespace
{
int CountBelow(const TUtBTreeElement* p)
{
    // Counts the element and every descendant recursively, so the cost grows with the subtree's
    // size.
    return p ? 1 + CountBelow(p->m_pLeft) + CountBelow(p->m_pRight) : 0;
}

// Links cleared: the element stands alone as a leaf.
void MakeLone(TUtBTreeElement* p)
{
    p->m_pParent = p->m_pLeft = p->m_pRight = nullptr;
    p->m_bIsLeaf = true;
}

TUtBTreeElement* Leftmost(TUtBTreeElement* p)
{
    while (p && p->m_pLeft)
        p = p->m_pLeft;
    return p;
}

// The first element of a subtree in post-order: left whenever possible, else right.
TUtBTreeElement* FirstLeaf(TUtBTreeElement* p)
{
    while (p && (p->m_pLeft || p->m_pRight))
        p = p->m_pLeft ? p->m_pLeft : p->m_pRight;
    return p;
}
} // namespace

TUtBTreeElement::~TUtBTreeElement()
{
    delete m_pLeft;
    delete m_pRight;
}

bool TUtBTreeElement::_Attach(TUtBTreeElement*& rSide, TUtBTreeElement* pChild)
{
    // The child's parent is set and its own children are dropped before the occupied check, so a
    // refused child is still changed.
    pChild->m_pParent = this;
    pChild->m_pLeft = pChild->m_pRight = nullptr;
    m_bIsLeaf = false;
    if (rSide)
        return false;
    rSide = pChild;
    return true;
}

bool TUtBTreeElement::AttachLeft(TUtBTreeElement* pChild)
{
    return _Attach(m_pLeft, pChild);
}

bool TUtBTreeElement::AttachRight(TUtBTreeElement* pChild)
{
    return _Attach(m_pRight, pChild);
}

bool TUtBTreeElement::_Replace(TUtBTreeElement*& rSide, TUtBTreeElement* pChild)
{
    if (!rSide)
        return _Attach(rSide, pChild);
    // The new child takes over the old child's subtree. The old child's links are cleared before
    // it is deleted, so its destructor does not free the grandchildren.
    TUtBTreeElement* pOld = rSide;
    pChild->m_pLeft = pOld->m_pLeft;
    pChild->m_pRight = pOld->m_pRight;
    pChild->m_bIsLeaf = pOld->m_bIsLeaf;
    if (pChild->m_pLeft)
        pChild->m_pLeft->m_pParent = pChild;
    if (pChild->m_pRight)
        pChild->m_pRight->m_pParent = pChild;
    pChild->m_pParent = this;
    pOld->m_pLeft = pOld->m_pRight = nullptr;
    delete pOld;
    rSide = pChild;
    return true;
}

bool TUtBTreeElement::ReplaceLeft(TUtBTreeElement* pChild)
{
    return _Replace(m_pLeft, pChild);
}

bool TUtBTreeElement::ReplaceRight(TUtBTreeElement* pChild)
{
    return _Replace(m_pRight, pChild);
}

TUtBTreeElement* TUtBTreeElement::Detach()
{
    TUtBTreeElement* pParent = m_pParent;
    if (pParent)
    {
        if (pParent->m_pLeft == this)
            pParent->m_pLeft = nullptr;
        if (pParent->m_pRight == this)
            pParent->m_pRight = nullptr;
        // The parent becomes a leaf again once neither side holds a child.
        pParent->m_bIsLeaf = !pParent->m_pLeft && !pParent->m_pRight;
    }
    m_pParent = nullptr;
    return pParent;
}

int TUtBTreeCompareInt(intptr_t iValue, intptr_t iKey)
{
    // Both values are cut to int before comparing; the result is 1, 0 or -1.
    const int a = static_cast<int>(iValue), b = static_cast<int>(iKey);
    return a > b ? 1 : (a == b ? 0 : -1);
}

int TUtBTreeCompareFloat(intptr_t iValue, intptr_t iKey)
{
    // The low 32 bits of each value are read as the bit pattern of a float.
    const uint32_t ua = static_cast<uint32_t>(iValue), ub = static_cast<uint32_t>(iKey);
    float a, b;
    std::memcpy(&a, &ua, sizeof(a));
    std::memcpy(&b, &ub, sizeof(b));
    return a > b ? 1 : (a == b ? 0 : -1);
}

// ---------------------------------------------------------------------------

bool TUtBTree::SetRoot(TUtBTreeElement* pElement)
{
    // Refuses when a root already exists; the element is unlinked first, so only it is counted.
    if (m_pRoot || !pElement)
        return false;
    MakeLone(pElement);
    m_pRoot = pElement;
    ++m_iCount;
    return true;
}

bool TUtBTree::ReplaceRoot(TUtBTreeElement* pElement)
{
    if (!m_pRoot)
        return SetRoot(pElement);
    // The count stays the same: the new element takes over the old root's children, and only the
    // old root is deleted.
    TUtBTreeElement* pOld = m_pRoot;
    pElement->m_pParent = nullptr;
    pElement->m_pLeft = pOld->m_pLeft;
    pElement->m_pRight = pOld->m_pRight;
    pElement->m_bIsLeaf = pOld->m_bIsLeaf;
    if (pElement->m_pLeft)
        pElement->m_pLeft->m_pParent = pElement;
    if (pElement->m_pRight)
        pElement->m_pRight->m_pParent = pElement;
    pOld->m_pLeft = pOld->m_pRight = nullptr;
    // The cursor is cleared so that it never points at the deleted old root.
    if (m_pCurrent == pOld)
        m_pCurrent = nullptr;
    delete pOld;
    m_pRoot = pElement;
    return true;
}

bool TUtBTree::_Add(TUtBTreeElement* pParent, TUtBTreeElement* pElement, bool bLeft)
{
    if (!pParent)
        return SetRoot(pElement);
    TUtBTreeElement*& rSide = bLeft ? pParent->m_pLeft : pParent->m_pRight;
    if (rSide || !pElement)
        return false;
    MakeLone(pElement);
    pElement->m_pParent = pParent;
    rSide = pElement;
    pParent->m_bIsLeaf = false;
    ++m_iCount;
    return true;
}

bool TUtBTree::AddLeft(TUtBTreeElement* pParent, TUtBTreeElement* pElement)
{
    return _Add(pParent, pElement, true);
}

bool TUtBTree::AddRight(TUtBTreeElement* pParent, TUtBTreeElement* pElement)
{
    return _Add(pParent, pElement, false);
}

bool TUtBTree::ReplaceLeft(TUtBTreeElement* pParent, TUtBTreeElement* pElement)
{
    if (!pParent)
        return ReplaceRoot(pElement);
    // Only filling an empty side adds one to the count; a replaced element hands its subtree to
    // the new one.
    const bool bNew = !pParent->m_pLeft;
    if (pParent->m_pLeft == m_pCurrent)
        m_pCurrent = nullptr;
    pParent->ReplaceLeft(pElement);
    if (bNew)
        ++m_iCount;
    return true;
}

bool TUtBTree::ReplaceRight(TUtBTreeElement* pParent, TUtBTreeElement* pElement)
{
    if (!pParent)
        return ReplaceRoot(pElement);
    const bool bNew = !pParent->m_pRight;
    if (pParent->m_pRight == m_pCurrent)
        m_pCurrent = nullptr;
    pParent->ReplaceRight(pElement);
    if (bNew)
        ++m_iCount;
    return true;
}

bool TUtBTree::AttachRootSubtree(TUtBTreeElement* pElement)
{
    if (m_pRoot || !pElement)
        return false;
    pElement->m_pParent = nullptr;
    m_pRoot = pElement;
    // The whole subtree is adopted as it stands, so every element in it is counted.
    m_iCount += CountBelow(pElement);
    return true;
}

bool TUtBTree::AttachLeftSubtree(TUtBTreeElement* pParent, TUtBTreeElement* pElement)
{
    if (!pParent)
        return AttachRootSubtree(pElement);
    if (pParent->m_pLeft || !pElement)
        return false;
    pElement->m_pParent = pParent;
    pParent->m_pLeft = pElement;
    pParent->m_bIsLeaf = false;
    m_iCount += CountBelow(pElement);
    return true;
}

void TUtBTree::Remove(TUtBTreeElement* pElement)
{
    if (!pElement)
        return;
    // Removing the root empties the tree.
    if (pElement == m_pRoot)
    {
        Clear();
        return;
    }
    pElement->Detach();
    // The cursor may lie inside the deleted subtree, so it is cleared and the count is rebuilt.
    m_pCurrent = nullptr;
    delete pElement;
    Recount();
}

TUtBTreeElement* TUtBTree::DetachSubtree(TUtBTreeElement* pElement)
{
    if (!pElement)
        return nullptr;
    // The caller now owns the returned subtree; the tree no longer counts or frees it.
    if (!pElement->m_pParent && pElement == m_pRoot)
        m_pRoot = nullptr;
    else
        pElement->Detach();
    m_pCurrent = nullptr;
    Recount();
    return pElement;
}

void TUtBTree::Clear()
{
    delete m_pRoot;
    m_pRoot = nullptr;
    m_pCurrent = nullptr;
    m_iCount = 0;
}

int TUtBTree::Recount()
{
    m_iCount = CountBelow(m_pRoot);
    return m_iCount;
}

TUtBTreeElement* TUtBTree::FindParent(TUtBTreeElement* pElement)
{
    // Walks the whole tree with a local pointer in the current order, leaving the cursor alone.
    for (TUtBTreeElement* p = _Start(); p; p = _Step(p))
    {
        if (p->m_pLeft == pElement || p->m_pRight == pElement)
            return p;
    }
    return nullptr;
}

TUtBTreeElement* TUtBTree::_Start() const
{
    switch (m_eOrder)
    {
    case IN_ORDER:
        return Leftmost(m_pRoot);
    case POST_ORDER:
        // Post-order starts at the first leaf, taking the left child whenever there is one.
        // Example: A with left B and right C visits B, C, then A.
        return FirstLeaf(m_pRoot);
    default:
        return m_pRoot;
    }
}

TUtBTreeElement* TUtBTree::_Step(TUtBTreeElement* p) const
{
    if (!p)
        return nullptr;
    if (m_eOrder == IN_ORDER)
    {
        // In-order: a right subtree is visited from its leftmost element. Otherwise the walk
        // climbs while it comes from a right child, and the parent reached next is the successor.
        if (p->m_pRight)
            return Leftmost(p->m_pRight);
        while (p->m_pParent && p->m_pParent->m_pRight == p)
            p = p->m_pParent;
        return p->m_pParent;
    }
    if (m_eOrder == POST_ORDER)
    {
        TUtBTreeElement* pParent = p->m_pParent;
        // Post-order: the parent comes next when p is the root, a right child, or the only child.
        // Otherwise the walk goes to the first leaf of the parent's right subtree.
        if (!pParent || pParent->m_pRight == p || !pParent->m_pRight)
            return pParent;
        return FirstLeaf(pParent->m_pRight);
    }
    // Pre-order: the left child is visited first, then the right child.
    if (p->m_pLeft)
        return p->m_pLeft;
    if (p->m_pRight)
        return p->m_pRight;
    // Climb to the first ancestor with a right child not yet visited.
    while (p->m_pParent)
    {
        TUtBTreeElement* pParent = p->m_pParent;
        if (pParent->m_pRight && pParent->m_pRight != p)
            return pParent->m_pRight;
        p = pParent;
    }
    return nullptr;
}

TUtBTreeElement* TUtBTree::First()
{
    m_pCurrent = _Start();
    return m_pCurrent;
}

TUtBTreeElement* TUtBTree::Next()
{
    m_pCurrent = _Step(m_pCurrent);
    return m_pCurrent;
}

TUtBTreeElement* TUtBTree::FindFrom(intptr_t iKey, TUtBTreeCompare pfnCompare)
{
    // The search starts at the cursor itself, so a call after First includes the first element.
    // The cursor is left on the match, or null when nothing matches.
    for (; m_pCurrent; m_pCurrent = _Step(m_pCurrent))
    {
        if (pfnCompare(m_pCurrent->m_iValue, iKey) == 0)
            return m_pCurrent;
    }
    return nullptr;
}

TUtBTreeElement* TUtBTree::FindNext(intptr_t iKey, TUtBTreeCompare pfnCompare)
{
    // Steps past the last match first, so repeated calls find each later match in turn.
    m_pCurrent = _Step(m_pCurrent);
    return FindFrom(iKey, pfnCompare);
}

namespace
{
void CloneUnder(const TUtBTreeElement* pSource, TUtBTreeElement* pTarget, bool bLeft, TUtBTreeClone pfnClone,
                int& rCount)
{
    if (!pSource || !pTarget)
        return;
    // A null copy skips that source element and its whole subtree.
    TUtBTreeElement* pCopy = pfnClone(pSource);
    if (!pCopy)
        return;
    MakeLone(pCopy);
    if (!(bLeft ? pTarget->AttachLeft(pCopy) : pTarget->AttachRight(pCopy)))
    {
        delete pCopy; // the side was taken: the copy has nowhere to go
        return;
    }
    // The tree's count grows once for each copy that is attached.
    ++rCount;
    CloneUnder(pSource->m_pLeft, pCopy, true, pfnClone, rCount);
    CloneUnder(pSource->m_pRight, pCopy, false, pfnClone, rCount);
}
} // namespace

void TUtBTree::CloneLeft(const TUtBTreeElement* pSource, TUtBTreeElement* pTargetParent,
                         TUtBTreeClone pfnClone)
{
    // Copies the source's left subtree onto the target's left side; an occupied side refuses the
    // copy.
    if (pSource)
        CloneUnder(pSource->m_pLeft, pTargetParent, true, pfnClone, m_iCount);
}

void TUtBTree::CloneRight(const TUtBTreeElement* pSource, TUtBTreeElement* pTargetParent,
                          TUtBTreeClone pfnClone)
{
    if (pSource)
        CloneUnder(pSource->m_pRight, pTargetParent, false, pfnClone, m_iCount);
}

bool TUtBTree::Save(FILE* pStream)
{
    if (!pStream)
        return false;
    // _Step follows m_eOrder, so the order is switched to pre-order and restored afterwards, along
    // with the cursor.
    const Order eOrder = m_eOrder;
    TUtBTreeElement* pCurrent = m_pCurrent;
    m_eOrder = PRE_ORDER;
    bool bOk = true;
    for (TUtBTreeElement* p = m_pRoot; p; p = _Step(p))
    {
        // Each header is followed by one flag byte: 1 for a leaf, 0 otherwise. Only failed flag
        // writes make the result false.
        p->WriteHeader(pStream);
        bOk = std::fputc(p->m_bIsLeaf ? 1 : 0, pStream) != EOF && bOk;
    }
    for (TUtBTreeElement* p = m_pRoot; p; p = _Step(p))
        p->WriteBody(pStream);
    m_eOrder = eOrder;
    m_pCurrent = pCurrent;
    return bOk;
}

TUtBTreeElement* TUtBTree::_LoadShape(TUtBTreeFactory pfnFactory, FILE* pStream, int iDepth, bool& rbFailed)
{
    // Bounds the recursion, so a stream that nests deeper than MAX_LOAD_DEPTH fails instead of
    // exhausting the stack.
    if (iDepth > MAX_LOAD_DEPTH)
    {
        rbFailed = true;
        return nullptr;
    }
    TUtBTreeElement* pElement = pfnFactory(pStream);
    const int iFlag = pElement ? std::fgetc(pStream) : EOF;
    if (iFlag == EOF)
    {
        delete pElement;
        rbFailed = true;
        return nullptr;
    }
    MakeLone(pElement);
    if (iFlag == 0)
    {
        TUtBTreeElement* pLeft = _LoadShape(pfnFactory, pStream, iDepth + 1, rbFailed);
        // When the left subtree failed, the right one is not read.
        TUtBTreeElement* pRight = rbFailed ? nullptr : _LoadShape(pfnFactory, pStream, iDepth + 1, rbFailed);
        // Linked directly: attaching would cut the children's own subtrees.
        if (pLeft)
            pLeft->m_pParent = pElement;
        if (pRight)
            pRight->m_pParent = pElement;
        pElement->m_pLeft = pLeft;
        pElement->m_pRight = pRight;
        pElement->m_bIsLeaf = !pLeft && !pRight;
        // The children are already linked, so deleting this element also frees everything read
        // below it.
        if (rbFailed)
        {
            delete pElement;
            return nullptr;
        }
    }
    return pElement;
}

bool TUtBTree::Load(TUtBTreeFactory pfnFactory, FILE* pStream)
{
    // The tree is emptied first, so a failed load leaves it empty.
    Clear();
    if (!pfnFactory || !pStream)
        return false;
    bool bFailed = false;
    TUtBTreeElement* pRoot = _LoadShape(pfnFactory, pStream, 0, bFailed);
    if (bFailed || !pRoot)
        return false;
    m_pRoot = pRoot;
    Recount();
    const Order eOrder = m_eOrder;
    m_eOrder = PRE_ORDER;
    // Bodies are read in the same pre-order that Save used to write them.
    for (TUtBTreeElement* p = m_pRoot; p; p = _Step(p))
        p->ReadBody(pStream);
    m_eOrder = eOrder;
    m_pCurrent = nullptr;
    return true;
}
