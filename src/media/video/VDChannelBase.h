#pragma once
// What every video channel shares: its active flag, the stream's SSRC, the RTP adapter and the worker thread.
//
// Threads: SetState and packet input from the engine's threads; the worker calls DoThreadTask and the predicates,
// so a derived channel calls StopTask in its own destructor, before its part of the object is gone.
#include <cstdint>

#include "VDRtpAdapter.h"
#include "VDThreadTask.h"

class VDChannelBase
{
public:
    VDChannelBase();
    virtual ~VDChannelBase();
    VDChannelBase(const VDChannelBase&) = delete;
    VDChannelBase& operator=(const VDChannelBase&) = delete;

    // The adapter's upcalls.
    virtual int OnRtpFrameReceived(const uint8_t* aData, int aLength) = 0;
    virtual int OnReportBlockReceived(uint32_t aReporterSsrc, double aLossRate) = 0;
    virtual int OnAppValueReceived(uint32_t aValue) = 0;

    virtual void OnTaskThreadExceptProc() {}
    virtual void OnSrcChanged(uint32_t aNewSsrc);
    virtual void OnActiveStateChannged(int aActive) = 0;
    virtual void DoThreadTask() {}
    // True while there is no work of the channel's own, so the worker may block until an event comes.
    virtual bool CanWaitForEvents() { return true; }
    // True for capture channels: the first SSRC stays, and the worker runs below normal priority.
    virtual bool KeepsFirstSsrc() = 0;

    bool Init(int aChannelId);
    int SetState(int aActive);
    // A received RTP or RTCP packet: the SSRC is the word at byte 8. 0, or -1 for a packet too short to hold it.
    int ReceiveRtpOrRtcpPacket(const uint8_t* aData, int aLength);
    void StopTask();

    int GetChannelId() const { return m_nChannelId; }
    int IsActive() const { return __atomic_load_n(&m_bIsAcitve, __ATOMIC_SEQ_CST); }
    uint32_t GetSsrc() const { return static_cast<uint32_t>(m_nSsrc); }
    bool HasSsrc() const { return m_nSsrc != -1; }
    VDThreadTask* GetThreadTask() const { return m_pThreadTask; }
    VDRtpAdapter* GetRtpAdapter() const { return m_pRtpSession; }

protected:
    // The channel's adapter, owned by the channel from here on; null when none can be made.
    virtual VDRtpAdapter* NewRtpAdapter() = 0;

    int m_bIsAcitve;
    int m_nChannelId;
    int m_nCodec;
    int32_t m_nSsrc;
    VDThreadTask* m_pThreadTask;
    VDRtpAdapter* m_pRtpSession;

private:
    DWORD OnTaskException();
};
