/*
 * Turns each notice of the component into a heap record with its own copies of the arguments, so
 * the caller's strings may go as soon as the call returns. Every record passes through Post, which
 * lists it in m_pending before the window can see it. It leaves the list through Received, through
 * a failed post, or through FreePending. A notice is dropped without a sign when there is no
 * window or no memory for the record.
 */
#include "CFTContainer.h"

#include <new>

#include "KwUserWindows.h"

CFTContainer::~CFTContainer()
{
    FreePending();
}

// Messages still in the queue would point to freed records after this, so call it only when the
// window will dispatch no more of them.
void CFTContainer::FreePending()
{
    for (CFTNotify* record : m_pending)
        delete record;
    // Emptying the set lets the destructor call this again without deleting a record twice.
    m_pending.clear();
}

void CFTContainer::Post(UINT aMessage, CFTNotify* aRecord)
{
    // The record is listed first, so it has an owner at every moment. If the post fails, no
    // message carries it and it has to be freed here.
    m_pending.insert(aRecord);
    if (!PostMessageW(m_hWnd, aMessage, 0, reinterpret_cast<LPARAM>(aRecord))) {
        m_pending.erase(aRecord);
        delete aRecord;
    }
}

void CFTContainer::OnShareAdded(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle,
                                uint64_t aSize)
{
    if (m_hWnd == nullptr)
        return;
    CFTNotify* record = new (std::nothrow) CFTNotify;
    if (record == nullptr)
        return;
    record->m_first = aPath;
    record->m_second = aDescription;
    record->m_fileHandle = aFileHandle;
    record->m_size = aSize;
    Post(WM_FT_SHARED, record);
}

void CFTContainer::OnFileOffered(const CQuenSID& aSharer, const std::u16string& aFileName,
                                 const std::u16string& aDescription, uint64_t aSize)
{
    if (m_hWnd == nullptr)
        return;
    CFTNotify* record = new (std::nothrow) CFTNotify;
    if (record == nullptr)
        return;
    record->m_user = aSharer;
    record->m_first = aFileName;
    record->m_second = aDescription;
    record->m_size = aSize;
    Post(WM_FT_OFFER, record);
}

void CFTContainer::OnFileWithdrawn(DWORD aSharer, const std::u16string& aFileName)
{
    if (m_hWnd == nullptr)
        return;
    CFTNotify* record = new (std::nothrow) CFTNotify;
    if (record == nullptr)
        return;
    record->m_user = CQuenSID(aSharer);
    record->m_first = aFileName;
    Post(WM_FT_WITHDRAW, record);
}

void CFTContainer::OnFileAnswered(DWORD aReceiver, const std::u16string& aFileName, DWORD aAccepted, DWORD aFileHandle)
{
    if (m_hWnd == nullptr)
        return;
    CFTNotify* record = new (std::nothrow) CFTNotify;
    if (record == nullptr)
        return;
    record->m_user = CQuenSID(aReceiver);
    record->m_first = aFileName;
    record->m_accepted = aAccepted;
    record->m_fileHandle = aFileHandle;
    Post(WM_FT_ANSWER, record);
}

void CFTContainer::OnTransferStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent)
{
    if (m_hWnd == nullptr)
        return;
    CFTNotify* record = new (std::nothrow) CFTNotify;
    if (record == nullptr)
        return;
    record->m_fileHandle = aFileHandle;
    record->m_status = aStatus;
    record->m_percent = static_cast<WORD>(aPercent);
    Post(WM_FT_STATUS, record);
}
