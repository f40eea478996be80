#pragma once
// The record file of a site: one text line per piece of traffic ("%m-%d %H:%M:%S[%5d]:" then the bytes), for
// support staff to read. It lives in a folder of the user's (mode 0700), not beside the program, and is bounded:
// past its size limit the file starts afresh, the earlier text kept once as "<name>.old". The value of every
// query or form parameter whose name contains "pass" (any case) is written as "***".
#include <cstdio>

#include "KwPlatformTypes.h"
#include "KwString.h"
#include "WebcliExport.h"

class WEBCLI_EXPORT CResponseRecord
{
public:
    CResponseRecord() = default;
    ~CResponseRecord() { Close(); }
    CResponseRecord(const CResponseRecord&) = delete;
    CResponseRecord& operator=(const CResponseRecord&) = delete;

    // Closes an open file, keeps the name, opens it ("r+t", else "w+t"); whether a file is open.
    BOOL Open(const CKwString& aFileName);
    void Close();
    // One line for request aRequest: the bytes as given (a line end in them is the file's line end).
    void Record(DWORD aRequest, const char* aData, size_t aLength);
    // The same, with "pass" parameters masked (object names and form bodies).
    void RecordMasked(DWORD aRequest, const CKwString& aText);

    // The folder of the records: registry HKCU\Software\Kw\WebClient "RecordFolder", else the user's log folder.
    static CKwString Folder();
    // Deletes the old record in that folder, opens it anew; the path.
    static CKwString MakeForSite(CResponseRecord& aRecord);
    // aText with the value of each parameter whose name contains "pass" replaced by "***".
    static CKwString MaskPasswords(const CKwString& aText);
    // The size limit (registry HKCU\Software\Kw\WebClient "RecordLimit", bytes; default 1 MiB).
    static DWORD Limit();

private:
    CKwString m_strFileName;
    FILE* m_pFile = nullptr;
};
