#pragma once
// What the settings wizard's tests read from the recording video engine (WizardFakeVideo.cpp), a library that the
// media runtime loads as its video engine: the cameras it reports, every call the wizard made on the engine and on
// its views, in order, as text. The tests reach it through the export WizardFakeVideoState of the loaded library.
#include <mutex>
#include <string>
#include <vector>

#include "ZrVideoEngine.h"

struct CWizardFakeVideoState
{
    std::mutex m_Lock;
    std::vector<std::string> m_Cameras{"Cam A", "Cam B"}; // what GetDeviceName reports
    std::vector<std::string> m_Calls; // "SwitchCamera 0 1" ...
    VIDEO_PARAMETER_SETTING m_Parameters{0, 352, 288, 15, 30, 1, 0, 26, 262144, 0, 0, 1};
    int m_nReferences = 0; // of the engine now
    int m_nViews = 0; // views alive
    int m_nResizes = 0;
    int m_nBlts = 0;
    int m_nCaptureResult = 0; // what CreateCaptureChannel answers
    bool m_bNoEngine = false;
    bool m_bNoView = false;
    ZrCaptureDataSink* m_pSink = nullptr;

    void Record(const std::string& aCall)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.push_back(aCall);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::vector<std::string> calls;
        calls.swap(m_Calls);
        return calls;
    }
};

#define WIZARD_FAKE_VIDEO_STATE "WizardFakeVideoState"
typedef CWizardFakeVideoState* (*WizardFakeVideoStateFunc)();
