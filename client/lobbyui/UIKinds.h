// Typed widget lookups every panel uses. A find takes the first area of the
// name (direct children first, then each child's subtree) and answers it
// only when it is of the kind: a wrong kind never lets the search go on. A
// get-or-create takes a direct child (or top-level area) of the name of any
// kind, else makes a widget of the kind; it never looks deeper, and answers
// null when the name belongs to another kind.
#pragma once

#include "ui/NxUIArea.h"
#include "ui/NxUIRoot.h"

namespace Nx
{
template <typename T> T* OfKind(UIArea* pArea)
{
    return pArea && pArea->IsOfClass(T::TypeName()) ? static_cast<T*>(pArea) : nullptr;
}

template <typename T> T* FindChildOfKind(UIArea* pArea, const char* pcName, bool bRecursive = true)
{
    return pArea && pcName ? OfKind<T>(pArea->FindChild(String(pcName), bRecursive)) : nullptr;
}

template <typename T> T* FindAreaOfKind(UIRoot* pRoot, const char* pcName, bool bRecursive = true)
{
    return pRoot && pcName ? OfKind<T>(pRoot->FindArea(String(pcName), bRecursive)) : nullptr;
}

template <typename T> T* GetChildOfKind(UIArea* pArea, const char* pcName)
{
    return pArea && pcName ? OfKind<T>(pArea->GetChild(T::TypeName(), String(pcName), true)) : nullptr;
}

template <typename T> T* GetAreaOfKind(UIRoot* pRoot, const char* pcName)
{
    return pRoot && pcName ? OfKind<T>(pRoot->GetArea(T::TypeName(), String(pcName), true)) : nullptr;
}

// The area's anchors at pixel offsets from its parent's top-left corner.
inline void SetPixelAnchors(UIArea* pArea, float fLeft, float fTop, float fRight, float fBottom)
{
    UIRegion& r = pArea->mRegion;
    r.SetLeft(0, fLeft);
    r.SetTop(0, fTop);
    r.SetRight(0, fRight);
    r.SetBottom(0, fBottom);
}

// The four anchors of one region given to another, which is then laid out
// anew (a selection placed over a row).
inline void CopyAnchors(UIRegion& rTo, const UIRegion& kFrom)
{
    rTo.SetLeft(kFrom.mLeft.mRelative, kFrom.mLeft.mAbsolute);
    rTo.SetTop(kFrom.mTop.mRelative, kFrom.mTop.mAbsolute);
    rTo.SetRight(kFrom.mRight.mRelative, kFrom.mRight.mAbsolute);
    rTo.SetBottom(kFrom.mBottom.mRelative, kFrom.mBottom.mAbsolute);
}
} // namespace Nx
