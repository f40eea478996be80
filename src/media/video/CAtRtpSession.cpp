/*
 * Passes calls from a channel into its RTP session and the session's callbacks on to the channel
 * or the engine sink. CreateRTPSession registers this object as the session's sink, Bind names the
 * channel and the id used in the engine callbacks, and CloseSession ends the session. Nearly every
 * call runs through AtSessionGuarded, which keeps exceptions from crossing between the two sides
 * and skips a target that is null.
 */
#include "CAtRtpSession.h"

#include <exception>

#include "VDChannelBase.h"
#include "ZrLog.h"

namespace {
constexpr int kAtSessionMode = 1;

// Runs aCall; an exception is logged and clears aTarget, so later calls skip it.
template <typename T, typename F>
void AtSessionGuarded(T*& aTarget, const char* aWhere, F&& aCall)
{
    // Skipped without a log line, so the caller sees only the value its result variable started
    // with.
    if (aTarget == nullptr)
        return;
    try {
        aCall(aTarget);
    } catch (const std::exception& error) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CAtRtpSession::%s: exception: %s", aWhere, error.what());
        // aTarget refers to the caller's member, so this clears the member itself. A dropped
        // channel comes back with the next Bind; the engine sink is set only in the constructor
        // and stays dropped.
        aTarget = nullptr;
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CAtRtpSession::%s: exception", aWhere);
        aTarget = nullptr;
    }
}
} // namespace

CAtRtpSession::CAtRtpSession(ZrVideoEngineSink* aEngineSink)
    : m_pSession(nullptr), m_nChannelId(-1), m_pVideoRtpSink(nullptr), m_pEngineSink(aEngineSink)
{}

CAtRtpSession::~CAtRtpSession()
{
    // Safe to reach after an explicit CloseSession, which leaves a null pointer behind and makes
    // this call do nothing.
    CloseSession();
}

bool CAtRtpSession::CreateRTPSession()
{
    try {
        ::CreateRTPSession(this, kAtSessionMode, &m_pSession, 0, true, 0, false);
        if (m_pSession != nullptr)
            m_pSession->Start();
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "CAtRtpSession::Create: exception");
        m_pSession = nullptr;
    }
    return m_pSession != nullptr;
}

void CAtRtpSession::Bind(VDChannelBase* aChannel, int aChannelId)
{
    // Neither pointer is owned. Until Bind runs the channel is null, so received frames are
    // dropped, and the engine sink is given id -1.
    m_pVideoRtpSink = aChannel;
    m_nChannelId = aChannelId;
}

int CAtRtpSession::InputRtpData(const uint8_t* aData, int aLength, uint32_t aSsrc)
{
    // Checked before the cast below, which would turn a length of -1 into 4294967295.
    if (aData == nullptr || aLength <= 0)
        return kRtpNullArgument;
    // Stays 0 when there is no session or the call throws, so 0 does not prove that the data was
    // taken; Send and SendAppValue start from -1 instead.
    int result = 0;
    AtSessionGuarded(m_pSession, "Input", [&](CRTPSession* aSession) {
        result = aSession->InputReceivedRtpData(aData, static_cast<uint32_t>(aLength), aSsrc);
    });
    return result;
}

void CAtRtpSession::CloseSession()
{
    CRTPSession* session = m_pSession;
    // Cleared before the session is destroyed, so calls made during the destruction, and a second
    // CloseSession, find no session.
    m_pSession = nullptr;
    if (session == nullptr)
        return;
    try {
        DestroyRTPSession(session);
    } catch (...) {
        // The exception must end here, because the destructor calls this method and an exception
        // leaving a destructor terminates the process.
        ZR_LOG_WRITE_A(ZrLogLevelError, "CAtRtpSession::Close: exception");
    }
}

int CAtRtpSession::Send(const uint8_t* aPayload, uint32_t aLength, int aIgnored, int aPayloadType, uint32_t aTimestamp,
                        uint16_t aSeq, const uint8_t* aExtension, uint32_t aExtensionLength, int aTag, int aMarker,
                        uint32_t aSsrc)
{
    int result = -1;
    AtSessionGuarded(m_pSession, "Send", [&](CRTPSession* aSession) {
        result = aSession->SendDataEx(aPayload, aLength, aIgnored, aPayloadType, aTimestamp, aSeq, aExtension,
                                      aExtensionLength, aTag, aMarker, aSsrc);
    });
    return result;
}

int CAtRtpSession::SendAppValue(uint32_t aValue)
{
    int result = -1;
    AtSessionGuarded(m_pSession, "SendAppValue",
                     [&](CRTPSession* aSession) { result = aSession->SendAppValue(aValue); });
    return result;
}

void CAtRtpSession::OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int, uint32_t)
{
    AtSessionGuarded(m_pEngineSink, "OnSendRtcpPacket", [&](ZrVideoEngineSink* aSink) {
        // The engine tells channels apart by the id from Bind; the packet type and local SSRC are
        // not passed on.
        aSink->OnSendRtcpIndication(m_nChannelId, aBytes, static_cast<int>(aLength));
    });
}

void CAtRtpSession::OnSendRtpPacket(CRTPPacket* aPacket)
{
    if (aPacket == nullptr)
        return;
    AtSessionGuarded(m_pEngineSink, "OnSendRtpPacket", [&](ZrVideoEngineSink* aSink) {
        aSink->OnSendDataIndication(m_nChannelId, aPacket->GetBuffer(), static_cast<int>(aPacket->GetTotalLength()),
                                    static_cast<int>(aPacket->m_tag));
    });
}

void CAtRtpSession::OnRTPFrameRecvIndicate(const uint8_t* aPacket, uint32_t aLength, int)
{
    // AtSessionGuarded would skip a null channel silently; this check adds a log line for each
    // frame lost before Bind or after the channel was dropped.
    if (m_pVideoRtpSink == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "CAtRtpSession::OnRTPFrameRecvIndicate: m_pVideoRtpSink does not exit");
        return;
    }
    AtSessionGuarded(m_pVideoRtpSink, "OnRTPFrameRecvIndicate", [&](VDChannelBase* aChannel) {
        aChannel->OnRtpFrameReceived(aPacket, static_cast<int>(aLength));
    });
}

void CAtRtpSession::OnRtcpReportBlock(const RtcpReport& aReport, uint32_t aReporter)
{
    // Only the loss rate of the report goes on, and the reporter moves to the first argument.
    AtSessionGuarded(m_pVideoRtpSink, "OnRtcpReportBlock",
                     [&](VDChannelBase* aChannel) { aChannel->OnReportBlockReceived(aReporter, aReport.lossRate); });
}

void CAtRtpSession::OnAppValue(uint32_t aValue)
{
    AtSessionGuarded(m_pVideoRtpSink, "OnAppValue",
                     [&](VDChannelBase* aChannel) { aChannel->OnAppValueReceived(aValue); });
}
