/*
 * Draws a highlight as one quad whose top and bottom edges carry different alpha, and reads and
 * writes its colour. Changing the colour marks the widget dirty so its untextured queue is
 * rebuilt; DrawSelf adds the quad only when handed that queue on the widget's own layer, and the
 * "Color" key round-trips through LoadProperties and SaveProperties.
 */
#include "ui/NxUIHighlight.h"

#include "basic/NxTreeNode.h"
#include "ui/NxUIQueue.h"

#include <algorithm>
#include <cmath>

namespace Nx
{
void UIHighlight::SetColor(const Color4f& colour)
{
    mColor = colour;
    SetDirty();
}

void UIHighlight::DrawSelf(UIQueue* pQueue)
{
    // Only the untextured queue on this widget's layer takes the quad; any other queue passed in
    // gets nothing.
    if (!pQueue->Matches(nullptr, mLayer, nullptr))
        return;
    const UIRegion& r = mRegion;
    const float a = r.mComputedAlpha;
    const Color4ub top(UIColorByte(mColor.r), UIColorByte(mColor.g), UIColorByte(mColor.b),
                       UIColorByte(mColor.a * a));
    const Color4ub bottom(top.r, top.g, top.b, UIColorByte(a));
    pQueue->AddQuad(IUI::Vertex{r.GetLeft(), r.GetTop(), 0, 0, top},
                    IUI::Vertex{r.GetLeft(), r.GetBottom(), 0, 1, bottom},
                    IUI::Vertex{r.GetRight(), r.GetBottom(), 1, 1, bottom},
                    IUI::Vertex{r.GetRight(), r.GetTop(), 1, 0, top});
}

bool UIHighlight::LoadProperties(const TreeNode& node)
{
    if (!node.Name().IsEqualNoCase("Color"))
        return false;
    Color4f colour(1, 1, 1, 1);
    // A three-component value is taken with alpha 1; if neither form parses, the key is still
    // accepted and the colour becomes opaque white.
    if (!node.Value().GetColor4f(colour))
    {
        Color3f c3;
        if (node.Value().GetColor3(c3))
            colour = Color4f(c3.r, c3.g, c3.b, 1);
    }
    SetColor(colour);
    return true;
}

void UIHighlight::SaveProperties(TreeNode& node)
{
    node.AddChild("Color")->Value().SetFloat4(mColor);
}
} // namespace Nx
