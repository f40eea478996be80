#pragma once
// Test seams of the send buffer, kept out of its production header.
#include "unitconn/KwCnSendBuf.h"

struct CKwCnSendBufForTesting
{
    // Where the numbering goes on.
    static void SetPDUStartSeq(CKwCnSendBuf& aBuf, DWORD aSeq) { aBuf.m_dwPDUStartSeq = aSeq; }
};
