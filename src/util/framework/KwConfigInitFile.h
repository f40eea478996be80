#pragma once
// The settings reader: "conf\vtorel.ini" below the process's current folder (the home folder), a text file of
// [sections] and key=value lines. Sections and keys compare without regard to case; the first matching key of
// the first matching section wins. Every lookup opens, scans and closes the file: nothing is cached, so a
// changed file (or a changed current folder) is seen by the next lookup. Callable from any thread (the static
// results of get_vtorel_home_dir are overwritten by each call).
#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

extern "C" {
// 1 when the value was found and not empty (before one trailing ';' is removed), else 0 with an empty output.
// At most aSize - 1 characters and a terminator are written; a NULL output returns 0.
KW_FRAMEWORK_EXPORT unsigned char get_string_param(const char* aSection, const char* aKey, char* aOut, int aSize);
// "%d" of the value; 0 when absent, empty or not a number.
KW_FRAMEWORK_EXPORT int get_int_param(const char* aSection, const char* aKey);
// "%d" of the value cut to its low 16 bits; 0 when absent.
KW_FRAMEWORK_EXPORT unsigned short get_uint16_param(const char* aSection, const char* aKey);
// "%u" of the value; 0 when absent.
KW_FRAMEWORK_EXPORT DWORD get_uint32_param(const char* aSection, const char* aKey);
// 1 for "TRUE" in any case, 0 for any other value, aDefault when absent or empty.
KW_FRAMEWORK_EXPORT unsigned char get_bool_param(const char* aSection, const char* aKey, unsigned char aDefault);
// The current folder in a static buffer of 512 characters; NULL when it cannot be read.
KW_FRAMEWORK_EXPORT char* get_vtorel_home_dir();
// Keep a name that no lookup uses (the file is always found below the current folder).
KW_FRAMEWORK_EXPORT void init_config(const char* aName);
KW_FRAMEWORK_EXPORT void set_vtorel_home_env(const char* aName);
// The program's executable (native path), read once.
KW_FRAMEWORK_EXPORT const char* get_exec_name();
// The part of get_exec_name behind the last '/', or "defproc" when the path cannot be obtained.
KW_FRAMEWORK_EXPORT const char* get_process_name();
}

// A thin class over the same functions; no data of its own; all instances read the same file.
// Values are read into 256 bytes; longer values are cut.
class KW_FRAMEWORK_EXPORT CKwConfigInitFile
{
public:
    CKwConfigInitFile() {}
    ~CKwConfigInitFile() {}

    [[nodiscard]] int InitWithFileName(const CKwString& aFileName);
    // The value as found, or the default when absent or empty.
    CKwString GetStringParam(const CKwString& aSection, const CKwString& aKey, const CKwString& aDefault = CKwString());
    int GetIntParam(const CKwString& aSection, const CKwString& aKey, int aDefault = 0);
    unsigned long GetDwordParam(const CKwString& aSection, const CKwString& aKey, unsigned long aDefault = 0);
    unsigned short GetWordParam(const CKwString& aSection, const CKwString& aKey, unsigned short aDefault = 0);
    int GetBoolParam(const CKwString& aSection, const CKwString& aKey, int aDefault = 0);
};
