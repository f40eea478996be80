/*
 * Keeps a synthetic screen whose pixels encode their position and a seed, so a test can compute
 * what any copied pixel must be. A test sets the screen up, repaints it silently and then has the
 * double call the registered sinks; those calls run on the test's own thread with the lock held,
 * and are over when the reporting method returns. There is one instance for the whole process, so
 * its sinks and its screen carry over from one test to the next until they are removed or
 * replaced.
 */
#pragma once
// A capture library double registered under the real one's file name: it keeps the sinks under one lock, as the
// real one does, hands them a screen copy of its own, and reports changes, screen changes and failures on demand.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "IMirrorDriver.h"
#include "KwPlatformModules.h"
#include "SimpleUpdateTracker.h"

namespace VidRecorderTestKit {

class CFakeMirrorDriver : public IMirrorDriver
{
public:
    int SetSink(IMirrorDriverSink* aSink) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        if (std::find(m_Sinks.begin(), m_Sinks.end(), aSink) != m_Sinks.end())
            return KW_MIRROR_ERR_SINK_REGISTERED;
        m_Sinks.push_back(aSink);
        // The sink gets the screen before SetSink returns, so the screen has to be set up before
        // anything registers.
        aSink->OnScreenInfo(m_Screen.data(), &m_Info, m_Alternate);
        return 0;
    }
    int UnSink(IMirrorDriverSink* aSink) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        auto it = std::find(m_Sinks.begin(), m_Sinks.end(), aSink);
        if (it == m_Sinks.end())
            return KW_MIRROR_ERR_SINK_NOT_REGISTERED;
        m_Sinks.erase(it);
        return 0;
    }
    int SetFrequence(int aFrequency) override
    {
        m_Frequency = aFrequency;
        return 0;
    }
    int Destroy() override { return 0; }
    IMirrorDriverSink* GetMaxPrioritySink() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        IMirrorDriverSink* top = nullptr;
        int best = 0;
        for (IMirrorDriverSink* s : m_Sinks) {
            const int p = s->OnGetPriority();
            // The strict comparison lets the sink registered first win among equal priorities; the
            // null test takes the first sink whatever its priority.
            if (top == nullptr || p > best) {
                top = s;
                best = p;
            }
        }
        return top;
    }
    void SinkAppListOrDeskFlagChanged(IMirrorDriverSink* aSink) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // Only the sink with the highest priority may announce a change; from another sink the
        // call does nothing.
        if (GetMaxPrioritySink() != aSink)
            return;
        for (IMirrorDriverSink* s : m_Sinks)
            if (s != aSink)
                s->OnAppListOrDeskFlagChanged();
    }

    // A screen of aWidth x aHeight at aBits (32 or 16): each pixel its own value (see Pixel32 / Pixel16).
    void SetScreen(int aWidth, int aHeight, int aBits, int aAlternate = 0)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_Info = {};
        m_Info.width = static_cast<uint16_t>(aWidth);
        m_Info.height = static_cast<uint16_t>(aHeight);
        m_Info.bitsPerPixel = static_cast<uint8_t>(aBits);
        m_Info.depth = static_cast<uint8_t>(aBits);
        m_Alternate = aAlternate;
        // Rows are padded to a multiple of 4 bytes: 33 pixels at 16 bits take 66 bytes, which
        // becomes 68.
        m_Row = ((aWidth * aBits) / 8 + 3) & ~3;
        // This can move the buffer whose address registered sinks were given, so with sinks
        // present ScreenChanged has to follow.
        m_Screen.assign(static_cast<size_t>(m_Row) * aHeight, 0);
        Paint({0, 0, aWidth, aHeight}, 0);
    }
    static uint32_t Pixel32(int aX, int aY, int aSeed)
    {
        // Blue is x, green is y and red is the seed, 8 bits each: point (12, 12) with seed 5 gives
        // 0xAA050C0C.
        return 0xAA000000u | static_cast<uint32_t>(aSeed & 0xFF) << 16 | static_cast<uint32_t>(aY & 0xFF) << 8 |
               static_cast<uint32_t>(aX & 0xFF);
    }
    static uint16_t Pixel16(int aX, int aY, int aSeed)
    {
        // Five bits of seed, six of y and five of x, so the pattern repeats every 32 columns and
        // 64 rows: point (33, 2) with seed 1 gives 0x0841.
        return static_cast<uint16_t>((aSeed & 0x1F) << 11 | (aY & 0x3F) << 5 | (aX & 0x1F));
    }
    // Repaints a rectangle of the screen copy with the pattern of aSeed (reports nothing).
    void Paint(RECT aRect, int aSeed)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // Right and bottom are exclusive. Nothing is clipped, so the rectangle must lie within the
        // screen.
        for (int y = aRect.top; y < aRect.bottom; ++y)
            for (int x = aRect.left; x < aRect.right; ++x) {
                BYTE* p = m_Screen.data() + static_cast<size_t>(y) * m_Row + x * (m_Info.bitsPerPixel / 8);
                if (m_Info.bitsPerPixel == 32) {
                    const uint32_t v = Pixel32(x, y, aSeed);
                    std::memcpy(p, &v, 4);
                } else {
                    const uint16_t v = Pixel16(x, y, aSeed);
                    std::memcpy(p, &v, 2);
                }
            }
    }
    // Reports a change to every sink from this thread, under the sink lock.
    void Report(RECT aRect)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        // The tracker lives only for this call, so a sink has to take what it needs before it
        // returns.
        CSimpleUpdateTracker tracker;
        tracker.AddChanged(CRegion(aRect));
        for (IMirrorDriverSink* s : m_Sinks)
            s->OnScreenUpdate(&tracker);
    }
    void ScreenChanged()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (IMirrorDriverSink* s : m_Sinks)
            s->OnScreenInfo(m_Screen.data(), &m_Info, m_Alternate);
    }
    void PauseFlag(int aPaused)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (IMirrorDriverSink* s : m_Sinks)
            s->OnUpdatePauseFlag(aPaused);
    }
    void Fail(const char* aText)
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        for (IMirrorDriverSink* s : m_Sinks)
            s->OnMirrorError(-1, aText);
    }
    size_t SinkCount()
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        return m_Sinks.size();
    }

    // Recursive because SetScreen calls Paint and SinkAppListOrDeskFlagChanged calls
    // GetMaxPrioritySink with the lock already held, and a sink may call back into the double.
    std::recursive_mutex m_Lock;
    std::vector<IMirrorDriverSink*> m_Sinks;
    std::vector<BYTE> m_Screen;
    MirrorScreenInfo m_Info{};
    // Bytes from one screen row to the next, padding included; the rows run top-down.
    int m_Row = 0;
    int m_Alternate = 0;
    int m_Frequency = 0;
};

inline CFakeMirrorDriver& Driver()
{
    // A static local of an inline function is one object for the whole program, so the tests and
    // the registered entry point reach the same double.
    static CFakeMirrorDriver driver;
    return driver;
}

extern "C" inline IMirrorDriver* KwFakeMirrorInstance(DWORD)
{
    return &Driver();
}

// Registers the double under the capture library's name, with a screen of aWidth x aHeight at 32 bits.
inline void RegisterFakeMirrorDriver(int aWidth, int aHeight)
{
    KwPlatformRegisterFakeModule("kwMirrorDriver.dll",
                                 {{"Instance", reinterpret_cast<FARPROC>(&KwFakeMirrorInstance)}});
    Driver().SetScreen(aWidth, aHeight, 32);
}

inline void UnregisterFakeMirrorDriver()
{
    // Only the module name goes away; the double keeps its screen and any sink still registered.
    KwPlatformUnregisterFakeModule("kwMirrorDriver.dll");
}

} // namespace VidRecorderTestKit
