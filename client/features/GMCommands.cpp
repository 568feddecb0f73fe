// The chat system's pre-processing of a line: speaker lines ("@") and
// game-master commands ("#"). The command table is the script
// Pathes.script + "gm/cmds.es", which leaves a global table
// CmdsParsedByClient of entries { Name = word, Lv = least GM right }; a
// command goes to the gamebase as its entry's index and the arguments, and
// the server decides whether the player may use it. "lie" is carried out
// here: a robot player of the room speaks.
//
// The script is data from the update server: it runs in a fresh state with
// the stage states' restrictions and the call budget, and its table is read
// raw, so neither its metatables nor a loop of its own reach the client.
#include "features/CtChatSystem.h"

#include "base/ClientUI.h"
#include "base/FeatureHost.h"
#include "base/Settings.h"
#include "features/ChatPanels.h"
#include "player/Player.h"
#include "script/CLuaState.h"
#include "script/ScriptEnvironment.h"
#include "script/ScriptFile.h"

#include "Utility/TUtReport.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

#include <lua.h>

namespace Nx
{
namespace chat
{
namespace
{
const char* const kCmdTitle = "SCtChatSystem::PreProcessCmd() Error";
const char* const kCmdTable = "CmdsParsedByClient";
const char* const kCmdScript = "gm/cmds.es";
const char* const kRobotCommand = "lie";
const char* const kGMName = "GM";

// The command script's own errors go to the log, not to the client's output.
class CmdScriptSink : public CLuaEventHandler
{
public:
    void OnMessage(const char* pcText) override
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kCmdTitle, "%s", pcText ? pcText : "");
    }
};

// The field of the table on top, read raw, pushed.
void PushRawField(lua_State* L, const char* pcKey)
{
    lua_pushstring(L, pcKey);
    lua_rawget(L, -2);
}

// Lv as the right it asks for: a number (or a numeric string, as Lua
// converts it) truncated toward zero, clamped to the 32-bit range, NaN
// admitting nobody; anything else -1 (everybody).
int LevelOf(lua_State* L)
{
    if (!lua_isnumber(L, -1))
        return -1;
    const double dLevel = std::trunc(lua_tonumber(L, -1));
    if (std::isnan(dLevel) || dLevel >= double(INT_MAX))
        return INT_MAX;
    if (dLevel <= double(INT_MIN))
        return INT_MIN;
    return int(dLevel);
}
} // namespace

bool SCtChatSystem::FindCommand(const std::string& sWord, int& riIndex, int& riLevel) const
{
    CLuaState kState;
    kState.SetMessageSink(std::make_unique<CmdScriptSink>());
    lua_State* L = kState.GetLuaState();
    OpenStageSafety(L);
    const std::string sPath = Pathes::Instance().script + kCmdScript;
    bool bRan = false;
    if (LoadScriptFile(L, sPath.c_str()) == 0)
    {
        std::unique_ptr<CLuaFunction> pChunk(new CLuaFunction(&kState, -1));
        lua_pop(L, 1);
        pChunk->CallNoArgs();
        bRan = !pChunk->Failed();
    }
    else
    {
        kState.ReportMessage(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    if (!bRan)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kCmdTitle, "can not find the cmds.lua script");
        return false;
    }
    lua_settop(L, 0);
    lua_pushstring(L, kCmdTable);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1))
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kCmdTitle, "the GmCmdName is not a table");
        return false;
    }
    for (int i = 1; i <= MAX_GM_COMMANDS; ++i)
    {
        lua_rawgeti(L, 1, i);
        if (!lua_istable(L, -1))
        {
            TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, kCmdTitle, "id<%d> is not a table", i);
            return false;
        }
        PushRawField(L, "Name");
        size_t uLength = 0;
        const char* pcName = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &uLength) : nullptr;
        const bool bFound =
            pcName != nullptr && uLength == sWord.size() && std::memcmp(pcName, sWord.data(), uLength) == 0;
        lua_pop(L, 1);
        if (bFound)
        {
            PushRawField(L, "Lv");
            riIndex = i;
            riLevel = LevelOf(L);
            return true;
        }
        lua_pop(L, 1);
    }
    return false;
}

bool SCtChatSystem::PreProcessCmd(const std::string& sLine)
{
    if (sLine.empty())
        return false;
    if (sLine[0] == '@')
    {
        SendBroadcastMsg(sLine.substr(1), 0);
        return true;
    }
    if (sLine[0] != '#')
        return false;
    const size_t uBlank = sLine.find(' ', 1);
    const std::string sWord = sLine.substr(1, uBlank == std::string::npos ? std::string::npos : uBlank - 1);
    const std::string sArgs = uBlank == std::string::npos ? std::string() : sLine.substr(uBlank + 1);
    int iIndex = 0;
    int iLevel = -1;
    if (!FindCommand(sWord, iIndex, iLevel))
        return false;
    FeatureHost* pHost = GetFeatureHost();
    Player* pMain = pHost ? pHost->GetMainPlayer() : nullptr;
    if (pMain == nullptr)
    {
        TUtReport(TUT_REPORT_MODE_LOG, TUT_REPORT_KIND_ERROR, "SCtChatSystem::PreProcessCmd() Error!",
                  "can not find the main player");
        return false;
    }
    if (pMain->GetGMRight() < iLevel)
        return false;
    if (sWord == kRobotCommand)
    {
        RobotTalk(sLine);
        return true;
    }
    gm::SGMMSG_GMCMD_REQ kRequest;
    kRequest.m_uIndex = uint32_t(iIndex);
    kRequest.m_strArgs = sArgs;
    kRequest.m_bFlag = true;
    // Without a gamebase connection the command simply does not go.
    pHost->SendToGamebase(kRequest);
    return true;
}

void SCtChatSystem::RobotTalk(const std::string& sLine)
{
    IChatPanel* pPanel = Panel();
    // The line is typed in the chat panel: without it there is no channel
    // to speak on.
    if (pPanel == nullptr)
        return;
    const int iChannel = pPanel->GetChatChannel();
    // "#lie " and the rest: the robot's name, a blank and the text.
    const std::string sRest = sLine.size() > 5 ? sLine.substr(5) : std::string();
    const size_t uBlank = sRest.find(' ');
    const std::string sName = sRest.substr(0, uBlank);
    const std::string sText = uBlank == std::string::npos ? std::string() : sRest.substr(uBlank + 1);
    if (uBlank == std::string::npos || sName.empty() || sText.empty())
        return AddChatMsg(iChannel, 0, kGMName, "invalid params! #lie [name] [msg]");
    Player* pRobot = m_kRoom.fnFindPlayerByName ? m_kRoom.fnFindPlayerByName(sName) : nullptr;
    if (pRobot == nullptr)
        return AddChatMsg(iChannel, 0, kGMName, "invalid player");
    if (pRobot->getJob() == 0)
        return AddChatMsg(iChannel, 0, kGMName, "the player is not robot");
    if (iChannel == CHANNEL_GENERAL)
        SendGroupMsg(sText, CHANNEL_GENERAL, pRobot->GetPlayerID());
    else if (iChannel == CHANNEL_SPEAKER)
        SendBroadcastMsg(sText, pRobot->GetPlayerID());
}
} // namespace chat
} // namespace Nx
