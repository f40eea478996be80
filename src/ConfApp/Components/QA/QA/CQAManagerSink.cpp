/*
 * Keeps the questions and their nested answers, mirrors them in a tree control and turns them into
 * the history stream, the command records and a text file. mQuestionList is the store, keyed by
 * question id, with the answers nested inside. mTreeItemList maps a node's id to its item while
 * the node is on show, and m_questionOf maps it to the id of its question. Adding, deleting,
 * updating, locking and publishing must keep the store, these two maps and the control in step. A
 * question the local user may not see is stored without an item until it is published or the tree
 * is refilled or refreshed. Reading a history replaces the store and leaves the control to
 * FillTree.
 */
#include "CQAManagerSink.h"

#include <cstdio>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformCrtFiles.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "QAResources.h"

namespace {

// Positions in the image list set on the tree control, so that list has to hold its pictures in
// this order.
constexpr int kImageOpen = 0;
constexpr int kImageLocked = 1;
constexpr int kImageTeacherAnswer = 2;
constexpr int kImageStudentAnswer = 3;

// A text of odd byte count is no UTF-16 text: empty.
std::u16string Wide(const CKwString& aBytes)
{
    if (aBytes.size() % 2 != 0)
        return std::u16string();
    // The bytes are copied rather than cast, because a byte buffer need not be aligned for
    // char16_t. Six bytes give three code units; an empty string gives an empty text.
    std::u16string text(aBytes.size() / 2, u'\0');
    std::memcpy(text.data(), aBytes.data(), aBytes.size());
    return text;
}

// Appends the item after its last sibling, so items stand in the order of the calls. The control
// copies the text, which lets callers pass a temporary. The node's id travels as the item's
// lParam; GetNodeByTreeItem and SaveQAInfoToDoc find their way back to the store through it.
// Returns null when the control refuses the item.
HTREEITEM Insert(HWND aTree, HTREEITEM aParent, const std::u16string& aText, int aImage, DWORD aId)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = aParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<LPWSTR>(aText.c_str());
    insert.item.iImage = aImage;
    // Without a selected image of its own the item would show image 0 while selected.
    insert.item.iSelectedImage = aImage;
    insert.item.lParam = static_cast<LPARAM>(aId);
    return reinterpret_cast<HTREEITEM>(::SendMessageW(aTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// aCode is a TVGN_ value. For TVGN_ROOT and TVGN_CARET the control needs no starting item, so
// callers pass null.
HTREEITEM Next(HWND aTree, UINT aCode, HTREEITEM aItem)
{
    return reinterpret_cast<HTREEITEM>(::SendMessageW(aTree, TVM_GETNEXTITEM, aCode, reinterpret_cast<LPARAM>(aItem)));
}

void Expand(HWND aTree, HTREEITEM aItem)
{
    ::SendMessageW(aTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(aItem));
}

// Decided by the role recorded in the node, not by the role its author has now.
int AnswerImage(const QANode& aNode)
{
    return IsTeacherRole(aNode.m_dwRole) ? kImageTeacherAnswer : kImageStudentAnswer;
}

int QuestionImage(const QANode& aNode)
{
    return aNode.m_wState == kQAStateLocked ? kImageLocked : kImageOpen;
}

// Depth first, each subtree before its next sibling: the node of aId under aNode, with whether aNode or a node on
// the way down to it is locked.
QANode* FindBelow(QANode& aNode, DWORD aId, bool aLockedAbove, bool& aLocked)
{
    // The flag handed down covers aNode and what lies above it, not the child that is found.
    // FindParentNode therefore falls back on the found node's own state when aLocked comes back
    // false.
    const bool locked = aLockedAbove || aNode.m_wState == kQAStateLocked;
    for (QANode& child : aNode.m_vecChildren) {
        if (child.Id() == aId) {
            aLocked = locked;
            return &child;
        }
        if (QANode* found = FindBelow(child, aId, locked, aLocked))
            return found;
    }
    return nullptr;
}

// Unlike FindBelow this also tests aNode itself, so it finds a question by its own id.
const QANode* FindConst(const QANode& aNode, DWORD aId)
{
    if (aNode.Id() == aId)
        return &aNode;
    for (const QANode& child : aNode.m_vecChildren)
        if (const QANode* found = FindConst(child, aId))
            return found;
    return nullptr;
}

// Counts aNode too: a question with two answers, one of which has an answer of its own, gives 4.
DWORD CountOf(const QANode& aNode)
{
    DWORD count = 1;
    for (const QANode& child : aNode.m_vecChildren)
        count += CountOf(child);
    return count;
}

// One line per node, indented by a tab per level: a question starts at the margin, its answer
// after one tab, an answer to that answer after two. The recursion puts each node's answers right
// below it.
void AppendLine(std::u16string& aOut, const QANode& aNode, int aDepth)
{
    aOut.append(static_cast<size_t>(aDepth), u'\t');
    aOut += Wide(aNode.m_strUserName);
    aOut += u":";
    aOut += Wide(aNode.m_strText);
    aOut += u"\r\n";
    for (const QANode& child : aNode.m_vecChildren)
        AppendLine(aOut, child, aDepth + 1);
}

} // namespace

CQAManagerSink::CQAManagerSink(CQASession& aSession)
    : m_session(aSession), m_lockText(QALoadString(IDS_QA_LOCK)), m_unlockText(QALoadString(IDS_QA_UNLOCK)),
      m_unpublishedText(QALoadString(IDS_QA_UNPUBLISHED))
{}

bool CQAManagerSink::CanSeeQANode(const QANode& aQuestion) const
{
    // One of three is enough: the local user has a teacher's role, is the author, or the question
    // is published. The role is read at each call, so the result can change during a session and
    // the tree then has to be brought up to date by RefreshQATree or FillTree.
    return IsTeacherRole(m_session.LocalRoster().GetRole()) ||
           m_session.LocalUserId() == aQuestion.m_UserId.GetBuffer() || aQuestion.m_bPublic == 1;
}

// Builds "name : text" and, with aSuffix, the marks in brackets. A locked, unpublished question
// ends in "(" m_unpublishedText "," m_lockText ")", a locked and published one in "(" m_lockText
// ")", and an open, published one has no brackets at all.
std::u16string CQAManagerSink::ItemText(const QANode& aNode, bool aSuffix) const
{
    std::u16string text = Wide(aNode.m_strUserName) + u" : " + Wide(aNode.m_strText);
    if (!aSuffix)
        return text;
    const bool locked = aNode.m_wState == kQAStateLocked;
    const bool published = aNode.m_bPublic != 0;
    if (locked && !published)
        text += u"(" + m_unpublishedText + u"," + m_lockText + u")";
    else if (locked)
        text += u"(" + m_lockText + u")";
    else if (!published)
        text += u"(" + m_unpublishedText + u")";
    return text;
}

// Null means the node has no item now, either because it is unknown or because its question is
// hidden.
HTREEITEM CQAManagerSink::ItemOf(DWORD aId) const
{
    auto it = mTreeItemList.find(aId);
    return it != mTreeItemList.end() ? it->second : nullptr;
}

// Drops only the map entries of aNode and everything below it; the items in the control are the
// caller's business. It walks the stored answers, so it has to run before the node is erased from
// the store.
void CQAManagerSink::ForgetItems(const QANode& aNode)
{
    mTreeItemList.erase(aNode.Id());
    for (const QANode& child : aNode.m_vecChildren)
        ForgetItems(child);
}

// Recounts the whole store instead of adjusting the totals, since one deletion can take a whole
// subtree along. Every change to the number of stored nodes must be followed by this call, because
// WriteAllQAInfoToStream sends m_dwNodeCount as it stands.
void CQAManagerSink::CountNodes()
{
    // A question of id 0 is never shown nor written: it counts for neither.
    DWORD count = 0;
    DWORD questions = 0;
    for (const auto& entry : mQuestionList) {
        if (entry.first == 0)
            continue;
        count += CountOf(entry.second);
        ++questions;
    }
    m_dwNodeCount = count;
    m_dwQuestionCount = questions;
}

void CQAManagerSink::Redraw(HTREEITEM aItem, const QANode& aNode, bool aSuffix, int aImage)
{
    const std::u16string text = ItemText(aNode, aSuffix);
    TVITEMW item{};
    // A negative aImage leaves the picture as it is: the image bits stay out of the mask, and the
    // control then ignores the -1 put in the two image fields below.
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_PARAM | (aImage >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0u);
    item.hItem = aItem;
    item.pszText = const_cast<LPWSTR>(text.c_str());
    item.lParam = static_cast<LPARAM>(aNode.Id());
    item.iImage = aImage;
    item.iSelectedImage = aImage;
    ::SendMessageW(m_hTree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Tells the owner which tooltip the lock button needs after a question's state changed. The tip
// names the action the button would take, so a locked question gives IDS_QA_UNLOCK. Nothing is
// reported unless aItem is the selected item, because the button speaks for the selection.
void CQAManagerSink::TipIfSelected(HTREEITEM aItem, const QANode& aQuestion)
{
    if (aItem == nullptr || !m_onLockTip || Next(m_hTree, TVGN_CARET, nullptr) != aItem)
        return;
    m_onLockTip(aQuestion.m_wState == kQAStateLocked ? IDS_QA_UNLOCK : IDS_QA_LOCK);
}

// Finds the node aNode hangs on, using only its m_QuestionId and m_dwParentId, so aNode itself
// need not be stored. Either output may be null if the caller does not want it. When nothing is
// found both are left untouched, which is why callers set their pointer to null first and test it
// afterwards.
void CQAManagerSink::FindParentNode(const QANode& aNode, QANode** aParent, DWORD* aState)
{
    auto it = mQuestionList.find(aNode.m_QuestionId.GetBuffer());
    if (it == mQuestionList.end())
        return;
    QANode& question = it->second;
    // An answer given directly to the question: FindBelow looks only at nodes beneath the question
    // and would miss this case.
    if (aNode.m_dwParentId == question.Id()) {
        if (aParent != nullptr)
            *aParent = &question;
        if (aState != nullptr)
            *aState = question.m_wState;
        return;
    }
    bool locked = false;
    QANode* parent = FindBelow(question, aNode.m_dwParentId, false, locked);
    if (parent == nullptr)
        return;
    if (aParent != nullptr)
        *aParent = parent;
    // A lock counts for everything below it. If the question is locked and the parent answer is
    // open, the state reported is still locked.
    if (aState != nullptr)
        *aState = locked ? kQAStateLocked : parent->m_wState;
}

// Gives the state in force, not just the stored one: a lock on the parent or above it wins over
// the node's own state. kQAStateUnknown remains when the node or its parent is not found.
void CQAManagerSink::GetQANodeState(const QANode& aNode, WORD* aState)
{
    *aState = kQAStateUnknown;
    if (aNode.IsQuestion()) {
        auto it = mQuestionList.find(aNode.Id());
        if (it == mQuestionList.end()) {
            KW_ERROR_TRACE("SetQANodeState Error: Not Find Node");
            return;
        }
        *aState = it->second.m_wState;
        return;
    }
    QANode* parent = nullptr;
    DWORD state = 0;
    FindParentNode(aNode, &parent, &state);
    if (parent == nullptr)
        return;
    if (state == kQAStateLocked) {
        *aState = kQAStateLocked;
        return;
    }
    for (const QANode& child : parent->m_vecChildren)
        if (child.Id() == aNode.Id())
            *aState = child.m_wState;
}

// Adds or removes the m_questionOf entries of aNode and all nodes below it. aQuestion matters only
// when adding; removal passes 0. Like ForgetItems, it must run while the subtree still exists.
void CQAManagerSink::IndexSubtree(const QANode& aNode, DWORD aQuestion, bool aAdd)
{
    if (aAdd)
        m_questionOf[aNode.Id()] = aQuestion;
    else
        m_questionOf.erase(aNode.Id());
    for (const QANode& child : aNode.m_vecChildren)
        IndexSubtree(child, aQuestion, aAdd);
}

// Goes by m_questionOf first, so that just one question has to be searched. The entry is only a
// hint: the node must really be found inside that question, otherwise the search carries on over
// the whole store. aQuestion, if given, receives the question that holds the node and is left
// alone on a miss. The pointers returned lead into the store and end with the node.
const QANode* CQAManagerSink::FindStored(DWORD aId, const QANode** aQuestion) const
{
    auto indexed = m_questionOf.find(aId);
    if (indexed != m_questionOf.end()) {
        auto question = mQuestionList.find(indexed->second);
        if (question != mQuestionList.end()) {
            if (const QANode* found = FindConst(question->second, aId)) {
                if (aQuestion != nullptr)
                    *aQuestion = &question->second;
                return found;
            }
        }
    }
    // The map may have been changed from outside: the whole walk then.
    for (const auto& entry : mQuestionList) {
        if (const QANode* found = FindConst(entry.second, aId)) {
            if (aQuestion != nullptr)
                *aQuestion = &entry.second;
            return found;
        }
    }
    return nullptr;
}

// Returns 1 when an item was added to the tree, 0 when none was, and kQAFailure when the parent's
// item is missing although the question is on show. So 0 covers a node that was stored but is
// hidden as well as one that was refused.
DWORD CQAManagerSink::AddQANode(const QANode& aNode)
{
    // Goes up on every call, also for a node that is then refused or merely updated.
    ++m_dwSeq;
    if (aNode.IsQuestion()) {
        auto stored = mQuestionList.find(aNode.Id());
        if (stored != mQuestionList.end()) {
            // A second item for one id would leave the later deletes and updates acting on the wrong one.
            KW_WARNING_TRACE("AddQANode, question already stored, updated instead, id=" << aNode.Id());
            // Only the text is taken over; the stored state, publish flag and answers stay.
            stored->second.m_strText = aNode.m_strText;
            if (HTREEITEM item = ItemOf(aNode.Id()))
                Redraw(item, stored->second, true, QuestionImage(stored->second));
            return 0;
        }
        // The work goes on with the stored copy. A reference into a std::map stays valid while
        // other questions come and go.
        QANode& question = mQuestionList.emplace(aNode.Id(), aNode).first->second;
        IndexSubtree(question, question.Id(), true);
        CountNodes();
        if (!CanSeeQANode(question))
            return 0;
        HTREEITEM item = Insert(m_hTree, TVI_ROOT, ItemText(question, true), QuestionImage(question), question.Id());
        mTreeItemList[question.Id()] = item;
        return 1;
    }
    QANode* parent = nullptr;
    DWORD state = 0;
    FindParentNode(aNode, &parent, &state);
    // The state includes locks further up, so an answer is turned away anywhere below a locked
    // node.
    if (parent == nullptr || state == kQAStateLocked)
        return 0;
    // The whole store is searched, not just the parent's answers, because both id maps have room
    // for one entry per id.
    if (FindStored(aNode.Id()) != nullptr) {
        KW_WARNING_TRACE("AddQANode, node already stored, id=" << aNode.Id());
        return 0;
    }
    parent->m_vecChildren.push_back(aNode);
    IndexSubtree(aNode, aNode.m_QuestionId.GetBuffer(), true);
    CountNodes();
    // The question is hidden from this user. The answer stays in the store, and FillSubTree
    // creates its item when the question is shown.
    if (ItemOf(aNode.m_QuestionId.GetBuffer()) == nullptr)
        return 0;
    HTREEITEM parentItem = ItemOf(aNode.m_dwParentId);
    if (parentItem == nullptr) {
        KW_ERROR_TRACE("AddQANode Error: Not Find Node");
        return kQAFailure;
    }
    HTREEITEM item = Insert(m_hTree, parentItem, ItemText(aNode, false), AnswerImage(aNode), aNode.Id());
    mTreeItemList[aNode.Id()] = item;
    // Only after the insertion, since an item without children cannot be expanded.
    Expand(m_hTree, parentItem);
    return 1;
}

// Returns 0 for a question that was stored. For an answer it returns 1 when its item was removed
// and 0 when there was no item or the answer was not found.
DWORD CQAManagerSink::DelQANode(const QANode& aNode)
{
    if (aNode.IsQuestion()) {
        auto it = mQuestionList.find(aNode.Id());
        if (it == mQuestionList.end()) {
            KW_ERROR_TRACE("DelQANode Error: Not Find Node");
            return kQAFailure;
        }
        // Fetched before ForgetItems removes the entry; the handle is still needed for the control
        // further down.
        HTREEITEM item = ItemOf(aNode.Id());
        // The answers' items go with the question's; their entries too, or later look-ups would find dead items.
        ForgetItems(it->second);
        IndexSubtree(it->second, 0, false);
        mQuestionList.erase(it);
        CountNodes();
        if (item == nullptr)
            KW_ERROR_TRACE("DelQANode Error: mTreeItemList Not Find Node");
        else
            ::SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
        return 0;
    }
    QANode* parent = nullptr;
    FindParentNode(aNode, &parent, nullptr);
    if (parent == nullptr)
        return 0;
    auto child = parent->m_vecChildren.begin();
    while (child != parent->m_vecChildren.end() && child->Id() != aNode.Id())
        ++child;
    if (child == parent->m_vecChildren.end())
        return 0;
    DWORD result = 0;
    HTREEITEM item = ItemOf(aNode.Id());
    if (item == nullptr) {
        KW_ERROR_TRACE("DelQANode Error: Not Find Sub Node");
    } else {
        ::SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
        result = 1;
    }
    // The control deletes the items below an item along with it, so the entries of the whole
    // subtree have to go, not just this one.
    ForgetItems(*child);
    IndexSubtree(*child, 0, false);
    if (HTREEITEM parentItem = ItemOf(aNode.m_dwParentId))
        Expand(m_hTree, parentItem);
    else
        KW_ERROR_TRACE("DelQANode Error: Parent Item Not Find Node");
    // Last of the steps on this answer, because ForgetItems and IndexSubtree walk it through the
    // iterator, which ends here.
    parent->m_vecChildren.erase(child);
    CountNodes();
    return result;
}

// Replaces the text only; state, publish flag and answers are kept. Success is 1 for an answer but
// 0 for a question. The text is stored before the item is looked up, so kQAFailure for a missing
// item, as with a hidden question, still leaves the new text in the store.
DWORD CQAManagerSink::UpdateQANode(const QANode& aNode)
{
    if (!aNode.IsQuestion()) {
        QANode* parent = nullptr;
        FindParentNode(aNode, &parent, nullptr);
        if (parent == nullptr)
            return 0;
        for (QANode& child : parent->m_vecChildren) {
            if (child.Id() != aNode.Id())
                continue;
            child.m_strText = aNode.m_strText;
            HTREEITEM item = ItemOf(aNode.Id());
            if (item == nullptr) {
                KW_ERROR_TRACE("UpdateQANode Error: Not Find Sub Node");
                return kQAFailure;
            }
            Redraw(item, child, false, -1);
            return 1;
        }
        return 0;
    }
    auto it = mQuestionList.find(aNode.Id());
    if (it == mQuestionList.end()) {
        KW_ERROR_TRACE("UpdateQANode Error: Not Find Node");
        return kQAFailure;
    }
    it->second.m_strText = aNode.m_strText;
    HTREEITEM item = ItemOf(aNode.Id());
    if (item == nullptr) {
        KW_ERROR_TRACE("UpdateQANode Error: mTreeItemList Not Find Node");
        return kQAFailure;
    }
    Redraw(item, it->second, true, -1);
    return 0;
}

// For a question both the lock state and the publish flag are taken from aNode; for an answer just
// the lock state. The store is changed before the item is looked up, so it holds the new values
// even when a missing item leads to kQAFailure.
DWORD CQAManagerSink::SetQANodeState(const QANode& aNode)
{
    if (aNode.IsQuestion()) {
        auto it = mQuestionList.find(aNode.Id());
        if (it == mQuestionList.end()) {
            KW_ERROR_TRACE("SetQANodeState Error: Not Find Node");
            return kQAFailure;
        }
        it->second.m_wState = aNode.m_wState;
        it->second.m_bPublic = aNode.m_bPublic;
        HTREEITEM item = ItemOf(aNode.Id());
        if (item == nullptr) {
            KW_ERROR_TRACE("AddQANode Error: mTreeItemList Not Find Node");
            return kQAFailure;
        }
        Redraw(item, it->second, true, QuestionImage(it->second));
        TipIfSelected(item, it->second);
        return 1;
    }
    QANode* parent = nullptr;
    FindParentNode(aNode, &parent, nullptr);
    if (parent == nullptr)
        return 0;
    for (QANode& child : parent->m_vecChildren) {
        if (child.Id() != aNode.Id())
            continue;
        child.m_wState = aNode.m_wState;
        HTREEITEM item = ItemOf(aNode.Id());
        if (item == nullptr) {
            KW_ERROR_TRACE("SetQANodeState Error: Not Find Sub Node");
            return kQAFailure;
        }
        // The lock picture takes the place of the teacher's or student's picture, and unlocking
        // brings that one back from the recorded role.
        Redraw(item, child, true, child.m_wState == kQAStateLocked ? kImageLocked : AnswerImage(child));
        return 1;
    }
    return 0;
}

// Applies to questions; an answer is ignored with 0. Returns 0 when the question already had an
// item and was redrawn, 1 when it had to be put into the tree.
DWORD CQAManagerSink::PublishQANode(const QANode& aNode)
{
    if (!aNode.IsQuestion())
        return 0;
    auto it = mQuestionList.find(aNode.Id());
    if (it == mQuestionList.end()) {
        KW_ERROR_TRACE("SetQANodeState Error: Not Find Node");
        return kQAFailure;
    }
    QANode& question = it->second;
    question.m_wState = aNode.m_wState;
    question.m_bPublic = aNode.m_bPublic;
    if (HTREEITEM item = ItemOf(question.Id())) {
        Redraw(item, question, true, QuestionImage(question));
        TipIfSelected(item, question);
        return 0;
    }
    // Until now the question was hidden here, and AddQANode stored its answers without items. The
    // question and its whole subtree are therefore inserted now.
    HTREEITEM item = Insert(m_hTree, TVI_ROOT, ItemText(question, true), QuestionImage(question), question.Id());
    mTreeItemList[question.Id()] = item;
    TipIfSelected(item, question);
    FillSubTree(item, question);
    return 1;
}

// Turns an item back into its node through the id in lParam, trying the questions first and then
// the answers inside each one. aOut receives a copy, so changing it does not change the store. On
// false aOut is untouched.
bool CQAManagerSink::GetNodeByTreeItem(HTREEITEM aItem, QANode& aOut)
{
    if (aItem == nullptr)
        return false;
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_PARAM;
    item.hItem = aItem;
    if (!::SendMessageW(m_hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return false;
    const DWORD id = static_cast<DWORD>(item.lParam);
    auto it = mQuestionList.find(id);
    if (it != mQuestionList.end()) {
        aOut = it->second;
        return true;
    }
    for (const auto& entry : mQuestionList)
        if (FindQANode(entry.second, aOut, id))
            return true;
    return false;
}

bool CQAManagerSink::FindQANode(const QANode& aRoot, QANode& aOut, DWORD aId)
{
    if (const QANode* found = FindConst(aRoot, aId)) {
        aOut = *found;
        return true;
    }
    return false;
}

DWORD CQAManagerSink::FillTree()
{
    ::EnableWindow(m_hTree, FALSE);
    ::SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // All items were just deleted, so every handle in the map is dead.
    mTreeItemList.clear();
    DWORD added = 0;
    for (auto& entry : mQuestionList) {
        QANode& question = entry.second;
        if (entry.first == 0 || !CanSeeQANode(question))
            continue;
        HTREEITEM item = Insert(m_hTree, TVI_ROOT, ItemText(question, true), QuestionImage(question), question.Id());
        mTreeItemList[question.Id()] = item;
        FillSubTree(item, question);
        added = 1;
    }
    ::EnableWindow(m_hTree, TRUE);
    // 1 when at least one question is on show, otherwise 0; it is not a count.
    return added;
}

void CQAManagerSink::FillSubTree(HTREEITEM aItem, QANode& aNode)
{
    for (QANode& child : aNode.m_vecChildren) {
        // The question's publish flag is passed down level by level. Each child has it before the
        // recursion reaches its own answers, so the whole subtree ends up with the question's
        // value.
        child.m_bPublic = aNode.m_bPublic;
        HTREEITEM item = Insert(m_hTree, aItem, ItemText(child, false), AnswerImage(child), child.Id());
        Expand(m_hTree, item);
        mTreeItemList[child.Id()] = item;
        FillSubTree(item, child);
    }
    Expand(m_hTree, aItem);
}

// Brings the tree in line with what the user may see now without rebuilding it: items that stay
// keep their handles and the selection, missing ones are added and hidden questions are taken out.
// Visibility is judged by the question for all of its answers.
void CQAManagerSink::RefreshQATree()
{
    std::function<void(const QANode&, const QANode&)> visit = [&](const QANode& aNode, const QANode& aQuestion) {
        const bool visible = CanSeeQANode(aQuestion);
        HTREEITEM item = ItemOf(aNode.Id());
        const bool question = aNode.IsQuestion();
        const int image = question ? QuestionImage(aNode) : AnswerImage(aNode);
        if (visible) {
            if (item == nullptr) {
                // A node is visited before its answers, so a parent that was missing has its item
                // by the time its answers look for it.
                HTREEITEM parent = question ? nullptr : ItemOf(aNode.m_dwParentId);
                item = Insert(m_hTree, parent != nullptr ? parent : TVI_ROOT, ItemText(aNode, question), image,
                              aNode.Id());
                Expand(m_hTree, item);
                if (parent != nullptr)
                    Expand(m_hTree, parent);
                mTreeItemList[aNode.Id()] = item;
            } else {
                Redraw(item, aNode, question, image);
            }
            if (question)
                TipIfSelected(item, aNode);
        } else if (item != nullptr) {
            ::SendMessageW(m_hTree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
            // Deleting the question's item removed the items of its answers too, so the subtree
            // needs no further visit and the walk stops below.
            ForgetItems(aNode);
        }
        if (!visible)
            return;
        for (const QANode& child : aNode.m_vecChildren)
            visit(child, aQuestion);
    };
    for (const auto& entry : mQuestionList)
        visit(entry.second, entry.second);
}

// --- the history stream and the command records ---------------------------------------------------------------------

DWORD CQAManagerSink::GetLength()
{
    // The three DWORDs of four bytes each that WriteAllQAInfoToStream puts first: node count,
    // sequence and number of questions.
    DWORD total = 12;
    for (const auto& entry : mQuestionList)
        if (entry.first != 0)
            GetQANodeLength(total, entry.second);
    return total;
}

void CQAManagerSink::GetQANodeLength(DWORD& aTotal, const QANode& aNode)
{
    aTotal += kQANodeLengthBase + static_cast<DWORD>(aNode.m_strText.size() + aNode.m_strUserName.size());
    for (const QANode& child : aNode.m_vecChildren)
        GetQANodeLength(aTotal, child);
}

// Writes the text as it is when the session's SecurityFlag is 0, otherwise enciphered. ReadBlock
// makes the same choice from its own session's flag, so both ends must agree on it.
DWORD CQAManagerSink::WriteText(CKwByteStream& aStream, const CKwString& aText)
{
    if (m_session.SecurityFlag() == 0) {
        aStream.WriteString(aText);
        return 0;
    }
    const char* out = nullptr;
    DWORD length = 0;
    const DWORD result = m_session.EncryptData(aText.data(), static_cast<DWORD>(aText.size()), &out, &length);
    if (result != 0) {
        // An empty text in its place would go out as if it were the question: nothing goes out instead.
        KW_ERROR_TRACE("CQAManagerSink, a text could not be enciphered, result " << result);
        return kQAFailure;
    }
    aStream.WriteString(out, length);
    return 0;
}

// Writes one node and, with aChildren, everything below it, each node ahead of its answers. The
// order of the fields is the wire format: a change here needs the same change in ReadBlock. On
// failure part of the block is already in the stream, so the caller must drop what was written.
DWORD CQAManagerSink::WriteBlock(CKwByteStream& aStream, const QANode& aNode, bool aChildren)
{
    aStream << aNode.m_NodeId << aNode.m_dwParentId;
    if (WriteText(aStream, aNode.m_strText) != 0)
        return kQAFailure;
    aStream.WriteString(aNode.m_strUserName);
    aStream << aNode.m_QuestionId << aNode.m_wState << aNode.m_dwRole << aNode.m_UserId << aNode.m_bPublic;
    // The count travels as a WORD. 65536 answers would be written as 0, and the reader would then
    // take the first answer for the next question.
    if (aNode.m_vecChildren.size() > 0xFFFF) {
        KW_ERROR_TRACE("CQAManagerSink, too many answers to one node: " << aNode.m_vecChildren.size());
        return kQAFailure;
    }
    aStream << static_cast<WORD>(aNode.m_vecChildren.size());
    if (aChildren)
        for (const QANode& child : aNode.m_vecChildren)
            if (WriteBlock(aStream, child, true) != 0)
                return kQAFailure;
    return aStream.IsGood() ? 0 : kQAFailure;
}

// Reads what WriteBlock wrote. aDepth starts at 1 for a question, and aBudget is shared by the
// whole read, going down by one for each node, so both the nesting and the total stay bounded
// whatever the stream announces. On failure aNode may be partly filled and must be thrown away.
DWORD CQAManagerSink::ReadBlock(CKwByteStream& aStream, QANode& aNode, int aDepth, DWORD& aBudget, bool aChildren)
{
    if (aDepth > kQAMaxDepth || aBudget == 0) {
        KW_ERROR_TRACE("CQAManagerSink, a history deeper than " << kQAMaxDepth << " or over " << kQAMaxNodes
                                                                << " nodes refused");
        return kQAFailure;
    }
    --aBudget;
    CKwString text;
    aStream >> aNode.m_NodeId >> aNode.m_dwParentId >> text >> aNode.m_strUserName >> aNode.m_QuestionId >>
        aNode.m_wState >> aNode.m_dwRole >> aNode.m_UserId >> aNode.m_bPublic;
    WORD children = 0;
    aStream >> children;
    // Checked before any field is used, since a short stream would leave some of them unread.
    if (!aStream.IsGood())
        return kQAFailure;
    aNode.m_strText = text;
    if (m_session.SecurityFlag() != 0) {
        const char* out = nullptr;
        DWORD length = 0;
        const DWORD result = m_session.DecryptData_i(text.data(), static_cast<DWORD>(text.size()), &out, &length);
        if (result != 0) {
            KW_ERROR_TRACE("CQAManagerSink, a text could not be deciphered, result " << result);
            return kQAFailure;
        }
        aNode.m_strText.assign(out, length);
    }
    // A single record still carries the count of answers, but not the answers, so the count is
    // read and then ignored.
    if (!aChildren)
        return 0;
    // Every block takes at least kQAMinNodeBytes: a count the rest cannot hold is refused before anything is made.
    if (static_cast<unsigned long long>(children) * kQAMinNodeBytes > aStream.GetBlock().GetChainedLength()) {
        KW_ERROR_TRACE("CQAManagerSink, " << children << " answers announced, the bytes left cannot hold them");
        return kQAFailure;
    }
    aNode.m_vecChildren.resize(children);
    for (QANode& child : aNode.m_vecChildren)
        if (ReadBlock(aStream, child, aDepth + 1, aBudget, true) != 0)
            return kQAFailure;
    return 0;
}

// Sends the whole store, including questions this user cannot see. The number of questions goes
// ahead of the blocks and must leave out id 0 just as the loop below does, because the reader
// expects exactly that many blocks.
DWORD CQAManagerSink::WriteAllQAInfoToStream(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    DWORD questions = 0;
    for (const auto& entry : mQuestionList)
        questions += entry.first != 0 ? 1 : 0;
    stream << m_dwNodeCount << m_dwSeq << questions;
    for (const auto& entry : mQuestionList) {
        if (entry.first == 0)
            continue;
        if (WriteBlock(stream, entry.second, true) != 0) {
            KW_ERROR_TRACE("Write Error");
            return kQAFailure;
        }
    }
    if (!stream.IsGood()) {
        KW_ERROR_TRACE("Write Error");
        return kQAFailure;
    }
    return 0;
}

DWORD CQAManagerSink::ReadAllQANodesFromStream(CKwMessageBlock& aBlock)
{
    CKwByteStream stream(aBlock);
    DWORD nodes = 0;
    DWORD seq = 0;
    DWORD questions = 0;
    stream >> nodes >> seq >> questions;
    // Multiplied in 64 bits: in 32 bits, 0x80000000 questions times an even size would wrap to 0
    // and pass the test.
    if (!stream.IsGood() || static_cast<unsigned long long>(questions) * kQAMinNodeBytes > aBlock.GetChainedLength()) {
        KW_ERROR_TRACE("ReadAllQANodesFromStream Error: " << questions << " questions announced, the bytes left "
                                                          << "cannot hold them");
        return kQAFailure;
    }
    // Everything is read into a local map first, so a refused history leaves the present
    // questions, maps and counters as they were.
    std::map<DWORD, QANode> read;
    DWORD budget = kQAMaxNodes;
    for (DWORD i = 0; i < questions; ++i) {
        QANode question;
        if (ReadBlock(stream, question, 1, budget, true) != 0) {
            KW_ERROR_TRACE("ReadAllQANodesFromStream Error: history refused at question " << i);
            return kQAFailure;
        }
        // If an id comes twice, emplace keeps the first question and drops the later one.
        read.emplace(question.Id(), std::move(question));
    }
    mQuestionList.swap(read);
    // The old handles belong to nodes that are gone. The control still shows their items until
    // FillTree clears it.
    mTreeItemList.clear();
    m_questionOf.clear();
    for (const auto& entry : mQuestionList)
        IndexSubtree(entry.second, entry.first, true);
    m_dwSeq = seq;
    // The totals come from what was really stored; the node count in the stream is read only to
    // get past it.
    CountNodes();
    return 0;
}

DWORD CQAManagerSink::WriteQANodeToStream(CKwByteStream& aStream, const QANode& aNode)
{
    return WriteBlock(aStream, aNode, false);
}

DWORD CQAManagerSink::ReadQANodeFromStream(CKwByteStream& aStream, QANode& aNode)
{
    // One node is all a command record may hold.
    DWORD budget = 1;
    return ReadBlock(aStream, aNode, 1, budget, false);
}

// --- the text file --------------------------------------------------------------------------------------------------

DWORD CQAManagerSink::WriteFile(const std::u16string& aPath, const std::vector<const QANode*>& aQuestions)
{
    // Opening for reading and writing without creating tells whether the file is there. The user
    // is then asked, and Cancel returns 0 with the file untouched, so 0 does not prove that
    // anything was written.
    if (FILE* probe = _wfopen(aPath.c_str(), u"rb+")) {
        std::fclose(probe);
        const std::u16string text = QALoadString(IDS_QA_OVERWRITE);
        const std::u16string caption = QALoadString(IDS_QA_CAPTION);
        if (::MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OKCANCEL) == IDCANCEL)
            return 0;
    }
    FILE* file = _wfopen(aPath.c_str(), u"wb+");
    if (file == nullptr) {
        KW_ERROR_TRACE("Create File Error");
        return kQAFailure;
    }
    std::u16string out;
    if (m_bFirstWrite && !aQuestions.empty()) {
        out.push_back(u'\uFEFF');
        m_bFirstWrite = false;
    }
    for (const QANode* question : aQuestions)
        AppendLine(out, *question, 0);
    // Counted in units of two bytes, so the result compares directly with the number of code
    // units. An empty text writes 0 of 0 and counts as success.
    bool written = std::fwrite(out.data(), 2, out.size(), file) == out.size();
    // fclose stands first so that the file is closed even after a failed write. Its result matters
    // too, since buffered data may reach the disk only here.
    written = std::fclose(file) == 0 && written;
    if (!written) {
        KW_ERROR_TRACE("CQAManagerSink, the text file could not be written");
        return kQAFailure;
    }
    return 0;
}

// Saves the questions on show, in the order of the tree's top level. The answers come from the
// store, so a collapsed branch is written in full. An item whose question is no longer stored
// stops the save before the file is opened.
DWORD CQAManagerSink::SaveQAInfoToDoc(const std::u16string& aPath)
{
    std::vector<const QANode*> questions;
    for (HTREEITEM item = Next(m_hTree, TVGN_ROOT, nullptr); item != nullptr; item = Next(m_hTree, TVGN_NEXT, item)) {
        TVITEMW data{};
        data.mask = TVIF_HANDLE | TVIF_PARAM;
        data.hItem = item;
        ::SendMessageW(m_hTree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data));
        const DWORD id = static_cast<DWORD>(data.lParam);
        if (id == 0)
            continue;
        auto it = mQuestionList.find(id);
        if (it == mQuestionList.end()) {
            KW_ERROR_TRACE("SaveQAInfoToDoc Error: Not Find Node");
            return kQAFailure;
        }
        questions.push_back(&it->second);
    }
    return WriteFile(aPath, questions);
}

// Also limited to questions with a top-level item, but taken from the map and therefore written in
// ascending order of id rather than in tree order.
DWORD CQAManagerSink::SaveQANodesToDocById(const std::u16string& aPath)
{
    std::vector<const QANode*> questions;
    for (const auto& entry : mQuestionList)
        if (ItemOf(entry.first) != nullptr && Next(m_hTree, TVGN_PARENT, ItemOf(entry.first)) == nullptr)
            questions.push_back(&entry.second);
    return WriteFile(aPath, questions);
}

// The subclassing is undone while the window still exists, and only then is the window destroyed.
// The store is kept, and a second call finds nothing left to do.
void CQAManagerSink::DestroyTree()
{
    if (m_tree.m_hWnd != nullptr)
        m_tree.UnsubclassWindow();
    if (m_hTree != nullptr && ::IsWindow(m_hTree))
        ::DestroyWindow(m_hTree);
    m_hTree = nullptr;
    mTreeItemList.clear();
}
