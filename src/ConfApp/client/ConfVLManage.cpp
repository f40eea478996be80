/*
 * Keeps the attendees of a meeting in display order and reports each change as the list rows it
 * touches. A top-level node lives in three structures that must agree: the linked list that gives
 * the order, the blocks of entries whose sums turn a node into a row number, and the identifier
 * table. The add, update and delete calls find the node, place it by its sort key and fill the
 * single m_vlChange record, which they return by reference, so the next change overwrites it. An
 * attendee's cameras form a child list of the same class under the node. The audience is a
 * separate plain list with its own identifier table and no rows.
 */
#include "ConfVLManage.h"

#include <algorithm>

#include "KwPlatformClock.h"
#include "KwPlatformCodePages.h"
#include "KwUserStrings.h"

namespace {

constexpr ULONGLONG kNoKey = 0x100000000ull;

DWORD IdWord(const CQuenRosterInfo& aInfo)
{
    return aInfo.GetUserId().GetBuffer();
}

// A top-level node is its own parent; a camera child points to the attendee that owns it.
bool IsTopLevel(const VistorList* aNode)
{
    return aNode->pParent == aNode;
}

// Converts in two passes, the first only to learn the length. Lengths are passed explicitly, so no
// terminator is counted. Empty input or a failed conversion gives an empty string.
std::u16string ToWide(const CKwString& aText)
{
    std::u16string wide;
    if (aText.empty()) {
        return wide;
    }
    const int count = MultiByteToWideChar(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0);
    if (count <= 0) {
        return wide;
    }
    wide.resize(static_cast<size_t>(count));
    MultiByteToWideChar(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), wide.data(), count);
    return wide;
}

CKwString FromWide(const std::u16string& aText)
{
    CKwString text;
    if (aText.empty()) {
        return text;
    }
    const int count =
        WideCharToMultiByte(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), nullptr, 0, nullptr, nullptr);
    if (count <= 0) {
        return text;
    }
    text.resize(static_cast<size_t>(count));
    WideCharToMultiByte(CP_ACP, 0, aText.data(), static_cast<int>(aText.size()), text.data(), count, nullptr, nullptr);
    return text;
}

// The roster name's UTF-16LE bytes as text.
std::u16string NameWide(const CKwString& aName)
{
    // Two bytes make one unit, and an odd last byte is dropped: 5 bytes give 2 units. The BYTE
    // casts below keep a byte of 0x80 or more from being sign-extended into the other half.
    std::u16string wide(aName.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<char16_t>(static_cast<BYTE>(aName[2 * i]) | (static_cast<BYTE>(aName[2 * i + 1]) << 8));
    }
    return wide;
}

void Lower(std::u16string& aText)
{
    if (!aText.empty()) {
        CharLowerBuffW(aText.data(), static_cast<DWORD>(aText.size()));
    }
}

} // namespace

VistorList::VistorList() = default;
VistorList::~VistorList() = default;

// A record fresh from here fails IsSuccess for each change type, which is how the early returns
// below report that nothing happened. userInfo_bak is not touched, so it may still hold the data
// of an earlier change.
void VLChange::Reset(DWORD aChangeType)
{
    changeType = aChangeType;
    iOldPos = -1;
    iNewPos = -1;
    iChildCount = 0;
    bChildChanged = FALSE;
    pVistorList = nullptr;
}

// Tells whether the record describes a change of visible rows, which is not the same as whether
// the list changed. An attendee added while the filter hides it is in the list, but its record is
// a VL_DELETE with iOldPos -1 and fails here.
BOOL VLChange::IsSuccess() const
{
    switch (changeType) {
    case VL_ADD:
        return iOldPos != iNewPos && iNewPos >= 0 && pVistorList != nullptr;
    case VL_UPDATE:
        return iNewPos >= 0 && iOldPos >= 0 && pVistorList != nullptr;
    case VL_DELETE:
        return iOldPos >= 0;
    default:
        return FALSE;
    }
}

CConfVLManage::CConfVLManage(CConfManage* aManage) : m_pManage(aManage) {}

CConfVLManage::~CConfVLManage()
{
    RemoveAll();
}

// --- the index
// -------------------------------------------------------------------------------------------------

CConfVLManage::Entry CConfVLManage::MakeEntry(VistorList* aNode) const
{
    // An entry caches what the sums need, so a change of role, key, name, cameras, filter or group
    // mode must be followed by a refresh. In group mode an attendee with 3 cameras has 4 rows;
    // when the filter hides it, nHidden is 4 as well.
    Entry entry;
    entry.pNode = aNode;
    entry.dwKey = aNode->dwSortKey;
    entry.bAudience = (aNode->userInfo.GetRole() & VL_ROLE_AUDIENCE) != 0;
    entry.nRows = 1 + ChildCountShown(aNode);
    entry.nHidden = IsMatchFilter(aNode) ? 0 : entry.nRows;
    return entry;
}

// The entry taken off must hold the same values that were once added, so callers subtract the old
// entry before they overwrite it.
void CConfVLManage::AddToSums(Block& aBlock, const Entry& aEntry, int aSign)
{
    aBlock.nRows += aSign * aEntry.nRows;
    aBlock.nHidden += aSign * aEntry.nHidden;
    aBlock.nPlaced += aSign * (aEntry.bAudience ? 0 : 1);
}

// The entries of aBlock from aFrom on learn their block.
void CConfVLManage::Renumber(int aBlock, size_t aFrom)
{
    std::vector<Entry>& entries = m_Blocks[aBlock].entries;
    for (size_t i = aFrom; i < entries.size(); ++i) {
        entries[i].pNode->m_nBlock = aBlock;
    }
}

// Nodes keep only their block: a move then rewrites no other node, and the
// entry is found in one short pass, or at once where the last one found, or
// its neighbour, stands.
size_t CConfVLManage::SlotOf(const VistorList* aNode) const
{
    const std::vector<Entry>& entries = m_Blocks[aNode->m_nBlock].entries;
    // With a hint of 0 the last candidate wraps round to the largest size_t and fails the bounds
    // test, so no separate check is needed.
    for (size_t at : {m_nSlotHint, m_nSlotHint + 1, m_nSlotHint - 1}) {
        if (at < entries.size() && entries[at].pNode == aNode) {
            m_nSlotHint = at;
            return at;
        }
    }
    // This search has no end test: the node must be linked and its m_nBlock correct.
    size_t at = 0;
    while (entries[at].pNode != aNode) {
        ++at;
    }
    m_nSlotHint = at;
    return at;
}

void CConfVLManage::RenumberOrder(size_t aFrom)
{
    for (size_t i = aFrom; i < m_Order.size(); ++i) {
        m_Blocks[m_Order[i]].nAt = static_cast<int>(i);
    }
}

// Takes a freed identifier before making a new one. m_Blocks may grow here, which makes references
// to other blocks invalid, so callers take theirs after this call. Every block from aAt on gets
// its new position in m_Order.
int CConfVLManage::NewBlock(size_t aAt)
{
    int id;
    if (!m_FreeBlocks.empty()) {
        id = m_FreeBlocks.back();
        m_FreeBlocks.pop_back();
    } else {
        id = static_cast<int>(m_Blocks.size());
        m_Blocks.emplace_back();
    }
    Block& block = m_Blocks[id];
    block = Block();
    block.entries.reserve(kBlockEntries);
    m_Order.insert(m_Order.begin() + static_cast<std::ptrdiff_t>(aAt), id);
    RenumberOrder(aAt);
    return id;
}

// Callers must have moved or unlinked the nodes of this block first, because its entries are
// thrown away without telling them. The old sums stay in the freed block until NewBlock resets it.
void CConfVLManage::DropBlock(int aBlock)
{
    const size_t at = static_cast<size_t>(m_Blocks[aBlock].nAt);
    m_Order.erase(m_Order.begin() + static_cast<std::ptrdiff_t>(at));
    RenumberOrder(at);
    m_Blocks[aBlock].entries.clear();
    m_FreeBlocks.push_back(aBlock);
}

// Adds whole blocks before the node's own, then single entries up to the node. Block and Entry
// share the field names, so one aField reads both. With 70 and 65 rows in the earlier blocks and
// entries of 1 and 3 rows ahead of the node, the sum is 139. The node must be linked.
template <class TField>
int CConfVLManage::SumBefore(const VistorList* aNode, TField aField) const
{
    const Block& own = m_Blocks[aNode->m_nBlock];
    int sum = 0;
    for (int i = 0; i < own.nAt; ++i) {
        sum += aField(m_Blocks[m_Order[i]]);
    }
    const Entry* entry = own.entries.data();
    for (; entry->pNode != aNode; ++entry) {
        sum += aField(*entry);
    }
    m_nSlotHint = static_cast<size_t>(entry - own.entries.data());
    return sum;
}

// Counts nodes, not rows. With blocks of 40 and 30 entries, index 45 is entry 5 of the second. A
// negative index or one past the end gives null.
VistorList* CConfVLManage::AtIndex(int aIndex) const
{
    for (int id : m_Order) {
        const std::vector<Entry>& entries = m_Blocks[id].entries;
        if (aIndex < static_cast<int>(entries.size())) {
            return aIndex >= 0 ? entries[aIndex].pNode : nullptr;
        }
        aIndex -= static_cast<int>(entries.size());
    }
    return nullptr;
}

void CConfVLManage::Link(VistorList* aNode, VistorList* aBefore)
{
    if (aBefore) {
        LinkAt(aNode, aBefore, aBefore->m_nBlock, SlotOf(aBefore) + 1);
    } else {
        LinkAt(aNode, nullptr, -1, 0);
    }
}

// Links aNode after aBefore, whose block is aBlock, at aAt there; at the head
// for none.
void CConfVLManage::LinkAt(VistorList* aNode, VistorList* aBefore, int aBlock, size_t aAt)
{
    VistorList* before = aBefore;
    VistorList* after = before ? before->pNext : m_pVisitorHead;
    aNode->pPrev = before;
    aNode->pNext = after;
    if (before) {
        before->pNext = aNode;
    } else {
        m_pVisitorHead = aNode;
    }
    if (after) {
        after->pPrev = aNode;
    }
    int id = aBlock;
    size_t at = aAt;
    // Without a predecessor the node goes to the very front, and the first block is created here
    // when the list is empty.
    if (!before) {
        if (m_Order.empty()) {
            NewBlock(0);
        }
        id = m_Order.front();
        at = 0;
    }
    if (m_Blocks[id].entries.size() >= kBlockEntries) {
        // Full: its second half moves into a new block after it.
        const size_t half = kBlockEntries / 2;
        // The new block is made before the two references are taken, since making it can move the
        // whole m_Blocks array.
        const int next = NewBlock(static_cast<size_t>(m_Blocks[id].nAt) + 1);
        Block& full = m_Blocks[id];
        Block& moved = m_Blocks[next];
        moved.entries.assign(full.entries.begin() + static_cast<std::ptrdiff_t>(half), full.entries.end());
        full.entries.resize(half);
        for (const Entry& entry : moved.entries) {
            AddToSums(full, entry, -1);
            AddToSums(moved, entry, 1);
        }
        Renumber(next, 0);
        // A place beyond the middle moves along with the second half: if half were 32, place 40
        // would become 8 in the new block. A place exactly at the middle stays as the end of the
        // first half, which is the same position in the list.
        if (at > half) {
            id = next;
            at -= half;
        }
    }
    Block& block = m_Blocks[id];
    const Entry entry = MakeEntry(aNode);
    block.entries.insert(block.entries.begin() + static_cast<std::ptrdiff_t>(at), entry);
    AddToSums(block, entry, 1);
    aNode->m_nBlock = id;
}

// Takes the node out of the blocks and the linked list but leaves it alive and in the identifier
// table, so MoveToSortedPos can insert it again. The sums are lowered with the cached entry, not
// with the node's present data.
void CConfVLManage::Unlink(VistorList* aNode)
{
    if (aNode->m_nBlock >= 0) {
        const int id = aNode->m_nBlock;
        Block& block = m_Blocks[id];
        const size_t at = SlotOf(aNode);
        AddToSums(block, block.entries[at], -1);
        block.entries.erase(block.entries.begin() + static_cast<std::ptrdiff_t>(at));
        aNode->m_nBlock = -1;
        // A block a quarter full joins the next one where both fit in one.
        const size_t order = static_cast<size_t>(block.nAt);
        if (block.entries.empty()) {
            DropBlock(id);
        } else if (block.entries.size() < kBlockEntries / 4 && order + 1 < m_Order.size() &&
                   block.entries.size() + m_Blocks[m_Order[order + 1]].entries.size() <= kBlockEntries) {
            // The next block's entries are appended here, which keeps the list order. Their nodes
            // must learn the new block before DropBlock clears the old one, and Renumber starts at
            // the old size because the entries before it have not moved.
            const int next = m_Order[order + 1];
            const size_t from = block.entries.size();
            Block& joined = m_Blocks[id];
            for (const Entry& entry : m_Blocks[next].entries) {
                joined.entries.push_back(entry);
                AddToSums(joined, entry, 1);
            }
            Renumber(id, from);
            DropBlock(next);
        }
    }
    if (aNode->pPrev) {
        aNode->pPrev->pNext = aNode->pNext;
    } else {
        m_pVisitorHead = aNode->pNext;
    }
    if (aNode->pNext) {
        aNode->pNext->pPrev = aNode->pPrev;
    }
    aNode->pNext = aNode->pPrev = nullptr;
}

// --- rows and filter
// ------------------------------------------------------------------------------------------

int CConfVLManage::ChildCountShown(const VistorList* aNode) const
{
    // Cameras get rows of their own only in group mode and only from two on; a single camera is
    // represented by the attendee's own row.
    if (!m_bGroupMode || !aNode->pChildList) {
        return 0;
    }
    const int count = aNode->pChildList->GetCount();
    return count >= 2 ? count : 0;
}

void CConfVLManage::RefreshNode(VistorList* aNode)
{
    // A node not linked yet has no entry, so the refreshes made before linking do nothing; LinkAt
    // makes the entry itself.
    if (aNode->m_nBlock < 0) {
        return;
    }
    Block& block = m_Blocks[aNode->m_nBlock];
    Entry& entry = block.entries[SlotOf(aNode)];
    const Entry fresh = MakeEntry(aNode);
    AddToSums(block, entry, -1);
    entry = fresh;
    AddToSums(block, entry, 1);
}

// Rebuilds each entry and sum from zero, because a new filter or group mode can change any of
// them.
void CConfVLManage::RefreshAll()
{
    for (int id : m_Order) {
        Block& block = m_Blocks[id];
        block.nRows = block.nHidden = block.nPlaced = 0;
        for (Entry& entry : block.entries) {
            entry = MakeEntry(entry.pNode);
            AddToSums(block, entry, 1);
        }
    }
}

// The row among all rows, including those the filter hides; ShownPos turns it into a visible one.
// An unlinked node gives -1.
int CConfVLManage::GetItemIndex(const VistorList* aNode) const
{
    if (!aNode || aNode->m_nBlock < 0) {
        return -1;
    }
    return SumBefore(aNode, [](const auto& aPart) { return aPart.nRows; });
}

int CConfVLManage::GetHiddenCountBefore(const VistorList* aNode) const
{
    if (!aNode || aNode->m_nBlock < 0 || m_strFilter.empty()) {
        return 0;
    }
    return SumBefore(aNode, [](const auto& aPart) { return aPart.nHidden; });
}

// Hosts, presentors, assistants and the self node are shown whatever the filter says. Others match
// when the filter text occurs anywhere in their lower-cased name; the filter was lower-cased in
// SetFilter.
BOOL CConfVLManage::IsMatchFilter(const VistorList* aNode) const
{
    if (!aNode || (aNode->userInfo.GetRole() & (ROLE_HOST | ROLE_PRESENTOR | ROLE_ASSISTANT)) != 0 ||
        aNode == m_pSelfNode || m_wstrFilter.empty()) {
        return TRUE;
    }
    std::u16string name = NameWide(aNode->userInfo.GetImUserName());
    Lower(name);
    return name.find(m_wstrFilter) != std::u16string::npos ? TRUE : FALSE;
}

// Row 10 with 4 hidden rows before it is shown at 6. A negative row means no place and passes
// through unchanged.
int CConfVLManage::ShownPos(const VistorList* aNode, int aRow) const
{
    return aRow < 0 ? aRow : aRow - GetHiddenCountBefore(aNode);
}

void CConfVLManage::SetFilter(const CKwString& aFilter)
{
    m_wstrFilter = ToWide(aFilter);
    Lower(m_wstrFilter);
    m_strFilter = FromWide(m_wstrFilter);
    // Both forms of the filter must be empty together: GetHiddenCountBefore tests the narrow one
    // and IsMatchFilter the wide one.
    if (m_strFilter.empty()) {
        m_wstrFilter.clear();
    }
    RefreshAll();
}

void CConfVLManage::SetGroupMode(BOOL aOn)
{
    m_bGroupMode = aOn;
    RefreshAll();
}

void CConfVLManage::NameToString(const CKwString& aName, CKwString& aOut)
{
    aOut = FromWide(NameWide(aName));
}

// --- placement
// ------------------------------------------------------------------------------------------------

DWORD CConfVLManage::SortKey(const VistorList* aNode) const
{
    // The role decides the high bits and the two status groups add 0 to 2 below them, so status
    // orders attendees only within the same rank. The first matching test wins: host, presentor,
    // assistant, then the self node. A presentor with both status bits gets 0x40000002, a plain
    // attendee with neither gets 0.
    const DWORD status = aNode->userInfo.GetStatus();
    DWORD base = 0;
    if ((status & VL_STATUS_GROUP_A) != 0) {
        ++base;
    }
    if ((status & VL_STATUS_GROUP_B) != 0) {
        ++base;
    }
    const DWORD role = aNode->userInfo.GetRole();
    DWORD part = 0;
    if ((role & ROLE_HOST) != 0) {
        part = 0x80000000u;
    } else if ((role & ROLE_PRESENTOR) != 0) {
        part = 0x40000000u;
    } else if ((role & ROLE_ASSISTANT) != 0) {
        part = 0x20000000u;
    } else if (aNode == m_pSelfNode) {
        part = 0x10000000u;
    }
    return part | base;
}

// A key set in place.
void CConfVLManage::SetKey(VistorList* aNode, DWORD aKey)
{
    // Only for a key that keeps the list sorted where the node stands. The refresh is needed
    // because Insert reads the entry's copy of the key.
    aNode->dwSortKey = aKey;
    RefreshNode(aNode);
}

// The node's row after its placement. Nodes with the audience role keep their
// place and key; among the others the list stays sorted by key, greater first,
// a node placed anew after those of equal key.
int CConfVLManage::MoveToSortedPos(VistorList* aNode, int aOldRow)
{
    if (!aNode) {
        return 0;
    }
    if ((aNode->userInfo.GetRole() & VL_ROLE_AUDIENCE) != 0) {
        RefreshNode(aNode);
        return -1;
    }
    const DWORD key = SortKey(aNode);
    if (GetCount() == 1) {
        SetKey(aNode, key);
        return 0;
    }
    // A neighbour with the audience role doesn't count, because its key is not kept up to date and
    // says nothing about the order.
    auto sameKey = [this, key](const VistorList* aOther) {
        return aOther && aOther->dwSortKey == key && !m_Blocks[aOther->m_nBlock].entries[SlotOf(aOther)].bAudience;
    };
    // Beside a neighbour of equal key the order already holds, so the node stays and the work of
    // unlinking is saved. The self node is left out of this and is placed anew.
    if (aOldRow >= 0 && aNode != m_pSelfNode && (sameKey(aNode->pNext) || sameKey(aNode->pPrev))) {
        // In place: the rows before it stay as they were.
        SetKey(aNode, key);
        return aOldRow;
    }
    // The new key is set between the two calls: Insert takes the key from the node and expects it
    // to be out of the list.
    Unlink(aNode);
    aNode->dwSortKey = key;
    return Insert(aNode);
}

// Links a node that is out of the list at its place by its key; its row.
int CConfVLManage::Insert(VistorList* aNode)
{
    const DWORD key = aNode->dwSortKey;
    // Placed nodes (no audience role) stand sorted by key, greater first; the
    // node follows the last of them whose key is not less than its own, and its
    // row is the rows up to that one.
    VistorList* before = nullptr;
    int block = -1;
    size_t at = 0;
    int row = 0;
    int rowsBefore = 0;
    // Walks the blocks and remembers the best predecessor so far. With keys 0x80000000, 1, 1 in
    // the first block and 1, 0 in the second, a new key 1 passes the first block with row 3, stops
    // in the second before the 0 and gets row 4. When no predecessor is found, the node goes to
    // the head with row 0.
    for (int id : m_Order) {
        const Block& part = m_Blocks[id];
        const std::vector<Entry>& entries = part.entries;
        if (part.nPlaced > 0) {
            // Finds the last placed entry from the back. nPlaced above 0 ensures there is one, so
            // the loop can't run off the front. trailing collects the rows of the audience entries
            // after it, which the new node will stand ahead of.
            size_t last = entries.size() - 1;
            int trailing = 0;
            for (; entries[last].bAudience; --last) {
                trailing += entries[last].nRows;
            }
            if (entries[last].dwKey < key) {
                // It stops inside this block, after the last placed entry that
                // comes before the first placed one of a lesser key. A block of
                // placed entries only is sorted: a binary search finds it, and
                // where every entry is one row the rows before it are its place.
                const bool allPlaced = static_cast<size_t>(part.nPlaced) == entries.size();
                size_t stop = 0;
                if (allPlaced) {
                    stop = static_cast<size_t>(
                        std::partition_point(entries.begin(), entries.end(),
                                             [key](const Entry& aEntry) { return aEntry.dwKey >= key; }) -
                        entries.begin());
                } else {
                    // The last placed entry has a lesser key, so this loop is certain to stop
                    // inside the block.
                    while (entries[stop].bAudience || entries[stop].dwKey >= key) {
                        ++stop;
                    }
                }
                // Steps back over audience entries, so the node follows the last placed one
                // directly.
                size_t follow = stop;
                while (follow > 0 && entries[follow - 1].bAudience) {
                    --follow;
                }
                // At 0 no placed entry of this block comes before the node, and the predecessor,
                // block and row found in an earlier block stand.
                if (follow > 0) {
                    before = entries[follow - 1].pNode;
                    block = id;
                    at = follow;
                    row = rowsBefore;
                    if (allPlaced && static_cast<size_t>(part.nRows) == entries.size()) {
                        row += static_cast<int>(follow);
                    } else {
                        for (size_t i = 0; i < follow; ++i) {
                            row += entries[i].nRows;
                        }
                    }
                }
                break;
            }
            // The whole block belongs before the node. Its last placed entry is kept as the
            // predecessor in case no later one fits.
            before = entries[last].pNode;
            block = id;
            at = last + 1;
            row = rowsBefore + part.nRows - trailing;
        }
        // Rows count even for a block of audience entries only, since they lie ahead of later
        // nodes.
        rowsBefore += part.nRows;
    }
    LinkAt(aNode, before, block, at);
    return row;
}

// --- the identifier table
// --------------------------------------------------------------------------------------------------

VistorList* CConfVLManage::CIdTable::Find(DWORD aKey) const
{
    // The table starts without slots, so this test also keeps the mask below from being made from
    // a size of 0. The probe ends because Set keeps at least half of the slots empty. An empty
    // slot is known by its null node, so a key of 0 is a valid key.
    if (m_nCount == 0) {
        return nullptr;
    }
    const size_t mask = m_Slots.size() - 1;
    for (size_t i = Home(aKey);; i = (i + 1) & mask) {
        const Slot& slot = m_Slots[i];
        if (slot.pNode == nullptr || slot.dwKey == aKey) {
            return slot.pNode;
        }
    }
}

void CConfVLManage::CIdTable::Set(DWORD aKey, VistorList* aNode)
{
    // Grows before more than half would be in use: with 64 slots the 33rd entry gives 66 and
    // doubles the table. A key already present has its node replaced and the count left alone.
    if (2 * (m_nCount + 1) > m_Slots.size()) {
        Grow();
    }
    const size_t mask = m_Slots.size() - 1;
    size_t i = Home(aKey);
    while (m_Slots[i].pNode != nullptr && m_Slots[i].dwKey != aKey) {
        i = (i + 1) & mask;
    }
    if (m_Slots[i].pNode == nullptr) {
        ++m_nCount;
    }
    m_Slots[i] = {aKey, aNode};
}

void CConfVLManage::CIdTable::Erase(DWORD aKey)
{
    if (m_nCount == 0) {
        return;
    }
    const size_t mask = m_Slots.size() - 1;
    size_t hole = Home(aKey);
    while (m_Slots[hole].dwKey != aKey || m_Slots[hole].pNode == nullptr) {
        if (m_Slots[hole].pNode == nullptr) {
            return;
        }
        hole = (hole + 1) & mask;
    }
    // Backward shift: each later slot of the run moves into the hole unless its home lies cyclically in
    // (hole, slot], so every key stays reachable from its home without tombstones.
    for (size_t i = (hole + 1) & mask; m_Slots[i].pNode != nullptr; i = (i + 1) & mask) {
        const size_t home = Home(m_Slots[i].dwKey);
        // Compares the distance from the slot's home with the distance from the hole. With the
        // hole at 5, an entry in slot 7 whose home is 4 has 3 against 2 and moves; one whose home
        // is 6 has 1 against 2 and stays. The mask makes this hold across the end of the table.
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_Slots[hole] = m_Slots[i];
            hole = i;
        }
    }
    m_Slots[hole] = Slot();
    --m_nCount;
}

void CConfVLManage::CIdTable::Clear()
{
    m_Slots.assign(m_Slots.size(), Slot());
    m_nCount = 0;
}

void CConfVLManage::CIdTable::Grow()
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    // Sizes start at 64 and double, so they stay powers of two, which the masks rely on. The shift
    // falls as the size grows: 64 slots give 26, 128 give 25. The count restarts at 0 because Set
    // counts each moved entry again.
    const size_t size = old.empty() ? 64 : 2 * old.size();
    m_Slots.assign(size, Slot());
    m_nShift = 32 - static_cast<unsigned>(__builtin_ctzll(size));
    m_nCount = 0;
    for (const Slot& slot : old) {
        if (slot.pNode != nullptr) {
            Set(slot.dwKey, slot.pNode);
        }
    }
}

// --- lookups
// --------------------------------------------------------------------------------------------------

VistorList* CConfVLManage::FindByKey(DWORD aKey, bool aDeep) const
{
    // Camera children are not in this table but in that of their own list, so a deep search goes
    // on through the attendees in m_Parents. Each of those must have a child list, which
    // ChildListChanged sees to.
    if (VistorList* found = m_VisitorIds.Find(aKey)) {
        return found;
    }
    if (aDeep) {
        for (const VistorList* parent : m_Parents) {
            if (VistorList* child = parent->pChildList->FindByKey(aKey, true)) {
                return child;
            }
        }
    }
    return nullptr;
}

VistorList* CConfVLManage::FindVisitorList(const CQuenSID& aId) const
{
    return FindByKey(aId.GetNodeId().GetBuffer(), true);
}

VistorList* CConfVLManage::FindVisitorListById(DWORD aId) const
{
    return FindByKey(aId, true);
}

VistorList* CConfVLManage::FindAudience(const CQuenSID& aId) const
{
    return m_AudienceIds.Find(aId.GetNodeId().GetBuffer());
}

VistorList* CConfVLManage::FindByImUserId(const CCmUserID& aId) const
{
    // The identifier tables are keyed by another identifier, so this one needs a walk. An attendee
    // is tested before its own cameras.
    for (VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        if (node->userInfo.GetImUserId().m_dwUserId == aId.m_dwUserId) {
            return node;
        }
        if (node->pChildList) {
            if (VistorList* child = node->pChildList->FindByImUserId(aId)) {
                return child;
            }
        }
    }
    return nullptr;
}

VistorList* CConfVLManage::FindAudienceByImUserId(const CCmUserID& aId) const
{
    for (VistorList* node = m_pAudienceHead; node; node = node->pNext) {
        if (node->userInfo.GetImUserId().m_dwUserId == aId.m_dwUserId) {
            return node;
        }
    }
    return nullptr;
}

VistorList* CConfVLManage::LatestWithRole(DWORD aRole) const
{
    VistorList* latest = nullptr;
    for (VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        // aRole may hold several bits, and any one of them is enough. On equal ticks the node
        // nearer the head is kept.
        if ((node->userInfo.GetRole() & aRole) != 0 && (!latest || node->dwJoinTick > latest->dwJoinTick)) {
            latest = node;
        }
    }
    return latest;
}

int CConfVLManage::GetAssistantCount() const
{
    int count = 0;
    for (const VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        count += (node->userInfo.GetRole() & ROLE_ASSISTANT) != 0 ? 1 : 0;
    }
    return count;
}

std::vector<VistorList*>* CConfVLManage::GetAssistantList() const
{
    // The caller owns the vector and must delete it, even when it is empty; the nodes in it still
    // belong to this list.
    auto* list = new std::vector<VistorList*>;
    for (VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        if ((node->userInfo.GetRole() & ROLE_ASSISTANT) != 0) {
            list->push_back(node);
        }
    }
    return list;
}

int CConfVLManage::GetOpenVideoCount() const
{
    int count = 0;
    for (const VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        // Where an attendee has cameras, only they are counted and its own status is ignored: 3
        // cameras with 2 open count as 2.
        if (node->pChildList && node->pChildList->GetCount() > 0) {
            for (const VistorList* child = node->pChildList->GetHead(); child; child = child->pNext) {
                count += (child->userInfo.GetStatus() & VL_STATUS_VIDEO_OPEN) != 0 ? 1 : 0;
            }
        } else if ((node->userInfo.GetStatus() & VL_STATUS_VIDEO_OPEN) != 0) {
            ++count;
        }
    }
    return count;
}

int CConfVLManage::GetPriviledgeState(DWORD aMask, BOOL aIncludeSelf) const
{
    int with = 0;
    int without = 0;
    for (const VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        if ((node->userInfo.GetRole() & VL_ROLE_NO_SUMMARY) != 0 || (node == m_pSelfNode && !aIncludeSelf)) {
            continue;
        }
        ((node->userInfo.GetPri() & aMask) != 0 ? with : without) += 1;
    }
    // 1 means each counted attendee has a bit of the mask, 0 that none has, and 2 that they differ
    // or that nobody was counted.
    if (with > 0 && without == 0) {
        return 1;
    }
    if (without > 0 && with == 0) {
        return 0;
    }
    return 2;
}

DWORD CConfVLManage::GetDisplayNodeUserId(const VistorList* aNode)
{
    if (!aNode || !aNode->pParent) {
        return 0;
    }
    // A camera child gives its own identifier. An attendee gives that of its camera when it has
    // exactly one; with none or several there is no single answer and the result is 0.
    if (!IsTopLevel(aNode)) {
        return IdWord(aNode->userInfo);
    }
    if (aNode->pChildList && aNode->pChildList->GetCount() == 1) {
        return IdWord(aNode->pChildList->GetHead()->userInfo);
    }
    return 0;
}

// --- changes
// --------------------------------------------------------------------------------------------------

VLChange& CConfVLManage::AddVisitorList(const CQuenRosterInfo& aInfo, VistorList* aParent)
{
    m_vlChange.Reset(VLChange::VL_ADD);
    m_vlChange.userInfo_bak = aInfo;
    // The search is deep, so an identifier already used by a camera is refused too. The returned
    // record has no node and fails IsSuccess.
    if (FindVisitorList(aInfo.GetUserId())) {
        return m_vlChange;
    }
    auto* node = new VistorList;
    node->userInfo = aInfo;
    node->pParent = aParent ? aParent : node;
    m_vlChange.pVistorList = node;
    m_VisitorIds.Set(IdWord(aInfo), node);
    if (GetCount() == 1) {
        node->dwJoinTick = VL_JOIN_TICK_FIRST;
        // The first node added becomes the self node. This must be set before SortKey runs, which
        // gives that node a rank of its own.
        m_pSelfNode = node;
        node->dwSortKey = SortKey(node);
        RefreshNode(node);
        Link(node, nullptr);
        m_vlChange.iNewPos = 0;
        return m_vlChange;
    }
    // Joins are stamped from the tick count, raised past the last join so that
    // joins within one tick stay in order.
    DWORD tick = GetTickCount();
    // The signed difference keeps the comparison right when the tick count wraps round. If the
    // last join was stamped 1000 and the clock still says 1000, this one gets 1001.
    if (m_bJoined && static_cast<LONG>(tick - m_dwLastJoinTick) <= 0) {
        tick = m_dwLastJoinTick + 1;
    }
    m_dwLastJoinTick = tick;
    m_bJoined = true;
    node->dwJoinTick = tick;
    int row = -1;
    if ((aInfo.GetRole() & VL_ROLE_AUDIENCE) != 0) {
        // An attendee with the audience role gets no sort key and no row; row stays -1 and
        // ShownPos passes it on.
        RefreshNode(node);
        Link(node, GetCount() > 1 ? AtIndex(GetCount() - 2) : nullptr);
    } else {
        node->dwSortKey = SortKey(node);
        RefreshNode(node);
        row = Insert(node);
    }
    if (IsMatchFilter(node)) {
        m_vlChange.iNewPos = ShownPos(node, row);
    } else {
        m_vlChange.changeType = VLChange::VL_DELETE;
        m_vlChange.userInfo_bak = node->userInfo;
        m_vlChange.iChildCount = ChildCountShown(node);
        m_vlChange.iNewPos = -1;
        m_vlChange.pVistorList = nullptr;
    }
    return m_vlChange;
}

VLChange& CConfVLManage::UpdateVisitorList(const CQuenRosterInfo& aInfo)
{
    m_vlChange.Reset(VLChange::VL_UPDATE);
    VistorList* node = FindByKey(IdWord(aInfo), false);
    if (!node) {
        return m_vlChange;
    }
    // Asked before the new data is stored: a node that was hidden until now is an add for the view
    // if it becomes visible. The test at the end turns the record into a removal when the filter
    // hides the node after the update.
    if (!IsMatchFilter(node)) {
        m_vlChange.changeType = VLChange::VL_ADD;
    }
    m_vlChange.userInfo_bak = node->userInfo;
    m_vlChange.iChildCount = ChildCountShown(node);
    // The camera bits of an attendee are derived from its child list by the child methods, so
    // those in the incoming data are replaced by the present ones.
    const DWORD camera = node->userInfo.GetStatus() & VL_STATUS_CAMERA;
    node->userInfo = aInfo;
    if (IsTopLevel(node)) {
        node->userInfo.SetStatus((aInfo.GetStatus() & ~VL_STATUS_CAMERA) | camera);
    }
    // The entry must match the new data before the rows are read, or the hidden count would follow
    // the old name or role.
    RefreshNode(node);
    const int oldRow = GetItemIndex(node);
    m_vlChange.iOldPos = IsMatchFilter(node) ? ShownPos(node, oldRow) : oldRow;
    const int row = MoveToSortedPos(node, oldRow);
    m_vlChange.pVistorList = node;
    if (IsMatchFilter(node)) {
        m_vlChange.iNewPos = ShownPos(node, row);
    } else {
        m_vlChange.iNewPos = -1;
        m_vlChange.userInfo_bak = node->userInfo;
        m_vlChange.changeType = VLChange::VL_DELETE;
    }
    return m_vlChange;
}

VLChange& CConfVLManage::UpdateWord(const CQuenSID& aId, DWORD aValue, EField aField)
{
    m_vlChange.Reset(VLChange::VL_UPDATE);
    VistorList* node = FindByKey(aId.GetNodeId().GetBuffer(), false);
    if (!node) {
        return m_vlChange;
    }
    m_vlChange.userInfo_bak = node->userInfo;
    CQuenRosterInfo& info = node->userInfo;
    DWORD value = aValue;
    if (aField == EField::Status && IsTopLevel(node)) {
        value = (aValue & ~VL_STATUS_CAMERA) | (info.GetStatus() & VL_STATUS_CAMERA);
    }
    const DWORD present = aField == EField::Role         ? info.GetRole()
                          : aField == EField::Priviledge ? info.GetPri()
                                                         : info.GetStatus();
    // The same value again leaves the record without a node, so IsSuccess is false and nothing
    // needs to be redrawn.
    if (value == present) {
        return m_vlChange;
    }
    const int oldRow = GetItemIndex(node);
    m_vlChange.iOldPos = IsMatchFilter(node) ? ShownPos(node, oldRow) : oldRow;
    switch (aField) {
    case EField::Role:
        info.SetRole(value);
        break;
    case EField::Priviledge:
        info.SetPriviledge(value);
        break;
    case EField::Status:
        info.SetStatus(value);
        break;
    }
    // A new role can change both the audience flag and whether the filter applies, and both are
    // cached in the entry.
    RefreshNode(node);
    const int row = MoveToSortedPos(node, oldRow);
    m_vlChange.iChildCount = ChildCountShown(node);
    m_vlChange.pVistorList = node;
    if (IsMatchFilter(node)) {
        m_vlChange.iNewPos = ShownPos(node, row);
    } else {
        m_vlChange.userInfo_bak = node->userInfo;
        m_vlChange.changeType = VLChange::VL_DELETE;
        m_vlChange.iNewPos = -1;
        m_vlChange.pVistorList = nullptr;
    }
    return m_vlChange;
}

VLChange& CConfVLManage::UpdateRole(const CQuenSID& aId, DWORD aRole)
{
    return UpdateWord(aId, aRole, EField::Role);
}

VLChange& CConfVLManage::UpdatePriviledge(const CQuenSID& aId, DWORD aPriviledge)
{
    return UpdateWord(aId, aPriviledge, EField::Priviledge);
}

VLChange& CConfVLManage::UpdateStatus(const CQuenSID& aId, DWORD aStatus)
{
    return UpdateWord(aId, aStatus, EField::Status);
}

VLChange& CConfVLManage::DelVisitorList(const CQuenRosterInfo& aInfo)
{
    m_vlChange.Reset(VLChange::VL_DELETE);
    m_vlChange.userInfo_bak = aInfo;
    // Not a deep search: a camera's identifier finds nothing here, and cameras are removed through
    // DelChildVisitor.
    VistorList* node = FindByKey(IdWord(aInfo), false);
    if (!node) {
        return m_vlChange;
    }
    return Remove(node);
}

VLChange& CConfVLManage::DelVisitorById(const CQuenSID& aId)
{
    m_vlChange.Reset(VLChange::VL_DELETE);
    VistorList* node = FindByKey(aId.GetNodeId().GetBuffer(), false);
    if (!node) {
        return m_vlChange;
    }
    m_vlChange.userInfo_bak = node->userInfo;
    return Remove(node);
}

VLChange& CConfVLManage::Remove(VistorList* aNode)
{
    // The rows are read first, because after Unlink the node has no index and gives -1.
    const int row = GetItemIndex(aNode);
    m_vlChange.iChildCount = ChildCountShown(aNode);
    if (IsMatchFilter(aNode)) {
        m_vlChange.iOldPos = ShownPos(aNode, row);
    } else {
        m_vlChange.iOldPos = row;
        m_vlChange.userInfo_bak = aNode->userInfo;
    }
    m_vlChange.pVistorList = nullptr;
    Unlink(aNode);
    DestroyNode(aNode);
    return m_vlChange;
}

void CConfVLManage::DestroyNode(VistorList* aNode)
{
    // The identifier is read from the node, so this comes before the delete. The set and the self
    // pointer are cleared too, as either would be left pointing at freed memory.
    m_VisitorIds.Erase(IdWord(aNode->userInfo));
    m_Parents.erase(aNode);
    if (aNode == m_pSelfNode) {
        m_pSelfNode = nullptr;
    }
    delete aNode;
}

// Keeps the set of nodes with cameras; true when the parent has cameras now.
bool CConfVLManage::ChildListChanged(VistorList* aParent, const VistorList* /*aChild*/)
{
    const bool has = aParent->pChildList && aParent->pChildList->GetCount() > 0;
    if (has) {
        m_Parents.insert(aParent);
    } else {
        m_Parents.erase(aParent);
    }
    RefreshNode(aParent);
    return has;
}

VLChange& CConfVLManage::AddChildVisitor(const CQuenSID& aParentId, const CQuenRosterInfo& aChild)
{
    m_vlChange.Reset(VLChange::VL_UPDATE);
    VistorList* parent = FindVisitorList(aParentId);
    // FindVisitorList also finds cameras, so the second test accepts only a node of this list's
    // own table: a camera can't be given cameras. A camera already under this attendee changes
    // nothing.
    if (!parent || !m_VisitorIds.Find(IdWord(parent->userInfo)) ||
        (parent->pChildList && parent->pChildList->FindVisitorList(aChild.GetUserId()))) {
        return m_vlChange;
    }
    // Made with the first camera: most attendees never have one.
    if (!parent->pChildList) {
        parent->pChildList = std::make_unique<CConfVLManage>(nullptr);
    }
    m_vlChange.userInfo_bak = parent->userInfo;
    m_vlChange.pVistorList = parent;
    // Row, child count and bChildChanged describe the state before the add. When a second camera
    // arrives in group mode, iChildCount is 0 although the attendee then takes 3 rows.
    m_vlChange.iOldPos = m_vlChange.iNewPos = GetItemIndex(parent);
    m_vlChange.bChildChanged = parent->pChildList->GetCount() >= 1 ? TRUE : FALSE;
    m_vlChange.iChildCount = ChildCountShown(parent);
    parent->pChildList->AddVisitorList(aChild, parent);
    // An attendee carries the camera bits of its camera only while there is exactly one; with two
    // or more they are cleared.
    DWORD status = parent->userInfo.GetStatus() & ~VL_STATUS_CAMERA;
    if (parent->pChildList->GetCount() == 1) {
        status |= aChild.GetStatus() & VL_STATUS_CAMERA;
    }
    parent->userInfo.SetStatus(status);
    ChildListChanged(parent, nullptr);
    return EndChildChange(parent);
}

// The change record of a camera child's add, removal or update: its rows
// counted among the shown ones, or the parent's removal when the filter no
// longer shows it.
VLChange& CConfVLManage::EndChildChange(VistorList* aParent)
{
    if (IsMatchFilter(aParent)) {
        const int hidden = GetHiddenCountBefore(aParent);
        // Both positions were taken among all rows, so the same hidden count comes off each.
        m_vlChange.iOldPos -= hidden;
        m_vlChange.iNewPos -= hidden;
    } else {
        m_vlChange.userInfo_bak = aParent->userInfo;
        m_vlChange.changeType = VLChange::VL_DELETE;
        m_vlChange.iChildCount = ChildCountShown(aParent);
        m_vlChange.iNewPos = -1;
        m_vlChange.pVistorList = nullptr;
    }
    return m_vlChange;
}

VLChange& CConfVLManage::DelChildVisitor(const CQuenSID& aParentId, const CQuenSID& aChildId)
{
    m_vlChange.Reset(VLChange::VL_UPDATE);
    VistorList* parent = FindVisitorList(aParentId);
    if (!parent || !m_VisitorIds.Find(IdWord(parent->userInfo)) || !parent->pChildList ||
        !parent->pChildList->FindVisitorList(aChildId)) {
        return m_vlChange;
    }
    m_vlChange.userInfo_bak = parent->userInfo;
    m_vlChange.pVistorList = parent;
    m_vlChange.iOldPos = m_vlChange.iNewPos = GetItemIndex(parent);
    m_vlChange.iChildCount = ChildCountShown(parent);
    m_vlChange.bChildChanged = TRUE;
    parent->pChildList->DelVisitorById(aChildId);
    DWORD status = parent->userInfo.GetStatus() & ~VL_STATUS_CAMERA;
    const int left = parent->pChildList->GetCount();
    // When one camera remains, the attendee takes over its bits again. When none remains, the
    // VL_STATUS_CAMERA_GONE bits are cleared as well; the empty child list is kept for a later
    // camera.
    if (left == 1) {
        status |= parent->pChildList->GetHead()->userInfo.GetStatus() & VL_STATUS_CAMERA;
    } else if (left == 0) {
        status &= ~VL_STATUS_CAMERA_GONE;
    }
    parent->userInfo.SetStatus(status);
    ChildListChanged(parent, nullptr);
    return EndChildChange(parent);
}

VLChange& CConfVLManage::UpdateChildVisitor(const CQuenSID& aParentId, const CQuenRosterInfo& aChild)
{
    m_vlChange.Reset(VLChange::VL_UPDATE);
    VistorList* parent = FindVisitorList(aParentId);
    if (!parent || !m_VisitorIds.Find(IdWord(parent->userInfo)) || !parent->pChildList ||
        !parent->pChildList->FindVisitorList(aChild.GetUserId())) {
        return m_vlChange;
    }
    m_vlChange.userInfo_bak = parent->userInfo;
    m_vlChange.pVistorList = parent;
    m_vlChange.iOldPos = m_vlChange.iNewPos = GetItemIndex(parent);
    // The child list fills a change record of its own, which is ignored here; the caller gets the
    // attendee's, with bChildChanged left FALSE.
    parent->pChildList->UpdateVisitorList(aChild);
    DWORD status = parent->userInfo.GetStatus() & ~VL_STATUS_CAMERA;
    if (parent->pChildList->GetCount() == 1) {
        status |= aChild.GetStatus() & VL_STATUS_CAMERA;
    }
    parent->userInfo.SetStatus(status);
    ChildListChanged(parent, nullptr);
    return EndChildChange(parent);
}

BOOL CConfVLManage::AddAudience(const CQuenRosterInfo& aInfo)
{
    // An identifier already present counts as success, even when the new data lacks the audience
    // role. A new one without that role is refused.
    if (FindAudience(aInfo.GetUserId())) {
        return TRUE;
    }
    if ((aInfo.GetRole() & VL_ROLE_AUDIENCE) == 0) {
        return FALSE;
    }
    auto* node = new VistorList;
    node->userInfo = aInfo;
    DWORD tick = GetTickCount();
    if (m_bAudienceJoined && static_cast<LONG>(tick - m_dwLastAudienceTick) <= 0) {
        tick = m_dwLastAudienceTick + 1;
    }
    m_dwLastAudienceTick = tick;
    m_bAudienceJoined = true;
    node->dwJoinTick = tick;
    // Appended at the tail, so this list stays in join order without any sorting.
    node->pPrev = m_pAudienceTail;
    if (m_pAudienceTail) {
        m_pAudienceTail->pNext = node;
    } else {
        m_pAudienceHead = node;
    }
    m_pAudienceTail = node;
    m_AudienceIds.Set(IdWord(aInfo), node);
    return TRUE;
}

BOOL CConfVLManage::DelAudience(const CQuenSID& aId)
{
    VistorList* node = FindAudience(aId);
    if (!node) {
        return FALSE;
    }
    if (node->pPrev) {
        node->pPrev->pNext = node->pNext;
    } else {
        m_pAudienceHead = node->pNext;
    }
    if (node->pNext) {
        node->pNext->pPrev = node->pPrev;
    } else {
        m_pAudienceTail = node->pPrev;
    }
    m_AudienceIds.Erase(IdWord(node->userInfo));
    if (node == m_pSelfNode) {
        m_pSelfNode = nullptr;
    }
    delete node;
    return TRUE;
}

void CConfVLManage::FreeList(VistorList*& aHead)
{
    while (aHead) {
        // The successor is read before the delete. aHead is a reference, so the caller's head is
        // null at the end.
        VistorList* next = aHead->pNext;
        delete aHead;
        aHead = next;
    }
}

void CConfVLManage::RemoveAll()
{
    // The nodes are freed without unlinking them one by one, so the blocks, tables and parent set,
    // which still point at them, must all be emptied here. The list can be filled again
    // afterwards, and the next node added becomes the self node.
    FreeList(m_pVisitorHead);
    FreeList(m_pAudienceHead);
    m_pAudienceTail = nullptr;
    m_Blocks.clear();
    m_Order.clear();
    m_FreeBlocks.clear();
    m_VisitorIds.Clear();
    m_AudienceIds.Clear();
    m_Parents.clear();
    m_pSelfNode = nullptr;
}
