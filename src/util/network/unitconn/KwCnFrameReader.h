#pragma once
// The reader of a length-framed stream: every message is a u32 little-endian length followed by that many bytes.
// Bytes arrive in pieces of any size; each frame's payload comes out once, whole, in order, split off the
// buffered bytes without copying. A frame of length 0 (no sender of this system makes one) is passed over. A
// frame announcing more than the limit ends the reading before its payload is buffered.
//
// Thread: the thread of its connection; not locked.
#include <functional>

#include "KwMessageBlock.h"
#include "KwNetworkExport.h"

class KW_NETWORK_EXPORT CKwCnFrameReader
{
public:
    enum EResult
    {
        READ_DONE = 0, // every complete frame was handed over; any rest waits
        READ_TOO_LONG, // a frame announced more than the limit (GetPayloadLength tells how much)
        READ_FAILED, // memory ran out
        READ_ABANDONED // the callback reset the reader
    };
    // Called for each complete payload (valid during the call).
    typedef std::function<void(CKwMessageBlock& aPayload)> FrameFn;

    explicit CKwCnFrameReader(FrameFn aOnFrame);
    ~CKwCnFrameReader();

    CKwCnFrameReader(const CKwCnFrameReader&) = delete;
    CKwCnFrameReader& operator=(const CKwCnFrameReader&) = delete;

    // Takes one arrival (duplicated) and hands over what is complete.
    [[nodiscard]] EResult Feed(const CKwMessageBlock& aData);
    void Reset();

    void SetMaxPayloadLength(DWORD aMax) { m_dwMaxPayload = aMax; }
    DWORD GetPayloadLength() const { return m_dwPayloadLen; }
    DWORD GetBufferedLength() const { return m_pChain ? m_pChain->GetChainedLength() : 0; }

private:
    FrameFn m_OnFrame;
    CKwMessageBlock* m_pChain;
    unsigned long long m_ullNeeded; // 4 while no length is read, then 4 + the payload length
    DWORD m_dwPayloadLen;
    DWORD m_dwMaxPayload;
    DWORD m_dwGeneration;
};
