#pragma once
// The file transfer component's result codes, states, transfer statuses and pacing, in one place.
#include <cstdint>

#include "KwPlatformTypes.h"

constexpr int kFTFailure = 10001;
constexpr int kFTNoSession = 10002;
constexpr int kFTNotOpen = 10005;
constexpr int kFTTooLarge = 10007;
constexpr int kFTBadArgument = 10008;
constexpr int kFTUnknown = 10011;
constexpr int kFTAgain = 10012;
constexpr int kFTMore = 10013;
constexpr int kFTNotEnrolled = 10015;

// Component states.
constexpr DWORD kFTStateCreated = 256;
constexpr DWORD kFTStateEnrolled = 257;
constexpr DWORD kFTStateInitialized = 258;
constexpr DWORD kFTStateLost = 259;

// Transfer statuses of OnTransferStatus.
constexpr DWORD kFTRunning = 0;
constexpr DWORD kFTFinished = 1;
constexpr DWORD kFTFailed = 2;
constexpr DWORD kFTWithdrawn = 3;
constexpr DWORD kFTCancelled = 4;

// File status reasons that are not a block handle.
constexpr DWORD kFTReasonWithdrawn = 3;
constexpr DWORD kFTReasonCancelled = 4;

constexpr DWORD kFTStartBlockHandle = 0xFF000001u;
constexpr DWORD kFTNoBlock = 0xFFFFFFFFu;
constexpr DWORD kFTTypeUpload = 0x2001;
constexpr DWORD kFTTypeDownload = 0x2002;

// Session options.
constexpr DWORD kFTOptEncrypts = 4354;
constexpr DWORD kFTOptFileHandle = 4357;

// The pumps' designed pace: one task per tick each way, four blocks of an upload queued ahead.
constexpr DWORD kFTPumpMs = 200;
constexpr DWORD kFTBatch = 4;
constexpr DWORD kFTResearchMs = 30000;
// Bounds of the mended failure paths: a damaged pulled block and a refused push are tried this many times more;
// a pull whose answer never comes is asked again after kFTPullTimeoutMs, doubling, this many times; a pull
// answered empty is asked again after a pause that doubles from one tick up to kFTEmptyPauseMaxMs, and the
// download fails after kFTMaxEmpty empty answers in a row.
constexpr DWORD kFTMaxRetries = 3;
constexpr DWORD kFTPullTimeoutMs = 30000;
constexpr DWORD kFTEmptyPauseMaxMs = 3200;
constexpr DWORD kFTMaxEmpty = 40;
// Sizes from 0xFFFFFFFF bytes on do not fit the units' 32-bit size field.
constexpr uint64_t kFTMaxFileSize = 0xFFFFFFFEull;
