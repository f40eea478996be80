// The packet helper, the exported factory and the manager's choice and forwarding of operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KwError.h"
#include "KwGipsEngine.h"
#include "KwVoiceEngineManager.h"
#include "KwVoiceEngineManagerForTesting.h"
#include "KwVoiceKitControl.h"
#include "KwVoipTestKit.h"
#include "RtpPacket.h"

namespace {

TEST(RtpPacket, HeaderLengthFollowsTheCsrcCountAndTheExtension)
{
    // m_header holds only the header bytes; the loop appends the rest of the packet.
    struct Row
    {
        const char* m_what;
        std::vector<uint8_t> m_header;
        int m_length;
    };
    // The low four bits of the first byte count the CSRCs: 0x82 gives 12 + 2 x 4 = 20. Bit 0x10
    // announces an extension. With profile word 30 it takes 4 bytes, 12 + 4 = 16, and the length 9
    // is ignored; with profile word 0 and length 3 it takes 4 + 4 x 3, so 28. The last row adds
    // both parts: 12 + 4 + 4 = 20.
    const Row rows[] = {
        {"fixed header", {0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}, 12},
        {"two CSRCs", {0x82, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}, 20},
        {"profile word set: 4 bytes whatever the length says",
         {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 30, 0, 9},
         16},
        {"profile word 0: 4 + 4 x length", {0x90, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 3}, 28},
        {"CSRC and profile word set", {0x91, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 7, 0x12, 0x34, 0, 0}, 20},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> data = row.m_header;
        // The filler has to cover the extension words as well as the payload. In the fourth row
        // the data is 16 + 40 = 56 bytes, of which 12 belong to the extension, so 28 remain as
        // payload.
        data.resize(data.size() + 40, 0xAB);
        CRtpPacket packet(data.data(), static_cast<int>(data.size()));
        EXPECT_EQ(row.m_length, packet.GetHeaderLength()) << row.m_what;
        EXPECT_EQ(static_cast<int>(data.size()) - row.m_length, packet.GetPayloadLength()) << row.m_what;
    }
}

TEST(RtpPacket, CapacityVersionAndTheExtensionWord)
{
    // A packet built from data gets at least 1152 bytes of room, and more when the data is longer.
    std::vector<uint8_t> small(40, 0);
    small[0] = 0x80;
    EXPECT_EQ(1152, CRtpPacket(small.data(), 40).GetCapacity());
    std::vector<uint8_t> large(1500, 0);
    large[0] = 0x80;
    EXPECT_EQ(1500, CRtpPacket(large.data(), 1500).GetCapacity());
    // Built from a size alone, the packet has exactly that capacity, with no minimum, and its
    // first byte already holds RTP version 2.
    CRtpPacket empty(64);
    EXPECT_EQ(0x80, empty.GetBuffer()[0]);
    EXPECT_EQ(64, empty.GetCapacity());

    // 17 bytes: the fixed header of 12 with payload type 18, then a payload of 5. The setters
    // below overwrite the sequence number, timestamp and SSRC in this header.
    std::vector<uint8_t> data = {0x80, 18, 0x12, 0x34, 0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};
    CRtpPacket packet(data.data(), static_cast<int>(data.size()));
    packet.SetSSRC(0x01020304);
    packet.SetSequenceNumber(0xBEEF);
    packet.SetTimestamp(0xCAFEBABE);
    EXPECT_EQ(0u, packet.GetExtensionWord());
    // The word goes in between header and payload, so the payload moves up by 4 bytes: the total
    // grows from 17 to 21 and the header from 12 to 16, while the payload stays at 5. The upper
    // half, 0x001E, is not 0, which is why the header length counts the extension as just these 4
    // bytes.
    packet.AddExtensionWord(0x001E0042);
    EXPECT_TRUE(packet.GetExtensionBit());
    EXPECT_EQ(0x001E0042u, packet.GetExtensionWord());
    EXPECT_EQ(21, packet.GetTotalLength());
    EXPECT_EQ(5, packet.GetPayloadLength());
    EXPECT_EQ(16, packet.GetHeaderLength());
    // The first byte turns from 0x80 into 0x90 as the extension bit is set, and the numbers are
    // stored high byte first. Comparing all 21 bytes also shows that the payload was moved intact.
    const uint8_t expected[] = {0x90, 18, 0xBE, 0xEF, 0xCA, 0xFE, 0xBA, 0xBE, 1, 2, 3,
                                4,    0,  0x1E, 0,    0x42, 1,    2,    3,    4, 5};
    EXPECT_EQ(0, std::memcmp(expected, packet.GetBuffer(), sizeof(expected)));
    EXPECT_EQ(18, packet.GetPayloadType());
    // With X set already nothing changes.
    packet.AddExtensionWord(0xFFFFFFFF);
    EXPECT_EQ(0x001E0042u, packet.GetExtensionWord());
    EXPECT_EQ(21, packet.GetTotalLength());
    // The payload still starts with its first byte, so the refused second word did not shift it.
    EXPECT_EQ(1, packet.GetPayload()[0]);
}

// The factory counts its users for the whole process. Each test therefore has to destroy as often
// as it creates, or the next one would find an engine already held and get other counts.
class VoipFactory : public ::testing::Test
{
protected:
    void SetUp() override { KwVoiceKitUseDevices(false); }
};

TEST_F(VoipFactory, SecondUserGetsTheSameEngineAndTheFirstTransportKeepsThePackets)
{
    // Two transports, so that the test can tell which one the shared engine sends to.
    CKwVoipTestTransport first, second;
    IVoiceEngine* engine = nullptr;
    IVoiceEngine* again = nullptr;
    // The answer is the number of users after the call, not an error code, so the first success is
    // 1 and the second is 2.
    ASSERT_EQ(1, CreateIVoiceEngine(&first, &engine));
    ASSERT_NE(nullptr, engine);
    ASSERT_EQ(2, CreateIVoiceEngine(&second, &again));
    EXPECT_EQ(engine, again);
    ASSERT_EQ(0, engine->IVEInit(CODEC_ENGINE_GIPS, nullptr));
    ASSERT_EQ(0, engine->IVESetPlayStatus(0));
    int channel = engine->IVECreateRecordChannel();
    ASSERT_GE(channel, 0);
    ASSERT_EQ(0, engine->IVEStartSend(channel));
    ASSERT_EQ(0, KwVoiceKitScriptSend(channel, {30, 32}));
    // Although the second user passed a transport of its own, the packet went to the first one; a
    // later create does not redirect the engine.
    EXPECT_EQ(1u, first.RtpOnly().size());
    EXPECT_TRUE(second.RtpOnly().empty());
    // While held, the device check answers with the count and touches nothing.
    EXPECT_EQ(3, IsVoiceDeviceEqualNormal(0, 0));
    // Both pointers are the same object, so the order does not matter, only that there are two
    // calls for two creates.
    DestroyIVoiceEngine(again);
    DestroyIVoiceEngine(engine);
}

TEST_F(VoipFactory, AsManyDestroysAsCreatesEndTheEngineAndNullOnlyLogs)
{
    CKwTestLogProbe log;
    CKwVoipTestTransport transport;
    std::vector<IVoiceEngine*> engines(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i + 1, CreateIVoiceEngine(&transport, &engines[i]));
    // Null names no engine, so nothing is released. The next create proves it: it answers 4, where
    // a lost user would have made it 3.
    DestroyIVoiceEngine(nullptr);
    EXPECT_TRUE(KwVoipLogged(log, "DestroyIVoiceEngine, Error for the interface already NULL"));
    IVoiceEngine* held = nullptr;
    EXPECT_EQ(4, CreateIVoiceEngine(nullptr, &held)) << "the null destroy released nothing";
    // Brings the count back to three, which matches the three pointers still in the vector.
    DestroyIVoiceEngine(held);
    for (IVoiceEngine* engine : engines)
        DestroyIVoiceEngine(engine);
    IVoiceEngine* fresh = nullptr;
    // An answer of 1 means that the count had reached zero and that this create began a new
    // engine.
    EXPECT_EQ(1, CreateIVoiceEngine(&transport, &fresh));
    EXPECT_TRUE(KwVoipLogged(log, "CreateIVoiceEngine, Instance: 2"));
    DestroyIVoiceEngine(fresh);
}

// Every operation with no back end of the type in use: the kit's side answers its constants or 10002, the audio
// engine's side 10002 throughout (the microphone names 0).
TEST(VoipManager, EveryOperationWithItsBackEndMissing)
{
    // m_type0 is the answer expected while type 0 is in effect, m_type1 the one after type 1 was
    // chosen; in both cases no back end exists.
    struct Row
    {
        const char* m_name;
        std::function<int(IVoiceEngine&)> m_call;
        int m_type0;
        int m_type1;
    };
    constexpr int kMissing = KW_ERROR_NOT_INITIALIZED;
    VoiceCodecDesc codec{};
    // The codec lambdas capture codec by reference, so it is declared before the table and lives
    // as long. A constant such as 1 for IVEGetNRStatus is an answer and not a success code: with
    // type 0 a caller can't tell from it that the back end is missing. A new operation of the
    // interface needs a row here with both answers.
    const Row rows[] = {
        {"IVESetQuality", [](IVoiceEngine& e) { return e.IVESetQuality(2); }, 0, kMissing},
        {"IVEGetQuality", [](IVoiceEngine& e) { return e.IVEGetQuality(); }, 0, kMissing},
        {"IVESetAGCStatus", [](IVoiceEngine& e) { return e.IVESetAGCStatus(1); }, kMissing, kMissing},
        {"IVEGetAGCStatus", [](IVoiceEngine& e) { return e.IVEGetAGCStatus(); }, kMissing, kMissing},
        {"IVESetVADStatus", [](IVoiceEngine& e) { return e.IVESetVADStatus(1); }, kMissing, kMissing},
        {"IVEGetVADStatus", [](IVoiceEngine& e) { return e.IVEGetVADStatus(); }, kMissing, kMissing},
        {"IVESetECStatus", [](IVoiceEngine& e) { return e.IVESetECStatus(1); }, kMissing, kMissing},
        {"IVEGetECStatus", [](IVoiceEngine& e) { return e.IVEGetECStatus(); }, kMissing, kMissing},
        {"IVEReserved1", [](IVoiceEngine& e) { return e.IVEReserved1(); }, 0, 0},
        {"IVESetNRStatus", [](IVoiceEngine& e) { return e.IVESetNRStatus(1); }, kMissing, kMissing},
        {"IVEGetNRStatus", [](IVoiceEngine& e) { return e.IVEGetNRStatus(); }, 1, kMissing},
        {"IVESetAvSync", [](IVoiceEngine& e) { return e.IVESetAvSync(3); }, 0, kMissing},
        {"IVEGetAvSync", [](IVoiceEngine& e) { return e.IVEGetAvSync(); }, 0, kMissing},
        {"IVECreateRecordChannel", [](IVoiceEngine& e) { return e.IVECreateRecordChannel(); }, kMissing, kMissing},
        {"IVECreatePlayChannel", [](IVoiceEngine& e) { return e.IVECreatePlayChannel(); }, kMissing, kMissing},
        {"IVEDeleteRecordChannel", [](IVoiceEngine& e) { return e.IVEDeleteRecordChannel(0); }, kMissing, kMissing},
        {"IVEDeletePlayChannel", [](IVoiceEngine& e) { return e.IVEDeletePlayChannel(1); }, kMissing, kMissing},
        {"IVEGetPlayCodec", [&](IVoiceEngine& e) { return e.IVEGetPlayCodec(1, &codec); }, kMissing, kMissing},
        {"IVESetPlayCodec", [&](IVoiceEngine& e) { return e.IVESetPlayCodec(1, codec); }, kMissing, kMissing},
        {"IVESetSendCodec", [&](IVoiceEngine& e) { return e.IVESetSendCodec(0, codec); }, kMissing, kMissing},
        {"IVEGetRecCodec", [&](IVoiceEngine& e) { return e.IVEGetRecCodec(0, &codec); }, kMissing, kMissing},
        {"IVEStartPlayout", [](IVoiceEngine& e) { return e.IVEStartPlayout(1); }, kMissing, kMissing},
        {"IVEStartSend", [](IVoiceEngine& e) { return e.IVEStartSend(0); }, kMissing, kMissing},
        {"IVESetRecordStatus", [](IVoiceEngine& e) { return e.IVESetRecordStatus(1); }, kMissing, kMissing},
        {"IVESetPlayStatus", [](IVoiceEngine& e) { return e.IVESetPlayStatus(1); }, kMissing, kMissing},
        {"IVEStopPlayout", [](IVoiceEngine& e) { return e.IVEStopPlayout(1); }, kMissing, kMissing},
        {"IVEStopSend", [](IVoiceEngine& e) { return e.IVEStopSend(0); }, kMissing, kMissing},
        {"IVEReserved2", [](IVoiceEngine& e) { return e.IVEReserved2(1, 2); }, 0, 0},
        {"IVEReserved3", [](IVoiceEngine& e) { return e.IVEReserved3(1, 2); }, 0, 0},
        {"IVEReserved4", [](IVoiceEngine& e) { return e.IVEReserved4(1, 2, 3, 4, 5, 6); }, 0, 0},
        {"IVESetSoundDevices", [](IVoiceEngine& e) { return e.IVESetSoundDevices(0, 0); }, kMissing, kMissing},
        {"IsAudioDeviceNormal", [](IVoiceEngine& e) { return e.IsAudioDeviceNormal(); }, kMissing, kMissing},
        {"IVEReserved5", [](IVoiceEngine& e) { return e.IVEReserved5(); }, 0, 0},
        {"IVEGetLevel", [](IVoiceEngine& e) { return e.IVEGetLevel(1); }, kMissing, kMissing},
        {"IVEGetVolume", [](IVoiceEngine& e) { return e.IVEGetVolume(1); }, kMissing, kMissing},
        {"IVESetVolume", [](IVoiceEngine& e) { return e.IVESetVolume(50, 1); }, kMissing, kMissing},
        {"IVEGetNoOfMics", [](IVoiceEngine& e) { return e.IVEGetNoOfMics(); }, kMissing, kMissing},
        {"IVEGetMicInfo", [](IVoiceEngine& e) { return e.IVEGetMicInfo(0, nullptr); }, 0, 0},
        {"IVESetMicIndex", [](IVoiceEngine& e) { return e.IVESetMicIndex(0); }, kMissing, kMissing},
        {"IVEStartRecordMicrophone", [](IVoiceEngine& e) { return e.IVEStartRecordMicrophone("x"); }, kMissing,
         kMissing},
        {"IVEStopRecordMicrophone", [](IVoiceEngine& e) { return e.IVEStopRecordMicrophone(); }, kMissing, kMissing},
        {"IVEPlayPCMFile", [](IVoiceEngine& e) { return e.IVEPlayPCMFile("x"); }, kMissing, kMissing},
        {"IVEStopPlayPCM", [](IVoiceEngine& e) { return e.IVEStopPlayPCM(1); }, kMissing, kMissing},
        {"IVESetSSRCId", [](IVoiceEngine& e) { return e.IVESetSSRCId(7); }, kMissing, kMissing},
        {"IVEEnablePlayRTCP", [](IVoiceEngine& e) { return e.IVEEnablePlayRTCP(1, 2); }, kMissing, kMissing},
        {"IVEEnableRecordRTCP", [](IVoiceEngine& e) { return e.IVEEnableRecordRTCP(1, 2); }, kMissing, kMissing},
        {"IVEReserved6", [](IVoiceEngine& e) { return e.IVEReserved6(1, 2); }, 0, 0},
        {"IVEReserved7", [](IVoiceEngine& e) { return e.IVEReserved7(1, 2); }, 0, 0},
        {"IVEReceivedRTPPacket", [](IVoiceEngine& e) { return e.IVEReceivedRTPPacket(-1, "x", 1); }, kMissing,
         kMissing},
    };
    CKwVoipTestTransport transport;
    CKwVoiceEngineManager manager;
    manager.SetTransport(&transport);
    // A manager that was never initialised answers as type 0 does, so the first column is checked
    // before any IVEInit.
    for (const Row& row : rows)
        EXPECT_EQ(row.m_type0, row.m_call(manager)) << row.m_name << " before any IVEInit";
    // The hook makes the creation of this back end fail. IVEInit then reports an error but has
    // already recorded the type, which is what switches the manager to the second column.
    KwVoiceEngineManagerFailCreateForTesting(CODEC_ENGINE_VXWC, true);
    EXPECT_EQ(kMissing, manager.IVEInit(CODEC_ENGINE_VXWC, nullptr));
    EXPECT_EQ(CODEC_ENGINE_VXWC, manager.EngineType());
    for (const Row& row : rows)
        EXPECT_EQ(row.m_type1, row.m_call(manager)) << row.m_name << " with type 1";
    // The hook is set through a free function and not on this manager, so it is cleared again here
    // and at the end; otherwise later managers would fail too.
    KwVoiceEngineManagerFailCreateForTesting(CODEC_ENGINE_VXWC, false);
    KwVoiceEngineManagerFailCreateForTesting(CODEC_ENGINE_GIPS, true);
    // The change of type is recorded as well when the manager goes from type 1 back to type 0 and
    // creation fails.
    EXPECT_EQ(kMissing, manager.IVEInit(CODEC_ENGINE_GIPS, nullptr));
    EXPECT_EQ(CODEC_ENGINE_GIPS, manager.EngineType());
    KwVoiceEngineManagerFailCreateForTesting(CODEC_ENGINE_GIPS, false);
}

TEST(VoipManager, UnknownTypeKeepsTheBackEndChosenBefore)
{
    KwVoiceKitUseDevices(false);
    CKwTestLogProbe log;
    CKwVoipTestTransport transport;
    CKwVoiceEngineManager manager;
    manager.SetTransport(&transport);
    ASSERT_EQ(0, manager.IVEInit(CODEC_ENGINE_GIPS, nullptr));
    // Type 2 is refused before anything is changed. The calls that follow still reach the kit,
    // which shows that the earlier back end was neither ended nor replaced.
    EXPECT_EQ(KW_ERROR_FAILURE, manager.IVEInit(2, nullptr));
    EXPECT_TRUE(KwVoipLogged(log, "CKwVoiceEngineManager::IVEInit, Unknow codec_engine type."));
    EXPECT_EQ(CODEC_ENGINE_GIPS, manager.EngineType());
    EXPECT_EQ(0, manager.IVESetVADStatus(1));
    // The kit's own state is read here, because an answer of 0 alone would not prove that the
    // setting arrived.
    EXPECT_TRUE(KwVoiceKitState().m_vad);
    EXPECT_EQ(0, manager.IVESetNRStatus(1));
    EXPECT_TRUE(KwVoiceKitState().m_nr) << "noise reduction reaches the kit";
    EXPECT_EQ(1, manager.IVEGetNRStatus());
    // IVEInit again keeps the back end and initialises it anew.
    CKwGipsEngine* gips = manager.GipsEngine();
    ASSERT_EQ(0, manager.IVEInit(CODEC_ENGINE_GIPS, nullptr));
    // The same pointer shows that the second IVEInit did not create a new object.
    EXPECT_EQ(gips, manager.GipsEngine());
    // Terminating removes the back end but keeps the type. From here on operations answer "not
    // initialized" until IVEInit is called again, and the pointer saved above must no longer be
    // used.
    EXPECT_EQ(0, manager.IVETerminate());
    EXPECT_EQ(nullptr, manager.GipsEngine());
    EXPECT_EQ(CODEC_ENGINE_GIPS, manager.EngineType());
    EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, manager.IVESetVADStatus(1));
}

TEST(VoipManager, InitWithoutATransportLogsAndGoesOn)
{
    KwVoiceKitUseDevices(false);
    CKwTestLogProbe log;
    CKwVoiceEngineManager manager;
    // The missing transport does not stop the manager: it logs, creates the back end and passes on
    // that one's error. A failed creation would have given KW_ERROR_NOT_INITIALIZED instead.
    EXPECT_EQ(KW_ERROR_INVALID_ARG, manager.IVEInit(CODEC_ENGINE_GIPS, nullptr)) << "the back end needs one";
    EXPECT_TRUE(KwVoipLogged(log, "CKwVoiceEngineManager::IVEInit, type: 0 error. pTransport is NULL."));
    // The back end stays in place after its failed initialisation, so a null check on it does not
    // tell whether IVEInit succeeded.
    EXPECT_NE(nullptr, manager.GipsEngine());
}

} // namespace
