#pragma once
// A page's objects by id, kept as one array sorted by id. Pages are read, and ids given, in ascending order, so
// filing appends; an id out of order is appended too and the array sorted once at the next look-up, so that no
// order of ids costs more than a sort.
#include <utility>
#include <vector>

#include "KwPlatformTypes.h"

class CQDXIDObject;

class CQDXObjectTable
{
public:
    using Entry = std::pair<DWORD, CQDXIDObject*>;
    using const_iterator = std::vector<Entry>::const_iterator;

    CQDXObjectTable() = default;
    CQDXObjectTable(const CQDXObjectTable&) = delete;
    CQDXObjectTable& operator=(const CQDXObjectTable&) = delete;
    ~CQDXObjectTable() { DeleteAll(); }

    CQDXIDObject* Find(DWORD aId) const;
    bool Contains(DWORD aId) const { return Find(aId) != nullptr; }
    // Files aObject under aId; an object the id held before is deleted (the later one of an id wins).
    void Put(DWORD aId, CQDXIDObject* aObject);
    size_t size() const;
    bool empty() const { return m_entries.empty(); }
    // Deletes every object and empties the table.
    void DeleteAll();
    const_iterator begin() const;
    const_iterator end() const;

private:
    void Sort() const;

    mutable std::vector<Entry> m_entries;
    mutable bool m_bSorted = true;
};
