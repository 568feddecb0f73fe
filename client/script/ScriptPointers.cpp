#include "script/ScriptPointers.h"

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
const char* const SCRIPT_CLASS_PLAYER = "Player";
const char* const SCRIPT_CLASS_CT_PLAYER = "CtPlayer";
const char* const SCRIPT_CLASS_CT_MAIN_PLAYER = "CtMainPlayer";

namespace
{
// Class names are kept once each, so an entry holds a pointer to its name and
// a lookup under the same constant compares pointers before any text.
struct Registry
{
    std::mutex lock;
    std::unordered_set<std::string> names;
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
        SCRIPT_CLASS_GAME_OBJECT, SCRIPT_CLASS_DEBUG_CAMERA, SCRIPT_CLASS_SFX,
        SCRIPT_CLASS_PARTICLE,    SCRIPT_CLASS_GRAPHICS,     SCRIPT_CLASS_MATCH_INSTANCE,
        SCRIPT_CLASS_PLAYER,      SCRIPT_CLASS_CT_PLAYER,    SCRIPT_CLASS_CT_MAIN_PLAYER};
    for (const char* pcOwn : s_apcOwn)
        if (pcOwn == pcClass)
            return pcOwn;
    return r.names.emplace(pcClass).first->c_str();
}

bool SameClass(const char* pcKept, const char* pcClass)
{
    return pcKept == pcClass || std::strcmp(pcKept, pcClass) == 0;
}

std::unordered_multimap<const void*, const char*>::iterator Find(Registry& r, const void* p,
                                                                 const char* pcClass)
{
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
        r.entries.erase(it);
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

size_t ScriptPointers::Count()
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.entries.size();
}
} // namespace Nx
