/*
 * Keeps id and object pairs in one array that is sorted lazily: Put may leave it unsorted, and
 * Find, size, begin, end and DeleteAll call Sort before they use it. The table owns its objects,
 * so replacing or merging an entry can delete one.
 */
#include "engine/QDXObjectTable.h"

#include <algorithm>

#include "records/QDXIDObject.h"

namespace {
bool ById(const CQDXObjectTable::Entry& aEntry, DWORD aKey)
{
    return aEntry.first < aKey;
}
} // namespace

// Stable, so that of two entries of one id the later filed stays; the earlier is deleted.
void CQDXObjectTable::Sort() const
{
    if (m_bSorted)
        return;
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& aA, const Entry& aB) { return aA.first < aB.first; });
    size_t kept = 0;
    // Keeps the last entry of each run of equal ids. Entries 5:a, 3:b, 5:c sort to 3:b, 5:a, 5:c
    // and end as 3:b, 5:c, with a deleted.
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i + 1 < m_entries.size() && m_entries[i + 1].first == m_entries[i].first) {
            if (m_entries[i].second != m_entries[i + 1].second)
                delete m_entries[i].second;
            continue;
        }
        m_entries[kept++] = m_entries[i];
    }
    m_entries.resize(kept);
    m_bSorted = true;
}

CQDXIDObject* CQDXObjectTable::Find(DWORD aId) const
{
    Sort();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), aId, ById);
    return it != m_entries.end() && it->first == aId ? it->second : nullptr;
}

void CQDXObjectTable::Put(DWORD aId, CQDXIDObject* aObject)
{
    if (m_bSorted && !m_entries.empty() && m_entries.back().first >= aId) {
        // The last id is not below aId, so lower_bound finds an entry and can be dereferenced
        // without an end check.
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), aId, ById);
        if (it->first == aId) {
            if (it->second != aObject)
                delete it->second;
            it->second = aObject;
            return;
        }
        m_bSorted = false;
    }
    m_entries.emplace_back(aId, aObject);
}

size_t CQDXObjectTable::size() const
{
    Sort();
    return m_entries.size();
}

CQDXObjectTable::const_iterator CQDXObjectTable::begin() const
{
    Sort();
    return m_entries.begin();
}

void CQDXObjectTable::DeleteAll()
{
    Sort();
    for (const Entry& entry : m_entries)
        delete entry.second;
    m_entries.clear();
    m_bSorted = true;
}

CQDXObjectTable::const_iterator CQDXObjectTable::end() const
{
    // Sorts like begin, so whichever of the two is called first, both iterators belong to the same
    // settled array.
    Sort();
    return m_entries.end();
}
