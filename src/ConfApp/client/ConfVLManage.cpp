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

bool IsTopLevel(const VistorList* aNode)
{
    return aNode->pParent == aNode;
}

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

void VLChange::Reset(DWORD aChangeType)
{
    changeType = aChangeType;
    iOldPos = -1;
    iNewPos = -1;
    iChildCount = 0;
    bChildChanged = FALSE;
    pVistorList = nullptr;
}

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

// --- the tree index
// -------------------------------------------------------------------------------------------

int CConfVLManage::AllocSlot(VistorList* aNode)
{
    m_Tree.emplace_back();
    m_Tree.back().pNode = aNode;
    aNode->m_nSlot = static_cast<int>(m_Tree.size()) - 1;
    return aNode->m_nSlot;
}

// The last slot moves into the freed one, so the array stays dense.
void CConfVLManage::FreeSlot(VistorList* aNode)
{
    const int at = aNode->m_nSlot;
    const int last = static_cast<int>(m_Tree.size()) - 1;
    aNode->m_nSlot = -1;
    if (at < 0) {
        return;
    }
    if (at != last) {
        Slot& moved = m_Tree[at] = m_Tree[last];
        moved.pNode->m_nSlot = at;
        if (moved.nUp >= 0) {
            Slot& up = m_Tree[moved.nUp];
            (up.nLeft == last ? up.nLeft : up.nRight) = at;
        } else if (m_nRoot == last) {
            m_nRoot = at;
        }
        if (moved.nLeft >= 0) {
            m_Tree[moved.nLeft].nUp = at;
        }
        if (moved.nRight >= 0) {
            m_Tree[moved.nRight].nUp = at;
        }
    }
    m_Tree.pop_back();
}

void CConfVLManage::Pull(int aSlot)
{
    Slot& slot = m_Tree[aSlot];
    int count = 1;
    int placed = slot.bAudience ? 0 : 1;
    int rows = slot.nRows;
    int hidden = slot.nHidden;
    ULONGLONG least = slot.bAudience ? kNoKey : slot.dwKey;
    if (slot.nLeft >= 0) {
        const Slot& left = m_Tree[slot.nLeft];
        count += left.nSubCount;
        placed += left.nSubPlaced;
        rows += left.nSubRows;
        hidden += left.nSubHidden;
        least = std::min(least, left.qwSubMinKey);
    }
    if (slot.nRight >= 0) {
        const Slot& right = m_Tree[slot.nRight];
        count += right.nSubCount;
        placed += right.nSubPlaced;
        rows += right.nSubRows;
        hidden += right.nSubHidden;
        least = std::min(least, right.qwSubMinKey);
    }
    slot.nSubCount = count;
    slot.nSubPlaced = placed;
    slot.nSubRows = rows;
    slot.nSubHidden = hidden;
    slot.qwSubMinKey = least;
}

// Turns the slot above aSlot into its child.
void CConfVLManage::RotateUp(int aSlot)
{
    Slot& node = m_Tree[aSlot];
    const int upAt = node.nUp;
    Slot& up = m_Tree[upAt];
    const int top = up.nUp;
    if (up.nLeft == aSlot) {
        up.nLeft = node.nRight;
        if (up.nLeft >= 0) {
            m_Tree[up.nLeft].nUp = upAt;
        }
        node.nRight = upAt;
    } else {
        up.nRight = node.nLeft;
        if (up.nRight >= 0) {
            m_Tree[up.nRight].nUp = upAt;
        }
        node.nLeft = upAt;
    }
    up.nUp = aSlot;
    node.nUp = top;
    if (top < 0) {
        m_nRoot = aSlot;
    } else if (m_Tree[top].nLeft == upAt) {
        m_Tree[top].nLeft = aSlot;
    } else {
        m_Tree[top].nRight = aSlot;
    }
    Pull(upAt);
    Pull(aSlot);
}

void CConfVLManage::PullUp(int aSlot)
{
    for (int at = aSlot; at >= 0; at = m_Tree[at].nUp) {
        Pull(at);
    }
}

template <class TOwn>
int CConfVLManage::SumBefore(int aSlot, TOwn aOwn, int Slot::*aSub) const
{
    const Slot* node = &m_Tree[aSlot];
    int sum = node->nLeft >= 0 ? m_Tree[node->nLeft].*aSub : 0;
    for (int at = aSlot; node->nUp >= 0; at = node->nUp, node = &m_Tree[at]) {
        const Slot& up = m_Tree[node->nUp];
        if (up.nRight == at) {
            sum += aOwn(up) + (up.nLeft >= 0 ? m_Tree[up.nLeft].*aSub : 0);
        }
    }
    return sum;
}

VistorList* CConfVLManage::AtIndex(int aIndex) const
{
    int at = m_nRoot;
    while (at >= 0) {
        const Slot& node = m_Tree[at];
        const int leftCount = node.nLeft >= 0 ? m_Tree[node.nLeft].nSubCount : 0;
        if (aIndex < leftCount) {
            at = node.nLeft;
        } else if (aIndex == leftCount) {
            return node.pNode;
        } else {
            aIndex -= leftCount + 1;
            at = node.nRight;
        }
    }
    return nullptr;
}

void CConfVLManage::Link(VistorList* aNode, VistorList* aBefore)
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
    const int at = aNode->m_nSlot;
    Slot& slot = m_Tree[at];
    slot.nLeft = slot.nRight = slot.nUp = -1;
    m_dwSeed ^= m_dwSeed << 13;
    m_dwSeed ^= m_dwSeed >> 17;
    m_dwSeed ^= m_dwSeed << 5;
    slot.dwPriority = m_dwSeed;
    Pull(at);
    // As a leaf beside its neighbour in order, then up while its priority is the
    // higher.
    if (m_nRoot < 0) {
        m_nRoot = at;
        return;
    }
    const int afterAt = after ? after->m_nSlot : -1;
    if (afterAt >= 0 && m_Tree[afterAt].nLeft < 0) {
        m_Tree[afterAt].nLeft = at;
        slot.nUp = afterAt;
    } else {
        int leaf = afterAt >= 0 ? m_Tree[afterAt].nLeft : m_nRoot;
        while (m_Tree[leaf].nRight >= 0) {
            leaf = m_Tree[leaf].nRight;
        }
        m_Tree[leaf].nRight = at;
        slot.nUp = leaf;
    }
    PullUp(slot.nUp);
    while (slot.nUp >= 0 && m_Tree[slot.nUp].dwPriority < slot.dwPriority) {
        RotateUp(at);
    }
}

void CConfVLManage::Unlink(VistorList* aNode)
{
    const int at = aNode->m_nSlot;
    Slot& slot = m_Tree[at];
    // Down until it has one child at most, then out.
    while (slot.nLeft >= 0 && slot.nRight >= 0) {
        RotateUp(m_Tree[slot.nLeft].dwPriority > m_Tree[slot.nRight].dwPriority ? slot.nLeft : slot.nRight);
    }
    const int child = slot.nLeft >= 0 ? slot.nLeft : slot.nRight;
    const int up = slot.nUp;
    if (child >= 0) {
        m_Tree[child].nUp = up;
    }
    if (up < 0) {
        m_nRoot = child;
    } else {
        Slot& upSlot = m_Tree[up];
        (upSlot.nLeft == at ? upSlot.nLeft : upSlot.nRight) = child;
        PullUp(up);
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
    slot.nLeft = slot.nRight = slot.nUp = -1;
}

// --- rows and filter
// ------------------------------------------------------------------------------------------

int CConfVLManage::ChildCountShown(const VistorList* aNode) const
{
    if (!m_bGroupMode || !aNode->pChildList) {
        return 0;
    }
    const int count = aNode->pChildList->GetCount();
    return count >= 2 ? count : 0;
}

void CConfVLManage::RefreshNode(VistorList* aNode)
{
    const int at = aNode->m_nSlot;
    Slot& slot = m_Tree[at];
    const bool audience = (aNode->userInfo.GetRole() & VL_ROLE_AUDIENCE) != 0;
    const int rows = 1 + ChildCountShown(aNode);
    const int hidden = IsMatchFilter(aNode) ? 0 : rows;
    if (audience == slot.bAudience && rows == slot.nRows && hidden == slot.nHidden) {
        return;
    }
    slot.bAudience = audience;
    slot.nRows = rows;
    slot.nHidden = hidden;
    if (slot.nUp >= 0 || at == m_nRoot) {
        PullUp(at);
    } else {
        Pull(at);
    }
}

void CConfVLManage::RefreshAll()
{
    for (VistorList* node = m_pVisitorHead; node; node = node->pNext) {
        Slot& slot = m_Tree[node->m_nSlot];
        slot.bAudience = (node->userInfo.GetRole() & VL_ROLE_AUDIENCE) != 0;
        slot.nRows = 1 + ChildCountShown(node);
        slot.nHidden = IsMatchFilter(node) ? 0 : slot.nRows;
    }
    // A post-order pass over the tree: children before parents.
    std::vector<std::pair<int, bool>> stack;
    if (m_nRoot >= 0) {
        stack.emplace_back(m_nRoot, false);
    }
    while (!stack.empty()) {
        auto [at, done] = stack.back();
        stack.pop_back();
        if (done) {
            Pull(at);
            continue;
        }
        stack.emplace_back(at, true);
        if (m_Tree[at].nLeft >= 0) {
            stack.emplace_back(m_Tree[at].nLeft, false);
        }
        if (m_Tree[at].nRight >= 0) {
            stack.emplace_back(m_Tree[at].nRight, false);
        }
    }
}

int CConfVLManage::GetItemIndex(const VistorList* aNode) const
{
    if (!aNode) {
        return -1;
    }
    return SumBefore(
        aNode->m_nSlot, [](const Slot& aUp) { return aUp.nRows; }, &Slot::nSubRows);
}

int CConfVLManage::GetHiddenCountBefore(const VistorList* aNode) const
{
    if (!aNode || m_strFilter.empty()) {
        return 0;
    }
    return SumBefore(
        aNode->m_nSlot, [](const Slot& aUp) { return aUp.nHidden; }, &Slot::nSubHidden);
}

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

int CConfVLManage::ShownPos(const VistorList* aNode, int aRow) const
{
    return aRow < 0 ? aRow : aRow - GetHiddenCountBefore(aNode);
}

void CConfVLManage::SetFilter(const CKwString& aFilter)
{
    m_wstrFilter = ToWide(aFilter);
    Lower(m_wstrFilter);
    m_strFilter = FromWide(m_wstrFilter);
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

// A key set in place, the least keys above it brought up to date.
void CConfVLManage::SetKey(VistorList* aNode, DWORD aKey)
{
    const bool changed = aNode->dwSortKey != aKey;
    aNode->dwSortKey = m_Tree[aNode->m_nSlot].dwKey = aKey;
    RefreshNode(aNode);
    if (changed) {
        PullUp(aNode->m_nSlot);
    }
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
    auto sameKey = [this, key](const VistorList* aOther) {
        return aOther && !m_Tree[aOther->m_nSlot].bAudience && aOther->dwSortKey == key;
    };
    if (aOldRow >= 0 && aNode != m_pSelfNode && (sameKey(aNode->pNext) || sameKey(aNode->pPrev))) {
        SetKey(aNode, key);
        return GetItemIndex(aNode);
    }
    Unlink(aNode);
    aNode->dwSortKey = m_Tree[aNode->m_nSlot].dwKey = key;
    RefreshNode(aNode);
    return Insert(aNode);
}

// Links a node that is out of the list at its place by its key; its row.
int CConfVLManage::Insert(VistorList* aNode)
{
    const DWORD key = aNode->dwSortKey;
    // Placed nodes (no audience role) with a key not less than the node's stand
    // before it.
    int placed = 0;
    int rows = 0;
    for (int at = m_nRoot; at >= 0;) {
        const Slot& node = m_Tree[at];
        const Slot* left = node.nLeft >= 0 ? &m_Tree[node.nLeft] : nullptr;
        if (left && left->qwSubMinKey < key) {
            at = node.nLeft;
            continue;
        }
        placed += left ? left->nSubPlaced : 0;
        rows += left ? left->nSubRows : 0;
        if (!node.bAudience && node.dwKey < key) {
            break;
        }
        placed += node.bAudience ? 0 : 1;
        rows += node.nRows;
        at = node.nRight;
    }
    VistorList* before = nullptr;
    if (placed > 0) {
        // Right after the last of them.
        int remaining = placed;
        int at = m_nRoot;
        while (at >= 0) {
            const Slot& node = m_Tree[at];
            const int leftPlaced = node.nLeft >= 0 ? m_Tree[node.nLeft].nSubPlaced : 0;
            if (remaining <= leftPlaced) {
                at = node.nLeft;
                continue;
            }
            remaining -= leftPlaced;
            if (!node.bAudience && remaining == 1) {
                before = node.pNode;
                break;
            }
            remaining -= node.bAudience ? 0 : 1;
            at = node.nRight;
        }
    }
    // Audience nodes between the placed ones shift the row; without them the walk
    // has counted it.
    const bool audienceInList = m_nRoot >= 0 && m_Tree[m_nRoot].nSubCount != m_Tree[m_nRoot].nSubPlaced;
    Link(aNode, before);
    return audienceInList || placed == 0 ? GetItemIndex(aNode) : rows;
}

// --- lookups
// --------------------------------------------------------------------------------------------------

VistorList* CConfVLManage::FindByKey(DWORD aKey, bool aDeep) const
{
    const auto found = m_VisitorIds.find(aKey);
    if (found != m_VisitorIds.end()) {
        return found->second;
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
    const auto found = m_AudienceIds.find(aId.GetNodeId().GetBuffer());
    return found != m_AudienceIds.end() ? found->second : nullptr;
}

VistorList* CConfVLManage::FindByImUserId(const CCmUserID& aId) const
{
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
    if (FindVisitorList(aInfo.GetUserId())) {
        return m_vlChange;
    }
    auto* node = new VistorList;
    node->userInfo = aInfo;
    node->pParent = aParent ? aParent : node;
    AllocSlot(node);
    m_vlChange.pVistorList = node;
    m_VisitorIds[IdWord(aInfo)] = node;
    if (GetCount() == 1) {
        node->dwJoinTick = VL_JOIN_TICK_FIRST;
        m_pSelfNode = node;
        node->dwSortKey = m_Tree[node->m_nSlot].dwKey = SortKey(node);
        RefreshNode(node);
        Link(node, nullptr);
        m_vlChange.iNewPos = 0;
        return m_vlChange;
    }
    // Joins are stamped from the tick count, raised past the last join so that
    // joins within one tick stay in order.
    DWORD tick = GetTickCount();
    if (m_bJoined && static_cast<LONG>(tick - m_dwLastJoinTick) <= 0) {
        tick = m_dwLastJoinTick + 1;
    }
    m_dwLastJoinTick = tick;
    m_bJoined = true;
    node->dwJoinTick = tick;
    int row = -1;
    if ((aInfo.GetRole() & VL_ROLE_AUDIENCE) != 0) {
        RefreshNode(node);
        Link(node, GetCount() > 1 ? AtIndex(GetCount() - 2) : nullptr);
    } else {
        node->dwSortKey = m_Tree[node->m_nSlot].dwKey = SortKey(node);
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
    VistorList* node = FindVisitorList(aInfo.GetUserId());
    if (!node || m_VisitorIds.count(IdWord(node->userInfo)) == 0) {
        return m_vlChange;
    }
    if (!IsMatchFilter(node)) {
        m_vlChange.changeType = VLChange::VL_ADD;
    }
    m_vlChange.userInfo_bak = node->userInfo;
    m_vlChange.iChildCount = ChildCountShown(node);
    const DWORD camera = node->userInfo.GetStatus() & VL_STATUS_CAMERA;
    node->userInfo = aInfo;
    if (IsTopLevel(node)) {
        node->userInfo.SetStatus((aInfo.GetStatus() & ~VL_STATUS_CAMERA) | camera);
    }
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
    VistorList* node = FindVisitorList(aId);
    if (!node || m_VisitorIds.count(IdWord(node->userInfo)) == 0) {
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
    VistorList* node = FindVisitorList(aInfo.GetUserId());
    if (!node || m_VisitorIds.count(IdWord(node->userInfo)) == 0) {
        return m_vlChange;
    }
    const int row = GetItemIndex(node);
    m_vlChange.iChildCount = ChildCountShown(node);
    if (IsMatchFilter(node)) {
        m_vlChange.iOldPos = ShownPos(node, row);
    } else {
        m_vlChange.iOldPos = row;
        m_vlChange.userInfo_bak = node->userInfo;
    }
    m_vlChange.pVistorList = nullptr;
    Unlink(node);
    DestroyNode(node);
    return m_vlChange;
}

VLChange& CConfVLManage::DelVisitorById(const CQuenSID& aId)
{
    m_vlChange.Reset(VLChange::VL_DELETE);
    VistorList* node = FindVisitorList(aId);
    if (!node || m_VisitorIds.count(IdWord(node->userInfo)) == 0) {
        return m_vlChange;
    }
    const CQuenRosterInfo info = node->userInfo;
    return DelVisitorList(info);
}

void CConfVLManage::DestroyNode(VistorList* aNode)
{
    m_VisitorIds.erase(IdWord(aNode->userInfo));
    m_Parents.erase(aNode);
    FreeSlot(aNode);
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
    if (!parent || m_VisitorIds.count(IdWord(parent->userInfo)) == 0 ||
        (parent->pChildList && parent->pChildList->FindVisitorList(aChild.GetUserId()))) {
        return m_vlChange;
    }
    // Made with the first camera: most attendees never have one.
    if (!parent->pChildList) {
        parent->pChildList = std::make_unique<CConfVLManage>(nullptr);
    }
    m_vlChange.userInfo_bak = parent->userInfo;
    m_vlChange.pVistorList = parent;
    m_vlChange.iOldPos = m_vlChange.iNewPos = GetItemIndex(parent);
    m_vlChange.bChildChanged = parent->pChildList->GetCount() >= 1 ? TRUE : FALSE;
    m_vlChange.iChildCount = ChildCountShown(parent);
    parent->pChildList->AddVisitorList(aChild, parent);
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
    if (!parent || m_VisitorIds.count(IdWord(parent->userInfo)) == 0 || !parent->pChildList ||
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
    if (!parent || m_VisitorIds.count(IdWord(parent->userInfo)) == 0 || !parent->pChildList ||
        !parent->pChildList->FindVisitorList(aChild.GetUserId())) {
        return m_vlChange;
    }
    m_vlChange.userInfo_bak = parent->userInfo;
    m_vlChange.pVistorList = parent;
    m_vlChange.iOldPos = m_vlChange.iNewPos = GetItemIndex(parent);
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
    node->pPrev = m_pAudienceTail;
    if (m_pAudienceTail) {
        m_pAudienceTail->pNext = node;
    } else {
        m_pAudienceHead = node;
    }
    m_pAudienceTail = node;
    m_AudienceIds[IdWord(aInfo)] = node;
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
    m_AudienceIds.erase(IdWord(node->userInfo));
    if (node == m_pSelfNode) {
        m_pSelfNode = nullptr;
    }
    delete node;
    return TRUE;
}

void CConfVLManage::FreeList(VistorList*& aHead)
{
    while (aHead) {
        VistorList* next = aHead->pNext;
        delete aHead;
        aHead = next;
    }
}

void CConfVLManage::RemoveAll()
{
    FreeList(m_pVisitorHead);
    FreeList(m_pAudienceHead);
    m_pAudienceTail = nullptr;
    m_Tree.clear();
    m_nRoot = -1;
    m_VisitorIds.clear();
    m_AudienceIds.clear();
    m_Parents.clear();
    m_pSelfNode = nullptr;
}
