#include "KwShockwaveFlash.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "KwPlatformAxHost.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformErrors.h"
#include "KwPlatformGuid.h"
#include "KwPlatformClock.h"

const CLSID CLSID_ShockwaveFlash = {0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IShockwaveFlash = {0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Enough of a file for any header: the frame rectangle is at most 17 bytes, compressed or not.
constexpr size_t kHeaderBytes = 4096;

class CKwShockwaveFlash : public IShockwaveFlash, public IKwHostedControl
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aIid == IID_IUnknown || aIid == IID_IShockwaveFlash)
            *aObject = static_cast<IShockwaveFlash*>(this);
        else if (aIid == IID_IKwHostedControl)
            *aObject = static_cast<IKwHostedControl*>(this);
        else {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override
    {
        const ULONG left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT SetHostWindow(HWND aHost) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_host = aHost;
        return S_OK;
    }

    HRESULT put_Movie(BSTR aPath) override
    {
        std::u16string path = aPath != nullptr ? std::u16string(aPath) : std::u16string();
        std::string bytes;
        {
            std::ifstream file(KwUtf16ToUtf8(path.data(), path.size()), std::ios::binary);
            std::vector<char> head(kHeaderBytes);
            file.read(head.data(), static_cast<std::streamsize>(head.size()));
            bytes.assign(head.data(), static_cast<size_t>(file.gcount()));
        }
        KwSwfHeader header{};
        const bool read =
            KwReadSwfHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &header) == kKwSwfOk;
        std::lock_guard<std::mutex> lock(m_lock);
        m_path = path;
        m_frames = read ? std::max(header.m_frameCount, 0) : 0;
        m_rate = read ? header.m_frameRate : 0;
        m_shown = 0;
        m_since = GetTickCount64();
        m_playing = m_frames > 0;
        return read ? S_OK : E_FAIL;
    }
    HRESULT get_Movie(BSTR* aPath) override
    {
        if (aPath == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aPath = SysAllocString(m_path.c_str());
        return S_OK;
    }
    HRESULT get_TotalFrames(LONG* aFrames) override
    {
        if (aFrames == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aFrames = m_frames;
        return S_OK;
    }
    HRESULT CurrentFrame(LONG* aFrame) override
    {
        if (aFrame == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aFrame = ShownLocked();
        return S_OK;
    }
    HRESULT get_Playing(VARIANT_BOOL* aPlaying) override
    {
        if (aPlaying == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aPlaying = m_playing ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_WMode(BSTR aMode) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mode = aMode != nullptr ? std::u16string(aMode) : std::u16string();
        return S_OK;
    }
    HRESULT get_WMode(BSTR* aMode) override
    {
        if (aMode == nullptr)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_lock);
        *aMode = SysAllocString(m_mode.c_str());
        return S_OK;
    }
    HRESULT Play() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Halt();
        m_playing = m_frames > 0;
        return S_OK;
    }
    HRESULT Back() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Halt();
        m_playing = false;
        if (m_shown > 0)
            --m_shown;
        return S_OK;
    }
    HRESULT Stop() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        Halt();
        m_playing = false;
        return S_OK;
    }

private:
    ~CKwShockwaveFlash() = default;

    // Under m_lock: the frame the clock has reached.
    LONG ShownLocked() const
    {
        if (!m_playing || m_frames <= 0 || m_rate <= 0)
            return m_shown;
        const double passed = static_cast<double>(GetTickCount64() - m_since) * m_rate / 1000.0;
        return static_cast<LONG>((m_shown + static_cast<uint64_t>(std::floor(passed))) %
                                 static_cast<uint64_t>(m_frames));
    }
    // Under m_lock: the frame reached becomes the one to go on from.
    void Halt()
    {
        m_shown = ShownLocked();
        m_since = GetTickCount64();
    }

    std::atomic<ULONG> m_references{1};
    std::mutex m_lock;
    HWND m_host = nullptr;
    std::u16string m_path;
    std::u16string m_mode;
    LONG m_frames = 0;
    double m_rate = 0;
    LONG m_shown = 0;
    ULONGLONG m_since = 0;
    bool m_playing = false;
};

HRESULT MakeShockwaveFlash(IUnknown** aObject)
{
    auto* control = new (std::nothrow) CKwShockwaveFlash;
    *aObject = static_cast<IShockwaveFlash*>(control);
    return control != nullptr ? S_OK : E_OUTOFMEMORY;
}

struct CKwFlashRegistration
{
    CKwFlashRegistration()
    {
        KwPlatformRegisterClass(CLSID_ShockwaveFlash, &MakeShockwaveFlash);
        KwPlatformRegisterProgId("ShockwaveFlash.ShockwaveFlash", CLSID_ShockwaveFlash);
    }
} g_registration;

} // namespace
