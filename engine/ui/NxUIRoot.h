// The UI root: the registry that turns widget type names into widgets, the
// top-level areas, skins and sound tables, the default skin and font, the
// tooltip, and the routing of the window's input to the areas (hover,
// capture, keyboard focus). It reads and writes UI documents and lays the
// trees out once a frame. What needs the graphics and audio objects is left
// to Nx::UI.
#pragma once

#include "basic/FastDelegate.h"
#include "basic/NxKeyCodes.h"
#include "basic/NxPointerHash.h"
#include "ui/NxIUI.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUISkin.h"

#include <functional>
#include <utility>
#include <vector>

namespace Nx
{
class IFont;
class IShader;
class ISound;
class ITexture;
class IGraphics;
class UIContext;

class UIRoot : public IUI
{
public:
    typedef fastdelegate::FastDelegate<UIArea*()> Creator;
    // Documents loaded by "LoadSkin" and "LoadSound" nest at most this deep.
    static constexpr uint32_t MAX_DOCUMENT_NESTING = 8;
    // Mouse buttons, including two the window never reports, count as
    // buttons for capture: 240 to 245.
    static constexpr uint16_t FIRST_BUTTON = KEY_BUTTON_FIRST, LAST_BUTTON = KEY_BUTTON_LAST;

    UIRoot();
    ~UIRoot() override;

    bool OnChar(uint16_t uChar) override;
    bool OnKey(const Vector2i* pPosition, uint16_t uKey, bool bPressed) override;
    bool OnMouseMove(const Vector2i* pPosition, const Vector2i* pMovement) override;
    // Offered to the area under the pointer and its ancestors, then to the
    // keyboard focus and those of its ancestors not asked yet, until one takes it.
    bool OnMouseWheel(const Vector2i* pPosition, float fSteps) override;
    void OnResize(const Vector2i* pSize) override;
    bool OnClose() override { return false; }
    ClassID GetClassID() const override { return CLASS_UI; }
    bool IsOfClass(ClassID id) const override { return id == CLASS_UI; }
    void Update() override;
    uint32_t Render() override;
    bool IsUnchangedSinceRender() override;
    // Render's record of the queues it hands to DrawQueue, in order.
    void NoteDrawn(const UIQueue* pQueue) { m_drawn.push_back(pQueue); }
    void Clear() override;
    bool IsSerializable() const override { return mSerializable; }
    void SetSerializable(bool b) override { mSerializable = b; }
    bool Load(const TreeNode& node) override;
    bool Save(TreeNode& parent) override;
    virtual String GetText(uint32_t uTextId);

    // What Nx::UI gives.
    virtual float GetTime() = 0;
    virtual ITexture* GetTexture(const String& sName) = 0;
    virtual IFont* GetFont(const String& sName) = 0;
    virtual IShader* GetShader(const String& sName) = 0;
    virtual ISound* GetSound(const String& sName) = 0;
    virtual UIQueue* CreateQueue() = 0;
    virtual void BuildQueue(UIQueue* pQueue) = 0;
    virtual void BeginRender() = 0;
    virtual uint32_t DrawQueue(UIQueue* pQueue) = 0;
    virtual void EndRender() = 0;

    // The widget registry.
    void RegisterWidgetType(const char* pcTypeName, const Creator& creator);
    template <typename T> void RegisterWidget() { RegisterWidgetType(T::TypeName(), Creator(&Make<T>)); }
    UIArea* CreateWidget(const char* pcTypeName, const String& sName, UIArea* pParent);
    uint32_t GetWidgetTypeCount() const { return mWidgetTypes.Count(); }
    const String& GetWidgetTypeName(uint32_t i) const { return mWidgetTypes.NameAt(i); }

    // Top-level areas.
    UIArea* GetArea(const char* pcTypeName, const String& sName, bool bSearch);
    template <typename T> T* GetTypedArea(const String& sName)
    {
        UIArea* p = GetArea(T::TypeName(), sName, true);
        return p && p->IsOfClass(T::TypeName()) ? static_cast<T*>(p) : nullptr;
    }
    UIArea* FindArea(const String& sName, bool bRecursive);
    uint32_t GetAreaCount() const { return mAreas.Count(); }
    UIArea* GetAreaAt(uint32_t i) const { return i < mAreas.Count() ? mAreas[i] : nullptr; }
    UIArea* HitTest(const Vector2i& position);
    void BringToFront(UIArea* pArea);
    // Clears hover, focus, capture and tooltip source where they are the area,
    // without events, and drops its deferred calls.
    void ForgetArea(UIArea* pArea);

    void SetHover(UIArea* pArea);
    void SetKeyboardFocus(UIArea* pArea);
    void SetCapture(UIArea* pArea) { mCapture = pArea; }
    UIArea* GetHover() const { return mHover; }
    UIArea* GetKeyboardFocus() const { return mKeyboardFocus; }
    UIArea* GetCapture() const { return mCapture; }
    bool IsKeyDown(uint32_t uKey) const { return uKey < 256 && mKeyState[uKey]; }
    const Vector2i& GetMouse() const { return mMouse; }
    const Vector2i& GetScreenSize() const { return mScreenSize; }

    UISkin* GetSkin(const String& sName);
    UISound* GetSoundTable(const String& sName);
    UISkin* GetDefaultSkin() const { return mDefaultSkin; }
    IFont* GetDefaultFont() const { return mDefaultFont; }
    void SetDefaultFont(IFont* pFont) { mDefaultFont = pFont; }
    void RefreshTexture(ITexture* pTexture);
    // The shared context menu "_Context Menu_", made on request.
    UIContext* GetContextMenu(bool bCreate);

    // Reads a document file (name, then its ".bcs" and ".cs" forms); false
    // with a log line when the name leaves the data folder, the documents
    // nest too deep or lead back to one being read, or the file does not load.
    bool LoadFile(const String& sPath, const char* pcWhy);

    void HideTooltip();
    bool ShowTooltip();
    UIAnimatedFrame& GetTooltipFrame() { return mTooltipFrame; }
    bool IsTooltipShown() const { return mTooltipShown; }
    bool IsTooltipPending() const { return mTooltipPending; }
    float GetTooltipDelay() const { return mTooltipDelay; }

    // Handler calls raised while the trees are laid out wait until the pass
    // has left its locks; they then run in the order raised.
    class LayoutScope
    {
    public:
        explicit LayoutScope(UIRoot& root) : m_root(root) { ++m_root.m_uLayoutDepth; }
        ~LayoutScope();
        LayoutScope(const LayoutScope&) = delete;
        LayoutScope& operator=(const LayoutScope&) = delete;

    private:
        UIRoot& m_root;
    };
    bool IsDeferring() const { return m_uLayoutDepth != 0; }
    void Defer(UIArea* pSource, const std::function<bool()>& call);
    uint32_t GetDeferredCount() const { return uint32_t(m_deferred.size()); }

    bool mSerializable = true;
    bool mKeyState[256] = {};
    Vector2i mMouse;
    Vector2i mScreenSize;
    PointerHash<Creator> mWidgetTypes;
    UILock mWidgetTypeLock{"widget registry"};
    PointerArray<UIArea> mAreas;
    UILock mAreaLock{"top-level list"};
    bool mForceLayout = false;
    bool mNeedsRender = false;
    UIArea* mHover = nullptr;
    UIArea* mKeyboardFocus = nullptr;
    UIArea* mCapture = nullptr;
    UIContext* mContextMenu = nullptr;
    PointerHash<UISkin*> mSkins;
    UILock mSkinLock{"skin table"};
    PointerHash<UISound*> mSounds;
    UILock mSoundLock{"sound table"};
    UISkin* mDefaultSkin = nullptr;
    IFont* mDefaultFont = nullptr;
    UIArea* mTooltipSource = nullptr;
    float mTooltipTime = 100000.0f;
    float mTooltipDelay = 1.0f;
    bool mTooltipPending = false;
    bool mTooltipShown = false;

protected:
    // The tooltip's content: the frame's parts for the source's text, then
    // its place by the pointer. False when it cannot be shown.
    virtual bool BuildTooltip(UIArea* pSource);
    bool PlaceTooltip();

private:
    template <typename T> static UIArea* Make() { return new T; }
    bool LoadNode(const TreeNode& node);
    void DestroyContent();
    void RunDeferred();
    bool IsButton(uint16_t uKey) const { return uKey >= FIRST_BUTTON && uKey <= LAST_BUTTON; }

    uint32_t m_uLayoutDepth = 0;
    // The queues the last Render drew, compared by address only (a queue
    // made since is marked for rebuilding, so a reused address never passes
    // for the old queue).
    std::vector<const UIQueue*> m_drawn;
    bool m_bDrawnKnown = false;
    std::vector<std::pair<UIArea*, std::function<bool()>>> m_deferred;
    bool m_bRunningDeferred = false;
    // Names of the documents being read, by "LoadSkin"/"LoadSound" and LoadFile.
    std::vector<String> m_loading;
    bool m_bDestroying = false;
    // The shared context menu as an area, for ForgetArea.
    UIArea* m_pContextArea = nullptr;

public:
    // Declared last: destroyed first, while the tables above still stand.
    UIAnimatedFrame mTooltipFrame;
};
} // namespace Nx
