#pragma once
// The C run time's folder calls with Windows-form paths (the mapping of KwPlatformFiles.h): _findfirst and its
// family, _mkdir, _rmdir, _unlink. Results as the run time gives them: 0 or a handle on success, -1 with errno set
// on failure.
//
// Links are never followed: an entry is described by lstat, so a symbolic link (to a folder or not) is a plain
// entry without _A_SUBDIR, and _rmdir or _unlink of a link take away the link itself. A walk that descends only
// into _A_SUBDIR entries therefore stays inside the tree it started in.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "KwPlatformTypes.h"

#define _A_NORMAL 0x00u
#define _A_RDONLY 0x01u
#define _A_HIDDEN 0x02u // names starting with '.'
#define _A_SYSTEM 0x04u // devices, sockets, pipes
#define _A_SUBDIR 0x10u
#define _A_ARCH 0x20u

typedef DWORD _fsize_t;

struct _finddata_t
{
    unsigned attrib;
    time_t time_create; // the status-change time: Linux keeps no creation time
    time_t time_access;
    time_t time_write;
    _fsize_t size; // low 32 bits; 0 for anything but a regular file
    char name[MAX_PATH];
};

extern "C" {
// Pattern rules of FindFirstFileA ("*.*" and "*" match every name; "." and ".." are listed). -1 with ENOENT when
// nothing matches or the folder is missing; EINVAL for a NULL argument.
KW_PLATFORM_EXPORT intptr_t _findfirst(const char* aPattern, _finddata_t* aData);
// 0, or -1 with ENOENT at the end (EINVAL for an unknown handle).
KW_PLATFORM_EXPORT int _findnext(intptr_t aHandle, _finddata_t* aData);
KW_PLATFORM_EXPORT int _findclose(intptr_t aHandle);
// Folders are made with mode 0700 (per-user).
KW_PLATFORM_EXPORT int _mkdir(const char* aPath);
KW_PLATFORM_EXPORT int _rmdir(const char* aPath); // empty folders only; a link is not a folder (ENOTDIR)
KW_PLATFORM_EXPORT int _unlink(const char* aPath); // not a folder; a link goes, not what it points to
// fopen of a wide (UTF-16) path and mode; NULL with errno set (EINVAL for NULL arguments or text that is not UTF-16).
KW_PLATFORM_EXPORT FILE* _wfopen(const WCHAR* aPath, const WCHAR* aMode);
}
