#include "QuenSvrPduChain.h"

#include "KwDebug.h"
#include "KwError.h"

CQuenSvrPduChain& CQuenSvrPduChain::operator=(const CQuenSvrPduChain& aOther)
{
    if (this != &aOther) {
        CKwMessageBlock* pDup = aOther.m_pChain ? aOther.m_pChain->DuplicateChained() : NULL;
        Release();
        m_pChain = pDup;
    }
    return *this;
}

void CQuenSvrPduChain::Attach(CKwMessageBlock* aChain)
{
    if (aChain == m_pChain) {
        return;
    }
    Release();
    m_pChain = aChain;
}

void CQuenSvrPduChain::Release()
{
    if (m_pChain) {
        m_pChain->DestroyChained();
        m_pChain = NULL;
    }
}

int CQuenSvrPduChain::LinkBehind(CKwMessageBlock& aBlock) const
{
    if (m_pChain == NULL) {
        return KW_OK;
    }
    // Linking would close a loop when the held chain already lies in aBlock's chain, or aBlock in the held one.
    bool bLoop = false;
    for (const CKwMessageBlock* p = &aBlock; p && !bLoop; p = p->GetNext()) {
        bLoop = (p == m_pChain);
    }
    for (const CKwMessageBlock* p = m_pChain; p && !bLoop; p = p->GetNext()) {
        bLoop = (p == &aBlock);
    }
    if (bLoop) {
        KW_ASSERTE(!bLoop);
        return KW_ERROR_FAILURE;
    }
    aBlock.Append(m_pChain);
    return KW_OK;
}
