// The Utility script library: facts about the machine (processor, system
// version, screen and work area, display adapter, current folder), file and
// folder tests, and the web panels. A plain Lua library: its functions check
// their arguments as the Lua library does and take and give plain values.
#pragma once

struct lua_State;

namespace plat
{
class Window;
class WindowSystem;
} // namespace plat

namespace Nx
{
class IGraphics;

// What the library asks of the client: the window system whose display 0 it
// reports (0 by 0 without one), the main window the web panels sit on, and
// the graphics object whose renderer names the display adapter.
struct UtilityHost
{
    plat::WindowSystem* pWindows = nullptr;
    plat::Window* pMainWindow = nullptr;
    IGraphics* pGraphics = nullptr;
};
void SetUtilityHost(const UtilityHost& host);
UtilityHost GetUtilityHost();

// Registers the global table Utility (also package.loaded.Utility) with its
// eleven functions; 1, the table left on the stack.
int OpenUtilityLibrary(lua_State* L);

// Tests: forget the processor text, so that the next GetCPU builds it again.
void ResetUtilityCpuText();
} // namespace Nx
