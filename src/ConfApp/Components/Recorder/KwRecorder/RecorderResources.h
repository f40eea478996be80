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

// The self recorder's window, its pictures, texts and menu.
constexpr UINT kSelfDialog = 18014;
constexpr UINT kSelfIcon = 18057;
constexpr int kChooseButton = 18037;
constexpr UINT kChooseBitmaps[4] = {18039, 18040, 18041, 18042};
constexpr UINT kChooseText = 18087;
constexpr int kSoundToggle = 18028;
constexpr UINT kSoundOnBitmap = 18019;
constexpr UINT kSoundOffBitmap = 18018;
constexpr int kVolumeSlider = 18029;
constexpr UINT kVolumeThumb = 18021;
constexpr int kHiddenToggle = 18026;
constexpr UINT kHiddenOnBitmap = 18020;
constexpr UINT kHiddenOffBitmap = 18016;
constexpr int kHiddenSlider = 18027;
constexpr int kElapsedLabel = 18038;
constexpr UINT kElapsedPrefix = 18089;
constexpr UINT kBrowseTitleText = 18086;
constexpr UINT kNothingChosenText = 18088;
constexpr UINT kNoFolderText = 18090;
constexpr UINT kNoNameText = 18091;
constexpr UINT kDuplicateHotKeyText = 18093;
constexpr UINT kConferenceUsesText = 18102;
constexpr UINT kTrayMenu = 18058;
// Commands of the window's and the notification area's menu.
constexpr int kCmdRecord = 18036;
constexpr int kCmdPause = 18059;
constexpr int kCmdStop = 18060;
constexpr int kCmdSound = 18045;
constexpr int kCmdExit = 18043;
constexpr int kCmdInfo = 18044;
constexpr int kCmdHotKeys = 18046;
constexpr int kCmdAbout = 18047;
constexpr int kCmdDevice = 18000;

} // namespace KwRecorderRes
