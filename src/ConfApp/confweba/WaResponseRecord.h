#pragma once
// The web access's record of answers ("waresponse.rrr" in the user's log folder): one entry per answer, its lines
// ending in CR LF, the values of "pass" parameters as "***". Bounded: past its limit the file starts afresh and the
// earlier text is kept once as "<name>.old".
#include "KwPlatformTypes.h"
#include "KwString.h"

class CWaResponseRecord
{
public:
    // The record in the user's log folder.
    CWaResponseRecord();
    explicit CWaResponseRecord(const CKwString& aPath) : m_strPath(aPath) {}

    // "<stamp> requ:<handle>, <address>\n\tresp: <answer>\n", cut to 4,095 bytes ending in a line end.
    void Record(DWORD aRequest, const CKwString& aAddress, const CKwString& aAnswer);
    const CKwString& Path() const { return m_strPath; }

private:
    CKwString m_strPath; // Windows form
};
