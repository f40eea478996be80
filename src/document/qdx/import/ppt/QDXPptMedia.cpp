/*
 * Fills a QDXPptMedia for a linked sound or movie by asking the file system for its size and, for
 * wave and MIDI sounds, MCI for its play length. QDXReadLinkedMedia drives the two other functions
 * and turns their failures into zeros, so a missing file still gives a record marked valid. The
 * MCI device and the file handle are closed again within the call that opened them.
 */
#include "import/ppt/QDXPptMedia.h"

#include <algorithm>

#include "KwPlatformFiles.h"
#include "KwSoundMci.h"
#include "util/QDXTrace.h"

int32_t QDXReadMediaFileTimeLength(const char* aPath, int aType)
{
    QDXTrace("CQDXImpShapesOfPP::ReadMediaFileTimeLength(). ");
    if (aPath == nullptr || (aType != 1 && aType != 2))
        return 0;
    MCI_OPEN_PARMSA open{};
    open.lpstrDeviceType = aType == 1 ? "waveaudio" : "sequencer";
    open.lpstrElementName = aPath;
    // MCI_WAIT makes the command finish before it returns, so wDeviceID can be used right away.
    if (mciSendCommandA(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, DWORD_PTR(&open)) != 0)
        return 0;
    MCI_SET_PARMS set{};
    set.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    int32_t length = 0;
    // The time format has to be set before the length is asked for, since the length comes in the
    // device's current format. Lengths beyond 31 bits are capped at 0x7FFFFFFF.
    if (mciSendCommandA(open.wDeviceID, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set)) == 0 &&
        mciSendCommandA(open.wDeviceID, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&status)) == 0)
        length = status.dwReturn > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(status.dwReturn);
    MCI_GENERIC_PARMS close{};
    // Runs after failed commands too; otherwise the device would stay open.
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, MCI_WAIT, DWORD_PTR(&close));
    return length;
}

int64_t QDXGetMediaFileSize(const char* aPath)
{
    if (aPath == nullptr)
        return -1;
    HANDLE file =
        CreateFileA(aPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    CloseHandle(file);
    // A high part of 1 and a low part of 5 give 4294967301.
    return (int64_t(high) << 32) | low;
}

QDXPptMedia QDXReadLinkedMedia(int aMediaType, int aSoundType, const char* aPath)
{
    QDXPptMedia media;
    media.valid = 1;
    media.mediaType = aMediaType;
    media.soundType = aMediaType == 2 ? aSoundType : 0;
    if (aPath == nullptr)
        return media;
    const int64_t size = QDXGetMediaFileSize(aPath);
    if (aMediaType == 3) {
        QDXTrace("CQDXImpShapesOfPP::ReadVideo(). ");
        media.fileSize = size > 0 ? DWORD(std::min<int64_t>(size, 0xFFFFFFFF)) : 0;
        return media;
    }
    QDXTrace("CQDXImpShapesOfPP::ReadSound(). ");
    // Other sound types keep size and length at 0. Sizes over 32 bits are capped at 0xFFFFFFFF,
    // and the -1 of a failed open becomes 0.
    if (aSoundType == 1 || aSoundType == 2) {
        media.fileSize = size > 0 ? DWORD(std::min<int64_t>(size, 0xFFFFFFFF)) : 0;
        media.lengthMs = QDXReadMediaFileTimeLength(aPath, aSoundType);
    }
    return media;
}
