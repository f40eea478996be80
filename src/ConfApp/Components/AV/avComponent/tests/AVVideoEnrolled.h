#pragma once
// A video component enrolled in its session over the session and container doubles and the recording video engine,
// as benchmarks and fuzz targets drive it: the local user and a host, by default in an embedded meeting with the
// host program's play windows (else in a panel over aParent), and channel records added (and viewed) on request.
#include <memory>
#include <string>
#include <vector>

#include "AVVideoDouble.h"
#include "KwTestAVContainer.h"
#include "KwTestSessionClient.h"
#include "avComponentVideo.h"

// TSession: the session double, or one derived from it.
template <class TSession = CKwTestSessionClient>
struct CAVEnrolledVideo
{
    static constexpr DWORD kLocal = 0x01200105;
    static constexpr DWORD kHost = 0x01200201;

    CAVEnrolledVideo(std::vector<std::string> aDevices, std::vector<YPPlayWnd> aWindows,
                     DWORD aMeetingType = KW_VIDEO_MEETING_EMBEDDED, HWND aParent = nullptr)
    {
        CAVVideoDouble::Install();
        CAVVideoDouble::Instance().Reset(std::move(aDevices));
        CVideoChannel::ResetSeeding();
        m_session.m_references = 1;
        m_component = std::make_unique<CVideoComponent>(aParent);
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kLocal));
        m_component->SetUserInfo(&me);
        m_component->SetMeetingType(aMeetingType);
        m_component->Initialize(&m_container, KW_COMPONENT_TYPE_VIDEO);
        m_component->SetVideoWnd(reinterpret_cast<HWND*>(aWindows.data()), static_cast<int>(aWindows.size()));
        m_component->Attach(&m_session);
        m_component->OnEnrollConfirm(0, CQuenSID(kLocal), CQuenSID(1), CQuenSID(2));
        m_component->SetUserRole(kHost, 0, ROLE_HOST);
    }
    CAVEnrolledVideo(const CAVEnrolledVideo&) = delete;
    CAVEnrolledVideo& operator=(const CAVEnrolledVideo&) = delete;

    // The channel of aOwner's camera in slot aSlot; a remote one is viewed unless aView is false.
    void AddChannel(DWORD aChannel, DWORD aOwner, int aSlot, bool aView = true)
    {
        CUpdateChannel add(CQuenChannel(CQuenSID(aChannel), CQuenSID(aOwner), KW_VIDEO_CHANNEL_TYPE,
                                        CKwString(1, static_cast<char>(aSlot + 1)), 0),
                           UPDATE_TYPE_ADD);
        m_component->OnChannelUpdate(1, &add);
        if (aView && (aOwner & 0xFFFFFF00u) != (kLocal & 0xFFFFFF00u)) {
            m_component->OpenUserVideo(aOwner, aChannel);
        }
    }

    TSession m_session;
    CKwTestAVContainer m_container;
    std::unique_ptr<CVideoComponent> m_component;
};
