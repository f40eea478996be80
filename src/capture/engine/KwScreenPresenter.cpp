/*
 * Captures a desktop, or the windows of chosen processes, and passes it to a sink as coded units.
 * Driver callbacks and share-list changes copy shared pixels into a private 32-bit picture,
 * blacken the rest and mark the tiles whose bytes changed. SendFrame then codes the marked tiles,
 * or the whole picture for a key frame, and cuts the result into units. One mutex guards the
 * session state and is held while units go to the sink, but not around the calls into the driver.
 * Begin must come before AddProcess, because it empties the process list, and frames start once
 * the driver has reported its screen.
 */
#include "KwScreenPresenter.h"

#include <algorithm>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwUserWindows.h"
#include "SimpleUpdateTracker.h"

namespace {

typedef IMirrorDriver* (*KwMirrorInstanceProc)(DWORD aArg);

// Guards only the singleton pointer; the state of a session has its own lock, m_Lock.
std::mutex g_ShareLock;
CKwVideoEngineShare* g_Share = nullptr;

// State carried through one EnumWindows pass. It relies on the top-first order: when a window is
// visited, covered already holds everything above it.
struct KwWindowWalk
{
    // Borrowed from the caller, which keeps the list alive and locked for the whole walk.
    const std::vector<DWORD>* processes;
    RECT screen;
    CRegion covered;
    CRegion shared;
};

// Top-level windows come in z-order, the top first: what a window above covers is not shared.
BOOL CALLBACK KwCollectSharedWindow(HWND aWindow, LPARAM aParam)
{
    auto* walk = reinterpret_cast<KwWindowWalk*>(aParam);
    // Hidden and minimized windows neither share nor cover anything. Returning TRUE keeps the
    // enumeration going; FALSE would end it and lose the windows below.
    if (!IsWindowVisible(aWindow) || IsIconic(aWindow))
        return TRUE;
    RECT r{};
    if (!GetWindowRect(aWindow, &r))
        return TRUE;
    r.left = std::max(r.left, walk->screen.left);
    r.top = std::max(r.top, walk->screen.top);
    r.right = std::min(r.right, walk->screen.right);
    r.bottom = std::min(r.bottom, walk->screen.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(aWindow, &pid);
    CRegion area(r);
    // Only the part not hidden by higher windows is shared. With a foreign window over x 0 to 100
    // and a shared one below it over x 50 to 150 at the same height, only x 100 to 150 is added.
    if (std::find(walk->processes->begin(), walk->processes->end(), pid) != walk->processes->end())
        walk->shared.UnionWith(area.Subtract(walk->covered));
    // Shared windows cover too, and this must follow the subtraction above, or a window would hide
    // itself.
    walk->covered.UnionWith(area);
    return TRUE;
}

} // namespace

IVideoEngineShare* IVideoEngineShare::Instance()
{
    // The object is created on first use and stays owned here; callers end it with Release, after
    // which their pointers are dead.
    std::lock_guard<std::mutex> guard(g_ShareLock);
    if (g_Share == nullptr)
        g_Share = new CKwVideoEngineShare();
    return g_Share;
}

void IVideoEngineShare::Release()
{
    CKwVideoEngineShare* share;
    {
        // The pointer is taken out under the lock, so that two concurrent calls cannot delete the
        // same object. The delete runs after unlocking, since the destructor stops the session and
        // calls into the driver.
        std::lock_guard<std::mutex> guard(g_ShareLock);
        share = g_Share;
        g_Share = nullptr;
    }
    delete share;
}

CKwVideoEngineShare::CKwVideoEngineShare() = default;

CKwVideoEngineShare::~CKwVideoEngineShare()
{
    // The driver object must be gone before its library is unloaded, as its code lives there.
    Stop();
    if (m_Module != nullptr)
        FreeLibrary(m_Module);
}

// Maps the quality setting to the deflate level given to the encoder; any value but 30 and 20 gets
// the fastest level, 1.
int CKwVideoEngineShare::LevelOfQuality(BYTE aQuality)
{
    // Lower quality settings spend more time for fewer bytes; the picture itself is always exact.
    switch (aQuality) {
    case 30:
        return 3;
    case 20:
        return 6;
    default:
        return 1;
    }
}

int CKwVideoEngineShare::Start(int aArgument)
{
    KW_INFO_TRACE("CKwVideoEngineShare::Start, argument=" << aArgument);
    return 0;
}

int CKwVideoEngineShare::Begin(int aType, IVideoEngineShareSink* aSink, BYTE aQuality, int aFramesPerSecond)
{
    KW_INFO_TRACE("CKwVideoEngineShare::Begin, type=" << aType << " quality=" << static_cast<int>(aQuality)
                                                      << " fps=" << aFramesPerSecond);
    // Refused arguments return before Stop, so a running session goes on. Failures after Stop
    // leave no session.
    if (aSink == nullptr || (aType != CAPTURE_PROCESSES && aType != CAPTURE_DESKTOP)) {
        KW_ERROR_TRACE("CKwVideoEngineShare::Begin, refused: type=" << aType << " sink=" << aSink);
        return 1;
    }
    Stop();
    // The library stays loaded between sessions and is freed only by the destructor.
    if (m_Module == nullptr) {
        m_Module = LoadLibraryA("kwMirrorDriver.dll");
        if (m_Module == nullptr) {
            KW_ERROR_TRACE("CKwVideoEngineShare::Begin, the screen capture library cannot be loaded");
            return 1;
        }
    }
    auto instance = reinterpret_cast<KwMirrorInstanceProc>(GetProcAddress(m_Module, "Instance"));
    IMirrorDriver* driver = instance != nullptr ? instance(0) : nullptr;
    if (driver == nullptr) {
        KW_ERROR_TRACE("CKwVideoEngineShare::Begin, no capture object");
        return 1;
    }
    // The session's unit size, when it gives a sane one; units never exceed it.
    const DWORD unitSize = aSink->OnQueryOption();
    {
        // The state is complete before SetSink registers this object, because callbacks are
        // ignored until m_Begun is set. The lock is released again before the driver is called.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Driver = driver;
        m_Sink = aSink;
        m_Type = aType;
        m_Level = LevelOfQuality(aQuality);
        // A size from 256 to 6144 is taken as given; 100 or 9000 both become 6144.
        m_UnitSize =
            unitSize >= KW_SCREEN_MIN_UNIT_SIZE && unitSize <= KW_SCREEN_UNIT_SIZE ? unitSize : KW_SCREEN_UNIT_SIZE;
        m_Processes.clear();
        m_Frame = nullptr;
        // A zero size makes the first OnScreenInfo count as a size change, which allocates the
        // picture and queues the screen unit.
        m_Width = m_Height = 0;
        m_Paused = false;
        m_Begun = true;
    }
    driver->SetFrequence(std::clamp(aFramesPerSecond, 1, 30));
    const int rv = driver->SetSink(this);
    // A sink that is already registered counts as success.
    if (rv != 0 && rv != KW_MIRROR_ERR_SINK_REGISTERED) {
        KW_ERROR_TRACE("CKwVideoEngineShare::Begin, SetSink failed: " << rv);
        Stop();
        return 1;
    }
    return 0;
}

void CKwVideoEngineShare::Stop()
{
    IMirrorDriver* driver;
    {
        // Clearing the state under the lock makes later callbacks return early. The driver pointer
        // is taken out at the same time, so a second Stop finds nothing to do.
        std::lock_guard<std::mutex> guard(m_Lock);
        driver = m_Driver;
        m_Driver = nullptr;
        m_Begun = false;
        m_Sink = nullptr;
        m_Frame = nullptr;
    }
    // Outside the lock: the capture thread may be waiting for it inside a call of ours, holding the library's.
    if (driver != nullptr) {
        KW_INFO_TRACE("CKwVideoEngineShare::Stop");
        driver->UnSink(this);
        driver->Destroy();
    }
}

int CKwVideoEngineShare::AddProcess(DWORD aProcessId)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // A process is listed once, so a single RemoveProcess is enough to end its sharing.
    if (std::find(m_Processes.begin(), m_Processes.end(), aProcessId) == m_Processes.end())
        m_Processes.push_back(aProcessId);
    // With a screen present, the new area is sent at once instead of waiting for the next screen
    // update.
    if (m_Begun && m_Frame != nullptr) {
        TakeArea(SharedArea());
        SendFrame();
    }
    return 0;
}

int CKwVideoEngineShare::RemoveProcess(DWORD aProcessId)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Processes.erase(std::remove(m_Processes.begin(), m_Processes.end(), aProcessId), m_Processes.end());
    // The windows of the removed process turn black in the copy, and that change is sent right
    // away.
    if (m_Begun && m_Frame != nullptr) {
        TakeArea(SharedArea());
        SendFrame();
    }
    return 0;
}

int CKwVideoEngineShare::IsPointShared(const int32_t* aPoint)
{
    if (aPoint == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    // Right and bottom are exclusive, so a single point is a rectangle of one by one. The answer
    // reflects the shared area as last computed, not the windows at this moment.
    const RECT dot = {aPoint[0], aPoint[1], aPoint[0] + 1, aPoint[1] + 1};
    return m_Shared.Intersect(CRegion(dot)).IsEmpty() ? 0 : 1;
}

int CKwVideoEngineShare::IsWindowShared(HWND aWindow)
{
    if (aWindow == nullptr || !IsWindow(aWindow))
        return 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    // On a shared desktop every existing window counts. Otherwise the owning process decides, even
    // if the window is hidden or covered.
    if (m_Type == CAPTURE_DESKTOP)
        return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(aWindow, &pid);
    return std::find(m_Processes.begin(), m_Processes.end(), pid) != m_Processes.end() ? 1 : 0;
}

void CKwVideoEngineShare::MakeKeyFrame()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    KW_INFO_TRACE("CKwVideoEngineShare::MakeKeyFrame");
    // The request stays set until a whole frame has been coded, so one made before there is a
    // picture is not lost. Sending works from the copy and needs no capture buffer.
    m_KeyPending = true;
    if (m_Begun && !m_Shadow.empty() && m_Width > 0)
        SendFrame();
}

void CKwVideoEngineShare::OnMirrorError(int aCode, const char* aText)
{
    KW_ERROR_TRACE("CKwVideoEngineShare::OnMirrorError, " << aCode << " " << (aText != nullptr ? aText : ""));
}

int CKwVideoEngineShare::OnGetPriority()
{
    return 0;
}

void CKwVideoEngineShare::SetMirrorDriver(HMODULE aModule, int aFlag)
{
    (void)aModule;
    (void)aFlag;
}

void CKwVideoEngineShare::OnUpdatePauseFlag(int aPaused)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only OnScreenUpdate looks at this flag; share-list changes, key frame requests and new
    // screen info are still handled.
    m_Paused = aPaused != 0;
}

void CKwVideoEngineShare::OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aDriverFlag)
{
    (void)aDriverFlag;
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Begun)
        return;
    if (aFrameBuffer == nullptr || aInfo == nullptr || aInfo->width == 0 || aInfo->height == 0 ||
        (aInfo->bitsPerPixel != 32 && aInfo->bitsPerPixel != 16 && aInfo->bitsPerPixel != 8)) {
        KW_ERROR_TRACE("CKwVideoEngineShare::OnScreenInfo, no usable screen");
        // Without a usable buffer, the null pointer keeps the other methods from reading the
        // previous one.
        m_Frame = nullptr;
        return;
    }
    // The buffer is borrowed from the driver and read in place by CopyRect.
    m_Frame = aFrameBuffer;
    m_Info = *aInfo;
    // Rows of the capture are padded to 4 bytes: 1366 pixels of 8 bits take 1366 bytes and are
    // rounded up to 1368.
    m_FrameStride = ((static_cast<size_t>(m_Info.width) * m_Info.bitsPerPixel) / 8 + 3) & ~static_cast<size_t>(3);
    if (m_Info.width != m_Width || m_Info.height != m_Height) {
        m_Width = m_Info.width;
        m_Height = m_Info.height;
        m_Shadow.assign(static_cast<size_t>(m_Width) * m_Height * 4, 0);
        // Partial tiles at the edges count as whole ones: 1366 pixels give (1366 + 63) / 64 = 22
        // tiles.
        m_TilesAcross = (m_Width + KW_SCREEN_TILE - 1) / KW_SCREEN_TILE;
        m_Dirty.assign(static_cast<size_t>(m_TilesAcross) * ((m_Height + KW_SCREEN_TILE - 1) / KW_SCREEN_TILE), 0);
        m_Shared.Clear();
        m_InfoPending = true;
    }
    KW_INFO_TRACE("CKwVideoEngineShare::OnScreenInfo, " << m_Width << "x" << m_Height << "x"
                                                        << static_cast<int>(m_Info.bitsPerPixel));
    // The whole screen again: a new size, a restarted capture or a first registration.
    const CRegion area = SharedArea();
    m_Shared = area;
    // The whole copy is blackened first and the shared parts are drawn over it; in the reverse
    // order the shared pixels would be erased. This also removes what an earlier area left behind
    // when the size is unchanged.
    CopyRect({0, 0, m_Width, m_Height}, false);
    std::vector<RECT> rects;
    area.GetRects(rects, TRUE, TRUE);
    for (const RECT& r : rects)
        CopyRect(r, true);
    m_KeyPending = true;
    SendFrame();
}

void CKwVideoEngineShare::OnScreenUpdate(CSimpleUpdateTracker* aUpdate)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Begun || m_Frame == nullptr || aUpdate == nullptr || m_Paused)
        return;
    const CRegion screen(RECT{0, 0, m_Width, m_Height});
    CRegion changed;
    if (const CRegion* c = aUpdate->GetChangedRegion())
        changed = c->Intersect(screen);
    // Windows may have moved since the last update, so the area is brought up to date first and
    // the changes are then clipped to the new one. This happens even when the update names no
    // changed region.
    TakeArea(SharedArea());
    std::vector<RECT> rects;
    changed.Intersect(m_Shared).GetRects(rects, TRUE, TRUE);
    for (const RECT& r : rects)
        CopyRect(r, true);
    SendFrame();
}

CRegion CKwVideoEngineShare::SharedArea() const
{
    // Callers hold m_Lock, which protects the process list during the walk.
    const RECT screen = {0, 0, m_Width, m_Height};
    if (m_Type == CAPTURE_DESKTOP)
        return CRegion(screen);
    KwWindowWalk walk{&m_Processes, screen, CRegion(), CRegion()};
    EnumWindows(&KwCollectSharedWindow, reinterpret_cast<LPARAM>(&walk));
    return walk.shared;
}

// What left the shared area turns black; what joined it is copied.
void CKwVideoEngineShare::TakeArea(const CRegion& aArea)
{
    // Both differences are taken against the old area, so m_Shared may be replaced only at the
    // end.
    std::vector<RECT> rects;
    m_Shared.Subtract(aArea).GetRects(rects, TRUE, TRUE);
    for (const RECT& r : rects)
        CopyRect(r, false);
    rects.clear();
    aArea.Subtract(m_Shared).GetRects(rects, TRUE, TRUE);
    for (const RECT& r : rects)
        CopyRect(r, true);
    m_Shared = aArea;
}

// Copies a rectangle of the capture (or black) into the copy, marking the tiles whose pixels changed.
void CKwVideoEngineShare::CopyRect(const RECT& aRect, bool aShared)
{
    const int left = std::max<int>(aRect.left, 0), top = std::max<int>(aRect.top, 0);
    const int right = std::min<int>(aRect.right, m_Width), bottom = std::min<int>(aRect.bottom, m_Height);
    if (left >= right || top >= bottom)
        return;
    const size_t stride = static_cast<size_t>(m_Width) * 4;
    // One tile's width is enough, since a slice never crosses a tile border.
    std::vector<uint8_t> row(static_cast<size_t>(KW_SCREEN_TILE) * 4);
    for (int y = top; y < bottom; ++y) {
        uint8_t* to = m_Shadow.data() + static_cast<size_t>(y) * stride;
        const BYTE* from = m_Frame + static_cast<size_t>(y) * m_FrameStride;
        // A tile's slice at a time, so that only the tiles that really changed are sent.
        for (int x = left; x < right;) {
            // From x = 100 to right = 300 the slices end at 128, 192, 256 and 300.
            const int tileEnd = std::min(right, (x / KW_SCREEN_TILE + 1) * KW_SCREEN_TILE);
            const int n = tileEnd - x;
            uint8_t* dst = to + static_cast<size_t>(x) * 4;
            const uint8_t* src;
            if (!aShared) {
                std::fill(row.begin(), row.begin() + n * 4, 0);
                src = row.data();
            } else if (m_Info.bitsPerPixel == 32) {
                src = from + static_cast<size_t>(x) * 4;
            } else {
                for (int i = 0; i < n; ++i) {
                    uint32_t v;
                    if (m_Info.bitsPerPixel == 16) {
                        uint16_t p;
                        std::memcpy(&p, from + static_cast<size_t>(x + i) * 2, 2);
                        auto channel = [p](int aShift, int aMax) {
                            // Scales a channel to 0..255: with a maximum of 31, the value 16
                            // becomes 16 * 255 / 31 = 131 and 31 becomes 255. A maximum of 0 gives
                            // 0 and avoids a division by zero.
                            return aMax > 0 ? ((p >> aShift) & aMax) * 255u / aMax : 0u;
                        };
                        v = channel(m_Info.redShift, m_Info.redMax) << 16 |
                            channel(m_Info.greenShift, m_Info.greenMax) << 8 |
                            channel(m_Info.blueShift, m_Info.blueMax);
                    } else {
                        // Without the palette an 8-bit index is shown as grey.
                        const uint32_t g = from[x + i];
                        v = g << 16 | g << 8 | g;
                    }
                    std::memcpy(row.data() + i * 4, &v, 4);
                }
                src = row.data();
            }
            // Comparing first keeps a tile unmarked when the capture reports a change but the
            // pixels are the same.
            if (std::memcmp(dst, src, static_cast<size_t>(n) * 4) != 0) {
                std::memcpy(dst, src, static_cast<size_t>(n) * 4);
                m_Dirty[static_cast<size_t>(y / KW_SCREEN_TILE) * m_TilesAcross + x / KW_SCREEN_TILE] = 1;
            }
            x = tileEnd;
        }
    }
}

// Callers hold m_Lock, and it is not recursive, so the sink must not call back into a locking
// method of this object while it receives a unit.
void CKwVideoEngineShare::SendFrame()
{
    if (m_Sink == nullptr || m_Width == 0)
        return;
    if (m_InfoPending) {
        KwScreenInfoUnit info;
        info.width = static_cast<uint32_t>(m_Width);
        info.height = static_cast<uint32_t>(m_Height);
        info.image = {0, 0, m_Width, m_Height};
        info.remote = {0, 0, m_Width, m_Height};
        // The size goes out ahead of any picture that depends on it. If it cannot be sent, the
        // flag and the marked tiles stay, and the next call tries again.
        if (!SendUnit(KwScreenWriteInfo(info), true))
            return;
        m_InfoPending = false;
    }
    m_Rects.clear();
    const bool key = m_KeyPending;
    if (key) {
        m_Rects.push_back({0, 0, m_Width, m_Height});
    } else {
        const int down = static_cast<int>(m_Dirty.size()) / m_TilesAcross;
        for (int ty = 0; ty < down; ++ty)
            for (int tx = 0; tx < m_TilesAcross; ++tx) {
                if (m_Dirty[static_cast<size_t>(ty) * m_TilesAcross + tx] == 0)
                    continue;
                // Neighbouring changed tiles of a row go as one rectangle (the coder cuts it again).
                int end = tx + 1;
                while (end < m_TilesAcross && m_Dirty[static_cast<size_t>(ty) * m_TilesAcross + end] != 0)
                    ++end;
                // Changed tiles 2 to 4 of tile row 1 become {128, 64, 320, 128}. The rectangle may
                // pass the picture's edge, where the encoder clips it.
                m_Rects.push_back(
                    {tx * KW_SCREEN_TILE, ty * KW_SCREEN_TILE, end * KW_SCREEN_TILE, (ty + 1) * KW_SCREEN_TILE});
                // The loop's own increment then moves on to end, the first tile after the run.
                tx = end - 1;
            }
        if (m_Rects.empty())
            return;
    }
    // The marks are now held by m_Rects; a key frame covers every tile, so it clears them as well.
    std::fill(m_Dirty.begin(), m_Dirty.end(), 0);
    if (m_Encoder.Encode(m_Shadow.data(), m_Width, m_Height, static_cast<size_t>(m_Width) * 4, m_Rects.data(),
                         m_Rects.size(), key, m_Level, m_Coded) != KW_SCREEN_OK)
        return;
    std::vector<std::vector<uint8_t>> units;
    KwScreenCutFrame(m_Coded, ++m_FrameNumber, m_UnitSize, units);
    // Cleared before the loop, so that a failed unit can set it again.
    m_KeyPending = false;
    for (const std::vector<uint8_t>& unit : units) {
        if (!SendUnit(unit, false)) {
            // The viewers miss part of this frame: the next one is complete.
            m_KeyPending = true;
            return;
        }
    }
}

bool CKwVideoEngineShare::SendUnit(const std::vector<uint8_t>& aUnit, bool aScreen)
{
    const DWORD length = static_cast<DWORD>(aUnit.size());
    const char* bytes = reinterpret_cast<const char*>(aUnit.data());
    // The bytes belong to the caller's vector, so the pointer is good only for the duration of the
    // call. Zero from the sink means sent.
    const int rv = aScreen ? m_Sink->OnSendData2(1, length, bytes) : m_Sink->OnSendData1(1, length, bytes);
    if (rv != 0) {
        KW_WARNING_TRACE("CKwVideoEngineShare::SendUnit, not sent: " << rv);
        return false;
    }
    return true;
}
