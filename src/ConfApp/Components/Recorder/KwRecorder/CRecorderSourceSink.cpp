#include "CRecorderSourceSink.h"

#include <algorithm>
#include <atomic>

#include "CRecorderFactoryForTesting.h"

#include "KwTrace.h"
#include "KwUserWindows.h"

namespace {

std::atomic<KwRecorderCreateAsfFn> g_CreateRecorder{nullptr};
std::atomic<KwRecorderDeleteAsfFn> g_DeleteRecorder{nullptr};

} // namespace

void KwRecorderSetAsfRecorderForTesting(KwRecorderCreateAsfFn aCreate, KwRecorderDeleteAsfFn aDelete)
{
    g_CreateRecorder.store(aCreate);
    g_DeleteRecorder.store(aDelete);
}

IAsfRecorder* CRecorderSourceSink::CreateRecorder()
{
    const KwRecorderCreateAsfFn create = g_CreateRecorder.load();
    const KwRecorderDeleteAsfFn remove = g_DeleteRecorder.load();
    if (create == nullptr || remove == nullptr) {
        m_DeleteRecorder = &DeleteAsfRecorder;
        return CreateAsfRecorder();
    }
    m_DeleteRecorder = remove;
    return create();
}

void CRecorderSourceSink::DeleteRecorder(IAsfRecorder* aRecorder)
{
    if (aRecorder != nullptr && m_DeleteRecorder != nullptr)
        m_DeleteRecorder(aRecorder);
}

void CRecorderSourceSink::OnScreenInfo(const VideoSourceFormat* aFormat, unsigned aFrameSize)
{
    if (aFormat == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(m_InfoLock);
        m_PostedFormat = *aFormat;
        m_PostedSize = aFrameSize;
    }
    ::PostMessageW(SinkWindow(), m_InfoMessage, 0, 0);
}

void CRecorderSourceSink::TakeScreenInfo(VideoSourceFormat& aFormat, unsigned& aFrameSize)
{
    std::lock_guard<std::mutex> lock(m_InfoLock);
    aFormat = m_PostedFormat;
    aFrameSize = m_PostedSize;
}

void CRecorderSourceSink::OnVideoFrame(const VideoFrameRef* aFrame)
{
    if (aFrame == nullptr || aFrame->pData == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_bInitialized && m_pIAsfRecorder != nullptr)
        m_pIAsfRecorder->PutVideoFrame(aFrame->pData, std::min<DWORD>(m_FrameSize, aFrame->dwSize));
}

void CRecorderSourceSink::OnFailure(int aCode, const char* aText)
{
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::OnFailure Reason:" << aCode << "Msg" << (const void*)aText);
    ::PostMessageW(SinkWindow(), m_FailMessage, 0, 0);
}
