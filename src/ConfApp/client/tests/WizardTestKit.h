/*
 * Gives the wizard's tests their surroundings and takes them away again. CWizardFixture puts its
 * CVoiceDouble where VoiceDouble() finds it and makes CreateDouble the engine factory, so a test
 * sets the double's fields and then reads the calls it noted. UseFakeVideo is separate: a test
 * calls it when it needs video and keeps the state pointer it returns. Settings go in through Set,
 * by way of the wizard's writer, and come back through Crudini. A derived fixture has to close the
 * wizard in its own destructor, before the base one takes the double out.
 */
#pragma once
// The settings wizard's tests: a recording voice engine in place of the engine's factory, the recording video engine
// that the media runtime loads from its own folder, a scratch folder that stands for the host program's, and the
// settings file read back through crudini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DravoToolkit.h"
#include "IVoiceEngine.h"
#include "KwPlatformModules.h"
#include "KwPlatformSerial.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserDialogs.h"
#include "WizardEnginesForTesting.h"
#include "WizardFakeVideo.h"
#include "WizardSettings.h"
#include "WizardSettingsForTesting.h"
#include "ZrModuleFolder.h"

namespace WizardTestKit {

// Every call as text ("IVESetSoundDevices 1 0"); values the getters give; a hook that sees each call.
class CVoiceDouble : public IVoiceEngine
{
public:
    std::vector<std::string> m_Calls;
    // Runs after the call is noted and before its result is returned, so a hook can send messages
    // to the wizard in the middle of an engine call.
    std::function<void(const std::string&)> m_OnCall;
    int m_nUsers = 2; // what the factory answers
    int m_nDestroyed = 0;
    // The setters note their call and leave these alone: after IVESetQuality(2) the getter still
    // answers 1 unless the test changes the field.
    int m_nVolumeIn = 120, m_nVolumeOut = 200, m_nQuality = 1, m_nAvSync = 1, m_nAgc = 0, m_nNr = 1, m_nEc = 1,
        m_nVad = 0;
    int m_nMics = 1;
    DWORD m_dwSelected[2] = {0, 0};
    int m_nPlayResult = 0;
    int m_nLevel = 5;

    // Noting comes before the hook, so a hook that looks at m_Calls finds the current call at the
    // end.
    int Note(const std::string& aCall, int aResult = 0)
    {
        m_Calls.push_back(aCall);
        if (m_OnCall) {
            m_OnCall(aCall);
        }
        return aResult;
    }
    static std::string N(const char* aName, int aA) { return std::string(aName) + " " + std::to_string(aA); }
    static std::string N(const char* aName, int aA, int aB) { return N(aName, aA) + " " + std::to_string(aB); }
    // The calls since the last take, without the getters.
    std::vector<std::string> Take()
    {
        // The swap leaves m_Calls empty, so the next Take starts after this one.
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }

    // Methods that return a bare value, as this one does, leave no trace in m_Calls, and a test
    // cannot tell whether they were called.
    int IVEInit(CodecEngineType, void*) override { return 0; }
    int IVETerminate() override { return 0; }
    int IVESetQuality(int a) override { return Note(N("IVESetQuality", a)); }
    int IVEGetQuality() override { return m_nQuality; }
    int IVESetAGCStatus(int a) override { return Note(N("IVESetAGCStatus", a)); }
    int IVEGetAGCStatus() override { return m_nAgc; }
    int IVESetVADStatus(int a) override { return Note(N("IVESetVADStatus", a)); }
    int IVEGetVADStatus() override { return m_nVad; }
    int IVESetECStatus(int a) override { return Note(N("IVESetECStatus", a)); }
    int IVEGetECStatus() override { return m_nEc; }
    int IVEReserved1() override { return 0; }
    int IVESetNRStatus(int a) override { return Note(N("IVESetNRStatus", a)); }
    int IVEGetNRStatus() override { return m_nNr; }
    int IVESetAvSync(int a) override { return Note(N("IVESetAvSync", a)); }
    int IVEGetAvSync() override { return m_nAvSync; }
    int IVECreateRecordChannel() override { return 0; }
    int IVECreatePlayChannel() override { return 0; }
    int IVEDeleteRecordChannel(int) override { return 0; }
    int IVEDeletePlayChannel(int) override { return 0; }
    int IVEGetPlayCodec(int, VoiceCodecDesc*) override { return 0; }
    int IVESetPlayCodec(int, VoiceCodecDesc) override { return 0; }
    int IVESetSendCodec(int, VoiceCodecDesc) override { return 0; }
    int IVEGetRecCodec(int, VoiceCodecDesc*) override { return 0; }
    int IVEStartPlayout(int a) override { return Note(N("IVEStartPlayout", a)); }
    int IVEStartSend(int) override { return 0; }
    int IVESetRecordStatus(int) override { return 0; }
    int IVESetPlayStatus(int) override { return 0; }
    int IVEStopPlayout(int a) override { return Note(N("IVEStopPlayout", a)); }
    int IVEStopSend(int) override { return 0; }
    int IVEReserved2(int, int) override { return 0; }
    int IVEReserved3(int, int) override { return 0; }
    int IVEReserved4(int, int, int, int, int, int) override { return 0; }
    int IVESetSoundDevices(int a, int b) override { return Note(N("IVESetSoundDevices", a, b)); }
    int IsAudioDeviceNormal() override { return 1; }
    int IVEReserved5() override { return 0; }
    int IVEGetLevel(int) override { return m_nLevel; }
    // 1 asks for the input volume, 120 by default; any other number gets the output volume, 200.
    int IVEGetVolume(int a) override { return a == 1 ? m_nVolumeIn : m_nVolumeOut; }
    int IVESetVolume(int a, int b) override { return Note(N("IVESetVolume", a, b)); }
    int IVEGetNoOfMics() override { return m_nMics; }
    int IVEGetMicInfo(int a, void* aResult) override
    {
        // The caller's buffer must have this layout: 260 bytes of name followed by the selected
        // flag.
        struct Info
        {
            char m_szName[260];
            DWORD m_dwSelected;
        };
        auto* info = static_cast<Info*>(aResult);
        std::snprintf(info->m_szName, sizeof(info->m_szName), "Mic %d", a);
        // The lowest bit picks the entry, so any index stays within the two: microphone 2 shares
        // the flag of microphone 0.
        info->m_dwSelected = m_dwSelected[a & 1];
        return 0;
    }
    int IVESetMicIndex(int a) override { return Note(N("IVESetMicIndex", a)); }
    int IVEStartRecordMicrophone(const char* aFile) override
    {
        return Note(std::string("IVEStartRecordMicrophone ") + aFile);
    }
    int IVEStopRecordMicrophone() override { return Note("IVEStopRecordMicrophone"); }
    int IVEPlayPCMFile(const char* aFile) override
    {
        return Note(std::string("IVEPlayPCMFile ") + aFile, m_nPlayResult);
    }
    int IVEStopPlayPCM(int a) override { return Note(N("IVEStopPlayPCM", a)); }
    int IVESetSSRCId(uint32_t) override { return 0; }
    int IVEEnablePlayRTCP(int, int) override { return 0; }
    int IVEEnableRecordRTCP(int, int) override { return 0; }
    int IVEReserved6(int, int) override { return 0; }
    int IVEReserved7(int, int) override { return 0; }
    int IVEReceivedRTPPacket(int, const void*, int) override { return 0; }
};

// The one double the factory hands out (null: no engine).
inline CVoiceDouble*& VoiceDouble()
{
    // A static inside an inline function is one object for the whole program, so the fixture and
    // the factory see the same pointer from whichever source file they are used.
    static CVoiceDouble* s_double = nullptr;
    return s_double;
}

inline int CreateDouble(IVoiceEngine** aEngine)
{
    *aEngine = VoiceDouble();
    // With no double set the engine pointer is null and the answer 0; otherwise it is m_nUsers, 2
    // by default.
    return VoiceDouble() != nullptr ? VoiceDouble()->m_nUsers : 0;
}

inline void DestroyDouble(IVoiceEngine* aEngine)
{
    if (aEngine != nullptr) {
        // Counts and does not delete, because the double is a member of the fixture. The cast
        // holds as CreateDouble hands out no other class.
        static_cast<CVoiceDouble*>(aEngine)->m_nDestroyed++;
    }
}

// The recording video engine, loaded through the runtime's engine loader from its own folder.
inline std::u16string& RuntimePath()
{
    static std::u16string s_path;
    return s_path;
}

inline DWORD FolderQuery(WCHAR* aBuffer, DWORD aSize)
{
    const std::u16string& path = RuntimePath();
    // The terminator must fit too: a path of 20 units needs a buffer of 21. If it does not fit,
    // the answer is 0 and the buffer is untouched; otherwise the length comes back without the
    // terminator.
    if (path.size() + 1 > aSize) {
        return 0;
    }
    path.copy(aBuffer, path.size());
    aBuffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

inline CWizardFakeVideoState* UseFakeVideo()
{
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    const std::string folder = std::string(bin != nullptr ? bin : ".") + "/wizard-engines";
    const std::string runtime = folder + "/libdravort.so";
    // Set before Zr_InitModuleFolder, which is given FolderQuery and so reads this path. It names
    // a file in the engines' folder, not the folder itself.
    RuntimePath().assign(runtime.begin(), runtime.end());
    EXPECT_TRUE(Zr_InitModuleFolder(FolderQuery));
    EXPECT_TRUE(GetDravoToolkit()->LoadEngine(DRAVO_ENGINE_VIDEO));
    // Loading a module that is already loaded gives the same one again, so the state fetched below
    // is the one the running engine writes to.
    HMODULE module = ::LoadLibraryA((folder + "/DravoVideo.dll").c_str());
    EXPECT_NE(module, nullptr);
    auto state = reinterpret_cast<WizardFakeVideoStateFunc>(::GetProcAddress(module, WIZARD_FAKE_VIDEO_STATE));
    EXPECT_NE(state, nullptr);
    return state != nullptr ? state() : nullptr;
}

// A scratch host folder with the settings file for the test's life, and the voice double in the factory's place.
class CWizardFixture : public ::testing::Test
{
protected:
    CWizardFixture()
    {
        m_strFolder = KwTestMakeTempDir("kwwizard");
        KwWizardSetHostFolderForTesting(m_strFolder.c_str());
        // The settings file away from the host folder, where the voice engine reads it.
        mkdir((m_strFolder + "/home").c_str(), 0700);
        // The path lies under the scratch folder, so each test begins without a settings file and
        // the user's own is not touched.
        setenv("KW_QUENAV_INI", Ini().c_str(), 1);
        // Set before the factory is replaced, since CreateDouble looks here when it is asked for
        // an engine.
        VoiceDouble() = &m_Voice;
        KwWizardSetVoiceEngineForTesting(CreateDouble, DestroyDouble);
        KwPlatformDialogClearSteps();
        // The PTZ tabs open their port: never a real one here.
        for (int port = 1; port <= 4; ++port) {
            KwPlatformSerialSetPortPath(port, "/nonexistent/wizard-com");
        }
    }
    ~CWizardFixture() override
    {
        // Released while the ports still have their made-up paths; the loop after it puts the
        // defaults back.
        KwWizardReleasePtzForTesting();
        for (int port = 1; port <= 4; ++port) {
            KwPlatformSerialSetPortPath(port, nullptr);
        }
        KwPlatformDialogClearSteps();
        KwWizardSetVoiceEngineForTesting(nullptr, nullptr);
        VoiceDouble() = nullptr;
        KwWizardSetHostFolderForTesting(nullptr);
        unsetenv("KW_QUENAV_INI");
        // Removed last, when the host folder and the settings path no longer point into it.
        KwTestRemoveTree(m_strFolder);
    }

    std::string Ini() const { return m_strFolder + "/home/quenav.ini"; }
    // A key as crudini reads it ("" when missing).
    std::string Crudini(const std::string& aSection, const std::string& aKey) const
    {
        // Where the tool is not installed the wizard's own reader answers, with the same empty
        // text for a missing key. With the tool, the file is checked by a reader independent of
        // the code that wrote it.
        if (!KwTestUseTool("crudini")) {
            return KwWizardReadString(aSection.c_str(), aKey.c_str(), "").c_str();
        }
        std::string out = KwTestRunCommand({"crudini", "--get", Ini(), aSection, aKey}).output;
        // The tool ends its output with a line break, which would make every comparison with a
        // plain value fail.
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
            out.pop_back();
        }
        return out;
    }
    void Set(const char* aSection, const char* aKey, int aValue) { KwWizardWriteInt(aSection, aKey, aValue); }

    std::string m_strFolder;
    CVoiceDouble m_Voice;
};

} // namespace WizardTestKit
