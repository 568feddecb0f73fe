// What a feature system (chat, matches, mail, market, rewards, items, bank,
// friends...) reaches of the client it runs in: the UI, the game tables, the
// main player and the stage's two server stubs. The stage a system is
// registered in hands it one host; a system never reads the global client
// object nor casts its parent application to a stage, so features sit below
// the stages and a test hands them a host of its own.
#pragma once

#include <string>

class TDsMsg;

namespace Nx
{
class ClientUI;
class CtTableCenter;
class Player;

class FeatureHost
{
public:
    virtual ~FeatureHost() = default;

    // Null while the client has none (a test without UI, the quit stage).
    virtual ClientUI* GetUI() = 0;
    virtual CtTableCenter* GetTables() = 0;
    // The user's own player; null before the lobby knows it.
    virtual Player* GetMainPlayer() = 0;
    // Reliably through the stage's region (community) stub; false, with
    // nothing sent or kept, when the stage has no such stub.
    virtual bool SendToRegion(TDsMsg& msg) = 0;
    virtual bool SendToCommunity(TDsMsg& msg) = 0;
    // The same through the gamebase stub (game-master commands and
    // petitions); a host without one sends nothing.
    virtual bool SendToGamebase(TDsMsg& /*msg*/) { return false; }
};

// What a feature system holds of its host. SubSystem has it; systems built
// on the middleware's own shells (friends, chat, mail, petitions) take it
// beside their shell, so that a stage hands every system its host alike.
class FeatureHostUser
{
public:
    // Set by the stage before it registers the system; null for none.
    void SetFeatureHost(FeatureHost* pHost) { m_pFeatureHost = pHost; }
    FeatureHost* GetFeatureHost() const { return m_pFeatureHost; }
    // The host's UI; null without host or UI.
    ClientUI* GetHostUI() const { return m_pFeatureHost ? m_pFeatureHost->GetUI() : nullptr; }
    // The text of the id from the host's text table; empty without one.
    std::string GetHostText(int iTextID) const;

protected:
    ~FeatureHostUser() = default;

private:
    FeatureHost* m_pFeatureHost = nullptr;
};
} // namespace Nx
