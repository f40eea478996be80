#pragma once
// The decoder of chunked bodies: size lines (hexadecimal, extensions after ';' dropped), chunk data with its
// closing line break, trailer lines (kept in the decoder's own header array, never in the message's head), and
// the blank line that ends the body. Input may arrive split at any byte.
//
// Bounds: a size line or trailer line longer than s_dwMaxLine, a size that does not fit 32 bits, or a body that
// would pass the maximum given at creation fail the decode.
//
// Thread: the channel's. Single-thread reference count; the last release deletes at once.
#include "http/KwHttpHead.h"
#include "KwNetworkExport.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "KwString.h"

class KW_NETWORK_EXPORT CKwHttpChunkedDecoder : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    enum
    {
        STATE_SIZE = 0,
        STATE_DATA = 1,
        STATE_TRAILER = 2,
        STATE_DONE = 4
    };

    explicit CKwHttpChunkedDecoder(DWORD aMaxBody);
    ~CKwHttpChunkedDecoder() override;

    // Takes aLen bytes, appends decoded data to aContent. 1 ok, 0 malformed (logged). aConsumed: the bytes of
    // aBuf that belong to the body; once the body is done, the bytes after it are not taken.
    [[nodiscard]] int HandleChunkedContent(const char* aBuf, DWORD aLen, CKwString& aContent, DWORD& aConsumed);
    int GetState() const { return m_nState; }
    const CKwHttpHeaderArray& GetTrailers() const { return m_Trailers; }

    static const DWORD s_dwMaxLine = 4096;

private:
    // A complete line out of the pending input, or false (the partial line stays pending).
    bool TakeLine(CKwString& aLine);

    int m_nState;
    CKwString m_strLine;
    DWORD m_dwChunkSize;
    int m_bCrSeen;
    CKwHttpHeaderArray m_Trailers;
    CKwString m_strPending;
    size_t m_nPendingPos;
    DWORD m_dwMaxBody;
    size_t m_nTrailerBytes;
    size_t m_nLastLineBytes;
};
