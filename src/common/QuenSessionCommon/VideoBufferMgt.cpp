/*
 * Keeps one heap-allocated buffer per destination and deletes it on request or at destruction; a
 * pointer from GetBuffer must not be used after that.
 */
#include "VideoBufferMgt.h"

#include <new>

#include "KwDebug.h"
#include "KwLog.h"

CVideoBufferMgt::CVideoBufferMgt() : m_bDropFrame(true) {}

CVideoBufferMgt::~CVideoBufferMgt()
{
    ClearBuffers();
}

CVideoBuffer* CVideoBufferMgt::GetBuffer(const CQuenSID& aDest)
{
    auto it = m_Buffers.find(aDest);
    if (it != m_Buffers.end()) {
        return it->second;
    }
    // The buffer keeps this pointer and asks for the drop flag at each Push, so SetDropFrame also
    // affects buffers already made.
    CVideoBuffer* buffer = new (std::nothrow) CVideoBuffer(this);
    // Checked before the insertion, so the map never holds a null buffer.
    KW_ASSERTE_RETURN(buffer, nullptr);
    m_Buffers[aDest] = buffer;
    KW_INFO_TRACE_THIS("CVideoBufferMgt::GetBuffer, create buffer: bufID=" << aDest << ", bufPtr="
                                                                           << static_cast<const void*>(buffer));
    return buffer;
}

void CVideoBufferMgt::DeleteBuffer(const CQuenSID& aDest)
{
    auto it = m_Buffers.find(aDest);
    if (it == m_Buffers.end()) {
        return;
    }
    delete it->second;
    m_Buffers.erase(it);
    KW_INFO_TRACE_THIS("CVideoBufferMgt::DeleteBuffer, delete buffer: bufID=" << aDest);
}

void CVideoBufferMgt::ClearBuffers()
{
    for (auto& entry : m_Buffers) {
        delete entry.second;
    }
    m_Buffers.clear();
}
