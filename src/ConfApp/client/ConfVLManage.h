#pragma once
// The attendee list model: every participant of the roster as a node in display
// order, and for every change the record that tells the attendee list window
// which row to insert, redraw, move or delete. Participants with the audience
// role wait in a second list in arrival order; in group mode a participant's
// cameras are child rows.
//
// The visitor list is a doubly linked list in display order, indexed by an
// array of blocks of entries in the same order, each block with its row counts,
// hidden rows and placed nodes, so a placement and a row index sum a few dozen
// blocks and entries in cache in place of walks of the list; nodes are found
// through a table by identifier. UI thread only; no lock.
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenRosterInfo.h"

class CConfManage;
class CConfVLManage;

// Role, status and limits the model looks at.
constexpr DWORD VL_ROLE_AUDIENCE = 0x00000002u;
constexpr DWORD VL_ROLE_NO_SUMMARY = 0x00000001u;
constexpr DWORD VL_STATUS_GROUP_A = 0xC0200000u;
constexpr DWORD VL_STATUS_GROUP_B = 0x0A400000u;
constexpr DWORD VL_STATUS_CAMERA = 0xA0000000u;
constexpr DWORD VL_STATUS_CAMERA_GONE = 0x01800000u;
constexpr DWORD VL_STATUS_VIDEO_OPEN = 0x20000000u;
constexpr DWORD VL_JOIN_TICK_FIRST = 0xFFFFFFFFu;
constexpr int VL_MAX_ASSISTANTS = 4;

// One node; made and freed by the model only.
struct KW_MEETCORE_EXPORT VistorList
{
    VistorList();
    ~VistorList();
    VistorList(const VistorList&) = delete;
    VistorList& operator=(const VistorList&) = delete;

    CQuenRosterInfo userInfo;
    DWORD dwJoinTick = 0;
    DWORD dwSortKey = 0;
    VistorList* pNext = nullptr;
    VistorList* pPrev = nullptr;
    std::unique_ptr<CConfVLManage> pChildList; // the cameras; null until the first one
    VistorList* pParent = nullptr;

private:
    friend class CConfVLManage;
    int m_nBlock = -1; // its block in the model's index
};

// What a changing operation did, for the attendee list window.
struct KW_MEETCORE_EXPORT VLChange
{
    enum : DWORD
    {
        VL_NONE = 0,
        VL_ADD = 1,
        VL_UPDATE = 2,
        VL_DELETE = 3
    };

    VLChange() { Reset(VL_NONE); }
    void Reset(DWORD aChangeType);
    void SetChangeType(DWORD aChangeType) { changeType = aChangeType; }
    BOOL IsSuccess() const;

    DWORD changeType = VL_NONE;
    int iOldPos = -1;
    int iNewPos = -1;
    int iChildCount = 0;
    BOOL bChildChanged = FALSE;
    VistorList* pVistorList = nullptr;
    CQuenRosterInfo userInfo_bak;
};

class KW_MEETCORE_EXPORT CConfVLManage
{
public:
    explicit CConfVLManage(CConfManage* aManage = nullptr);
    ~CConfVLManage();
    CConfVLManage(const CConfVLManage&) = delete;
    CConfVLManage& operator=(const CConfVLManage&) = delete;

    VLChange& AddVisitorList(const CQuenRosterInfo& aInfo, VistorList* aParent);
    VLChange& UpdateVisitorList(const CQuenRosterInfo& aInfo);
    VLChange& DelVisitorList(const CQuenRosterInfo& aInfo);
    VLChange& DelVisitorById(const CQuenSID& aId);
    VLChange& UpdateRole(const CQuenSID& aId, DWORD aRole);
    VLChange& UpdatePriviledge(const CQuenSID& aId, DWORD aPriviledge);
    VLChange& UpdateStatus(const CQuenSID& aId, DWORD aStatus);
    VLChange& AddChildVisitor(const CQuenSID& aParentId, const CQuenRosterInfo& aChild);
    VLChange& DelChildVisitor(const CQuenSID& aParentId, const CQuenSID& aChildId);
    VLChange& UpdateChildVisitor(const CQuenSID& aParentId, const CQuenRosterInfo& aChild);
    BOOL AddAudience(const CQuenRosterInfo& aInfo);
    BOOL DelAudience(const CQuenSID& aId);
    void RemoveAll();
    // Both rebuild the rows' counts; nothing is re-sorted or reported.
    void SetFilter(const CKwString& aFilter);
    void SetGroupMode(BOOL aOn);
    BOOL GetGroupMode() const { return m_bGroupMode; }
    CConfManage* GetManage() const { return m_pManage; }
    const CKwString& GetFilter() const { return m_strFilter; }

    VistorList* GetHead() const { return m_pVisitorHead; }
    VistorList* GetAudienceHead() const { return m_pAudienceHead; }
    VistorList* GetSelfNode() const { return m_pSelfNode; }
    const VLChange& GetLastChange() const { return m_vlChange; }
    int GetCount() const { return static_cast<int>(m_VisitorIds.Size()); }
    int GetAudienceCount() const { return static_cast<int>(m_AudienceIds.Size()); }
    VistorList* FindVisitorList(const CQuenSID& aId) const;
    VistorList* FindAudience(const CQuenSID& aId) const;
    VistorList* FindVisitorListById(DWORD aId) const;
    VistorList* FindByImUserId(const CCmUserID& aId) const;
    VistorList* FindAudienceByImUserId(const CCmUserID& aId) const;
    int GetItemIndex(const VistorList* aNode) const;
    int GetHiddenCountBefore(const VistorList* aNode) const;
    BOOL IsMatchFilter(const VistorList* aNode) const;
    VistorList* GetLatestHost() const { return LatestWithRole(ROLE_HOST); }
    VistorList* GetLatestPresentor() const { return LatestWithRole(ROLE_PRESENTOR); }
    int GetMaxAssistantCount() const { return VL_MAX_ASSISTANTS; }
    int GetAssistantCount() const;
    std::vector<VistorList*>* GetAssistantList() const;
    int GetOpenVideoCount() const;
    int GetPriviledgeState(DWORD aMask, BOOL aIncludeSelf) const;
    static DWORD GetDisplayNodeUserId(const VistorList* aNode);
    static void NameToString(const CKwString& aName, CKwString& aOut);

private:
    enum class EField
    {
        Role,
        Priviledge,
        Status
    };

    VLChange& UpdateWord(const CQuenSID& aId, DWORD aValue, EField aField);
    VistorList* FindByKey(DWORD aKey, bool aDeep) const;
    VistorList* LatestWithRole(DWORD aRole) const;
    DWORD NextJoinTick(DWORD& aLast) const;
    int ChildCountShown(const VistorList* aNode) const;
    int ShownPos(const VistorList* aNode, int aRow) const;
    DWORD SortKey(const VistorList* aNode) const;
    void DestroyNode(VistorList* aNode);
    VLChange& Remove(VistorList* aNode);
    void FreeList(VistorList*& aHead);
    void RefreshNode(VistorList* aNode);
    void RefreshAll();
    // The index: the list in order, cut into blocks of a few dozen small
    // entries, each block with its sums, so a row is a short sum and a move
    // shifts one block.
    struct Entry
    {
        VistorList* pNode = nullptr;
        DWORD dwKey = 0; // the node's sort key
        int nRows = 1; // own rows: 1, plus its children in group mode
        int nHidden = 0; // own rows the filter hides
        bool bAudience = false;
    };
    struct Block
    {
        std::vector<Entry> entries;
        int nAt = 0; // its place in m_Order
        int nRows = 0;
        int nHidden = 0;
        int nPlaced = 0; // entries without the audience role
    };
    static constexpr size_t kBlockEntries = 64;
    // Nodes by identifier word: open addressing with linear probes, so a lookup is one or two cache lines and a
    // node added or removed allocates nothing (the table only grows, at half full).
    class CIdTable
    {
    public:
        VistorList* Find(DWORD aKey) const;
        void Set(DWORD aKey, VistorList* aNode);
        void Erase(DWORD aKey);
        size_t Size() const { return m_nCount; }
        void Clear();

    private:
        struct Slot
        {
            DWORD dwKey = 0;
            VistorList* pNode = nullptr; // null: free
        };
        size_t Home(DWORD aKey) const { return (aKey * 0x9E3779B1u) >> m_nShift; }
        void Grow();
        std::vector<Slot> m_Slots;
        unsigned m_nShift = 32;
        size_t m_nCount = 0;
    };
    Entry MakeEntry(VistorList* aNode) const;
    static void AddToSums(Block& aBlock, const Entry& aEntry, int aSign);
    void Renumber(int aBlock, size_t aFrom);
    size_t SlotOf(const VistorList* aNode) const;
    void RenumberOrder(size_t aFrom);
    int NewBlock(size_t aAt);
    void DropBlock(int aBlock);
    // What the entries before aNode in list order add up to.
    template <class TField>
    int SumBefore(const VistorList* aNode, TField aField) const;
    VistorList* AtIndex(int aIndex) const;
    void Link(VistorList* aNode, VistorList* aBefore);
    void LinkAt(VistorList* aNode, VistorList* aBefore, int aBlock, size_t aAt);
    void Unlink(VistorList* aNode);
    int MoveToSortedPos(VistorList* aNode, int aOldRow);
    int Insert(VistorList* aNode);
    void SetKey(VistorList* aNode, DWORD aKey);
    bool ChildListChanged(VistorList* aParent, const VistorList* aChild);
    VLChange& EndChildChange(VistorList* aParent);

    CConfManage* m_pManage;
    VistorList* m_pSelfNode = nullptr;
    VistorList* m_pVisitorHead = nullptr;
    VistorList* m_pAudienceHead = nullptr;
    VistorList* m_pAudienceTail = nullptr;
    VLChange m_vlChange;
    CKwString m_strFilter;
    std::u16string m_wstrFilter;
    BOOL m_bGroupMode = FALSE;

    std::vector<Block> m_Blocks; // by identifier; m_Order holds their order
    std::vector<int> m_Order;
    std::vector<int> m_FreeBlocks;
    mutable size_t m_nSlotHint = 0; // where the last entry looked for stood
    CIdTable m_VisitorIds;
    CIdTable m_AudienceIds;
    std::unordered_set<VistorList*> m_Parents; // nodes with cameras, searched for a camera's identifier
    DWORD m_dwLastJoinTick = 0;
    DWORD m_dwLastAudienceTick = 0;
    bool m_bJoined = false;
    bool m_bAudienceJoined = false;
};
