#include "MirrorDriverImplement.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "KwLog.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "MirrorDriverManager.h"
#include "MirrorResources.h"

namespace {

std::mutex g_SingletonMutex;
// Serialises creation, which waits for the capture thread's start; the singleton lock is never held meanwhile.
std::mutex g_CreationMutex;
CMirrorDriverImplement* g_Singleton = nullptr;

// Holds the sink lock for one scope; nothing is done when it cannot be taken.
class CKwSinkLock
{
public:
    explicit CKwSinkLock(CKwMutexThreadRecursive& aLock) : m_Lock(aLock), m_Held(aLock.Lock() == 0) {}
    ~CKwSinkLock()
    {
        if (m_Held)
            m_Lock.UnLock();
    }
    bool Held() const { return m_Held; }

private:
    CKwMutexThreadRecursive& m_Lock;
    bool m_Held;
};

} // namespace

IMirrorDriver* CMirrorDriverImplement::Instance()
{
    KW_INFO_TRACE("CMirrorDriverImplement::Instance.");
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    if (GetVersionExA(&version)) {
        KW_INFO_TRACE("CMirrorDriverImplement::Instance.WindowsVersion:"
                      << version.dwMajorVersion << "." << version.dwMinorVersion << "." << version.szCSDVersion);
        if (version.dwMajorVersion == 5 && version.dwMinorVersion == 1 &&
            std::strcmp(version.szCSDVersion, "Service Pack 1") == 0) {
            MessageBoxA(nullptr, KwMirrorString(20107).c_str(), KwMirrorString(20105).c_str(), MB_OK);
            return nullptr;
        }
    }
    std::lock_guard<std::mutex> creation(g_CreationMutex);
    if (CMirrorDriverImplement* existing = Current())
        return existing;
    CMirrorDriverImplement* object = new CMirrorDriverImplement;
    if (object->m_Mutex == nullptr || object->Begin() == 0) {
        delete object;
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_SingletonMutex);
    g_Singleton = object;
    return object;
}

CMirrorDriverImplement* CMirrorDriverImplement::Current()
{
    std::lock_guard<std::mutex> guard(g_SingletonMutex);
    return g_Singleton;
}

CMirrorDriverImplement::CMirrorDriverImplement()
{
    KW_INFO_TRACE_THIS("CMirrorDriverImplement::CMirrorDriverImplement.");
    m_Mutex = CreateMutexA(nullptr, TRUE, "OnlyOneMirrorDriver");
    if (m_Mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        KW_WARNING_TRACE("CMirrorDriverImplement::CMirrorDriverImplement. Already Exist.");
        CloseHandle(m_Mutex);
        m_Mutex = nullptr;
    }
}

CMirrorDriverImplement::~CMirrorDriverImplement()
{
    if (m_Manager != nullptr) {
        KW_INFO_TRACE("CMirrorDriverImplement::Stop.");
        // A capture thread that did not end keeps its manager (it is let go, never killed).
        if (m_Manager->EndRecord() != 0)
            delete m_Manager;
        m_Manager = nullptr;
    }
    if (m_Mutex != nullptr) {
        ReleaseMutex(m_Mutex);
        CloseHandle(m_Mutex);
    }
    KW_INFO_TRACE("CMirrorDriverImplement::~CMirrorDriverImplement.");
}

int CMirrorDriverImplement::Begin()
{
    KW_INFO_TRACE("CMirrorDriverImplement::Begin.");
    if (m_Manager == nullptr)
        m_Manager = new CMirrorDriverManager;
    m_Manager->SetOwner(this);
    return m_Manager->BeginRecord();
}

int CMirrorDriverImplement::SetSink(IMirrorDriverSink* aSink)
{
    KW_INFO_TRACE("CMirrorDriverImplement::SetSink.");
    CKwSinkLock lock(m_Lock);
    if (std::find(m_Sinks.begin(), m_Sinks.end(), aSink) != m_Sinks.end())
        return KW_MIRROR_ERR_SINK_REGISTERED;
    m_Sinks.push_back(aSink);
    if (m_Manager != nullptr && aSink != nullptr) {
        aSink->OnScreenInfo(m_Manager->GetFrameBuffer(), const_cast<MirrorScreenInfo*>(m_Manager->GetScreenInfo()),
                            m_Manager->GetDriverFlag());
    }
    ++m_Count;
    RecomputeMaxPriority();
    return 0;
}

int CMirrorDriverImplement::UnSink(IMirrorDriverSink* aSink)
{
    KW_INFO_TRACE("CMirrorDriverImplement::UnSink.");
    CKwSinkLock lock(m_Lock);
    auto it = std::find(m_Sinks.begin(), m_Sinks.end(), aSink);
    if (it == m_Sinks.end())
        return KW_MIRROR_ERR_SINK_NOT_REGISTERED;
    m_Sinks.erase(it);
    if (m_Count > 0)
        --m_Count;
    RecomputeMaxPriority();
    return 0;
}

int CMirrorDriverImplement::SetFrequence(int aFrequency)
{
    KW_INFO_TRACE("CMirrorDriverImplement::SetFrequence.");
    if (m_Manager == nullptr)
        return KW_MIRROR_ERR_NO_MANAGER;
    m_Manager->SetFrequency(aFrequency);
    return 0;
}

int CMirrorDriverImplement::Destroy()
{
    KW_INFO_TRACE("CMirrorDriverImplement::Destroy.");
    {
        CKwSinkLock lock(m_Lock);
        if (m_Count != 0)
            return 0;
    }
    {
        std::lock_guard<std::mutex> guard(g_SingletonMutex);
        if (g_Singleton == this)
            g_Singleton = nullptr;
    }
    // Not under the singleton lock: the destructor waits for the capture thread.
    delete this;
    return 0;
}

IMirrorDriverSink* CMirrorDriverImplement::GetMaxPrioritySink()
{
    return m_MaxPrioritySink.load();
}

void CMirrorDriverImplement::RecomputeMaxPriority()
{
    CKwSinkLock lock(m_Lock);
    IMirrorDriverSink* best = nullptr;
    for (IMirrorDriverSink* sink : m_Sinks) {
        if (sink == nullptr)
            continue;
        if (best == nullptr || best->OnGetPriority() < sink->OnGetPriority())
            best = sink;
    }
    m_MaxPrioritySink.store(best);
}

void CMirrorDriverImplement::SinkAppListOrDeskFlagChanged(IMirrorDriverSink* aSink)
{
    RecomputeMaxPriority();
    if (aSink == nullptr || m_MaxPrioritySink.load() != aSink)
        return;
    CKwSinkLock lock(m_Lock);
    for (IMirrorDriverSink* sink : m_Sinks) {
        if (sink != nullptr && sink != aSink)
            sink->OnAppListOrDeskFlagChanged();
    }
}

void CMirrorDriverImplement::BroadcastScreenUpdate(CSimpleUpdateTracker* aUpdate)
{
    CKwSinkLock lock(m_Lock);
    for (IMirrorDriverSink* sink : m_Sinks) {
        if (sink != nullptr)
            sink->OnScreenUpdate(aUpdate);
    }
}

void CMirrorDriverImplement::BroadcastScreenInfo()
{
    CKwSinkLock lock(m_Lock);
    if (m_Manager == nullptr)
        return;
    for (IMirrorDriverSink* sink : m_Sinks) {
        if (sink != nullptr)
            sink->OnScreenInfo(m_Manager->GetFrameBuffer(), const_cast<MirrorScreenInfo*>(m_Manager->GetScreenInfo()),
                               m_Manager->GetDriverFlag());
    }
}

void CMirrorDriverImplement::BroadcastPauseFlag(int aPaused)
{
    CKwSinkLock lock(m_Lock);
    for (IMirrorDriverSink* sink : m_Sinks) {
        if (sink != nullptr)
            sink->OnUpdatePauseFlag(aPaused);
    }
}
