#pragma once
// The video queues of a session, one per destination (ordered by the destination's 32-bit id), made on
// first use and owned here. The drop flag (on at construction) lets the buffers drop frames.
// Conference thread only.
#include <map>

#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"
#include "VideoBuffer.h"

class QSC_EXPORT CVideoBufferMgt
{
public:
    CVideoBufferMgt();
    CVideoBufferMgt(const CVideoBufferMgt&) = delete;
    CVideoBufferMgt& operator=(const CVideoBufferMgt&) = delete;
    virtual ~CVideoBufferMgt();

    // The destination's buffer, made on first use; null when it cannot be made.
    CVideoBuffer* GetBuffer(const CQuenSID& aDest);
    void DeleteBuffer(const CQuenSID& aDest);
    void ClearBuffers();

    void SetDropFrame(bool aDrop) { m_bDropFrame = aDrop; }
    bool GetDropFrame() const { return m_bDropFrame; }
    void LogInfo(const char* /*aText*/, void* /*aPtr*/) {}

    DWORD GetBufferCount() const { return static_cast<DWORD>(m_Buffers.size()); }

private:
    std::map<CQuenSID, CVideoBuffer*> m_Buffers;
    bool m_bDropFrame;
};
