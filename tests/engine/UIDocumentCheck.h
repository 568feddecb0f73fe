// The whole-document check the UI tests share: one text document kept with
// the tests makes a widget of every registered type; at a screen size its
// layout is checked edge by edge, and each widget against the type its
// document key names.
#pragma once

#include "TestSupport.h"

#include "basic/NxTreeNode.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIInput.h"
#include "ui/NxUIMenu.h"
#include "ui/NxUIRoot.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace NxTest
{
inline std::string EveryWidgetDocument()
{
    return ReadFile(DV_SOURCE_DIR "/tests/engine/documents/every_widget.cs");
}

// A document from its text ("//NxA" and all).
inline bool ParseDocument(Nx::TreeNode& node, std::string sText)
{
    return node.LoadDocument(reinterpret_cast<uint8_t*>(&sText[0]), uint32_t(sText.size()), "document");
}

// What the UI saves, as text.
inline std::string SavedText(Nx::UIRoot& ui)
{
    Nx::TreeNode doc;
    doc.Name() = "Root";
    ui.Save(doc);
    Nx::String s;
    return doc.WriteText(s, 0) ? std::string("//NxA\n") + s.c_str() : std::string();
}

// The parts a widget lays out and draws that are not its children.
inline std::vector<Nx::UIArea*> MemberParts(Nx::UIArea* p)
{
    std::vector<Nx::UIArea*> out;
    if (p->IsOfClass(Nx::UIButton::TypeName()))
    {
        auto* b = static_cast<Nx::UIButton*>(p);
        out = {&b->mPicture, &b->mLabel};
        if (p->IsOfClass(Nx::UIList::TypeName()))
            out.push_back(&static_cast<Nx::UIList*>(p)->mArrow);
    }
    else if (p->IsOfClass(Nx::UIInput::TypeName()))
    {
        auto* i = static_cast<Nx::UIInput*>(p);
        out = {&i->mPicture, &i->mLine};
    }
    else if (p->IsOfClass(Nx::UIWindow::TypeName()))
    {
        auto* w = static_cast<Nx::UIWindow*>(p);
        out = {&w->mBackground, &w->mTitlebar, &w->mTitle};
    }
    else if (p->IsOfClass(Nx::UITextArea::TypeName()))
    {
        auto* t = static_cast<Nx::UITextArea*>(p);
        for (uint32_t i = 0; i < t->GetLineCount(); ++i)
            out.push_back(t->GetLine(i));
    }
    return out;
}

// Layout errors below the area, as texts naming the area: an edge not
// finite, a negative size, a visible area or member part outside its parent.
inline void CheckLayout(Nx::UIArea* pArea, const Nx::UIRegion& parent, const std::string& sPath,
                        std::vector<std::string>& errors)
{
    const Nx::UIRegion& r = pArea->mRegion;
    const std::string sName = sPath + "/" + pArea->mName.c_str();
    for (float f : r.mRect)
        if (!std::isfinite(f))
            errors.push_back(sName + ": an edge is not finite");
    if (r.GetWidth() < 0 || r.GetHeight() < 0)
        errors.push_back(sName + ": a negative size");
    const float e = 0.01f;
    if (r.IsVisible() && (r.GetLeft() < parent.GetLeft() - e || r.GetRight() > parent.GetRight() + e ||
                          r.GetTop() < parent.GetTop() - e || r.GetBottom() > parent.GetBottom() + e))
        errors.push_back(sName + ": outside its parent");
    for (Nx::UIArea* pPart : MemberParts(pArea))
        CheckLayout(pPart, r, sName, errors);
    for (uint32_t i = 0; i < pArea->GetChildCount(); ++i)
        if (Nx::UIArea* pChild = pArea->GetChildAt(i))
            CheckLayout(pChild, r, sName, errors);
}

inline std::vector<std::string> CheckLayout(Nx::UIRoot& ui)
{
    std::vector<std::string> errors;
    const Nx::UIRegion screen = Nx::UIRegion::Screen(ui.GetScreenSize());
    for (uint32_t i = 0; i < ui.GetAreaCount(); ++i)
        if (Nx::UIArea* p = ui.GetAreaAt(i))
            CheckLayout(p, screen, "", errors);
    return errors;
}

inline bool IsWidgetType(Nx::UIRoot& ui, const Nx::String& sKey)
{
    for (uint32_t i = 0; i < ui.GetWidgetTypeCount(); ++i)
        if (ui.GetWidgetTypeName(i) == sKey)
            return true;
    return false;
}

// Each widget the document's layout names is of the identity of its key;
// the keys met go to `seen`.
inline void CheckIdentities(Nx::UIRoot& ui, const Nx::TreeNode& node, Nx::UIArea* pParent,
                            std::set<std::string>& seen, std::vector<std::string>& errors)
{
    for (uint32_t i = 0; i < node.Count(); ++i)
    {
        const Nx::TreeNode& child = *node.ElementAt(i);
        // A widget is named by a text; a number under a widget's key (a
        // movie clip's "Frame") is one of its own keys.
        if (!IsWidgetType(ui, child.Name()) || !child.Value().IsString())
            continue;
        Nx::String sName;
        child.Value().ToString(sName);
        Nx::UIArea* p = pParent ? pParent->FindChild(sName, false) : ui.FindArea(sName, false);
        if (!p)
        {
            errors.push_back(std::string(sName.c_str()) + ": not made");
            continue;
        }
        if (!child.Name().IsEqualNoCase(p->GetClassID()))
            errors.push_back(std::string(sName.c_str()) + ": \"" + p->GetClassID() + "\" for \"" +
                             child.Name().c_str() + "\"");
        seen.insert(p->GetClassID());
        CheckIdentities(ui, child, p, seen, errors);
    }
}

inline const Nx::TreeNode* LayoutNode(const Nx::TreeNode& doc)
{
    const Nx::TreeNode* pUI = doc.FindChild("UI");
    return pUI ? pUI->FindChild("Layout") : nullptr;
}
} // namespace NxTest
