// The objects that native code hands to scripts as raw pointers (light
// userdata): each is entered here with its class name while it is reachable,
// so that whatever turns a light userdata back into a typed object checks the
// pointer first and refuses one that is dead, foreign or of another class.
// Entries are counted: a pointer entered twice under one class stays live
// until it has left twice. Any thread may enter and leave.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Nx
{
// The class names under which the client enters its objects.
extern const char* const SCRIPT_CLASS_GAME_OBJECT;
extern const char* const SCRIPT_CLASS_DEBUG_CAMERA;
extern const char* const SCRIPT_CLASS_SFX;
extern const char* const SCRIPT_CLASS_PARTICLE;
extern const char* const SCRIPT_CLASS_GRAPHICS;
// A match of the room, from its making to its deletion.
extern const char* const SCRIPT_CLASS_MATCH_INSTANCE;
// A match's score item and rank record, from making to deletion.
extern const char* const SCRIPT_CLASS_APP_SCORE_ITEM;
extern const char* const SCRIPT_CLASS_RANK_INFO;
// Rows of the app-level and experience tables, from making to deletion: the
// tables hand them out by their base class, and scripts cast them to these.
extern const char* const SCRIPT_CLASS_APP_LEVEL_ENTRY;
extern const char* const SCRIPT_CLASS_EXP_ENTRY;
// Every player from its making to its deletion, under each class scripts
// cast it to: all under the first two, the own player also under the third.
extern const char* const SCRIPT_CLASS_PLAYER;
extern const char* const SCRIPT_CLASS_CT_PLAYER;
extern const char* const SCRIPT_CLASS_CT_MAIN_PLAYER;
// Every UI widget from its making to the start of its destruction (the
// engine's area hook, which TrackWidgets sets); scripts hold widgets under
// the script class of their kind.
extern const char* const SCRIPT_CLASS_UI_AREA;

class ScriptPointers
{
public:
    // Null pointers and null class names are ignored.
    static void Enter(const void* p, const char* pcClass);
    // One entry of the pointer under that class leaves; nothing when none.
    static void Leave(const void* p, const char* pcClass);
    // Whether the pointer is live under that class (the name compared exactly).
    static bool IsLive(const void* p, const char* pcClass);
    // Whether the pointer is live under any class.
    static bool IsLive(const void* p);
    // Live entries in all, for tests and leak checks.
    static size_t Count();
    // Grows whenever an entry leaves: an answer of IsLive that was true stays
    // true while this is unchanged. Inline: bound calls read it every time.
    static uint64_t Generation() { return s_uLeaves.load(std::memory_order_acquire); }

private:
    static inline std::atomic<uint64_t> s_uLeaves{0};
};

// Sets the engine's area hook that enters every widget under
// SCRIPT_CLASS_UI_AREA; done once before main, and harmless again.
void TrackWidgets();

// The widget kind (the engine's class name) behind a widget script class
// ("UIButton" gives "Button"; "const UIButton" the same), or null for a
// script class that is no widget.
const char* WidgetKindOf(const char* pcScriptClass);
// Whether the pointer is a live widget of that kind or one derived from it.
bool IsLiveWidget(const void* p, const char* pcKind);

// Enters a pointer for the length of a block: an object that scripts may
// reach only during one call.
class ScopedScriptPointer
{
public:
    ScopedScriptPointer(const void* p, const char* pcClass) : m_p(p), m_pcClass(pcClass)
    {
        ScriptPointers::Enter(p, pcClass);
    }
    ScopedScriptPointer(const ScopedScriptPointer&) = delete;
    ScopedScriptPointer& operator=(const ScopedScriptPointer&) = delete;
    ~ScopedScriptPointer() { ScriptPointers::Leave(m_p, m_pcClass); }

private:
    const void* m_p;
    const char* m_pcClass;
};

// Owns an object that is live under its class from its making to its
// deletion (MakeScriptLive).
template <class T> struct ScriptLiveDelete
{
    const char* pcClass = nullptr;
    void operator()(T* p) const
    {
        ScriptPointers::Leave(p, pcClass);
        // The deleter of ScriptLivePtr: the owner is the unique_ptr itself.
        delete p;
    }
};
template <class T> using ScriptLivePtr = std::unique_ptr<T, ScriptLiveDelete<T>>;

template <class T, class... Args> ScriptLivePtr<T> MakeScriptLive(const char* pcClass, Args&&... args)
{
    ScriptLivePtr<T> p(new T(std::forward<Args>(args)...), ScriptLiveDelete<T>{pcClass});
    ScriptPointers::Enter(p.get(), pcClass);
    return p;
}
} // namespace Nx
