#pragma once
// The manager's session sink and data protocol: the units it sends, with their destinations and priorities, and
// the dispatch of what arrives; the destination SIDs kept from the enrolment and the channel updates; the screen
// engine's share sink (its units go to the sharing channel) and browse sink.
// Threads: the user-interface thread; the share sink's calls may come from the engine's threads and are
// serialised by m_SendLock, which also guards the session pointer and the enrolled flag.
#include "CAsMgrUser.h"
#include "IVideoEngine.h"

class CAsMgrData : public CAsMgrUser,
                   public ISessionClientSink,
                   public IVideoEngineShareSink,
                   public IVideoEngineBrowseSink
{
public:
    int SendUnit(const CQuenSID& aDst, const CAsUnit& aUnit, DATA_Priority aPriority) override;
    // A caller's bytes to the sharing channel or to the default channel, while enrolled: 0 sent, else 1 or the
    // session's result.
    int SendToShareChannel(DATA_Priority aPriority, DWORD aFlag, DWORD aLength, const char* aData);
    int SendToDefaultChannel(DATA_Priority aPriority, DWORD aFlag, DWORD aLength, const char* aData);
    // 1 when the join (leave) was sent.
    int JoinASChannel() override;
    int LeaveASChannel();

    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                         const CQuenSID& aTopServerID) override;
    void OnDetach(int aReason) override;
    void OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster) override;
    void OnUpdateResource(WORD, CUpdateResource*) override {}
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID&, const CQuenSID&, DWORD, DWORD) override {}
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;
    void OnQueryUserID(const CQuenSID&, const CQuenSID&) override {}

    int OnSendData1(DWORD aFlag, DWORD aLength, const char* aData) override;
    int OnSendData2(DWORD aFlag, DWORD aLength, const char* aData) override;
    DWORD OnQueryOption() override;

    void OnImageRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aBitsPerPixel,
                     int aIsImage) override;
    void OnRepaint(int aArgument) override;

    void ProcReceiveData(const CQuenSID& aSource, DWORD aId, DWORD aLength, const char* aData);

protected:
    // The answer to a start request (103 granted or refused).
    virtual void OnStartAnswer(const CQuenSID& aSource, BYTE aState) = 0;
    // A key frame asked for by the conference side (115).
    virtual void ProcGenereteIFrameData();
    void ProcNotifyData(const CQuenSID& aSource, BYTE aState);
    void ProcCtrlData(const CQuenSID& aSource, const CAsUnit& aUnit) override;
    void ProcKeybMouseData(const CQuenSID& aSource, const CAsUnit& aUnit) override;
    // Replaces the held session (one reference taken on the new one, the old one's given back).
    void SetSession(ISessionClient* aSession);
    void SetEnrolled(int aEnrolled);

    RECT m_ImageRect{0, 0, 0, 0};
    RECT m_RemoteRect{0, 0, 0, 0};
    DWORD m_nRepaints = 0;
};
