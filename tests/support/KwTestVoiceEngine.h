#pragma once
// A recording voice engine for the voice engine's callers: every call is kept as "<operation> <args>" in order,
// results come from a table a test sets, and received packets are kept whole. Linked in place of the real engine,
// its factory pair hands out the one recording engine (CKwTestVoiceEngine::Instance) with a holder count the test
// chooses; the transport it was given sends packets as the engine's capture thread would.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "IVoiceEngine.h"

class CKwTestVoiceEngine : public IVoiceEngine
{
public:
    static CKwTestVoiceEngine& Instance();

    // The state a test arranges.
    int m_holdersOnCreate = 1; // what CreateIVoiceEngine returns
    bool m_createGivesNull = false;
    std::map<std::string, int> m_results; // result by operation name (0 when absent)
    std::map<int, int> m_volumes{{0, 50}, {1, 60}}; // IVEGetVolume by selector
    int m_soundDeviceRefusals = 0; // IVESetSoundDevices fails this many times
    bool m_quiet = false; // nothing is recorded (for benchmarks: results only)

    // What the engine saw.
    std::vector<std::string> Calls() const;
    std::vector<std::string> CallsOf(const std::string& aOperation) const;
    void ClearCalls();
    std::vector<std::string> Packets() const;
    IVETransport* Transport() const { return m_transport; }
    int Holders() const { return m_holders; }
    int Destroyed() const { return m_destroyed; }
    void Reset();

    // The factory pair's side.
    int Create(IVETransport* aTransport);
    void Destroy();

    int IVEInit(CodecEngineType aType, void*) override { return Note("IVEInit", {aType}); }
    int IVETerminate() override { return Note("IVETerminate", {}); }
    int IVESetQuality(int a) override { return Set("IVESetQuality", a); }
    int IVEGetQuality() override { return Get("IVESetQuality"); }
    int IVESetAGCStatus(int a) override { return Set("IVESetAGCStatus", a); }
    int IVEGetAGCStatus() override { return Get("IVESetAGCStatus"); }
    int IVESetVADStatus(int a) override { return Set("IVESetVADStatus", a); }
    int IVEGetVADStatus() override { return Get("IVESetVADStatus"); }
    int IVESetECStatus(int a) override { return Set("IVESetECStatus", a); }
    int IVEGetECStatus() override { return Get("IVESetECStatus"); }
    int IVEReserved1() override { return 0; }
    int IVESetNRStatus(int a) override { return Set("IVESetNRStatus", a); }
    int IVEGetNRStatus() override { return Get("IVESetNRStatus"); }
    int IVESetAvSync(int a) override { return Set("IVESetAvSync", a); }
    int IVEGetAvSync() override { return Get("IVESetAvSync"); }
    int IVECreateRecordChannel() override;
    int IVECreatePlayChannel() override;
    int IVEDeleteRecordChannel(int a) override { return Note("IVEDeleteRecordChannel", {a}); }
    int IVEDeletePlayChannel(int a) override { return Note("IVEDeletePlayChannel", {a}); }
    int IVEGetPlayCodec(int, VoiceCodecDesc*) override { return 0; }
    int IVESetPlayCodec(int a, VoiceCodecDesc c) override { return Note("IVESetPlayCodec", {a, c.codecType}); }
    int IVESetSendCodec(int a, VoiceCodecDesc c) override { return Note("IVESetSendCodec", {a, c.codecType}); }
    int IVEGetRecCodec(int, VoiceCodecDesc*) override { return 0; }
    int IVEStartPlayout(int a) override { return Note("IVEStartPlayout", {a}); }
    int IVEStartSend(int a) override { return Note("IVEStartSend", {a}); }
    int IVESetRecordStatus(int a) override { return Note("IVESetRecordStatus", {a}); }
    int IVESetPlayStatus(int a) override { return Note("IVESetPlayStatus", {a}); }
    int IVEStopPlayout(int a) override { return Note("IVEStopPlayout", {a}); }
    int IVEStopSend(int a) override { return Note("IVEStopSend", {a}); }
    int IVEReserved2(int, int) override { return 0; }
    int IVEReserved3(int, int) override { return 0; }
    int IVEReserved4(int, int, int, int, int, int) override { return 0; }
    int IVESetSoundDevices(int aIn, int aOut) override;
    int IsAudioDeviceNormal() override { return 1; }
    int IVEReserved5() override { return 0; }
    int IVEGetLevel(int) override { return 0; }
    int IVEGetVolume(int aMicrophone) override;
    int IVESetVolume(int aVolume, int aMicrophone) override;
    int IVEGetNoOfMics() override { return 0; }
    int IVEGetMicInfo(int, void*) override { return 0; }
    int IVESetMicIndex(int) override { return 0; }
    int IVEStartRecordMicrophone(const char*) override { return 0; }
    int IVEStopRecordMicrophone() override { return 0; }
    int IVEPlayPCMFile(const char*) override { return 0; }
    int IVEStopPlayPCM(int) override { return 0; }
    int IVESetSSRCId(uint32_t a) override { return Note("IVESetSSRCId", {static_cast<long long>(a)}); }
    int IVEEnablePlayRTCP(int, int) override { return 0; }
    int IVEEnableRecordRTCP(int, int) override { return 0; }
    int IVEReserved6(int, int) override { return 0; }
    int IVEReserved7(int, int) override { return 0; }
    int IVEReceivedRTPPacket(int aChannel, const void* aData, int aLength) override;

private:
    CKwTestVoiceEngine() = default;
    int Note(const std::string& aOperation, std::initializer_list<long long> aArgs);
    int Set(const std::string& aOperation, int aValue);
    int Get(const std::string& aOperation);

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_packets;
    std::map<std::string, int> m_values;
    IVETransport* m_transport = nullptr;
    int m_holders = 0;
    int m_destroyed = 0;
    int m_nextPlay = 0;
    int m_nextRecord = 0;
};
