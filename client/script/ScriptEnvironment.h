// What the client's scripts see of the Lua library beyond the stock one.
//
// Every state: the global QV_PLATFORM ("Windows"); `loadfile`, `dofile` and the
// Lua-file searcher of `require` read through LoadScriptFile (extension
// fallback and descrambling, no "#" line skipped, the bare file name as chunk
// name); native modules cannot load; `package.path` and `package.cpath` take
// the client's own defaults (LUA_PATH and LUA_CPATH replace them, ";;" standing
// for the default); precompiled chunks are refused by `loadstring` and `load`
// too, unless the script-file settings allow them.
//
// Names that scripts pass for files are resolved under the install folder
// (after one leading ".\" or "./" is dropped): a name that would leave it is
// refused with a log line and fails as a missing file would.
//
// Stage states (CtScript) also lose `os.execute` and `io.popen` (no shell),
// `os.exit` raises an error instead of ending the client, `debug.getregistry`
// is gone (the registry holds native pointers), `debug.sethook` too (the host's
// hook ends a call past its budget), and `io.open`,
// `io.lines`, `io.input`, `io.output`, `os.remove` and `os.rename` resolve
// their names under the install as above.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

namespace Nx
{
extern const char* const SCRIPT_DEFAULT_PATH;
extern const char* const SCRIPT_DEFAULT_CPATH;
// What every search for a native module ends in.
extern const char* const SCRIPT_NO_NATIVE_MODULES;

// The global QV_PLATFORM; a new state gets it before its libraries.
void SetScriptPlatform(lua_State* L);
// The loader and path changes; after luaL_openlibs.
void OpenScriptLoaders(lua_State* L);
// The stage state's restrictions; after OpenScriptLoaders.
void OpenStageSafety(lua_State* L);

// A name that a script passed, resolved under the install folder; false (and a
// log line) when the name is refused.
bool ResolveScriptName(std::string_view name, std::string& rsOut);
} // namespace Nx
