// The lobby's common notices as scripts reach them: message boxes with their
// buttons, countdown, icon and answer, the scrolling notice and the fading
// message. They go to the UI for scripts, which the client sets while its UI
// lives; without one they show nothing.
#pragma once

#include <string>

struct lua_State;

namespace Nx
{
class ClientUI;

// The button styles (bits) and the icon styles (one value) scripts name.
enum MsgBoxStyle
{
    btStyle_None = 0,
    btStyle_OK = 1,
    btStyle_Cancel = 2,
    btStyle_Yes = 4,
    btStyle_No = 8,
    btStyle_Abort = 16,
    btStyle_Giveup = 32,
    btStyle_Retry = 64,
    btStyle_Ignore = 128,
    iconStyle_None = 0,
    iconStyle_Critical = 1,
    iconStyle_Information = 2,
    iconStyle_Question = 3,
    iconStyle_Warning = 4,
    iconStyle_Error = 5,
};

// The UI the script functions reach; null when none.
ClientUI* GetScriptUI();
void SetScriptUI(ClientUI* pUI);

void Nx_HorScrollMsg(const char* pcText);
void Nx_UpperFadeMsg(const char* pcText);

// Nx_MsgBox (content [, title, showFrame, countdown, buttons, callback,
// icon]): the box id the UI answers, nil when it shows none. Arguments are
// read by position; no content, or buttons that are not a table, are logged
// and give nil; a content, title or callback that is no text and a
// countdown or icon that is no number raise the argument error.
int Lua_Nx_MsgBox(lua_State* L);
// Registers Nx_MsgBox as a plain global function.
int OpenMsgBoxFunction(lua_State* L);
} // namespace Nx

int tolua_MsgBoxPackage_open(lua_State* L);
int luaopen_MsgBoxPackage(lua_State* L);
