// A meeting recorder for the host's tests: its calls go, as "recorder <call>", to the file that env
// KW_FAKE_COMPONENT_LOG names, with the conference information it is handed. FAKE_NO_CONF_INFO leaves out
// VTPutConfInfo; env KW_FAKE_RECORDER_RUNNING makes IsRunning answer 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "RecordManage.h"

namespace {

void Note(const std::string& aCall)
{
    const char* path = getenv("KW_FAKE_COMPONENT_LOG");
    if (!path) {
        return;
    }
    if (FILE* file = fopen(path, "a")) {
        fprintf(file, "recorder %s\n", aCall.c_str());
        fclose(file);
    }
}

class CFakeRecorder : public IComponentRecorder
{
public:
    int IsRunning() override { return getenv("KW_FAKE_RECORDER_RUNNING") != nullptr ? 1 : 0; }
    int PutAudioData(const BYTE* aFrame) override
    {
        Note("PutAudioData " + std::to_string(aFrame[0]) + " " + std::to_string(aFrame[319]));
        return 0;
    }
    int SetVoiceSession(int aOn) override
    {
        Note("SetVoiceSession " + std::to_string(aOn));
        return 0;
    }
    ~CFakeRecorder() = default;
};

} // namespace

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int aReserved)
{
    Note(std::string("VTNewInstance ") + (aParent != nullptr ? "parent " : "none ") + std::to_string(aReserved));
    return reinterpret_cast<DWORD_PTR>(new CFakeRecorder);
}

KW_COMPONENT_ENTRY void VTShowInstance(DWORD_PTR, int aShow)
{
    Note("VTShowInstance " + std::to_string(aShow));
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aRecorder)
{
    Note("VTDeleteInstance");
    delete reinterpret_cast<CFakeRecorder*>(aRecorder);
}

#ifndef FAKE_NO_CONF_INFO
KW_COMPONENT_ENTRY void VTPutConfInfo(DWORD_PTR, const CRecorderConfInfo* aInfo)
{
    Note("VTPutConfInfo " + aInfo->confID + " " + std::to_string(aInfo->nodeID) + " " + aInfo->userName + " " +
         std::to_string(aInfo->userID) + " " + std::to_string(aInfo->nodeID2) + " " + aInfo->userName2);
}
#endif
