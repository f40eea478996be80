#pragma once
// Test seams of the block store, kept out of its production header.
#include "FileStore.h"

struct CFileStoreForTesting
{
    // The idle rules then see this cap.
    static void SetMemoryCap(DWORD aCap) { CFileStore::s_memoryCap.store(aCap); }
};
