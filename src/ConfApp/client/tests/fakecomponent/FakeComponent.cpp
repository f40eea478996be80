// A session component for the host's tests. Every call is appended, in order, as "<name> <call>" to the file that
// env KW_FAKE_COMPONENT_LOG names; new and deleted instances are lines of their own, so a test counts what lives.
// Variants by definition: FAKE_NO_BASE (no VTGetComponentBase), FAKE_NULL_INSTANCE (VTNewInstance gives 0),
// FAKE_REFUSE (QueryInterface refuses every id). The feature interfaces the host calls are there for every kind and
// log their calls too; the Q&A window it hands out is FAKE_QA_WINDOW.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ComponentFeatures.h"

namespace {

// Acts as a component whose whole visible result is its log: nearly every method writes its name
// with one or two arguments and answers 0. A host creates an instance through the exported
// functions, fetches its base interface, reaches the features through QueryInterface and finally
// hands the instance back for deletion. The instance travels as a DWORD_PTR holding a
// CFakeComponent pointer, and the exported functions have to agree on exactly that type. The only
// state an instance keeps is the container given to Initialize.
constexpr DWORD_PTR FAKE_QA_WINDOW = 0x5150;

// Opens, appends and closes for every line, so a line is in the file when the call returns and
// several components can write to the same log in turn. Without the variable, or when the file
// cannot be opened, the line is dropped silently and the call goes on as usual.
void Note(const std::string& aCall)
{
    const char* path = getenv("KW_FAKE_COMPONENT_LOG");
    if (!path) {
        return;
    }
    if (FILE* file = fopen(path, "a")) {
        // FAKE_NAME goes to %s and so has to be a C string.
        fprintf(file, "%s %s\n", FAKE_NAME, aCall.c_str());
        fclose(file);
    }
}

// Each interface is a base with an address of its own, so a pointer must be converted to the right
// base before it leaves as void*. Methods of equal name and parameters in several interfaces share
// one override here; those with other parameters, such as the Reserved ones, need their own,
// although their log lines may look the same.
class CFakeComponent : public IComponentBase,
                       public IComponentAV,
                       public IComponentFT,
                       public IComponentChat,
                       public IComponentQA,
                       public IComponentPlayer
{
public:
    // The caller reads *aOut as the interface it asked for, so each case casts to that interface
    // first; storing plain this would give the wrong address for some of them. The id is logged
    // before the answer is chosen, so refused queries show up too.
    int QueryInterface(int aId, void** aOut) override
    {
        Note("QueryInterface " + std::to_string(aId));
#ifdef FAKE_REFUSE
        *aOut = nullptr;
        return 10004;
#else
        switch (aId) {
        case KW_IID_COMPONENT_AV:
            *aOut = static_cast<IComponentAV*>(this);
            break;
        case KW_IID_COMPONENT_FT:
            *aOut = static_cast<IComponentFT*>(this);
            break;
        case KW_IID_COMPONENT_CHAT:
            *aOut = static_cast<IComponentChat*>(this);
            break;
        case KW_IID_COMPONENT_QA:
            *aOut = static_cast<IComponentQA*>(this);
            break;
        case KW_IID_COMPONENT_PLAYER:
            *aOut = static_cast<IComponentPlayer*>(this);
            break;
        // An unknown id is no error: it gets the base interface and the answer 0.
        default:
            *aOut = static_cast<IComponentBase*>(this);
            break;
        }
        return 0;
#endif
    }
    int Initialize(IContainerBase* aContainer, int aType) override
    {
        Note("Initialize " + std::to_string(aType));
        // The call is already logged here, so an Initialize with a null container leaves its line
        // and nothing more.
        if (!aContainer) {
            return 10008;
        }
        m_pContainer = aContainer;
        // Calls back into the container to prove that it works from inside a component. The line
        // says "self" when query 0 gives the container's own address, and "other" for a different
        // address or none.
        void* base = nullptr;
        aContainer->QueryInterface(0, &base);
        // Starts at -1 so that a GetUserCount that writes nothing can be told from one that
        // reports 0 users.
        int count = -1;
        aContainer->GetUserCount(count, 0);
        Note(std::string("container ") + (base == aContainer ? "self" : "other") + " users " + std::to_string(count));
        return 0;
    }
    int Release() override
    {
        Note("Release");
        // Only forgets the container; the instance itself lives on until VTDeleteInstance.
        m_pContainer = nullptr;
        return 0;
    }
    int Attach(ISessionClient* aSession) override
    {
        Note(aSession ? "Attach session" : "Attach null");
        return aSession ? 0 : 10008;
    }
    int SetSessionIndication(DWORD aFirst, DWORD aSecond) override
    {
        Note("SetSessionIndication " + std::to_string(aFirst) + " " + std::to_string(aSecond));
        return 0;
    }
    int Detach(int aReason) override
    {
        Note("Detach " + std::to_string(aReason));
        return 0;
    }
    int Show(int aShow) override
    {
        return Call("Show", aShow);
    }
    int EnableObject(int aEnable) override
    {
        return Call("EnableObject", aEnable);
    }
    int SetUserInfo(const CQuenRosterInfo*) override
    {
        return Call("SetUserInfo", 0);
    }
    // The unnamed middle argument is left out of the log: a call with 5, 1, 2 is logged as
    // "SetUserRole 5 2".
    int SetUserRole(DWORD aNode, DWORD, DWORD aNewRole) override
    {
        Note("SetUserRole " + std::to_string(aNode) + " " + std::to_string(aNewRole));
        return 0;
    }
    int SetUserPrivilege(DWORD aNode, DWORD, DWORD aNew) override
    {
        Note("SetUserPrivilege " + std::to_string(aNode) + " " + std::to_string(aNew));
        return 0;
    }
    int SetHostId(DWORD aNode) override
    {
        // The cast to int makes ids above INT_MAX negative in the log: 4294967295 reads as -1,
        // whereas SetUserRole logs the same id unsigned.
        return Call("SetHostId", static_cast<int>(aNode));
    }
    int SetMeetingType(DWORD aType) override
    {
        return Call("SetMeetingType", static_cast<int>(aType));
    }
    int SetOnlineWorkMode(int aMode) override
    {
        return Call("SetOnlineWorkMode", aMode);
    }
    int Move(const RECT* aRect) override
    {
        // Logs the width only: left 10 and right 110 give "Move 100", and a null rectangle gives
        // "Move -1".
        return Call("Move", aRect != nullptr ? aRect->right - aRect->left : -1);
    }
    int QueryState(int aWhat) override
    {
        return Call("QueryState", aWhat);
    }
    int CheckFailure(CKwString& aTitle, CKwString& aText) override
    {
        // env KW_FAKE_CHECK_FAILURE: the component reports that it fails, with that text.
        const char* failure = getenv("KW_FAKE_CHECK_FAILURE");
        // 1 means that there is no failure, and both texts stay untouched; 0 below means that they
        // are filled. The variable is read on every call, so the answer can change during a run,
        // and this method writes no log line.
        if (failure == nullptr) {
            return 1;
        }
        aTitle = FAKE_NAME;
        aText = failure;
        return 0;
    }
    int SetSubConference() override
    {
        return Call("SetSubConference", 0);
    }
    int SetSubConfState(int aState) override
    {
        return Call("SetSubConfState", aState);
    }
    int UpdateUserName(DWORD aNode, const CKwString&) override
    {
        return Call("UpdateUserName", static_cast<int>(aNode));
    }

    // The feature interfaces.
    int GetDeviceState(DWORD, DWORD*) override
    {
        return Call("GetDeviceState", 0);
    }
    int SetVideoQuality(DWORD aQuality, DWORD) override
    {
        return Call("SetVideoQuality", static_cast<int>(aQuality));
    }
    // Logs the number of slots and how many of them hold a window: three slots with one null give
    // "SetVideoWnd 3 2". With a count of 0 the array is not touched.
    int SetVideoWnd(HWND* aWindows, int aCount) override
    {
        int given = 0;
        for (int i = 0; i < aCount; ++i) {
            given += aWindows[i] != nullptr ? 1 : 0;
        }
        Note("SetVideoWnd " + std::to_string(aCount) + " " + std::to_string(given));
        return 0;
    }
    int Reserved3(DWORD) override
    {
        return Call("Reserved3", 0);
    }
    int LoadDevice() override
    {
        return Call("LoadDevice", 0);
    }
    int UnloadDevice() override
    {
        return Call("UnloadDevice", 0);
    }
    int VolumeControl(DWORD aNode, int) override
    {
        return Call("VolumeControl", static_cast<int>(aNode));
    }
    int PassMicro(DWORD aNode) override
    {
        return Call("PassMicro", static_cast<int>(aNode));
    }
    int PassBackMicro(DWORD aNode) override
    {
        return Call("PassBackMicro", static_cast<int>(aNode));
    }
    int StartUserVideo(DWORD aNode, DWORD aDisplayed) override
    {
        Note("StartUserVideo " + std::to_string(aNode) + " " + std::to_string(aDisplayed));
        return 0;
    }
    int StopUserVideo(DWORD aNode, DWORD aDisplayed) override
    {
        Note("StopUserVideo " + std::to_string(aNode) + " " + std::to_string(aDisplayed));
        return 0;
    }
    int PauseVideo(DWORD aChannel, int) override
    {
        return Call("PauseVideo", static_cast<int>(aChannel));
    }
    int HandleAVCmd(DWORD aType, DWORD_PTR) override
    {
        return Call("HandleAVCmd", static_cast<int>(aType));
    }
    int Reserved13(DWORD, DWORD) override
    {
        return Call("Reserved13", 0);
    }
    int PositionChanged(HWND, const RECT*) override
    {
        return Call("PositionChanged", 0);
    }
    int Reserved15(DWORD, DWORD) override
    {
        return Call("Reserved15", 0);
    }
    int Reserved0(DWORD, DWORD) override
    {
        return Call("Reserved0", 0);
    }
    int Reserved1(DWORD, DWORD, DWORD, DWORD, DWORD) override
    {
        return Call("Reserved1", 0);
    }
    int CancelFile(DWORD aFile) override
    {
        return Call("CancelFile", static_cast<int>(aFile));
    }
    int SetMaxUploadSize(DWORD aSize, DWORD) override
    {
        return Call("SetMaxUploadSize", static_cast<int>(aSize));
    }
    int Reserved0() override
    {
        return Call("Reserved0", 0);
    }
    int Reserved1() override
    {
        return Call("Reserved1", 0);
    }
    int Reserved2() override
    {
        return Call("Reserved2", 0);
    }
    int Reserved3() override
    {
        return Call("Reserved3", 0);
    }
    int Reserved4() override
    {
        return Call("Reserved4", 0);
    }
    int StartPrivateChat(DWORD aNode, const CKwString&) override
    {
        return Call("StartPrivateChat", static_cast<int>(aNode));
    }
    int SetQAWindow(DWORD_PTR aWindow) override
    {
        // Logged as a decimal int, so the window 0x5150 reads as 20816 and the upper half of a
        // 64-bit value is lost.
        return Call("SetQAWindow", static_cast<int>(aWindow));
    }
    int NotifyQANews() override
    {
        return Call("NotifyQANews", 0);
    }
    int SaveAsText() override
    {
        return Call("SaveAsText", 0);
    }
    DWORD_PTR GetQAWindow() override
    {
        Note("GetQAWindow");
        // A fixed value, independent of what SetQAWindow was given.
        return FAKE_QA_WINDOW;
    }
    int SetMaxVideoFileSize(DWORD aSize, DWORD) override
    {
        return Call("SetMaxVideoFileSize", static_cast<int>(aSize));
    }

private:
    // The common body of the simple methods: one value in the log and success as the answer. A
    // method that has to log two values or answer something else cannot use it.
    int Call(const char* aName, int aValue)
    {
        Note(std::string(aName) + " " + std::to_string(aValue));
        return 0;
    }

    // Borrowed from the host, never deleted here.
    IContainerBase* m_pContainer = nullptr;
};

} // namespace

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND, int aType)
{
    Note("VTNewInstance " + std::to_string(aType));
#ifdef FAKE_NULL_INSTANCE
    return 0;
#else
    // Written only when an instance is really made, unlike the line above. The "instance new"
    // lines minus the "instance deleted" lines give the number of living instances.
    Note("instance new");
    return reinterpret_cast<DWORD_PTR>(new CFakeComponent);
#endif
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    Note("VTDeleteInstance");
    // A null handle is logged as a call but not as a deletion, which keeps that difference right.
    if (aInstance) {
        Note("instance deleted");
        // The handle was made from a CFakeComponent pointer, so it must be turned back into that
        // type; reading it as one of the interfaces could give a wrong address.
        delete reinterpret_cast<CFakeComponent*>(aInstance);
    }
}

#ifndef FAKE_NO_BASE
// The return converts the instance to its IComponentBase part; a null handle stays null.
KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    Note("VTGetComponentBase");
    return reinterpret_cast<CFakeComponent*>(aInstance);
}
#endif
