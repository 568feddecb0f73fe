// The server's goods list as one login keeps it across its rooms.
#pragma once

#include "features/MarketMsg.h"

#include <optional>
#include <vector>

namespace Nx
{
namespace market
{
// What the market keeps of one login across its rooms: the server's last
// goods list. The community sends it once per connection, and that outlives
// the room: each room makes its market system anew and reads the tables
// afresh, and the list is applied again on top of them. The client forgets
// it at the next login.
class GoodsListMemo
{
public:
    bool Has() const { return m_kEntries.has_value(); }
    const std::vector<GoodsListEntry>& Entries() const { return *m_kEntries; }
    void Keep(const std::vector<GoodsListEntry>& kEntries) { m_kEntries = kEntries; }
    // The community was asked for the list in this login: once is enough
    // (a server without a market answers nothing, however often asked).
    bool Asked() const { return m_bAsked; }
    void SetAsked() { m_bAsked = true; }
    void Forget()
    {
        m_kEntries.reset();
        m_bAsked = false;
    }

private:
    std::optional<std::vector<GoodsListEntry>> m_kEntries;
    bool m_bAsked = false;
};
} // namespace market
} // namespace Nx
