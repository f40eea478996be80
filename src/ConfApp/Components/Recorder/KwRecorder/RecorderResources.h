#pragma once
// Numbers of the recorder windows' templates, pictures and texts in the components' resource library.
#include "KwPlatformTypes.h"

namespace KwRecorderRes {

constexpr UINT kMainDialog = 18001;
constexpr int kRecordButton = 18024;
constexpr int kPauseButton = 18023;
constexpr int kStopButton = 18025;
constexpr int kOptionsButton = 18200;
// Each button's pictures: normal, hot, pushed, disabled.
constexpr UINT kRecordBitmaps[4] = {18009, 18010, 18008, 18007};
constexpr UINT kPauseBitmaps[4] = {18005, 18006, 18004, 18003};
constexpr UINT kPausedBitmap = 18004; // normal and hot while paused
constexpr UINT kStopBitmaps[4] = {18013, 18002, 18012, 18011};
constexpr UINT kOptionsBitmaps[4] = {18203, 18204, 18202, 18201};
constexpr UINT kLargeScreenDialog = 18213;
constexpr int kLargeScreenOk = 18216;
constexpr int kLargeScreenCancel = 18217;

constexpr UINT kCaption = 18068;
constexpr UINT kRecordText = 18083;
constexpr UINT kPauseText = 18084;
constexpr UINT kStopText = 18085;
constexpr UINT kOptionsText = 18106;
constexpr UINT kFinishingText = 18098;
constexpr UINT kSourceFailedText = 18092;
constexpr UINT kRecordFailedText = 18099;
constexpr UINT kModuleInUseText = 18103;

} // namespace KwRecorderRes
