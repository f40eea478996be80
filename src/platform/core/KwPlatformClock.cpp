#include "KwPlatformClock.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr LONGLONG kNsPerMs = 1000000;
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr ULONGLONG kFileTimeUnixEpoch = 116444736000000000ULL;
// 30827-12-31 23:59:59.999, the last instant a SYSTEMTIME can hold.
constexpr ULONGLONG kFileTimeMax = 0x7FFF35F4F06C7FFFULL;

LONGLONG RawNs(clockid_t aClock)
{
    timespec ts{};
    clock_gettime(aClock, &ts);
    return static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

double SpeedFromEnv()
{
    const char* text = getenv("KW_CLOCK_SPEED");
    if (text == nullptr || *text == '\0') {
        return 1.0;
    }
    char* end = nullptr;
    double speed = strtod(text, &end);
    if (end == text || !std::isfinite(speed) || speed <= 0.0) {
        return 1.0;
    }
    return speed;
}

// Virtual monotonic time = virtualBase + (real monotonic - realBase) * speed.
// The wall clock adds to the real time of day how far virtual time has run ahead of real time, plus the shifts.
struct CKwClockSettings
{
    double m_speed;
    LONGLONG m_realBase; // real monotonic ns at the last rebase
    LONGLONG m_virtualBase; // virtual monotonic ns at the last rebase
    LONGLONG m_wallShift;
    bool m_manual; // virtual time stands still between advances

    LONGLONG VirtualAt(LONGLONG aRealNow) const
    {
        if (m_manual) {
            return m_virtualBase;
        }
        LONGLONG elapsed = aRealNow - m_realBase;
        if (m_speed == 1.0) {
            return m_virtualBase + elapsed;
        }
        return m_virtualBase + static_cast<LONGLONG>(static_cast<double>(elapsed) * m_speed);
    }
};

// Every thread reads the clock, and only tests move it: readers take no lock but a sequence count (odd while a
// writer changes the settings, read again after the copy), writers serialise on a mutex.
struct CKwClockState
{
    std::mutex m_lock;
    std::atomic<unsigned> m_sequence{0};
    std::atomic<double> m_speed;
    std::atomic<LONGLONG> m_realBase;
    std::atomic<LONGLONG> m_virtualBase;
    std::atomic<LONGLONG> m_wallShift{0};
    std::atomic<bool> m_manual{false};

    CKwClockState() : m_speed(SpeedFromEnv())
    {
        LONGLONG start = RawNs(CLOCK_MONOTONIC);
        m_realBase.store(start);
        m_virtualBase.store(start);
    }

    CKwClockSettings Load() const
    {
        CKwClockSettings copy;
        for (;;) {
            unsigned before = m_sequence.load(std::memory_order_acquire);
            copy.m_speed = m_speed.load(std::memory_order_relaxed);
            copy.m_realBase = m_realBase.load(std::memory_order_relaxed);
            copy.m_virtualBase = m_virtualBase.load(std::memory_order_relaxed);
            copy.m_wallShift = m_wallShift.load(std::memory_order_relaxed);
            copy.m_manual = m_manual.load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if ((before & 1u) == 0 && m_sequence.load(std::memory_order_relaxed) == before) {
                return copy;
            }
        }
    }

    // Under m_lock: publishes new settings to the lock-free readers.
    void StoreLocked(const CKwClockSettings& aSettings)
    {
        m_sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        m_speed.store(aSettings.m_speed, std::memory_order_relaxed);
        m_realBase.store(aSettings.m_realBase, std::memory_order_relaxed);
        m_virtualBase.store(aSettings.m_virtualBase, std::memory_order_relaxed);
        m_wallShift.store(aSettings.m_wallShift, std::memory_order_relaxed);
        m_manual.store(aSettings.m_manual, std::memory_order_relaxed);
        m_sequence.fetch_add(1, std::memory_order_release);
    }

    // Under m_lock: reads, changes and publishes the settings.
    template <typename TChange>
    void ChangeLocked(TChange aChange)
    {
        CKwClockSettings settings = Load();
        aChange(settings);
        StoreLocked(settings);
    }

    LONGLONG Virtual() const
    {
        CKwClockSettings settings = Load();
        return settings.m_manual ? settings.m_virtualBase : settings.VirtualAt(RawNs(CLOCK_MONOTONIC));
    }

    // The same at the resolution of the kernel's tick when the clock runs at real speed (the coarse clock costs a
    // seventh of the precise one); never ahead of Virtual(), never behind the last rebase.
    LONGLONG CoarseVirtual() const
    {
        CKwClockSettings settings = Load();
        if (settings.m_manual)
            return settings.m_virtualBase;
        if (settings.m_speed != 1.0)
            return settings.VirtualAt(RawNs(CLOCK_MONOTONIC));
        return settings.VirtualAt(std::max(RawNs(CLOCK_MONOTONIC_COARSE), settings.m_realBase));
    }

    // Unix ns of the virtual wall clock.
    LONGLONG Wall() const
    {
        CKwClockSettings settings = Load();
        LONGLONG ahead;
        if (!settings.m_manual && settings.m_speed == 1.0) {
            ahead = settings.m_virtualBase - settings.m_realBase; // a clock left running: no monotonic read needed
        } else {
            LONGLONG realMono = RawNs(CLOCK_MONOTONIC);
            ahead = settings.VirtualAt(realMono) - realMono;
        }
        return RawNs(CLOCK_REALTIME) + ahead + settings.m_wallShift;
    }
};

CKwClockState& State()
{
    static CKwClockState* s_state = new CKwClockState(); // never destroyed: used by threads still running at exit
    return *s_state;
}

// Callbacks by id. The lock is held while they run, so one that was removed is never running.
template <typename TCallback>
struct CKwCallbacks
{
    struct CEntry
    {
        int m_id;
        TCallback m_callback;
        void* m_context;
    };
    std::recursive_mutex m_lock;
    std::vector<CEntry> m_entries;
    int m_nextId = 1;

    int Add(TCallback aCallback, void* aContext)
    {
        if (aCallback == nullptr) {
            return 0;
        }
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        int id = m_nextId++;
        m_entries.push_back({id, aCallback, aContext});
        return id;
    }

    void Remove(int aId)
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->m_id == aId) {
                m_entries.erase(it);
                return;
            }
        }
    }
};

typedef CKwCallbacks<KwPlatformClockHook> CKwClockHooks;
typedef CKwCallbacks<KwPlatformClockDueSource> CKwDueSources;

CKwClockHooks& Hooks()
{
    static CKwClockHooks* s_hooks = new CKwClockHooks();
    return *s_hooks;
}

CKwDueSources& DueSources()
{
    static CKwDueSources* s_sources = new CKwDueSources();
    return *s_sources;
}

void RunHooks()
{
    CKwClockHooks& hooks = Hooks();
    std::lock_guard<std::recursive_mutex> guard(hooks.m_lock);
    std::vector<CKwClockHooks::CEntry> copy = hooks.m_entries;
    for (const CKwClockHooks::CEntry& entry : copy) {
        bool stillThere = false;
        for (const CKwClockHooks::CEntry& e : hooks.m_entries) {
            stillThere = stillThere || e.m_id == entry.m_id;
        }
        if (stillThere) {
            entry.m_callback(entry.m_context);
        }
    }
}

// Changes how the virtual clocks run from now on: what they read at this instant stays (no jump), later readings
// follow the new settings. Waits and queues are woken to look at the time again.
template <typename TChange>
void Rebase(TChange aChange)
{
    CKwClockState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        state.ChangeLocked([&aChange](CKwClockSettings& aSettings) {
            LONGLONG now = RawNs(CLOCK_MONOTONIC);
            aSettings.m_virtualBase = aSettings.VirtualAt(now);
            aSettings.m_realBase = now;
            aChange(aSettings);
        });
    }
    RunHooks();
}

ULONGLONG UnixNsToFileTime(LONGLONG aUnixNs)
{
    // Floor division keeps times before 1970 right.
    LONGLONG ticks = aUnixNs / 100;
    if (aUnixNs % 100 < 0) {
        --ticks;
    }
    return static_cast<ULONGLONG>(ticks + static_cast<LONGLONG>(kFileTimeUnixEpoch));
}

void ToFileTime(ULONGLONG aValue, LPFILETIME aFileTime)
{
    aFileTime->dwLowDateTime = static_cast<DWORD>(aValue & 0xFFFFFFFFu);
    aFileTime->dwHighDateTime = static_cast<DWORD>(aValue >> 32);
}

ULONGLONG FromFileTime(const FILETIME* aFileTime)
{
    return (static_cast<ULONGLONG>(aFileTime->dwHighDateTime) << 32) | aFileTime->dwLowDateTime;
}

// Whole seconds from 1970-01-01 to a FILETIME count (negative before it).
LONGLONG SecondsSinceUnixEpoch(ULONGLONG aFileTime)
{
    return static_cast<LONGLONG>(aFileTime / 10000000ULL) - static_cast<LONGLONG>(kFileTimeUnixEpoch / 10000000ULL);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
LONGLONG DaysFromCivil(LONGLONG aYear, unsigned aMonth, unsigned aDay)
{
    aYear -= aMonth <= 2 ? 1 : 0;
    LONGLONG era = (aYear >= 0 ? aYear : aYear - 399) / 400;
    unsigned yoe = static_cast<unsigned>(aYear - era * 400);
    unsigned doy = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

void CivilFromDays(LONGLONG aDays, LONGLONG& aYear, unsigned& aMonth, unsigned& aDay)
{
    aDays += 719468;
    LONGLONG era = (aDays >= 0 ? aDays : aDays - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(aDays - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    LONGLONG y = static_cast<LONGLONG>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    aDay = doy - (153 * mp + 2) / 5 + 1;
    aMonth = mp < 10 ? mp + 3 : mp - 9;
    aYear = y + (aMonth <= 2 ? 1 : 0);
}

bool IsLeap(unsigned aYear)
{
    return (aYear % 4 == 0 && aYear % 100 != 0) || aYear % 400 == 0;
}

BOOL UnixNsToSystemTime(LONGLONG aUnixNs, LPSYSTEMTIME aTime)
{
    FILETIME ft;
    ToFileTime(UnixNsToFileTime(aUnixNs), &ft);
    return FileTimeToSystemTime(&ft, aTime);
}

// Offset of local time from UTC, in seconds, at the Unix time aSeconds.
long LocalOffsetAt(time_t aSeconds)
{
    tm local{};
    if (localtime_r(&aSeconds, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

// LocalOffsetAt for the stamps of log lines and the like: localtime_r takes the C library's zone lock, so each
// thread keeps the offset of the minute it last asked about (zone changes fall on whole minutes). A tzset to
// another zone changes the library's zone names or standard offset, which the cache checks too.
long CachedLocalOffsetAt(LONGLONG aSeconds)
{
    struct CKwOffsetCache
    {
        LONGLONG m_minute = INT64_MIN;
        const char* m_zoneName = nullptr;
        long m_zoneOffset = 0;
        long m_offset = 0;
    };
    thread_local CKwOffsetCache t_cache;
    LONGLONG minute = aSeconds / 60 - (aSeconds % 60 < 0 ? 1 : 0);
    const char* zoneName = tzname[0];
    long zoneOffset = ::timezone;
    if (minute != t_cache.m_minute || zoneName != t_cache.m_zoneName || zoneOffset != t_cache.m_zoneOffset) {
        t_cache.m_offset = LocalOffsetAt(static_cast<time_t>(aSeconds));
        t_cache.m_minute = minute;
        t_cache.m_zoneName = zoneName;
        t_cache.m_zoneOffset = zoneOffset;
    }
    return t_cache.m_offset;
}

} // namespace

extern "C" {

ULONGLONG GetTickCount64()
{
    return static_cast<ULONGLONG>(State().Virtual() / kNsPerMs);
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

DWORD timeGetTime()
{
    return GetTickCount();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* aCount)
{
    if (aCount == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    aCount->QuadPart = State().Virtual() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* aFrequency)
{
    if (aFrequency == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    aFrequency->QuadPart = 10000000;
    return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME aFileTime)
{
    if (aFileTime == nullptr) {
        return;
    }
    ToFileTime(UnixNsToFileTime(State().Wall()), aFileTime);
}

void GetSystemTime(LPSYSTEMTIME aSystemTime)
{
    if (aSystemTime == nullptr) {
        return;
    }
    UnixNsToSystemTime(State().Wall(), aSystemTime);
}

void GetLocalTime(LPSYSTEMTIME aSystemTime)
{
    if (aSystemTime == nullptr) {
        return;
    }
    LONGLONG wall = State().Wall();
    LONGLONG seconds = wall / 1000000000LL - (wall % 1000000000LL < 0 ? 1 : 0);
    LONGLONG offset = CachedLocalOffsetAt(seconds);
    LONGLONG local = wall + offset * 1000000000LL;
    // Log lines read local time for every line: each thread keeps the date of the day it last asked about and
    // works out only the time of day anew.
    struct CKwDayCache
    {
        LONGLONG m_day = INT64_MIN;
        SYSTEMTIME m_date{};
    };
    thread_local CKwDayCache t_day;
    LONGLONG ms = local / 1000000LL - (local % 1000000LL < 0 ? 1 : 0);
    LONGLONG day = ms / 86400000LL - (ms % 86400000LL < 0 ? 1 : 0);
    if (day != t_day.m_day) {
        if (!UnixNsToSystemTime(local, &t_day.m_date)) {
            t_day.m_day = INT64_MIN;
            return;
        }
        t_day.m_day = day;
    }
    LONGLONG msOfDay = ms - day * 86400000LL;
    *aSystemTime = t_day.m_date;
    aSystemTime->wHour = static_cast<WORD>(msOfDay / 3600000);
    aSystemTime->wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    aSystemTime->wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    aSystemTime->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
}

BOOL FileTimeToSystemTime(const FILETIME* aFileTime, LPSYSTEMTIME aSystemTime)
{
    if (aFileTime == nullptr || aSystemTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG value = FromFileTime(aFileTime);
    if (value > kFileTimeMax) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG ms = value / 10000;
    ULONGLONG days = ms / 86400000ULL;
    ULONGLONG msOfDay = ms % 86400000ULL;
    // Day 0 of the file time is 1601-01-01, 134774 days before 1970-01-01.
    LONGLONG unixDays = static_cast<LONGLONG>(days) - 134774;
    LONGLONG year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(unixDays, year, month, day);
    aSystemTime->wYear = static_cast<WORD>(year);
    aSystemTime->wMonth = static_cast<WORD>(month);
    aSystemTime->wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    aSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    aSystemTime->wHour = static_cast<WORD>(msOfDay / 3600000);
    aSystemTime->wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    aSystemTime->wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    aSystemTime->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* aSystemTime, LPFILETIME aFileTime)
{
    if (aSystemTime == nullptr || aFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    static const unsigned kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const SYSTEMTIME& st = *aSystemTime;
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wHour > 23 ||
        st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    unsigned maxDay = kDaysInMonth[st.wMonth - 1] + (st.wMonth == 2 && IsLeap(st.wYear) ? 1 : 0);
    if (st.wDay > maxDay) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // wDayOfWeek is ignored, as Windows does.
    LONGLONG days = DaysFromCivil(st.wYear, st.wMonth, st.wDay) + 134774;
    ULONGLONG ms = static_cast<ULONGLONG>(days) * 86400000ULL + st.wHour * 3600000ULL + st.wMinute * 60000ULL +
                   st.wSecond * 1000ULL + st.wMilliseconds;
    ToFileTime(ms * 10000, aFileTime);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* aFileTime, LPFILETIME aLocalFileTime)
{
    if (aFileTime == nullptr || aLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG value = FromFileTime(aFileTime);
    LONGLONG unixSeconds = SecondsSinceUnixEpoch(value);
    LONGLONG offset = LocalOffsetAt(static_cast<time_t>(unixSeconds));
    ToFileTime(static_cast<ULONGLONG>(static_cast<LONGLONG>(value) + offset * 10000000LL), aLocalFileTime);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* aLocalFileTime, LPFILETIME aFileTime)
{
    if (aLocalFileTime == nullptr || aFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG value = FromFileTime(aLocalFileTime);
    LONGLONG localSeconds = SecondsSinceUnixEpoch(value);
    // The offset in force at the UTC instant near the local one (exact except inside a change of offset).
    LONGLONG offset = LocalOffsetAt(static_cast<time_t>(localSeconds));
    offset = LocalOffsetAt(static_cast<time_t>(localSeconds - offset));
    ToFileTime(static_cast<ULONGLONG>(static_cast<LONGLONG>(value) - offset * 10000000LL), aFileTime);
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION aZone)
{
    if (aZone == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    memset(aZone, 0, sizeof(*aZone));
    tzset();
    LONGLONG wall = State().Wall();
    time_t now = static_cast<time_t>(wall / 1000000000LL);
    tm today{};
    localtime_r(&now, &today);
    // Summer time is the larger of the offsets seen in January and July of this year.
    tm probe{};
    probe.tm_year = today.tm_year;
    probe.tm_mday = 1;
    probe.tm_isdst = -1;
    probe.tm_mon = 0;
    time_t january = timegm(&probe);
    probe.tm_mon = 6;
    time_t july = timegm(&probe);
    long offsetJanuary = LocalOffsetAt(january);
    long offsetJuly = LocalOffsetAt(july);
    long standard = offsetJanuary < offsetJuly ? offsetJanuary : offsetJuly;
    long daylight = offsetJanuary < offsetJuly ? offsetJuly : offsetJanuary;
    aZone->Bias = static_cast<LONG>(-standard / 60);
    aZone->StandardBias = 0;
    aZone->DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
    for (int i = 0; i < 31 && tzname[0] != nullptr && tzname[0][i] != '\0'; ++i) {
        aZone->StandardName[i] = static_cast<WCHAR>(static_cast<unsigned char>(tzname[0][i]));
    }
    for (int i = 0; i < 31 && tzname[1] != nullptr && tzname[1][i] != '\0'; ++i) {
        aZone->DaylightName[i] = static_cast<WCHAR>(static_cast<unsigned char>(tzname[1][i]));
    }
    if (standard == daylight) {
        return TIME_ZONE_ID_UNKNOWN;
    }
    return today.tm_gmtoff == daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LONG CompareFileTime(const FILETIME* aFirst, const FILETIME* aSecond)
{
    if (aFirst == nullptr || aSecond == nullptr) {
        return 0;
    }
    ULONGLONG a = FromFileTime(aFirst);
    ULONGLONG b = FromFileTime(aSecond);
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // extern "C"

DWORD KwPlatformCoarseTickCount()
{
    return static_cast<DWORD>(State().CoarseVirtual() / kNsPerMs);
}

double KwPlatformClockSpeed()
{
    return State().Load().m_speed;
}

void KwPlatformClockSetSpeed(double aSpeed)
{
    if (!std::isfinite(aSpeed) || aSpeed <= 0.0) {
        return;
    }
    Rebase([aSpeed](CKwClockSettings& aState) { aState.m_speed = aSpeed; });
}

void KwPlatformClockSetManual(bool aManual)
{
    Rebase([aManual](CKwClockSettings& aState) { aState.m_manual = aManual; });
}

bool KwPlatformClockIsManual()
{
    return State().Load().m_manual;
}

DWORD KwPlatformScaleWait(DWORD aVirtualMs)
{
    if (aVirtualMs == INFINITE || aVirtualMs == 0) {
        return aVirtualMs;
    }
    if (KwPlatformClockIsManual()) {
        return INFINITE; // only an advance ends it, and every advance wakes the waits
    }
    double speed = KwPlatformClockSpeed();
    if (speed == 1.0) {
        return aVirtualMs;
    }
    double real = std::ceil(static_cast<double>(aVirtualMs) / speed);
    if (real < 1.0) {
        return 1;
    }
    if (real >= static_cast<double>(INFINITE - 1)) {
        return INFINITE - 1;
    }
    return static_cast<DWORD>(real);
}

void KwPlatformClockAdvance(LONGLONG aMs)
{
    if (aMs <= 0) {
        return;
    }
    CKwClockState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        state.ChangeLocked([aMs](CKwClockSettings& aSettings) { aSettings.m_virtualBase += aMs * kNsPerMs; });
    }
    RunHooks();
}

void KwPlatformWallClockShift(LONGLONG aMs)
{
    CKwClockState& state = State();
    {
        std::lock_guard<std::mutex> guard(state.m_lock);
        state.ChangeLocked([aMs](CKwClockSettings& aSettings) { aSettings.m_wallShift += aMs * kNsPerMs; });
    }
    RunHooks();
}

int KwPlatformClockAddHook(KwPlatformClockHook aHook, void* aContext)
{
    return Hooks().Add(aHook, aContext);
}

void KwPlatformClockRemoveHook(int aHookId)
{
    Hooks().Remove(aHookId);
}

int KwPlatformClockAddDueSource(KwPlatformClockDueSource aSource, void* aContext)
{
    return DueSources().Add(aSource, aContext);
}

void KwPlatformClockRemoveDueSource(int aSourceId)
{
    DueSources().Remove(aSourceId);
}

ULONGLONG KwPlatformClockNextDue(ULONGLONG aAfter)
{
    CKwDueSources& sources = DueSources();
    std::lock_guard<std::recursive_mutex> guard(sources.m_lock);
    ULONGLONG best = KW_CLOCK_NOTHING_DUE;
    for (const CKwDueSources::CEntry& entry : sources.m_entries) {
        ULONGLONG due = entry.m_callback(entry.m_context, aAfter);
        if (due > aAfter && due < best) {
            best = due;
        }
    }
    return best;
}
