#pragma once
// The voice kit: one process-wide engine that captures and plays through the sound layer (KwSoundWave.h), encodes
// with its codecs, and runs channels numbered from 0. A sending channel hands every encoded RTP packet to the
// transport set for it; received packets are fed in by the caller, ordered in the channel's jitter buffer, decoded
// (a missing packet concealed), mixed and played. A media hook, where switched on, sees every 10-ms frame of 160
// samples at 16 kHz: captured frames with the sending channel's number, the played mix with -1.
// Every call that fails returns -1 and leaves its reason for GIPSVE_GetLastError. All calls may come from any
// thread; the transports and hooks are called on the kit's audio thread (or the caller's, for a driven step,
// KwVoiceKitControl.h) without the kit's lock held.
#include <cstdint>

#include "KwVoiceKitExport.h"

// A codec of the kit's list, in the layout of the voice engine's codec record.
struct KwVoiceKitCodec
{
    int pltype; // RTP payload type
    char plname[32];
    int plfreq; // Hz
    int pacsize; // samples a packet
    int channels;
    int rate; // bit/s
};

// Where a sending channel's packets go.
class GIPSVE_Transport
{
public:
    virtual void SendPacket(int aChannel, const void* aData, int aLength) = 0;

protected:
    ~GIPSVE_Transport() = default;
};

// The external media processing of a channel: 160 samples at 16 kHz.
class GIPSVE_MediaProcess
{
public:
    virtual void process(int aChannel, short* aSamples, int aCount, int aRate) = 0;

protected:
    ~GIPSVE_MediaProcess() = default;
};

// Reasons of a failure.
constexpr int KW_VOICEKIT_ERR_NOT_INITED = 9001;
constexpr int KW_VOICEKIT_ERR_ARGUMENT = 9002;
constexpr int KW_VOICEKIT_ERR_CHANNEL = 9003;
constexpr int KW_VOICEKIT_ERR_CODEC = 9004;
constexpr int KW_VOICEKIT_ERR_DEVICE = 9005;
constexpr int KW_VOICEKIT_ERR_STATE = 9006;
constexpr int KW_VOICEKIT_ERR_PACKET = 9007;
constexpr int KW_VOICEKIT_ERR_INJECTED = 9099; // a failure the tests asked for

// The kind of media processing: on a sending channel's captured frames, on a playing channel's played mix.
constexpr int KW_VOICEKIT_PROCESS_PLAY = 1;
constexpr int KW_VOICEKIT_PROCESS_RECORD = 2;

class KW_VOICEKIT_EXPORT CKwVoiceKit
{
public:
    // The process's one kit.
    static CKwVoiceKit& Instance();

    int GIPSVE_Init();
    int GIPSVE_Terminate();
    int GIPSVE_GetLastError();
    int GIPSVE_SetNetworkStatus(int aStatus);

    int GIPSVE_GetNofCodecs();
    int GIPSVE_GetCodec(int aIndex, KwVoiceKitCodec& aCodec);
    int GIPSVE_SetSendCodec(int aChannel, const KwVoiceKitCodec& aCodec);

    int GIPSVE_SetNRStatus(bool aEnable);
    int GIPSVE_SetECStatus(bool aEnable);
    int GIPSVE_SetVADStatus(bool aEnable);
    int GIPSVE_SetAGCStatus(bool aEnable);

    // Devices by the sound layer's numbers (-1 or a number past the list: the default device).
    int GIPSVE_SetSoundDevices(int aWaveIn, int aWaveOut);
    int GIPSVE_CheckIfAudioIsAvailable(int aCheckCapture, int aCheckPlayout);
    int GIPSVE_GetMicVolume();
    int GIPSVE_SetMicVolume(int aVolume);
    int GIPSVE_GetSpeakerVolume();
    int GIPSVE_SetSpeakerVolume(int aVolume);
    // The last frame's level, 0 .. 9.
    int GIPSVE_GetInputLevel();
    int GIPSVE_GetOutputLevel();

    int GIPSVE_CreateChannel();
    int GIPSVE_DeleteChannel(int aChannel);
    int GIPSVE_SetSendTransport(int aChannel, GIPSVE_Transport* aTransport);
    int GIPSVE_StartSend(int aChannel);
    int GIPSVE_StopSend(int aChannel);
    int GIPSVE_StartPlayout(int aChannel);
    int GIPSVE_StopPlayout(int aChannel);
    int GIPSVE_EnableExternalMediaProcessing(bool aEnable, int aKind, int aChannel, GIPSVE_MediaProcess* aProcess);
    int GIPSVE_ReceivedRTPPacket(int aChannel, const void* aData, int aLength);

private:
    CKwVoiceKit() = default;
    CKwVoiceKit(const CKwVoiceKit&) = delete;
    CKwVoiceKit& operator=(const CKwVoiceKit&) = delete;
};
