#pragma once
// Test seams of the block store, kept out of its production header.
#include "FileStore.h"

struct CFileStoreForTesting
{
    // The idle rules then see this cap.
    static void SetMemoryCap(DWORD aCap) { CFileStore::s_memoryCap.store(aCap); }
    // The idle ages after which stored blocks leave memory (CFileStore::GetIdleAge reads them).
    static void SetIdleAges(LONGLONG aPressed, LONGLONG aIdle)
    {
        CFileStore::s_idleAgePressed.store(aPressed);
        CFileStore::s_idleAge.store(aIdle);
    }
    // Runs the store's minute timer now, on the caller's thread.
    static void RunTimer()
    {
        CFileStore* store = CFileStore::Instance();
        store->OnTimer(&store->m_timer);
    }
    // Reads of the cache file queued for waiting sinks, since the process began.
    static DWORD AsyncReads() { return CFileStore::s_asyncReads.load(); }
};
