#include "VDChannelBase.h"

#include <cstdio>
#include <new>

#include "ZrLog.h"

namespace {
constexpr int kSsrcOffset = 8;
constexpr int kResultShortPacket = -1;

unsigned SessionTag(const VDRtpAdapter* aAdapter)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aAdapter));
}
} // namespace

VDChannelBase::VDChannelBase()
    : m_bIsAcitve(0), m_nChannelId(-1), m_nCodec(0), m_nSsrc(-1), m_pThreadTask(nullptr), m_pRtpSession(nullptr)
{}

VDChannelBase::~VDChannelBase()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDChannelBase::~VDChannelBase: Stop task thread, channel id:(%d)", m_nChannelId);
    StopTask();
    if (m_pRtpSession != nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDChannelBase::~VDChannelBase: delete rtp session channel id:(%d)",
                       m_nChannelId);
        m_pRtpSession->CloseSession();
        delete m_pRtpSession;
        m_pRtpSession = nullptr;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DELETE VideoChannel(%d) success", m_nChannelId);
}

bool VDChannelBase::Init(int aChannelId)
{
    m_nChannelId = aChannelId;
    VDRtpAdapter* adapter = NewRtpAdapter();
    if (adapter == nullptr)
        return false;
    if (!adapter->CreateRTPSession()) {
        delete adapter;
        return false;
    }
    m_pRtpSession = adapter;
    m_pRtpSession->Bind(this, aChannelId);
    char name[32];
    std::snprintf(name, sizeof(name), "VideoChannel(%d)", aChannelId);
    try {
        m_pThreadTask = new VDThreadTask(this, name);
    } catch (const std::bad_alloc&) {
        m_pThreadTask = nullptr;
    }
    if (m_pThreadTask == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "VDChannelBase::Init(%d): thread task is null", aChannelId);
        return false;
    }
    m_pThreadTask->SetExceptCallback(MakeDelegate(this, &VDChannelBase::OnTaskException));
    return true;
}

int VDChannelBase::SetState(int aActive)
{
    int expected = aActive ? 0 : 1;
    int wanted = aActive ? 1 : 0;
    if (__atomic_compare_exchange_n(&m_bIsAcitve, &expected, wanted, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        OnActiveStateChannged(wanted);
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoChannel(%d), SetState: set state :%d", m_nChannelId, wanted);
    } else {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VideoChannel(%d), SetState: set state not sucsessfully, bIsActive:%d, m_bIsAcitve:%d",
                       m_nChannelId, aActive, IsActive());
    }
    return 1;
}

void VDChannelBase::OnSrcChanged(uint32_t aNewSsrc)
{
    ZR_LOG_WRITE_A(ZrLogLevelWarning,
                   "VideoChannel(%d), OnSrcChanged: ssrc changed, current:%d, original:%d, channel rtp session:0x%08x",
                   m_nChannelId, static_cast<int>(aNewSsrc), m_nSsrc, SessionTag(m_pRtpSession));
}

int VDChannelBase::ReceiveRtpOrRtcpPacket(const uint8_t* aData, int aLength)
{
    if (aData == nullptr || aLength < kSsrcOffset + 4) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VideoChannel(%d), ReceiveRtpOrRtcpPacket(): packet too short, length:%d",
                       m_nChannelId, aLength);
        return kResultShortPacket;
    }
    const uint8_t* word = aData + kSsrcOffset;
    uint32_t ssrc = (uint32_t{word[0]} << 24) | (uint32_t{word[1]} << 16) | (uint32_t{word[2]} << 8) | word[3];
    if (m_nSsrc == -1) {
        m_nSsrc = static_cast<int32_t>(ssrc);
        ZR_LOG_WRITE_A(ZrLogLevelInfo,
                       "VideoChannel(%d), ReceiveRtpOrRtcpPacket(): new ssrc: %d attached, channel rtp session:0x%08x",
                       m_nChannelId, m_nSsrc, SessionTag(m_pRtpSession));
    } else if (static_cast<uint32_t>(m_nSsrc) != ssrc && !KeepsFirstSsrc()) {
        OnSrcChanged(ssrc);
        m_nSsrc = static_cast<int32_t>(ssrc);
    }
    if (m_pRtpSession == nullptr)
        return 0;
    return m_pRtpSession->InputRtpData(aData, aLength, static_cast<uint32_t>(m_nSsrc));
}

void VDChannelBase::StopTask()
{
    if (m_pThreadTask == nullptr)
        return;
    m_pThreadTask->SetEnableTask(0);
    // A worker still running after Stop's waits keeps its object: deleting it would pull its state from under it.
    if (m_pThreadTask->Stop())
        delete m_pThreadTask;
    m_pThreadTask = nullptr;
}

DWORD VDChannelBase::OnTaskException()
{
    OnTaskThreadExceptProc();
    return 0;
}
