/*
 * Keeps the server's account bookkeeping: which scenario accounts are in use, the login code
 * issued to each, the client records added under an account, and room visits. AddClient copies the
 * account's code at the time it is called, so a code issued later does not reach clients added
 * earlier. ReleaseAccount drops the account's code, visit and clients whether or not it was in
 * use, but tells the logout listeners only when it was; EndSession runs the session-end callback
 * first, then releases.
 */
#include "ServerParts.h"

#include <sys/random.h>

namespace platformserver
{
namespace
{
// Draws again until getrandom fills both bytes and the value is non-zero, so the code is always 1
// to 65535; GetLoginCode's 0 and the gamebase's identity check read 0 as no login.
int DrawLoginCode()
{
    uint16_t uCode = 0;
    while (uCode == 0)
        if (::getrandom(&uCode, sizeof(uCode), 0) != ssize_t(sizeof(uCode)))
            uCode = 0;
    return uCode;
}
} // namespace

// ---------------------------------------------------------------------------
// Directory

Directory::Directory(const Scenario& kScenario) : m_kPurses(kScenario)
{
    for (const Account& kAccount : kScenario.kAccounts)
        m_kAccounts.push_back(kAccount.iID);
}

// Hands out the first scenario account, in scenario order, that is not in use, or 0 when all are;
// insert().second is true only for a free id, so the test and the claim are one step.
int Directory::TakeAccount()
{
    for (int iID : m_kAccounts)
        if (m_kInUse.insert(iID).second)
            return iID;
    return 0;
}

// False when the id is already in use; any id is accepted, listed in the scenario or not.
bool Directory::UseAccount(int iAccountID)
{
    return m_kInUse.insert(iAccountID).second;
}

void Directory::ReleaseAccount(int iAccountID)
{
    const bool bWasInUse = m_kInUse.erase(iAccountID) != 0;
    m_kLoginCodes.erase(iAccountID);
    m_kRoomVisits.erase(iAccountID);
    // Its clients' codes die with the login.
    for (auto it = m_kClients.begin(); it != m_kClients.end();)
        it = it->second.iAccountID == iAccountID ? m_kClients.erase(it) : std::next(it);
    if (!bWasInUse)
        return;
    // A listener may set or remove listeners: it hears from a copy.
    const auto kListeners = m_kLogoutListeners;
    for (const auto& kListener : kListeners)
        kListener.second(iAccountID);
}

// One listener per owner: setting again replaces that owner's, an empty function removes it.
void Directory::SetLogoutListener(const void* pOwner, std::function<void(int iAccountID)> fn)
{
    if (fn)
        m_kLogoutListeners[pOwner] = std::move(fn);
    else
        m_kLogoutListeners.erase(pOwner);
}

int Directory::GetRoomVisit(int iAccountID) const
{
    auto it = m_kRoomVisits.find(iAccountID);
    return it == m_kRoomVisits.end() ? 0 : it->second;
}

void Directory::EndSession(int iAccountID)
{
    if (m_fnSessionEnd)
        m_fnSessionEnd(iAccountID);
    ReleaseAccount(iAccountID);
}

int Directory::IssueLoginCode(int iAccountID)
{
    // The account's own current code is among those held, so a new code always differs from the
    // one it replaces.
    std::set<int> kHeld;
    for (const auto& kItem : m_kLoginCodes)
        kHeld.insert(kItem.second);
    // At most a few thousand accounts: a free code is found in a few draws.
    int iCode = DrawLoginCode();
    while (kHeld.count(iCode))
        iCode = DrawLoginCode();
    m_kLoginCodes[iAccountID] = iCode;
    return iCode;
}

int Directory::GetLoginCode(int iAccountID) const
{
    auto it = m_kLoginCodes.find(iAccountID);
    return it == m_kLoginCodes.end() ? 0 : it->second;
}

int Directory::AddClient(int iAccountID)
{
    // Client ids only count up; an id erased by ReleaseAccount is not handed out again.
    const int iClientID = m_iNextClientID++;
    Client& kClient = m_kClients[iClientID];
    kClient.iAccountID = iAccountID;
    kClient.iLoginCode = GetLoginCode(iAccountID);
    return iClientID;
}

const Directory::Client* Directory::FindClient(int iClientID) const
{
    auto it = m_kClients.find(iClientID);
    return it == m_kClients.end() ? nullptr : &it->second;
}
} // namespace platformserver
