#include "CMirrorDriverProviderSinkBase.h"

#include <algorithm>
#include <cstring>

#include "KwGdiObjects.h"
#include "KwPlatformBitmap.h"
#include "KwGdiRegions.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "KwTrace.h"
#include "KwUserWindows.h"
#include "SimpleUpdateTracker.h"

namespace {

typedef IMirrorDriver* (*KwMirrorInstanceProc)(DWORD aArg);

int RowBytes(int aWidth, int aBits)
{
    return ((aWidth * aBits) / 8 + 3) & ~3;
}

} // namespace

CMirrorDriverProviderSinkBase::CMirrorDriverProviderSinkBase()
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::CMirrorDriverProviderSinkBase.");
    m_ChangeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CMirrorDriverProviderSinkBase::~CMirrorDriverProviderSinkBase()
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::~CMirrorDriverProviderSinkBase.");
    ReleaseMirrorDriver();
    ClearWindows();
    if (m_ChangeEvent != nullptr)
        CloseHandle(m_ChangeEvent);
}

void CMirrorDriverProviderSinkBase::ReleaseMirrorDriver()
{
    if (m_Driver != nullptr) {
        m_Driver->UnSink(this);
        m_Driver->Destroy();
        m_Driver = nullptr;
    }
    if (m_Module != nullptr) {
        FreeLibrary(m_Module);
        m_Module = nullptr;
    }
}

void CMirrorDriverProviderSinkBase::OnScreenUpdate(CSimpleUpdateTracker* aUpdate)
{
    if (aUpdate == nullptr || m_RecordState.load() != RECORD_RECORDING)
        return;
    const CRegion* changed = aUpdate->GetChangedRegion();
    if (changed == nullptr)
        return;
    {
        CKwMutexGuard guard(m_ChangeLock);
        m_ChangeRegion.UnionWith(*changed);
    }
    if (m_ChangeEvent != nullptr)
        SetEvent(m_ChangeEvent);
}

int CMirrorDriverProviderSinkBase::OnGetPriority()
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::OnGetPriority.");
    return m_Priority;
}

void CMirrorDriverProviderSinkBase::SetMirrorDriver(HMODULE aModule, int aArg)
{
    BindMirrorDriver(aModule, aArg);
}

int CMirrorDriverProviderSinkBase::BindMirrorDriver(HMODULE aModule, int aArg)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::SetMirrorDriver.");
    if (m_Module != nullptr) {
        KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::SetMirrorDriver.MirrorDriver already loaded.");
        return 1;
    }
    if (aModule == nullptr)
        return 0;
    m_Module = aModule;
    auto instance = reinterpret_cast<KwMirrorInstanceProc>(GetProcAddress(aModule, "Instance"));
    IMirrorDriver* driver = instance != nullptr ? instance(static_cast<DWORD>(aArg)) : nullptr;
    if (driver != nullptr) {
        m_Driver = driver;
        driver->SetSink(this);
        return 1;
    }
    FreeLibrary(aModule);
    m_Module = nullptr;
    return 0;
}

void CMirrorDriverProviderSinkBase::OnUpdatePauseFlag(int aPaused)
{
    CKwMutexGuard guard(m_BufferLock);
    m_Paused = aPaused != 0;
}

BOOL CMirrorDriverProviderSinkBase::IsPaused()
{
    CKwMutexGuard guard(m_BufferLock);
    return m_Paused;
}

CMirrorDriverProviderSinkBase* CMirrorDriverProviderSinkBase::OtherMaxPrioritySink()
{
    if (m_Driver == nullptr)
        return nullptr;
    IMirrorDriverSink* top = m_Driver->GetMaxPrioritySink();
    if (top == nullptr || top == this)
        return nullptr;
    // Sinks of other kinds answer nothing of the recorded list.
    return dynamic_cast<CMirrorDriverProviderSinkBase*>(top);
}

int CMirrorDriverProviderSinkBase::IsRecordDesktop()
{
    if (CMirrorDriverProviderSinkBase* top = OtherMaxPrioritySink())
        return top->IsRecordDesktop();
    return m_Desktop.load();
}

std::vector<DWORD> CMirrorDriverProviderSinkBase::GetShareApps()
{
    if (CMirrorDriverProviderSinkBase* top = OtherMaxPrioritySink())
        return top->GetShareApps();
    return GetOwnShareApps();
}

int CMirrorDriverProviderSinkBase::RemoveShareApp(DWORD aProcessId)
{
    if (CMirrorDriverProviderSinkBase* top = OtherMaxPrioritySink())
        return top->RemoveShareApp(aProcessId);
    return DeleteShareApp(aProcessId);
}

int CMirrorDriverProviderSinkBase::IsShareApp(DWORD aProcessId)
{
    if (CMirrorDriverProviderSinkBase* top = OtherMaxPrioritySink())
        return top->IsShareApp(aProcessId);
    return HasShareApp(aProcessId);
}

void CMirrorDriverProviderSinkBase::ListChanged()
{
    AddFullScreen();
    if (m_Driver != nullptr)
        m_Driver->SinkAppListOrDeskFlagChanged(this);
}

int CMirrorDriverProviderSinkBase::AddShareApp(DWORD aProcessId)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::AddShareApp.");
    {
        CKwMutexGuard guard(m_ListLock);
        if (std::find(m_ShareApps.begin(), m_ShareApps.end(), aProcessId) != m_ShareApps.end())
            return 0;
        m_ShareApps.push_back(aProcessId);
    }
    ListChanged();
    return 1;
}

int CMirrorDriverProviderSinkBase::DeleteShareApp(DWORD aProcessId)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::DeleteShareApp.");
    {
        CKwMutexGuard guard(m_ListLock);
        auto it = std::find(m_ShareApps.begin(), m_ShareApps.end(), aProcessId);
        if (it == m_ShareApps.end())
            return 0;
        m_ShareApps.erase(it);
    }
    ListChanged();
    return 1;
}

int CMirrorDriverProviderSinkBase::HasShareApp(DWORD aProcessId)
{
    CKwMutexGuard guard(m_ListLock);
    return std::find(m_ShareApps.begin(), m_ShareApps.end(), aProcessId) != m_ShareApps.end() ? 1 : 0;
}

std::vector<DWORD> CMirrorDriverProviderSinkBase::GetOwnShareApps()
{
    CKwMutexGuard guard(m_ListLock);
    return m_ShareApps;
}

void CMirrorDriverProviderSinkBase::EmptyShareApps()
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::EmptyShareApps.");
    {
        CKwMutexGuard guard(m_ListLock);
        m_ShareApps.clear();
    }
    ListChanged();
}

void CMirrorDriverProviderSinkBase::SetRecordFrequence(int aFrequency)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::SetRecordFrequence.");
    m_Frequency = aFrequency;
    if (m_Driver != nullptr)
        m_Driver->SetFrequence(aFrequency);
}

void CMirrorDriverProviderSinkBase::SetRecordFullFrameTime(unsigned aSeconds)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::SetRecordFullFrameTime.");
    if (aSeconds >= 10)
        m_FullFrameTime = aSeconds;
}

void CMirrorDriverProviderSinkBase::SetRecordQuality(int aQuality)
{
    KW_INFO_TRACE_THIS("CMirrorDriverProviderSinkBase::SetRecordQuality.");
    m_Quality = aQuality;
}

void CMirrorDriverProviderSinkBase::SetRecordDesktop(int aDesktop)
{
    m_Desktop.store(aDesktop);
    ListChanged();
}

int CMirrorDriverProviderSinkBase::GetDibFromMirrorBuffer(RECT& aRect, int aBitsPerPixel, BYTE** aOut, DWORD* aOutSize,
                                                          BOOL aAllocate)
{
    (void)aAllocate;
    CKwMutexGuard guard(m_BufferLock);
    const int captureBits = m_ScreenFormat.bitsPerPixel;
    if (aBitsPerPixel <= 3 || m_CaptureBuffer == nullptr || m_CaptureRowBytes <= 0 ||
        (captureBits != 32 && captureBits != 16) || aOut == nullptr || aOutSize == nullptr)
        return 0;
    int x = aRect.left, y = aRect.top, w = aRect.right - aRect.left, h = aRect.bottom - aRect.top;
    if (!ClipRect(&x, &y, &w, &h, m_ScreenRect.left, m_ScreenRect.top, m_ScreenRect.right - m_ScreenRect.left,
                  m_ScreenRect.bottom - m_ScreenRect.top))
        return 0;
    aRect = {x, y, x + w, y + h};
    const int outBits = captureBits == 32 ? 24 : 16;
    const int rowBytes = RowBytes(w, outBits);
    const DWORD size = sizeof(BITMAPINFOHEADER) + static_cast<DWORD>(rowBytes) * static_cast<DWORD>(h);
    BYTE* dib = new (std::nothrow) BYTE[size];
    if (dib == nullptr) {
        KW_ERROR_TRACE_THIS("CMirrorDriverProviderSinkBase.GetDibFromMirrorBuffer.MALLOC error , size:" << size);
        return 0;
    }
    std::memset(dib, 0, size);
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = w;
    header.biHeight = -h; // rows run top-down
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(outBits);
    header.biSizeImage = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(h);
    header.biXPelsPerMeter = 7874;
    header.biYPelsPerMeter = 7874;
    std::memcpy(dib, &header, sizeof(header));
    const int inBytes = captureBits / 8;
    const int outBytes = outBits / 8;
    for (int row = 0; row < h; ++row) {
        const BYTE* from = m_CaptureBuffer + static_cast<size_t>(y + row) * m_CaptureRowBytes + x * inBytes;
        BYTE* to = dib + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(row) * rowBytes;
        for (int col = 0; col < w; ++col)
            std::memcpy(to + col * outBytes, from + col * inBytes, outBytes);
    }
    *aOut = dib;
    *aOutSize = size;
    return 1;
}

int CMirrorDriverProviderSinkBase::ClipRect(int* aX, int* aY, int* aW, int* aH, int aLeft, int aTop, int aWidth,
                                            int aHeight)
{
    if (*aX < aLeft) {
        *aW -= aLeft - *aX;
        *aX = aLeft;
    }
    if (*aY < aTop) {
        *aH -= aTop - *aY;
        *aY = aTop;
    }
    if (*aX + *aW > aLeft + aWidth)
        *aW = aLeft + aWidth - *aX;
    if (*aY + *aH > aTop + aHeight)
        *aH = aTop + aHeight - *aY;
    return *aW > 0 && *aH > 0 ? 1 : 0;
}

void CMirrorDriverProviderSinkBase::RegionFromHrgn(CScreenRegion& aRegion, int aLeft, int aTop, int aRight, int aBottom,
                                                   HRGN aShape)
{
    // The shape's own rectangles give the same pixels as a point-by-point scan of it, at a fraction of the cost;
    // moved and cut to the window they keep their band order, so the region takes them in one pass.
    aRegion.Clear();
    const DWORD bytes = GetRegionData(aShape, 0, nullptr);
    if (bytes < sizeof(RGNDATAHEADER))
        return;
    std::vector<BYTE> data(bytes);
    RGNDATA* rgn = reinterpret_cast<RGNDATA*>(data.data());
    if (GetRegionData(aShape, bytes, rgn) == 0)
        return;
    const DWORD room = static_cast<DWORD>((bytes - sizeof(RGNDATAHEADER)) / sizeof(RECT));
    const DWORD count = std::min(rgn->rdh.nCount, room);
    RECT* rects = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
    const RECT window = {aLeft, aTop, aRight, aBottom};
    DWORD kept = 0;
    for (DWORD i = 0; i < count; ++i) {
        // A shape may hold any coordinates: cut to the window before anything can overflow.
        const RECT r = {static_cast<LONG>(std::max<long long>(rects[i].left + 0LL + aLeft, window.left)),
                        static_cast<LONG>(std::max<long long>(rects[i].top + 0LL + aTop, window.top)),
                        static_cast<LONG>(std::min<long long>(rects[i].right + 0LL + aLeft, window.right)),
                        static_cast<LONG>(std::min<long long>(rects[i].bottom + 0LL + aTop, window.bottom))};
        if (r.left < r.right && r.top < r.bottom)
            rects[kept++] = r;
    }
    aRegion.SetRects(rects, kept);
}

void CMirrorDriverProviderSinkBase::ClearWindows()
{
    m_Windows.clear();
}

void CMirrorDriverProviderSinkBase::MarkWindowsUnseen()
{
    for (CRecordWindow& w : m_Windows)
        w.m_Seen = 0;
}

void CMirrorDriverProviderSinkBase::RemoveUnseenWindows()
{
    m_Windows.remove_if([](const CRecordWindow& aWindow) { return aWindow.m_Seen == 0; });
}

CRecordWindow* CMirrorDriverProviderSinkBase::UpdateWindowRecord(DWORD aProcessId, HWND aWindow, RECT aRect)
{
    if (aRect.left < 0 && aRect.top < 0 && aRect.right < 0 && aRect.bottom < 0)
        return nullptr;
    auto it = std::find_if(m_Windows.begin(), m_Windows.end(), [&](const CRecordWindow& aRecord) {
        return aRecord.m_ProcessId == aProcessId && aRecord.m_Window == aWindow;
    });
    const bool existed = it != m_Windows.end();
    if (!existed) {
        m_Windows.emplace_back();
        it = std::prev(m_Windows.end());
        it->m_ProcessId = aProcessId;
        it->m_Window = aWindow;
        it->m_Rect = aRect;
    }
    CRecordWindow& record = *it;
    record.m_Seen = 2;

    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    const int kind = shape != nullptr ? GetWindowRgn(aWindow, shape) : ERROR;
    if (kind == COMPLEXREGION) {
        const DWORD bytes = GetRegionData(shape, 0, nullptr);
        std::vector<BYTE> data(bytes);
        if (bytes != 0 && GetRegionData(shape, bytes, reinterpret_cast<RGNDATA*>(data.data())) == 0)
            data.clear();
        if (!data.empty() && data == record.m_RegionData) {
            // Same shape: a move only shifts it.
            const int dx = aRect.left - record.m_Rect.left;
            const int dy = aRect.top - record.m_Rect.top;
            if (dx != 0 || dy != 0)
                record.m_Region.Translate(dx, dy);
        } else {
            record.m_RegionData = std::move(data);
            RegionFromHrgn(record.m_Region, aRect.left, aRect.top, aRect.right, aRect.bottom, shape);
            OnWindowRegion(aWindow, aRect.left, aRect.top, aRect.right, aRect.bottom, shape);
        }
    } else {
        record.m_Region.SetRect(aRect);
        record.m_RegionData.clear();
    }
    if (existed)
        record.m_Rect = aRect;
    if (shape != nullptr)
        DeleteObject(shape);
    return &record;
}

CScreenRegion CMirrorDriverProviderSinkBase::TakeChangeRegion()
{
    CKwMutexGuard guard(m_ChangeLock);
    CScreenRegion taken(m_ChangeRegion);
    m_ChangeRegion.Clear();
    return taken;
}

void CMirrorDriverProviderSinkBase::SetBusy(BOOL aBusy)
{
    m_Busy.store(aBusy);
    if (!aBusy)
        OnBusyCleared();
}

RECT CMirrorDriverProviderSinkBase::GetScreenRect()
{
    CKwMutexGuard guard(m_BufferLock);
    return m_ScreenRect;
}
