#pragma once
// The media player's own units: control, video fragment, audio frame, share-file (all session data) and the media
// information that rides in the media-player channel's record. Little-endian through the session byte stream; paths
// are UTF-16LE bytes in a string. Decoders check every announced length against the bytes received.
#include <string>

#include "KwPlatformTypes.h"
#include "KwString.h"

enum
{
    kMPPduCtrl = 10001,
    kMPPduVideoData = 10002,
    kMPPduAudioData = 10003,
    kMPPduMediaInfo = 10004,
    kMPPduShareFile = 10005,
};

enum
{
    kMPCommandPlay = 1,
    kMPCommandPause = 2,
    kMPCommandSeek = 3,
    kMPCommandStop = 4,
};

constexpr DWORD kMPVideoHeaderLength = 40;
constexpr DWORD kMPAudioHeaderLength = 24;
constexpr DWORD kMPVideoFragment = 4096;
// Longest path a share-file unit may carry, in characters.
constexpr DWORD kMPMaxSharePath = 259;

struct CMPCtrlPdu
{
    DWORD m_command = 0;
    DWORD m_value = 0;
};

struct CMPVideoDataPdu
{
    DWORD m_sequence = 0;
    DWORD m_position = 0; // ms
    LONGLONG m_timestamp = 0; // 100 ns
    DWORD m_fragmentIndex = 0;
    DWORD m_last = 0;
    DWORD m_key = 0;
    DWORD m_fragmentLength = 0;
    DWORD m_frameLength = 0;
    const char* m_data = nullptr; // decode: the fragment's bytes inside the received unit
};

struct CMPAudioDataPdu
{
    DWORD m_sequence = 0;
    LONGLONG m_timestamp = 0;
    DWORD m_position = 0;
    DWORD m_length = 0;
    const char* m_data = nullptr;
};

struct CMPMediaInfoPdu
{
    DWORD m_duration = 0;
    CKwString m_path; // UTF-16LE bytes
    DWORD m_hasVideo = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DWORD m_bitCount = 24;
    DWORD m_hasAudio = 0;
    WORD m_formatTag = 0;
    WORD m_channels = 0;
    WORD m_bitsPerSample = 0;
    DWORD m_samplesPerSec = 0;
    WORD m_blockAlign = 0;
    DWORD m_avgBytesPerSec = 0;
    CKwString m_codecData;
    DWORD m_userId = 0;
    DWORD m_createTime = 0;
};

struct CMPShareFilePdu
{
    DWORD m_handle = 0;
    DWORD m_blockCount = 0;
    CKwString m_path; // UTF-16LE bytes
    DWORD m_fileSize = 0;
    DWORD m_action = 0; // 1 shared, 0 withdrawn
    DWORD m_ownerId = 0;
};

// The type word of a received unit; 0 for one shorter than four bytes.
DWORD MPPduType(const char* aData, DWORD aLength);

bool MPEncode(const CMPCtrlPdu& aPdu, std::string& aOut);
bool MPEncode(const CMPMediaInfoPdu& aPdu, std::string& aOut);
bool MPEncode(const CMPShareFilePdu& aPdu, std::string& aOut);
// The header and aPdu.m_fragmentLength bytes of aPdu.m_data.
bool MPEncode(const CMPVideoDataPdu& aPdu, std::string& aOut);
bool MPEncode(const CMPAudioDataPdu& aPdu, std::string& aOut);

bool MPDecode(const char* aData, DWORD aLength, CMPCtrlPdu& aPdu);
bool MPDecode(const char* aData, DWORD aLength, CMPMediaInfoPdu& aPdu);
// A path of more than 259 characters is refused.
bool MPDecode(const char* aData, DWORD aLength, CMPShareFilePdu& aPdu);
// A fragment or data length past the received bytes is refused.
bool MPDecode(const char* aData, DWORD aLength, CMPVideoDataPdu& aPdu);
bool MPDecode(const char* aData, DWORD aLength, CMPAudioDataPdu& aPdu);

// UTF-16LE bytes of a path and back.
CKwString MPPathBytes(const std::u16string& aPath);
std::u16string MPPathFromBytes(const CKwString& aBytes);
