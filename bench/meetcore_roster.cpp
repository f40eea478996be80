// Roster updates for 1,000 users into the attendee list model, beside a std::map keyed by the same sort order
// (key descending, then arrival). Each iteration: 1,000 adds, 2,000 role/status changes, 1,000 removals.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "ConfVLManage.h"

namespace {

constexpr int kUsers = 1000;
// One iteration makes 1,000 adds, 2,000 changes and 1,000 removals, hence four updates per user.
constexpr int kUpdates = 4 * kUsers;

struct Change
{
    DWORD node;
    DWORD role;
    DWORD status;
};

CQuenSID Sid(DWORD aNode)
{
    return CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0);
}

// Built once from a fixed seed, so both benchmarks replay the same changes in every iteration.
// Nodes run from 1 to kUsers, matching the identifiers added beforehand.
const std::vector<Change>& Modifies()
{
    static const std::vector<Change> changes = [] {
        std::mt19937 random(7);
        const DWORD roles[] = {ROLE_ATTENDEE, ROLE_ATTENDEE, ROLE_ATTENDEE, ROLE_PRESENTOR, ROLE_ASSISTANT};
        const DWORD statuses[] = {0, 0x00400000u, 0x00200000u, 0x00600000u};
        std::vector<Change> out;
        for (int i = 0; i < 2 * kUsers; ++i) {
            out.push_back({static_cast<DWORD>(1 + random() % kUsers), roles[random() % 5], statuses[random() % 4]});
        }
        return out;
    }();
    return changes;
}

// The role sets a high bit and the two status groups add 0 to 2 below it, so role outweighs
// status. A presenter in both groups gets 0x40000002. If several role bits are set, host wins,
// then presenter, then assistant.
DWORD Key(DWORD aRole, DWORD aStatus)
{
    const DWORD base = ((aStatus & VL_STATUS_GROUP_A) ? 1 : 0) + ((aStatus & VL_STATUS_GROUP_B) ? 1 : 0);
    const DWORD part = (aRole & ROLE_HOST)        ? 0x80000000u
                       : (aRole & ROLE_PRESENTOR) ? 0x40000000u
                       : (aRole & ROLE_ASSISTANT) ? 0x20000000u
                                                  : 0u;
    return part | base;
}

void BM_RosterModel(benchmark::State& aState)
{
    // The explicit length is needed because the name holds zero bytes: it is "ab" in UTF-16, four
    // bytes.
    const CKwString name("a\0b\0", 4);
    for (auto _ : aState) {
        CConfVLManage model;
        // Summing the returned positions gives the results a use, so the calls cannot be dropped
        // as dead work.
        int rows = 0;
        for (DWORD i = 1; i <= kUsers; ++i) {
            CQuenRosterInfo info(Sid(i), CCmUserID(1, i), name, ROLE_ATTENDEE, 0, "");
            rows += model.AddVisitorList(info, nullptr).iNewPos;
        }
        // Changes alternate: even entries apply only their role, odd ones only their status, 1,000
        // of each.
        bool role = true;
        for (const Change& change : Modifies()) {
            rows += (role ? model.UpdateRole(Sid(change.node), change.role)
                          : model.UpdateStatus(Sid(change.node), change.status))
                        .iNewPos;
            role = !role;
        }
        for (DWORD i = 1; i <= kUsers; ++i) {
            rows += model.DelVisitorById(Sid(i)).iOldPos;
        }
        benchmark::DoNotOptimize(rows);
    }
    aState.SetItemsProcessed(aState.iterations() * kUpdates);
}
BENCHMARK(BM_RosterModel);

// The reference: the same order in a std::map, with a table from identifier to the map entry.
void BM_RosterStdMap(benchmark::State& aState)
{
    using Order = std::pair<ULONGLONG, ULONGLONG>; // inverted key, arrival
    for (auto _ : aState) {
        std::map<Order, CQuenRosterInfo> order;
        // Indexed by node number, so slot 0 is unused. Map iterators stay valid while other
        // entries come and go, which makes this table possible.
        std::vector<std::map<Order, CQuenRosterInfo>::iterator> byId(kUsers + 1);
        ULONGLONG arrival = 0;
        const CKwString name("a\0b\0", 4);
        for (DWORD i = 1; i <= kUsers; ++i) {
            CQuenRosterInfo info(Sid(i), CCmUserID(1, i), name, ROLE_ATTENDEE, 0, "");
            // Subtracting from the maximum turns descending keys into the map's ascending order:
            // 0x80000000 becomes 0xFFFFFFFF7FFFFFFF, ahead of 0xFFFFFFFFBFFFFFFF for 0x40000000.
            // The rising arrival number keeps entries unique, so emplace cannot meet a duplicate.
            byId[i] = order.emplace(Order{~0ull - Key(ROLE_ATTENDEE, 0), ++arrival}, info).first;
        }
        bool role = true;
        for (const Change& change : Modifies()) {
            // A key cannot be changed while its entry is in the map. Extracting the node allows
            // that and reuses its memory, without copying the record.
            auto node = order.extract(byId[change.node]);
            CQuenRosterInfo& info = node.mapped();
            if (role) {
                info.SetRole(change.role);
            } else {
                info.SetStatus(change.status);
            }
            // The key is computed after the change, from both role and status. A fresh arrival
            // number puts the user behind others with an equal key, even if the key itself did not
            // change.
            node.key() = Order{~0ull - Key(info.GetRole(), info.GetStatus()), ++arrival};
            // The table takes the position returned by the insert, which the next change or the
            // removal of this user relies on.
            byId[change.node] = order.insert(std::move(node)).position;
            role = !role;
        }
        for (DWORD i = 1; i <= kUsers; ++i) {
            order.erase(byId[i]);
        }
        benchmark::DoNotOptimize(order);
    }
    aState.SetItemsProcessed(aState.iterations() * kUpdates);
}
BENCHMARK(BM_RosterStdMap);

} // namespace

BENCHMARK_MAIN();
