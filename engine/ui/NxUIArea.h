// The base of every widget: a named rectangle in a tree of areas, laid out by
// four anchors against its parent, with its own alpha, a tooltip, a drawing
// layer and nine event delegates. Areas draw by appending quads to the render
// queues of the frame above them; a parent owns its children.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxArray.h"
#include "basic/NxClass.h"
#include "basic/NxString.h"
#include "basic/NxVector.h"
#include "ui/NxUILock.h"
#include "ui/NxUIRegion.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Nx
{
class IGraphics;
class ITexture;
class TreeNode;
class UIArea;
class UIQueue;
class UIRoot;

NX_CLASS_NAME(CLASS_UI_AREA, "Area");

// The delegates through which panels and scripts hear of input. Each gets the
// area first and answers whether it handled the event; an empty one handles
// nothing.
class UIEventHandler
{
public:
    typedef fastdelegate::FastDelegate<bool(UIArea*, bool)> FlagDelegate;
    typedef fastdelegate::FastDelegate<bool(UIArea*, const Vector2i*, const Vector2i*)> MoveDelegate;
    typedef fastdelegate::FastDelegate<bool(UIArea*, const Vector2i*, uint16_t, bool)> KeyDelegate;
    typedef fastdelegate::FastDelegate<bool(UIArea*, const Vector2i*, float)> ScrollDelegate;
    typedef fastdelegate::FastDelegate<bool(UIArea*)> AreaDelegate;
    typedef fastdelegate::FastDelegate<bool(UIArea*, uint16_t)> CharDelegate;

    FlagDelegate mOnMouseOver;   // entered
    MoveDelegate mOnMouseMove;   // position, movement
    KeyDelegate mOnKey;          // position, key, pressed (mouse buttons are keys 240-243)
    ScrollDelegate mOnScroll;    // position, wheel steps
    FlagDelegate mOnFocus;       // gained
    FlagDelegate mOnTooltip;     // show
    AreaDelegate mOnStateChange; // buttons
    AreaDelegate mOnValueChange; // widgets with a value
    CharDelegate mOnChar;        // one byte of typed text
};

class UIArea : public UIEventHandler
{
public:
    static ClassID TypeName() { return CLASS_UI_AREA; }

    // Told of every area once it is made (true) and as its destruction
    // starts (false), before it leaves its parent or the root: what hands
    // areas out as raw pointers can tell a live one from a freed one. One
    // for the process; null (the default) for none. Set it before any area
    // is made.
    typedef void (*LifeHook)(UIArea* pArea, bool bMade);
    static void SetLifeHook(LifeHook pfnHook);
    static LifeHook GetLifeHook();

    UIArea();
    virtual ~UIArea();
    UIArea(const UIArea&) = delete;
    UIArea& operator=(const UIArea&) = delete;

    // Virtual operations, in the order every widget shares.
    // The queue of the frame above for this texture, layer and shader owner,
    // marked for rebuilding; null outside a frame.
    virtual UIQueue* GetQueue(ITexture* pTexture, uint32_t uLayer, UIArea* pShaderOwner);
    virtual void Draw(UIQueue* pQueue);
    // Whoever overrides Render overrides DrawsAsListed too.
    virtual uint32_t Render();
    virtual ClassID GetClassID() const { return CLASS_UI_AREA; }
    virtual bool IsOfClass(ClassID id) const { return id == CLASS_UI_AREA; }
    virtual void SetParent(UIArea* pParent) { mParent = pParent; }
    virtual void SetRoot(UIRoot* pRoot) { mRoot = pRoot; }
    virtual bool IsCulling() const;
    // The rectangle the subtree is cut to; false when nothing cuts it.
    virtual bool GetClipRect(UIRegion& out) const;
    virtual float GetAlpha() const { return mRegion.mComputedAlpha; }
    virtual void SetAlpha(float fAlpha, float fTime);
    // The region children are laid out in.
    virtual UIRegion* GetRegion() { return &mRegion; }
    virtual void SetDirty() {}
    virtual void OnTextureChanged(ITexture* pTexture) { (void)pTexture; }
    virtual void OnLayerChanged() {}
    virtual bool OnAnimate(bool bChanged)
    {
        (void)bChanged;
        return false;
    }
    virtual bool OnLayout(bool bChanged)
    {
        (void)bChanged;
        return false;
    }
    virtual void DrawSelf(UIQueue* pQueue) { (void)pQueue; }
    virtual void BeginShader(IGraphics* pGraphics) { (void)pGraphics; }
    virtual void EndShader(IGraphics* pGraphics) { (void)pGraphics; }
    // Whether BeginShader binds a shader program (whose picture may change
    // every frame) rather than only textures.
    virtual bool UsesShader() const { return false; }
    // The class's own document keys: true when the node was one of them.
    virtual bool LoadProperties(const TreeNode& node)
    {
        (void)node;
        return false;
    }
    virtual void SaveProperties(TreeNode& node) { (void)node; }
    virtual bool OnMouseOver(bool bEntered);
    virtual bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement);
    virtual bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed);
    virtual bool OnScroll(const Vector2i* pPosition, float fSteps);
    virtual bool OnFocus(bool bGained);
    virtual bool OnTooltip(bool bShow);
    virtual bool OnChar(uint16_t uChar);
    // Marks every queue of the frame above for rebuilding (areas leaving it
    // take their quads with them).
    virtual void InvalidateQueues();
    // Whether Render would now draw the queues listed from drawn[next] on
    // (moving next past them), with none to rebuild and none drawn through a
    // shader; it changes nothing. An area that draws nothing answers true.
    virtual bool DrawsAsListed(const std::vector<const UIQueue*>& drawn, size_t& next)
    {
        (void)drawn;
        (void)next;
        return true;
    }

    // The tree.
    UIArea* GetParent() const { return mParent; }
    UIRoot* GetRoot() const { return mRoot; }
    const String& GetName() const { return mName; }
    // This area is `pArea` or lies below it.
    bool IsChildOf(const UIArea* pArea) const;
    uint32_t GetChildCount() const { return mChildren.Count(); }
    UIArea* GetChildAt(uint32_t i) const { return i < mChildren.Count() ? mChildren[i] : nullptr; }
    UIArea* FindChild(const String& sName, bool bRecursive);
    // The child named so when searching; else (or when none) a new widget of
    // the type, laid out and appended. Null for an unknown type.
    UIArea* GetChild(const char* pcTypeName, const String& sName, bool bSearch);
    // The child of that name made or found as a widget of T, or null when the
    // name belongs to another kind of widget.
    template <typename T> T* GetTypedChild(const String& sName)
    {
        UIArea* p = GetChild(T::TypeName(), sName, true);
        return p && p->IsOfClass(T::TypeName()) ? static_cast<T*>(p) : nullptr;
    }
    void DeleteAllChildren();
    // Moves the child to the end of the list (drawn last, hit first) and this
    // area's chain to the front of its parents; null brings the chain only.
    void BringToFront(UIArea* pChild);
    void SetFocus(bool bOn);
    void SetKeyboardFocus();

    uint32_t GetLayer() const { return mLayer; }
    void SetLayer(uint32_t uLayer, bool bMarkDirty);
    // Takes part in the hit test, and does not while its frame fades or moves.
    bool ReceivesEvents() const { return mReceivesEvents && !mAnimating; }
    void SetReceivesEvents(bool b) { mReceivesEvents = b; }
    bool ReceivesBound() const { return mReceivesBound; }
    void SetReceivesBound(bool b) { mReceivesBound = b; }
    void GetRect(float& fLeft, float& fTop, float& fWidth, float& fHeight) const;

    // The deepest area under the point that takes events, or null.
    UIArea* HitTest(const Vector2i& point);
    bool Contains(const Vector2i& point) const { return mRegion.IsVisible() && mRegion.Contains(point); }
    bool HasInterection(const UIArea* pOther) const;
    // Whether the ray from a through b meets the rectangle.
    bool CheckRay(const Vector2f& a, const Vector2f& b) const;

    bool Load(const TreeNode& node);
    bool Save(TreeNode& node);

    bool UpdateLayout(const UIRegion& parent, bool bForce);
    bool UpdateLayout(const Vector2i& screenSize, bool bForce);
    uint32_t RenderTree();
    // DrawsAsListed over the tree, in RenderTree's order.
    bool TreeDrawsAsListed(const std::vector<const UIQueue*>& drawn, size_t& next);
    void RefreshTexture(ITexture* pTexture);
    UIQueue* AcquireQueue(ITexture* pTexture) { return GetQueue(pTexture, mLayer, nullptr); }

    // Appends an area made elsewhere (it becomes this area's child).
    void AppendChild(UIArea* pChild);

    // Calls a delegate now, or after the layout pass when one runs: handlers
    // may lock what the pass holds. A deferred call answers false.
    bool Deliver(const std::function<bool()>& call);

    String mName;
    UIRegion mRegion;
    String mTooltip;
    bool mReceivesEvents = true;
    bool mReceivesBound = true;
    bool mAnimating = false;
    UIRoot* mRoot = nullptr;
    UIArea* mParent = nullptr;
    PointerArray<UIArea> mChildren;
    UILock mChildLock{"child list"};
    uint32_t mLayer = 0;
    bool mSerializable = true;
    uint32_t mTooltipID = 0;
    bool mCulling = false;

protected:
    bool FireStateChange();
    bool FireValueChange();
};
} // namespace Nx
