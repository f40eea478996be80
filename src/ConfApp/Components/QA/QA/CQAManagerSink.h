#pragma once
// The Q&A tree model: every question of the meeting with its answers inside it, mirrored into the main window's
// question tree (each item's data is its node's id). It stores, replaces, re-states and removes nodes for the
// commands, serialises the whole model as the history stream and one node as a command's record, and writes the
// visible questions to a UTF-16 text file.
//
// Input from outside is bounded: a history or node record deeper than 64 levels, holding more than 65536 nodes,
// or with counts and strings beyond its bytes is refused whole, and the model stays as it was.
//
// Thread: the user-interface thread.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "CQASession.h"
#include "CQATreeCtrl.h"
#include "KwByteStream.h"
#include "KwControls.h"
#include "KwControlsRichEdit.h"
#include "KwControlsStandard.h"
#include "KwControlsTreeView.h"
#include "KwUserImages.h"
#include "QATypes.h"

class CQAManagerSink
{
public:
    explicit CQAManagerSink(CQASession& aSession);
    CQAManagerSink(const CQAManagerSink&) = delete;
    CQAManagerSink& operator=(const CQAManagerSink&) = delete;

    void SetTree(HWND aTree) { m_hTree = aTree; }
    HWND Tree() const { return m_hTree; }
    CQATreeCtrl& TreeCtrl() { return m_tree; }
    // Gives the lock-toggle button its tooltip (string 18094 or 18064) when the selected item is re-drawn.
    std::function<void(UINT aText)> m_onLockTip;

    // The history stream's capacity: 12 and 68 + both strings a node (12 more a node than is written); 0xFFFFFFFF
    // when a question vanished.
    DWORD GetLength();
    // 1 when an item was made, 0 when stored without one or not stored, 10001 when the parent's item is missing.
    // A question id stored already updates that question instead (no second item).
    DWORD AddQANode(const QANode& aNode);
    DWORD DelQANode(const QANode& aNode);
    DWORD UpdateQANode(const QANode& aNode);
    DWORD SetQANodeState(const QANode& aNode);
    DWORD PublishQANode(const QANode& aNode);
    // The stored node aNode answers (untouched when none) and the state that applies to it: 2 when it or a node on
    // the way to it from its question is locked.
    void FindParentNode(const QANode& aNode, QANode** aParent, DWORD* aState);
    // The stored state, 2 under a locked question, 0xFFFF when the node is not stored.
    void GetQANodeState(const QANode& aNode, WORD* aState);
    bool GetNodeByTreeItem(HTREEITEM aItem, QANode& aOut);
    static bool FindQANode(const QANode& aRoot, QANode& aOut, DWORD aId);
    // Any stored node by id, with its question; null when none.
    const QANode* FindStored(DWORD aId, const QANode** aQuestion = nullptr) const;
    DWORD FillTree();
    void FillSubTree(HTREEITEM aItem, QANode& aNode);
    void RefreshQATree();
    bool CanSeeQANode(const QANode& aQuestion) const;

    // 0, or 10001 when the stream could not hold it or a text could not be enciphered (nothing is to be sent then).
    DWORD WriteAllQAInfoToStream(CKwMessageBlock& aBlock);
    // 0, or 10001 for a history that is not whole or breaks the bounds (the model is kept then).
    DWORD ReadAllQANodesFromStream(CKwMessageBlock& aBlock);
    // One node as a command carries it: fields 1 to 9 and its count of answers. 0 or 10001.
    DWORD WriteQANodeToStream(CKwByteStream& aStream, const QANode& aNode);
    DWORD ReadQANodeFromStream(CKwByteStream& aStream, QANode& aNode);
    void GetQANodeLength(DWORD& aTotal, const QANode& aNode);

    // The questions with their answers in tree order, as UTF-16LE lines; asks before overwriting. 0, or 10001.
    DWORD SaveQAInfoToDoc(const std::u16string& aPath);
    DWORD SaveQANodesToDocById(const std::u16string& aPath);
    void DestroyTree();

    std::map<DWORD, QANode> mQuestionList;
    std::map<DWORD, HTREEITEM> mTreeItemList;
    DWORD m_dwSeq = 0;
    DWORD m_dwNodeCount = 0;
    DWORD m_dwQuestionCount = 0;
    bool m_bFirstWrite = false;

private:
    std::u16string ItemText(const QANode& aNode, bool aSuffix) const;
    void IndexSubtree(const QANode& aNode, DWORD aQuestion, bool aAdd);
    HTREEITEM ItemOf(DWORD aId) const;
    void ForgetItems(const QANode& aNode);
    void Redraw(HTREEITEM aItem, const QANode& aNode, bool aSuffix, int aImage);
    void TipIfSelected(HTREEITEM aItem, const QANode& aQuestion);
    void CountNodes();
    DWORD WriteBlock(CKwByteStream& aStream, const QANode& aNode, bool aChildren);
    DWORD ReadBlock(CKwByteStream& aStream, QANode& aNode, int aDepth, DWORD& aBudget, bool aChildren);
    DWORD WriteText(CKwByteStream& aStream, const CKwString& aText);
    DWORD WriteFile(const std::u16string& aPath, const std::vector<const QANode*>& aQuestions);

    CQASession& m_session;
    CQATreeCtrl m_tree;
    HWND m_hTree = nullptr;
    std::u16string m_lockText;
    std::u16string m_unlockText;
    std::u16string m_unpublishedText;
    // Every stored node's question, so that a look-up by id walks one question, not all of them.
    std::unordered_map<DWORD, DWORD> m_questionOf;
};
