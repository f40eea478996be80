// Redrawing the meeting window's attendee list with 500 attendees (its rows with name, role and device pictures as
// its list control draws them), beside a plain report list view (SysListView32) of the same size holding the same
// 500 names, painted on the same window layer. One iteration: the window invalidated, erased and painted through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwControlsListView.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MeetCoreFiles.h"
#include "MeetCoreResources.h"

namespace {

// The count is cast to WORD when the batch is delivered, so it must stay at or below 65535.
constexpr int kAttendees = 500;
constexpr int kWidth = 232;
constexpr int kHeight = 600;
constexpr DWORD kSelf = 1;

// The client's resource module, where the list's pictures come from.
void LoadResources()
{
    // The lambda runs on the first call only. The module is never freed, so the pictures stay
    // available until the program ends.
    static const HMODULE s_hModule = [] {
        CKwString path;
        GetResourceModulePath(path);
        HMODULE module = LoadLibraryA(path.c_str());
        KwMeetCoreSetResourceInstance(module);
        return module;
    }();
    (void)s_hModule;
}

HWND Parent()
{
    // One parent serves both benchmarks and outlives their lists. WS_CLIPCHILDREN keeps its own
    // painting out of the child's area.
    static const HWND s_hParent = CreateWindowExA(0, "STATIC", "bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 40, 30,
                                                  kWidth + 20, kHeight + 20, nullptr, nullptr, nullptr, nullptr);
    return s_hParent;
}

// Starting at 1000 gives every name the same length: index 7 becomes "Attendee 1007". Widening
// char by char works because the text is ASCII.
std::u16string NameOf(int aIndex)
{
    const std::string ansi = "Attendee " + std::to_string(1000 + aIndex);
    return std::u16string(ansi.begin(), ansi.end());
}

CQuenRosterInfo Record(DWORD aNode, const std::u16string& aName, DWORD aRole)
{
    // The name travels as raw UTF-16 bytes, so its length is given in bytes: 13 units make 26.
    // Without it, the zero high byte of the first letter would end the string.
    const CKwString name(reinterpret_cast<const char*>(aName.data()), aName.size() * 2);
    return CQuenRosterInfo(CQuenSID(CQuenSID::SID_TYPE_2, 1, aNode, 0, 0), CCmUserID(1, aNode), name, aRole, 0, "");
}

void Redraw(HWND aWindow)
{
    // RDW_UPDATENOW has the painting done before the call returns, and RDW_ALLCHILDREN carries it
    // to the list control inside the attendee window.
    RedrawWindow(aWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BM_MeetCoreAttendeeListRedraw(benchmark::State& aState)
{
    LoadResources();
    CConfManage manage;
    // The local user has the same node as row 0 of the batch below.
    manage.m_ConfCreateInfo.m_UserInfo = Record(kSelf, u"Me", KW_ROLE_HOST);
    CVLWindow& window = manage.m_VLWindow;
    if (window.Create(Parent(), RECT{0, 0, kWidth, kHeight}, WS_CHILD | WS_VISIBLE) == nullptr) {
        aState.SkipWithError("no attendee list window");
        return;
    }
    // The host, some presenters and assistants, and attendees with microphones and cameras.
    std::vector<CUpdateRoster> batch(kAttendees);
    const DWORD roles[] = {KW_ROLE_ATTENDEE, KW_ROLE_ATTENDEE, KW_ROLE_ATTENDEE, KW_ROLE_PRESENTOR, KW_ROLE_ASSISTANT};
    // Row 0 is the host; after it, remainders 3 and 4 of i % 5 give presenters and assistants, 100
    // of each. Other nodes run from 101 to 599 and cannot clash with kSelf. Every third row has
    // the microphone state.
    for (int i = 0; i < kAttendees; ++i) {
        batch[i].m_UpdateType = UPDATE_TYPE_ADD;
        batch[i].m_RosterInfo = Record(i == 0 ? kSelf : 100 + static_cast<DWORD>(i), i == 0 ? u"Me" : NameOf(i),
                                       i == 0 ? KW_ROLE_HOST : roles[i % 5]);
        batch[i].m_RosterInfo.SetStatus(i % 3 == 0 ? KW_STATE_MICROPHONE : 0);
    }
    window.OnConferenceRoster(static_cast<WORD>(batch.size()), batch.data());
    // Messages still queued from filling the list are run here, outside the timed loop.
    KwPlatformPumpFor(20);
    const int rows = static_cast<int>(SendMessageW(window.GetList().m_hWnd, LVM_GETITEMCOUNT, 0, 0));
    // Too few rows mark the run as failed without returning: the timed loop then makes no
    // iterations, and the window is still destroyed below.
    if (rows < kAttendees) {
        aState.SkipWithError(("the list holds " + std::to_string(rows) + " rows").c_str());
    }
    for (auto _ : aState) {
        Redraw(window.m_hWnd);
    }
    // The window belongs to the local manager, so it is destroyed before that object goes out of
    // scope.
    window.DestroyWindow();
}
BENCHMARK(BM_MeetCoreAttendeeListRedraw)->Unit(benchmark::kMicrosecond);

void BM_PlainListViewRedraw(benchmark::State& aState)
{
    HWND list =
        CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"SysListView32"), nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT, 0,
                        0, kWidth, kHeight, Parent(), nullptr, nullptr, nullptr);
    if (list == nullptr) {
        aState.SkipWithError("no list view");
        return;
    }
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = kWidth - 20;
    column.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Name"));
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < kAttendees; ++i) {
        // The string only has to live through the insert message, because the list view keeps its
        // own copy of the text.
        const std::u16string name = i == 0 ? u"Me" : NameOf(i);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(name.c_str()));
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    KwPlatformPumpFor(20);
    for (auto _ : aState) {
        Redraw(list);
    }
    // The shared parent stays, so the list is destroyed here to keep it out of later redraws.
    DestroyWindow(list);
}
BENCHMARK(BM_PlainListViewRedraw)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
