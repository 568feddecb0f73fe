#include "script/ScriptPointers.h"

#include <map>
#include <mutex>
#include <string>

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
struct Registry
{
    std::mutex lock;
    std::multimap<const void*, std::string> entries;
};

// Never destroyed: objects that leave during static destruction still find it.
Registry& TheRegistry()
{
    static Registry* s_pRegistry = new Registry;
    return *s_pRegistry;
}

std::multimap<const void*, std::string>::iterator Find(Registry& r, const void* p, const char* pcClass)
{
    auto range = r.entries.equal_range(p);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == pcClass)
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
    r.entries.emplace(p, pcClass);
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
