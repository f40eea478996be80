#pragma once
// The audio engine's result codes and the private messages it posts to the runtime's notify window.
#include <cstdint>

constexpr int32_t SE_OK = 0;
constexpr int32_t SE_ERR_NOT_INITIALIZED = 8200;
constexpr int32_t SE_ERR_CAPTURING = 8201;
constexpr int32_t SE_ERR_NOT_SUPPORTED_ARG = 8202;
constexpr int32_t SE_ERR_INVALID_CODEC = 8203;
constexpr int32_t SE_ERR_FPP_ADJUSTED = 8204;
constexpr int32_t SE_ERR_BITRATE_ADJUSTED = 8206;
constexpr int32_t SE_ERR_PLAYBACK_DEVICE = 8207;
constexpr int32_t SE_ERR_NO_CHANNEL = 8208;
constexpr int32_t SE_STATUS_NOT_RUNNING = 8209;
constexpr int32_t SE_STATUS_RUNNING = 8210;
constexpr int32_t SE_ERR_NO_MEMORY = 8212;
constexpr int32_t SE_ERR_NOT_SUPPORTED = 8213;
constexpr int32_t SE_ERR_THREAD = 8214;
constexpr int32_t SE_ERR_ONLY_OUTPUT = 8216;
constexpr int32_t SE_ERR_ONLY_INPUT = 8217;

// Posted to the notify window by the engine's threads; wParam is the engine, or the volume for the last one.
constexpr uint32_t SE_WM_MIXING_THREAD_EXCEPT = 0x8123;
constexpr uint32_t SE_WM_ENCODE_THREAD_EXCEPT = 0x8124;
constexpr uint32_t SE_WM_INDICATE_THREAD_EXCEPT = 0x8125;
constexpr uint32_t SE_WM_MIC_VOLUME = 0x8128;
constexpr uint32_t SE_WM_SYS_VOLUME = 0x8129;
constexpr uint32_t SE_WM_SYS_MUTE = 0x812A;
constexpr uint32_t SE_WM_MIXER_LINE_CHANGE = 0x3D0;
constexpr uint32_t SE_WM_MIXER_CONTROL_CHANGE = 0x3D1;
constexpr uint32_t SE_WM_DEVICECHANGE = 0x219;

// Codec types, also the payload types of the packets the engine sends.
constexpr int32_t SE_CODEC_G729 = 40;
constexpr int32_t SE_CODEC_VXWC_8K = 41;
constexpr int32_t SE_CODEC_VXWC_16K_20MS = 42;
constexpr int32_t SE_CODEC_VXWC_16K_30MS = 43;
constexpr int32_t SE_CODEC_VXWC_32K_20MS = 44;
constexpr int32_t SE_CODEC_PCMA = 45;
constexpr int32_t SE_CODEC_PCMU = 46;

// The codec control request that resets an encoder (Speex's own number, passed through).
constexpr int32_t SE_CODEC_CTL_RESET = 26;
constexpr int32_t SE_CODEC_CTL_SET_BITRATE = 18;
