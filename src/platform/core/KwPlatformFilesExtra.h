#pragma once
// Moving a file over an existing one in one step, and what a file handle may do.
#include "KwPlatformTypes.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

extern "C" {
// Without MOVEFILE_REPLACE_EXISTING as MoveFileA. With it, an existing target file is replaced atomically (there
// is always either the old or the new file under the target name); a folder target fails with ERROR_ACCESS_DENIED.
// MOVEFILE_COPY_ALLOWED lets a file move to another file system by copy and delete (then not atomic).
KW_PLATFORM_EXPORT BOOL MoveFileExA(LPCSTR aExisting, LPCSTR aNew, DWORD aFlags);
}

// GENERIC_READ and / or GENERIC_WRITE as the file handle was opened; 0 with ERROR_INVALID_HANDLE for a handle that
// is no file.
KW_PLATFORM_EXPORT DWORD KwPlatformFileAccess(HANDLE aFile);

// True when a file handle of this process holds the file at aPath without granting aShare (FILE_SHARE_WRITE,
// FILE_SHARE_DELETE): what a writer or a delete would be refused with ERROR_SHARING_VIOLATION.
KW_PLATFORM_EXPORT BOOL KwPlatformFileIsHeld(LPCSTR aPath, DWORD aShare);
