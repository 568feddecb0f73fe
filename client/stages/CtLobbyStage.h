// The lobby stage (code 3): where the logged-in user picks a game room. It
// takes the login stage's connections over (or the region stage's on the way
// back from a room), owns the player centre, keeps the room states the
// server announces, checks a room's entry conditions against the user's
// player, asks the gamebase to enter a room and switches to the region stage
// once the virtual region connection is up.
//
// Entry refusals of the client's own check (the text shown is 3100 + code):
//   6   the room's match entry asks for a VIP level the player lacks
//   19  the room's match entry asks for more game time than the player has
//   11  the room needs registration and the player has no score record of
//       the entry's app
// A room the tables do not know (no world row, no match row) or a lobby
// without its player refuses with a logged warning and text 2059 ("entering
// the room failed"), as does a code whose own text the table lacks. Every
// refusal closes the progress display and shows its box, so that the step
// that asked for the room ends.
#pragma once

#include "stages/CtStage.h"
#include "player/PlayerHost.h"
#include "player/RoomStates.h"

#include "Utility/TUtString.h"
#include "Utility/TUtTimer.h"

#include <cstdint>
#include <memory>

namespace Nx
{
class CtPlayer;
class CtPlayerCenter;
struct MsgBoxRequest;

class CtLobbyStage : public CtStage, public LobbyPlayerEvents
{
public:
    enum
    {
        REFUSE_VIP_LEVEL = 6,
        REFUSE_NOT_REGISTERED = 11,
        REFUSE_GAME_TIME = 19,
        // Not a server result: the tables or the lobby lack what the check
        // reads (logged; the box shows text 2059).
        REFUSE_BAD_DATA = -1,
        // The server's entry results, and so the refusal texts, run 1..21.
        ENTER_RESULT_LIMIT = 22,
        TEXT_REFUSAL_BASE = 3100,
        TEXT_ENTERING = 2061,
        TEXT_ENTER_FAILED = 2059,
        TEXT_CONNECTION_LOST = 2053,
        TEXT_DISCONNECTED = 2049,
        TEXT_DUPLICATE_CONNECTION = 2047,
        TEXT_CONNECTION_TITLE = 2048,
        REASON_DUPLICATE_CONNECTION = 8,
    };
    static constexpr float RE_ENTER_DELAY = 3.0f;

    CtLobbyStage();
    ~CtLobbyStage() override;

    TUtString GetAppName() override { return "LobbyStage"; }
    // Loads Pathes.ai + "lobby.es" and looks the lobby hooks up. A missing
    // or failing script is logged as an error and ends the run with -1.
    bool Initialize() override;
    // The virtual region stub coming up switches to the region stage at the
    // next frame, unless that stage is current already.
    void OnConnected(TDsMsg* pMsg, TDsStub* pStub) override;
    // The virtual gamebase stub's end shows why; closing the box returns to
    // the login stage.
    void OnDisconnected(TDsMsg* pMsg, TDsStub* pStub) override;
    void OnDisconnectReason(int iID, int iReason, TDsStub* pStub) override;
    // Reads (count, then count pairs of region id and state); a stream
    // holding no more than the count clears the states. A stream cut inside
    // a pair keeps the pairs before the cut and is logged.
    void OnRecvRegionState(TDsMsg* pMsg, TDsStub* pStub) override;
    // Takes the previous stage's connections over. From the region stage
    // also: the automatic re-entry of its change-to region, the region's
    // main player copied, the region left and its stub disconnected, the
    // entity system cleared and reporting here.
    void Enter(VSvCtClient* pPrevious) override;
    // The due re-entry, then the script's "Update".
    void Update(int iTicks, float fElapsed) override;
    // The program's lobby player.
    Player* GetMainPlayer() override;
    // Asks the user first (an OK and Cancel box, one at a time): OK quits,
    // Cancel stays. Without a UI that draws the client quits at once.
    bool OnCloseRequest(bool bQuit) override;
    bool IsQuitAsked() const { return m_bQuitAsked; }

    // 0 when the room may be entered, else a refusal code (see above).
    int CheckEnterRegion(int iRegionID);
    // Checks the room and, when it passes, opens the progress display and
    // asks the gamebase for the room. A refusal closes the progress display,
    // shows its box and sends nothing; false then.
    bool RequestEnterRegion(int iRegionID);
    // 0 when no state is known at all, -1 for a room not announced, else
    // the room's state.
    int FindRegionState(int iRegionID) const;
    int GetRegionStateCount() const { return int(m_kRegionStates.size()); }

    void CallOnMainPlayerUpdate() override;
    void CallOnDownloadUpdate(int iGameID, int iPercent);

    CtPlayerCenter* GetPlayerCenter() const { return m_pPlayerCenter.get(); }
    int GetReEnterRegion() const { return m_iReEnterRegion; }
    bool IsReEnterPending() const { return m_bReEnterPending; }
    // The text id of the second half of the connection-lost message.
    int GetDisconnectTextID() const { return m_iDisconnectText; }

private:
    void _ClearHooks();
    TUtString _Text(int iTextID) const;
    // The "提示" notice of a refusal code: its own text, else text 2059.
    MsgBoxRequest _RefusalBox(int iCode) const;
    // The room's match entry, or null (logged).
    const class MatchEntry* _FindMatchEntry(int iRegionID) const;

    std::unique_ptr<CtPlayerCenter> m_pPlayerCenter;
    int m_iDisconnectText = TEXT_DISCONNECTED;
    RoomStateMap m_kRegionStates;
    std::unique_ptr<CLuaFunction> m_pOnMainPlayerUpdate;
    std::unique_ptr<CLuaFunction> m_pOnRegionUpdate;
    std::unique_ptr<CLuaFunction> m_pOnDownloadUpdate;
    int m_iReEnterRegion = 0;
    // Counts on the monotonic clock, which tests drive by hand.
    TUtTimer m_kReEnterTimer;
    bool m_bReEnterPending = false;
    bool m_bQuitAsked = false;
};

// Registers the lobby stage's maker for code 3.
void RegisterLobbyStage();
} // namespace Nx
