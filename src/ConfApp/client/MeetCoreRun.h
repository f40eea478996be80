#pragma once
// The two ways of running a meeting over a controller class TManage and its frame class TFrame: Run, a whole
// meeting on a message loop of its own (LaunchConf's), and Load/Remove, a hidden frame on the host's loop. The
// frame class is made with the controller and is a top-level window that posts the quit message when it is
// destroyed after its creation succeeded (never when it failed); the controller has the members m_bMainConf, m_hHostWnd, m_pSubConf (with its m_pConfFrame),
// LoadConfig and OnMeetingEnd. Everything on the host's GUI thread.
#include <new>

#include "KwAtlWindow.h"
#include "KwLog.h"
#include "KwMeetDiagnose.h"
#include "MeetCoreFiles.h"
#include "MeetCoreModule.h"

template <class TManage, class TFrame>
class CMeetCoreRun
{
public:
    static int Run()
    {
        KW_INFO_TRACE("MeetCore Run, begin");
        CMeetCoreModule& module = CMeetCoreModule::Instance();
        KwAtl::CMessageLoop loop;
        module.AppModule().AddMessageLoop(&loop);

        TManage* manage = new (std::nothrow) TManage;
        TFrame* frame = manage != nullptr ? new (std::nothrow) TFrame(manage) : nullptr;
        if (frame == nullptr) {
            KW_ERROR_TRACE("MeetCore Run, no memory for the controller or the frame");
            delete manage;
            module.AppModule().RemoveMessageLoop();
            return 0;
        }
        manage->m_bMainConf = 1;
        s_pRunning = manage;
        ReadMeetingFile(*manage);

        KW_INFO_TRACE("MeetCore DLL CreateEx");
        if (frame->CreateEx() == nullptr) {
            CKwMeetDiagnose::Instance().SendFeedBack();
            delete frame;
            s_pRunning = nullptr;
            delete manage;
            module.AppModule().RemoveMessageLoop();
            return 0;
        }
        RECT desktop{};
        ::GetClientRect(::GetDesktopWindow(), &desktop);
        frame->MoveWindow(&desktop, TRUE);
        frame->ShowWindow(SW_SHOWMAXIMIZED);

        const int result = loop.Run();
        module.AppModule().RemoveMessageLoop();

        manage->TakeDownSubConf();
        delete frame;
        KW_INFO_TRACE("MeetCore DLL Exit");
        KW_INFO_TRACE("MeetCore SendFeedBack");
        manage->OnMeetingEnd();
        KW_INFO_TRACE("MeetCore Run, end");
        s_pRunning = nullptr;
        delete manage;
        return result;
    }

    // The hidden frame, or 0. The single-instance name is taken here too, so the host's meeting and a LaunchConf
    // one never run at once.
    static HWND Load(HINSTANCE aInstance, HWND aHostWnd)
    {
        if (aHostWnd == nullptr) {
            return nullptr;
        }
        CMeetCoreModule& module = CMeetCoreModule::Instance();
        if (s_pFrame != nullptr && s_pFrame->IsWindow()) {
            KW_WARNING_TRACE("LoadConf, the meeting window is open already");
            return s_pFrame->m_hWnd;
        }
        if (module.m_hLoadMutex == nullptr) {
            module.m_hLoadMutex = module.CreateSingleInstance("LoadConf");
            if (module.m_hLoadMutex == nullptr) {
                return nullptr;
            }
        }
        if (s_pManage == nullptr) {
            s_pManage = new (std::nothrow) TManage;
            if (s_pManage == nullptr) {
                ReleaseLoadName();
                return nullptr;
            }
            s_pManage->m_bMainConf = 1;
        }
        s_pManage->m_hHostWnd = aHostWnd;
        if (s_pFrame == nullptr) {
            s_pFrame = new (std::nothrow) TFrame(s_pManage);
        }

        module.StartUp(aInstance);
        if (s_pLoop == nullptr) {
            s_pLoop = new KwAtl::CMessageLoop;
            module.AppModule().AddMessageLoop(s_pLoop);
        }
        ReadMeetingFile(*s_pManage);

        if (s_pFrame == nullptr) {
            ReleaseLoadName();
            return nullptr;
        }
        if (s_pFrame->CreateEx() == nullptr) {
            KW_ERROR_TRACE("LoadConf, the frame window could not be made");
            delete s_pFrame;
            s_pFrame = nullptr;
            // No meeting runs: another client may start.
            ReleaseLoadName();
            return nullptr;
        }
        s_pFrame->ShowWindow(SW_HIDE);
        return s_pFrame->m_hWnd;
    }

    // The controller stays: its meeting was left when the frame was destroyed.
    static void Remove()
    {
        CMeetCoreModule& module = CMeetCoreModule::Instance();
        if (s_pFrame != nullptr) {
            if (s_pFrame->IsWindow()) {
                s_pFrame->SendMessage(WM_CLOSE);
            }
            delete s_pFrame;
            s_pFrame = nullptr;
        }
        module.AppModule().RemoveMessageLoop();
        delete s_pLoop;
        s_pLoop = nullptr;
        module.ShutDown();
        ReleaseLoadName();
    }

    // Run's controller while its meeting runs, and the LoadConf way's objects, for tests.
    static TManage* GetRunningManage() { return s_pRunning; }
    static TManage* GetLoadedManage() { return s_pManage; }
    static TFrame* GetLoadedFrame() { return s_pFrame; }

private:
    static void ReleaseLoadName()
    {
        CMeetCoreModule& module = CMeetCoreModule::Instance();
        if (module.m_hLoadMutex != nullptr) {
            CloseHandle(module.m_hLoadMutex);
            module.m_hLoadMutex = nullptr;
        }
    }

    static void ReadMeetingFile(TManage& aManage)
    {
        CKwString path;
        GetMeetingFilePath(path);
        aManage.LoadConfig(path.c_str());
    }

    static inline TManage* s_pRunning = nullptr;
    static inline TManage* s_pManage = nullptr;
    static inline TFrame* s_pFrame = nullptr;
    static inline KwAtl::CMessageLoop* s_pLoop = nullptr;
};
