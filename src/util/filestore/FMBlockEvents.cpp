/*
 * Carries a block's disk work to the read/write thread and the outcome back. The write and
 * asynchronous read events fire there, call the block and post a done event, which hands the
 * result to the block on the caller's thread. The synchronous read has no such report: its poster
 * waits and finds the result in the record. Chains are passed on by ownership, and an event still
 * holding one when it is destroyed frees it.
 */
#include "FMBlockEvents.h"

#include <new>

#include "FileStore.h"

// Takes aData over; the destructor frees it whether or not the event ever fired.
CFMBlockWriteEvent::CFMBlockWriteEvent(CFMBlock* aBlock, CKwMessageBlock* aData, DWORD aLength, DWORD aGeneration)
    : m_block(aBlock), m_pData(aData), m_dwLength(aLength), m_dwGeneration(aGeneration)
{}

CFMBlockWriteEvent::~CFMBlockWriteEvent()
{
    if (m_pData != NULL) {
        m_pData->DestroyChained();
    }
}

int CFMBlockWriteEvent::OnEventFire()
{
    ULONGLONG place = 0;
    // A failure is reported as well, since the block learns only from the report that it has to
    // try again.
    int rv = m_block->WriteToFile(m_pData, m_dwLength, place);
    // Refused only when the caller's thread has gone (logged there): nobody is left to hear of it.
    (void)CFileStore::Instance()->PostToCaller(new (std::nothrow)
                                                   CFMBlockWriteDoneEvent(m_block.Get(), m_dwGeneration, rv, place));
    return rv;
}

CFMBlockWriteDoneEvent::CFMBlockWriteDoneEvent(CFMBlock* aBlock, DWORD aGeneration, int aResult, ULONGLONG aPlace)
    : m_block(aBlock), m_dwGeneration(aGeneration), m_nResult(aResult), m_place(aPlace)
{}

int CFMBlockWriteDoneEvent::OnEventFire()
{
    m_block->OnWriteDone(m_dwGeneration, m_nResult, m_place);
    return KW_OK;
}

// The record and any chain put into it belong to the poster, so this event frees nothing.
CFMBlockReadEvent::CFMBlockReadEvent(CFMBlock* aBlock, CFMReadRecord& aRecord, BOOL aComplete)
    : m_pBlock(aBlock), m_record(aRecord), m_bComplete(aComplete)
{}

int CFMBlockReadEvent::OnEventFire()
{
    m_record.m_nCode = m_pBlock->ReadFromFile(m_record.m_pData, m_record.m_dwLength, m_bComplete);
    return m_record.m_nCode;
}

CFMBlockAsyncReadEvent::CFMBlockAsyncReadEvent(CFMBlock* aBlock, DWORD aLength, BOOL aComplete)
    : m_block(aBlock), m_bComplete(aComplete)
{
    m_record.m_dwLength = aLength;
}

CFMBlockAsyncReadEvent::~CFMBlockAsyncReadEvent()
{
    if (m_record.m_pData != NULL) {
        m_record.m_pData->DestroyChained();
    }
}

int CFMBlockAsyncReadEvent::OnEventFire()
{
    m_record.m_nCode = m_block->ReadFromFile(m_record.m_pData, m_record.m_dwLength, m_bComplete);
    CFMBlockReadDoneEvent* pDone =
        new (std::nothrow) CFMBlockReadDoneEvent(m_block.Get(), m_record.m_nCode, m_record.m_pData);
    // Without a report the chain stays here and the destructor frees it.
    if (pDone != NULL) {
        m_record.m_pData = NULL; // the chain goes with the report
    }
    (void)CFileStore::Instance()->PostToCaller(pDone); // as for a write: refused only without a caller
    return m_record.m_nCode;
}

CFMBlockReadDoneEvent::CFMBlockReadDoneEvent(CFMBlock* aBlock, int aResult, CKwMessageBlock* aData)
    : m_block(aBlock), m_nResult(aResult), m_pData(aData)
{}

CFMBlockReadDoneEvent::~CFMBlockReadDoneEvent()
{
    if (m_pData != NULL) {
        m_pData->DestroyChained();
    }
}

int CFMBlockReadDoneEvent::OnEventFire()
{
    // OnDataReady sets m_pData to NULL when the block adopts the chain; otherwise the destructor
    // releases it.
    m_block->OnDataReady(m_nResult, m_pData);
    return KW_OK;
}
