// Sorting the friend window's rows: 1,000 friends in each of the four sort
// modes, the window's sort (one id-to-record map per sort) against the same
// comparison with each record looked up through the record array inside
// the comparator. Both must give the same order; the ratio is the map's
// time over the array's.
#include "features/CtFriendSystem.h"
#include "lobbyui/CtUIFriend.h"

#include "testkit/BenchPair.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
const int kFriendSortCount = 1000;

struct FriendSortData
{
    std::vector<std::unique_ptr<Nx::CtFriend>> records;
    std::vector<Nx::CtFriend*> pointers;
    // Row keys in arrival order.
    std::vector<int> keys;

    FriendSortData()
    {
        std::mt19937 kRandom(7);
        for (int i = 0; i < kFriendSortCount; ++i)
        {
            records.emplace_back(new Nx::CtFriend());
            Nx::CtFriend* p = records.back().get();
            p->m_iID = 100000 + int(kRandom() % 900000);
            p->m_strName = "player" + std::to_string(kRandom() % 100000);
            p->m_iDetail4 = int(kRandom() % 100);
            p->m_iDetail8 = int(kRandom() % 1000);
            p->m_bOnline = kRandom() % 3 != 0;
            p->m_iSex = int(kRandom() % 2);
            pointers.push_back(p);
            keys.push_back(p->m_iID);
        }
    }
    void Fill(Nx::CtUIListEx::Items& kItems) const
    {
        kItems.clear();
        for (int iKey : keys)
        {
            kItems.emplace_back(new Nx::CtUIListItemVir());
            kItems.back()->SetKey(iKey);
        }
    }
    const Nx::CtFriend* Linear(int iKey) const
    {
        for (const Nx::CtFriend* p : pointers)
            if (p->m_iID == iKey)
                return p;
        return nullptr;
    }
};

std::vector<int> FriendSortOrder(const Nx::CtUIListEx::Items& kItems)
{
    std::vector<int> v;
    for (const auto& p : kItems)
        v.push_back(p->GetKey());
    return v;
}

void BM_FriendSort(benchmark::State& st)
{
    const int iMode = int(st.range(0));
    const FriendSortData kData;
    Nx::CtUIListEx::Items kMapped, kLinear;
    dvbench::PairTimer kTimer;
    for (auto _ : st)
    {
        st.PauseTiming();
        kData.Fill(kMapped);
        kData.Fill(kLinear);
        st.ResumeTiming();
        kTimer.Both([&] { Nx::CtUIFriend::SortItems(kMapped, kData.pointers, iMode, true); },
                    [&]
                    {
                        kLinear.sort(
                            [&](const std::unique_ptr<Nx::CtUIListItemVir>& a,
                                const std::unique_ptr<Nx::CtUIListItemVir>& b) {
                                return Nx::CtUIFriend::ComesFirst(kData.Linear(a->GetKey()),
                                                                  kData.Linear(b->GetKey()), iMode, true);
                            });
                    });
        if (FriendSortOrder(kMapped) != FriendSortOrder(kLinear))
        {
            st.SkipWithError("the two sorts gave different orders");
            return;
        }
    }
    kTimer.Report(st, 1.0, "us");
}
BENCHMARK(BM_FriendSort)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(10);
} // namespace
