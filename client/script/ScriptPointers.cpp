/*
 * Keeps a process-wide registry of raw pointers handed to scripts, each paired with a class name,
 * so binding code can check that a pointer is still live under a class before using it. Enter,
 * Leave, IsLive and Count all work under one mutex, and Leave also raises the counter that
 * Generation reports. Widgets enter through an engine life hook that is installed before main,
 * always under the area class. WidgetKindOf and IsLiveWidget map a widget script class to an
 * engine kind, which is then checked on the live object.
 */
#include "script/ScriptPointers.h"

#include "ui/NxUIArea.h"
#include "ui/NxUIButton.h"
#include "ui/NxUIFrame.h"
#include "ui/NxUIInput.h"
#include "ui/NxUILabel.h"
#include "ui/NxUIMovieClip.h"
#include "ui/NxUIPicture.h"
#include "ui/NxUISlider.h"
#include "ui/NxUITextArea.h"
#include "ui/NxUIWindow.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace Nx
{
const char* const SCRIPT_CLASS_GAME_OBJECT = "GameObject";
const char* const SCRIPT_CLASS_DEBUG_CAMERA = "DebugCamera";
const char* const SCRIPT_CLASS_SFX = "CtSfx";
const char* const SCRIPT_CLASS_PARTICLE = "CtSfx::Particle";
const char* const SCRIPT_CLASS_GRAPHICS = "IGraphics";
const char* const SCRIPT_CLASS_MATCH_INSTANCE = "CtMatchInstance";
const char* const SCRIPT_CLASS_APP_SCORE_ITEM = "AppScoreItem";
const char* const SCRIPT_CLASS_RANK_INFO = "RankInfo";
const char* const SCRIPT_CLASS_APP_LEVEL_ENTRY = "AppLevelEntry";
const char* const SCRIPT_CLASS_EXP_ENTRY = "ExpEntry";
const char* const SCRIPT_CLASS_PLAYER = "Player";
const char* const SCRIPT_CLASS_CT_PLAYER = "CtPlayer";
const char* const SCRIPT_CLASS_CT_MAIN_PLAYER = "CtMainPlayer";
const char* const SCRIPT_CLASS_UI_AREA = "UIArea";

namespace
{
// Class names are kept once each, so an entry holds a pointer to its name and
// a lookup under the same constant compares pointers before any text.
struct Registry
{
    // Guards both containers; every public call holds it for its whole lookup or change.
    std::mutex lock;
    // Owns copies of foreign class names. Set nodes never move, so the c_str pointers held in
    // entries stay valid across rehashes.
    std::unordered_set<std::string> names;
    // A multimap, so one pointer can sit under several classes, or twice under one class; each
    // Leave removes a single pair.
    std::unordered_multimap<const void*, const char*> entries;
};

// Never destroyed: objects that leave during static destruction still find it.
Registry& TheRegistry()
{
    static Registry* s_pRegistry = new Registry;
    return *s_pRegistry;
}

// The client's own class names are kept as they are; any other name is copied.
const char* KeptName(Registry& r, const char* pcClass)
{
    static const char* const s_apcOwn[] = {
        SCRIPT_CLASS_GAME_OBJECT,     SCRIPT_CLASS_DEBUG_CAMERA,   SCRIPT_CLASS_SFX,
        SCRIPT_CLASS_PARTICLE,        SCRIPT_CLASS_GRAPHICS,       SCRIPT_CLASS_MATCH_INSTANCE,
        SCRIPT_CLASS_PLAYER,          SCRIPT_CLASS_CT_PLAYER,      SCRIPT_CLASS_CT_MAIN_PLAYER,
        SCRIPT_CLASS_UI_AREA,         SCRIPT_CLASS_APP_SCORE_ITEM, SCRIPT_CLASS_RANK_INFO,
        SCRIPT_CLASS_APP_LEVEL_ENTRY, SCRIPT_CLASS_EXP_ENTRY};
    for (const char* pcOwn : s_apcOwn)
        if (pcOwn == pcClass)
            return pcOwn;
    // Any other pointer is stored in the name set, even one whose text equals a client constant. A
    // repeated emplace of the same text returns the existing copy, so each text is stored once.
    return r.names.emplace(pcClass).first->c_str();
}

bool SameClass(const char* pcKept, const char* pcClass)
{
    // The pointer test settles lookups made with the kept pointer itself; the text compare covers
    // callers that pass their own copy of the name.
    return pcKept == pcClass || std::strcmp(pcKept, pcClass) == 0;
}

std::unordered_multimap<const void*, const char*>::iterator Find(Registry& r, const void* p,
                                                                 const char* pcClass)
{
    // Only entries keyed by this exact address are scanned, and the first with a matching name is
    // returned, so duplicates leave one at a time.
    auto range = r.entries.equal_range(p);
    for (auto it = range.first; it != range.second; ++it)
        if (SameClass(it->second, pcClass))
            return it;
    return r.entries.end();
}
} // namespace

void ScriptPointers::Enter(const void* p, const char* pcClass)
{
    if (!p || !pcClass)
        return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.entries.emplace(p, KeptName(r, pcClass));
}

void ScriptPointers::Leave(const void* p, const char* pcClass)
{
    if (!p || !pcClass)
        return;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    auto it = Find(r, p, pcClass);
    if (it != r.entries.end())
    {
        // Counted only when a pair is actually removed, so a Leave that finds nothing leaves
        // cached live answers standing.
        s_uLeaves.fetch_add(1, std::memory_order_acq_rel);
        r.entries.erase(it);
    }
}

bool ScriptPointers::IsLive(const void* p, const char* pcClass)
{
    if (!p || !pcClass)
        return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    return Find(r, p, pcClass) != r.entries.end();
}

bool ScriptPointers::IsLive(const void* p)
{
    if (!p)
        return false;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.entries.count(p) != 0;
}

namespace
{
void OnWidgetLife(UIArea* pArea, bool bMade)
{
    // Made widgets enter and dying ones leave, always under the area class whatever their kind.
    if (bMade)
        ScriptPointers::Enter(pArea, SCRIPT_CLASS_UI_AREA);
    else
        ScriptPointers::Leave(pArea, SCRIPT_CLASS_UI_AREA);
}

// Widgets made before main (none in the client) would miss the hook; every
// later one is entered.
[[maybe_unused]] const bool s_bWidgetsTracked = (TrackWidgets(), true);
} // namespace

void TrackWidgets()
{
    UIArea::SetLifeHook(&OnWidgetLife);
}

const char* WidgetKindOf(const char* pcScriptClass)
{
    if (!pcScriptClass)
        return nullptr;
    // Example: "const UIButton" becomes "UIButton" here and then matches its row. An empty name
    // fails the first-letter test before the second byte is read.
    if (std::strncmp(pcScriptClass, "const ", 6) == 0)
        pcScriptClass += 6;
    // Every widget script class begins so; most other classes differ there.
    if (pcScriptClass[0] != 'U' || pcScriptClass[1] != 'I')
        return nullptr;
    // Only whole-name matches count, so the order of rows does not matter; an unlisted name such
    // as "UICanvas" gives null.
    static const struct
    {
        const char* pcClass;
        const char* pcKind;
    } s_aKinds[] = {
        {"UIArea", CLASS_UI_AREA},          {"UIFrame", CLASS_UI_FRAME},
        {"UIWindow", CLASS_UI_WINDOW},      {"UIButton", CLASS_UI_BUTTON},
        {"UICheckbox", CLASS_UI_CHECKBOX},  {"UILabel", CLASS_UI_LABEL},
        {"UISlider", CLASS_UI_SLIDER},      {"UIInput", CLASS_UI_INPUT},
        {"UITextArea", CLASS_UI_TEXT_AREA}, {"UISubPicture", CLASS_UI_SUB_PICTURE},
        {"UIPicture", CLASS_UI_PICTURE},    {"UIMovieClip", CLASS_UI_MOVIE_CLIP},
    };
    for (const auto& kind : s_aKinds)
        if (std::strcmp(pcScriptClass, kind.pcClass) == 0)
            return kind.pcKind;
    return nullptr;
}

bool IsLiveWidget(const void* p, const char* pcKind)
{
    // Only a live widget may be asked its class.
    if (!pcKind || !ScriptPointers::IsLive(p, SCRIPT_CLASS_UI_AREA))
        return false;
    // Reached only after the area check above passes; IsOfClass then decides whether the widget is
    // of that kind.
    return static_cast<const UIArea*>(p)->IsOfClass(pcKind);
}

size_t ScriptPointers::Count()
{
    Registry& r = TheRegistry();
    // Counts pairs, so a pointer entered twice, or under two classes, counts more than once.
    std::lock_guard<std::mutex> hold(r.lock);
    return r.entries.size();
}
} // namespace Nx
