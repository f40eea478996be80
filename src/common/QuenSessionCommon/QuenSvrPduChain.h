#pragma once
// A message-block chain that a unit owns: a duplicate (block headers over shared bytes; nothing copied but
// lent memory) made from the caller's chain, freed with DestroyChained when the holder goes. Copies hold
// their own duplicate. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenSvrPduChain
{
public:
    CQuenSvrPduChain() : m_pChain(NULL) {}
    explicit CQuenSvrPduChain(const CKwMessageBlock& aChain) : m_pChain(aChain.DuplicateChained()) {}
    CQuenSvrPduChain(const CQuenSvrPduChain& aOther)
        : m_pChain(aOther.m_pChain ? aOther.m_pChain->DuplicateChained() : NULL)
    {}
    CQuenSvrPduChain& operator=(const CQuenSvrPduChain& aOther);
    ~CQuenSvrPduChain() { Release(); }

    // The chain, or NULL; it stays the holder's.
    CKwMessageBlock* Get() const { return m_pChain; }
    // Readable bytes of the chain (0 without one).
    DWORD GetLength() const { return m_pChain ? m_pChain->GetChainedLength() : 0; }
    // Takes over aChain (DUPLICATED blocks, or NULL), freeing what was held.
    void Attach(CKwMessageBlock* aChain);
    void Release();

    // Links the held chain behind the last block of aBlock without copying; the block then refers to bytes
    // the holder owns, so it must be sent or dropped before the holder goes. Linking it twice into one chain
    // (or linking it in front of a chain it already leads to) would make a loop: refused with an assertion
    // and 10001.
    int LinkBehind(CKwMessageBlock& aBlock) const;

private:
    CKwMessageBlock* m_pChain;
};
