#pragma once
// The steps of an update as the driving program hears them, and the message that carries one to the progress
// window's thread.
#include "DownloadTypes.h"

constexpr int kUpdateStatusNone = 100;
constexpr int kUpdateStatusStarted = 101;
constexpr int kUpdateStatusWorkingFailure = 102;
constexpr int kUpdateStatusWorkingSuccess = 103;
constexpr int kUpdateStatusFinishedFailure = 104;
constexpr int kUpdateStatusFinishedSuccess = 105;

// WM_USER + 101: wParam the show flag, lParam an UpdateStatusMessage the window frees.
constexpr unsigned kWmUpdateStatus = 0x0400u + 101u;

class IUpdateStatusSink
{
public:
    virtual void OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult) = 0;
    virtual ~IUpdateStatusSink() = default;
};

struct UpdateStatusMessage
{
    int status;
    int value;
    const DownloadResult* result;
    IUpdateStatusSink* sink;
};

// "UPDATE_STATUS_NONE" … "UPDATE_STATUS_FINISHED_SUCCESS", "UNKNOWN_STATUS" for other codes.
const char* UpdateStatusName(int aStatus);
