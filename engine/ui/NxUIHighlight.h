// A highlight ("Highlight") fills its rectangle with a colour whose opacity
// runs from the colour's alpha at the top edge to full at the bottom.
#pragma once

#include "ui/NxUIArea.h"

namespace Nx
{
NX_CLASS_NAME(CLASS_UI_HIGHLIGHT, "Highlight");

class UIHighlight : public UIArea
{
public:
    static ClassID TypeName() { return CLASS_UI_HIGHLIGHT; }
    ClassID GetClassID() const override { return CLASS_UI_HIGHLIGHT; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI_HIGHLIGHT || UIArea::IsOfClass(id); }
    void SetDirty() override { AcquireQueue(nullptr); }
    void DrawSelf(UIQueue* pQueue) override;
    bool LoadProperties(const TreeNode& node) override;
    void SaveProperties(TreeNode& node) override;
    void SetColor(const Color4f& colour);

    Color4f mColor{1, 1, 1, 1};
};
} // namespace Nx
