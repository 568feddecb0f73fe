// What the client script package reaches beyond the client's and the
// scene's own functions: the kinds scripts see (players as CtPlayer, the own
// player as CtMainPlayer, a stage's scene as the CtScene inside it, the UI
// system as the program's CtUISystem), texts as standard strings, the key
// test inside the 256 keys, and the argument orders scripts use. Plus the
// open function of the generated package.
#pragma once

#include "gamescene/CtScene.h"
#include "gamescene/StageScene.h"
#include "player/PlayerKinds.h"
#include "stages/CtClient.h"

#include <cstdint>
#include <string>

struct lua_State;

namespace Nx
{
class CtUISystem;

inline bool CtClient_IsKeyDown(CtClient* self, uint16_t uKey, bool bFromUI)
{
    // Both key tables hold 256 keys.
    return uKey < 256 && self->IsKeyDown(uKey, bFromUI);
}
inline CtPlayer* CtClient_GetPlayer(CtClient* self, int iPlayerID)
{
    return dynamic_cast<CtPlayer*>(self->GetPlayer(iPlayerID));
}
inline CtMainPlayer* CtClient_GetMainPlayer(CtClient* self)
{
    return dynamic_cast<CtMainPlayer*>(self->GetMainPlayer());
}
inline CtPlayer* CtClient_GetFirstPlayer(CtClient* self)
{
    return dynamic_cast<CtPlayer*>(self->GetFirstPlayer());
}
inline CtPlayer* CtClient_GetNextPlayer(CtClient* self)
{
    return dynamic_cast<CtPlayer*>(self->GetNextPlayer());
}
inline CtScene* CtClient_SceneOf(ClientScene* pScene)
{
    StageScene* pStageScene = dynamic_cast<StageScene*>(pScene);
    return pStageScene ? &pStageScene->GetScene() : nullptr;
}
inline CtScene* CtClient_LoadScene(CtClient* self, const char* pcFile)
{
    return CtClient_SceneOf(self->LoadScene(pcFile));
}
// Without a name: the first active scene.
inline CtScene* CtClient_GetScene(CtClient* self, const char* pcFile = nullptr)
{
    return CtClient_SceneOf(self->GetScene(pcFile));
}
inline bool CtClient_PreLoader(CtClient* self, const char* /*pcFile*/)
{
    return self->PreLoader();
}
inline void CtClient_SendMessage(CtClient* self, const char* pcText, int iKind = 2)
{
    self->SendMessage(pcText, iKind);
}
inline int CtClient_GetCurTime(CtClient* self)
{
    return int(self->GetCurTime());
}
inline std::string CtClient_Account(CtClient* self)
{
    return self->Account().GetBuffer();
}
inline std::string CtClient_GetCurrentDirectory(CtClient* self)
{
    return self->GetCurrentDirectory().GetBuffer();
}
inline std::string CtClient_GetCookie(CtClient* self)
{
    return self->GetCookie().GetBuffer();
}
// Scripts name the player first, the action second.
inline void CtClient_ActionRequest(CtClient* self, int iPlayerID, int iAction)
{
    self->ActionRequest(iAction, iPlayerID);
}
// The program's UI system; null while the client runs another UI (the
// headless stand-in, a test's).
CtUISystem* CtClient_GetUISystem(CtClient* self);

// A scene without a loaded scene object has no file name: "".
inline const char* CtScene_GetSceneFile(CtScene* self)
{
    const char* pcFile = self->GetSceneFile();
    return pcFile ? pcFile : "";
}

// The setter of the script global gClient: another client object, never
// nil (raises "invalid type in variable assignment." and keeps the pointer).
int SetScriptClient(lua_State* L);
} // namespace Nx

int tolua_ClientPackage_open(lua_State* L);
int luaopen_ClientPackage(lua_State* L);
