#include "KwPlatformCopyData.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformMsgQueueHooks.h"
#include "KwPlatformThreads.h"
#include "KwPlatformWindowLayer.h"
#include "KwPlatformWindowRecord.h"
#include "internal/KwPlatformNamedLock.h"

namespace {

constexpr uint32_t kMagic = 0x4443574Bu; // "KWCD"
// Remote windows get handles of their own range, above the window table's.
constexpr uintptr_t kFirstRemoteId = 0x7F000000u;
constexpr uintptr_t kLastRemoteId = 0x7FFFFFEFu;
// A peer that connected has this long (real ms) to hand its message over.
constexpr int kReceiveMs = 5000;

std::atomic<DWORD> g_TimeoutMs{10000};
std::atomic<unsigned> g_Refusals{0};
std::atomic<unsigned> g_Waiting{0};

void Put32(unsigned char* aOut, uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aOut[i] = static_cast<unsigned char>(aValue >> (8 * i));
}

void Put64(unsigned char* aOut, uint64_t aValue)
{
    for (int i = 0; i < 8; ++i)
        aOut[i] = static_cast<unsigned char>(aValue >> (8 * i));
}

uint32_t Get32(const unsigned char* aIn)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | aIn[i];
    return value;
}

uint64_t Get64(const unsigned char* aIn)
{
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | aIn[i];
    return value;
}

std::string SocketFolder()
{
    std::string folder = CKwNamedLock::Folder();
    if (folder.empty())
        return folder;
    folder += "/windows";
    return KwPlatformTakePrivateFolder(folder.c_str()) ? folder : std::string();
}

// The file names of a class and caption begin with the digest of both.
std::string NamePrefix(const std::string& aClass, const std::string& aCaption)
{
    std::string key;
    for (char c : aClass)
        key += static_cast<char>(tolower(static_cast<unsigned char>(c)));
    key += '\0';
    key += aCaption;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(key.data(), key.size(), digest, &length, EVP_sha256(), nullptr);
    std::string prefix = "w-";
    for (unsigned i = 0; i < 12 && i < length; ++i) {
        char hex[3];
        snprintf(hex, sizeof(hex), "%02x", digest[i]);
        prefix += hex;
    }
    return prefix + "-";
}

bool SocketAddress(const std::string& aPath, sockaddr_un& aAddress)
{
    memset(&aAddress, 0, sizeof(aAddress));
    aAddress.sun_family = AF_UNIX;
    if (aPath.size() >= sizeof(aAddress.sun_path))
        return false;
    memcpy(aAddress.sun_path, aPath.c_str(), aPath.size() + 1);
    return true;
}

bool SameUser(int aFd, uid_t* aUid)
{
    ucred cred{};
    socklen_t size = sizeof(cred);
    if (getsockopt(aFd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    *aUid = cred.uid;
    return cred.uid == geteuid();
}

void SetTimeout(int aFd, int aOption, int aMs)
{
    timeval tv{aMs / 1000, (aMs % 1000) * 1000};
    setsockopt(aFd, SOL_SOCKET, aOption, &tv, sizeof(tv));
}

bool ReadAll(int aFd, void* aOut, size_t aSize)
{
    auto* out = static_cast<unsigned char*>(aOut);
    while (aSize > 0) {
        ssize_t got = recv(aFd, out, aSize, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        aSize -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int aFd, const void* aData, size_t aSize)
{
    const auto* data = static_cast<const unsigned char*>(aData);
    while (aSize > 0) {
        ssize_t sent = send(aFd, data, aSize, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        aSize -= static_cast<size_t>(sent);
    }
    return true;
}

// One shared window: its listening socket and the thread that takes connections. The thread holds the state too,
// so the window's end only tells it to stop and never waits for it (it may be delivering to that very window).
struct CKwShare
{
    HWND m_Window = nullptr;
    std::string m_Path;
    int m_Listen = -1;
    int m_Wake = -1;
    std::atomic<bool> m_Stop{false};

    ~CKwShare()
    {
        if (m_Listen >= 0)
            close(m_Listen);
        if (m_Wake >= 0)
            close(m_Wake);
    }
};

void Serve(const std::shared_ptr<CKwShare>& aShare, int aConnection)
{
    uid_t uid = 0;
    if (!SameUser(aConnection, &uid)) {
        g_Refusals.fetch_add(1);
        char line[128];
        snprintf(line, sizeof(line), "WM_COPYDATA: a connection of uid %u to a shared window refused\n",
                 static_cast<unsigned>(uid));
        OutputDebugStringA(line);
        return;
    }
    SetTimeout(aConnection, SO_RCVTIMEO, kReceiveMs);
    SetTimeout(aConnection, SO_SNDTIMEO, kReceiveMs);
    unsigned char head[KwPlatformCopyDataHeadSize];
    CKwCopyDataHead message{};
    if (!ReadAll(aConnection, head, sizeof(head)) || !KwPlatformCopyDataDecode(head, sizeof(head), message))
        return;
    std::vector<unsigned char> data(message.m_Length);
    if (!data.empty() && !ReadAll(aConnection, data.data(), data.size()))
        return;
    COPYDATASTRUCT copy{static_cast<ULONG_PTR>(message.m_Data), message.m_Length, data.empty() ? nullptr : data.data()};
    LRESULT result = 0;
    if (!aShare->m_Stop.load())
        result = SendMessageA(aShare->m_Window, WM_COPYDATA, static_cast<WPARAM>(message.m_WParam),
                              reinterpret_cast<LPARAM>(&copy));
    unsigned char answer[8];
    Put64(answer, static_cast<uint64_t>(result));
    WriteAll(aConnection, answer, sizeof(answer));
}

void Listen(std::shared_ptr<CKwShare> aShare)
{
    while (!aShare->m_Stop.load()) {
        pollfd fds[2] = {{aShare->m_Listen, POLLIN, 0}, {aShare->m_Wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents != 0)
            break;
        int connection = accept4(aShare->m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        Serve(aShare, connection);
        close(connection);
    }
}

class CKwShareTable : public IKwWindowGoneObserver
{
public:
    std::mutex m_Mutex;
    std::map<HWND, std::shared_ptr<CKwShare>> m_Shares;
    std::map<uintptr_t, std::string> m_Remote;
    std::map<std::string, uintptr_t> m_RemoteIds;
    uintptr_t m_NextRemote = kFirstRemoteId;

    void OnWindowGone(HWND aWindow) override
    {
        std::shared_ptr<CKwShare> share;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Shares.find(aWindow);
            if (it == m_Shares.end())
                return;
            share = it->second;
            m_Shares.erase(it);
        }
        unlink(share->m_Path.c_str());
        share->m_Stop.store(true);
        uint64_t one = 1;
        (void)!write(share->m_Wake, &one, sizeof(one));
    }
};

CKwShareTable& Table()
{
    // Never destroyed: listening threads may still run at exit.
    static CKwShareTable* table = [] {
        auto* made = new CKwShareTable;
        KwPlatformAddWindowGoneObserver(made);
        return made;
    }();
    return *table;
}

std::string WindowClassOf(const CKwWindow& aWindow)
{
    return aWindow.m_Class ? aWindow.m_Class->m_OriginalName : std::string();
}

} // namespace

void KwPlatformCopyDataEncode(const CKwCopyDataHead& aHead, unsigned char* aOut)
{
    Put32(aOut, aHead.m_Magic);
    Put32(aOut + 4, aHead.m_Message);
    Put64(aOut + 8, aHead.m_WParam);
    Put64(aOut + 16, aHead.m_Data);
    Put32(aOut + 24, aHead.m_Length);
}

bool KwPlatformCopyDataDecode(const unsigned char* aIn, size_t aSize, CKwCopyDataHead& aHead)
{
    if (aIn == nullptr || aSize < KwPlatformCopyDataHeadSize)
        return false;
    aHead.m_Magic = Get32(aIn);
    aHead.m_Message = Get32(aIn + 4);
    aHead.m_WParam = Get64(aIn + 8);
    aHead.m_Data = Get64(aIn + 16);
    aHead.m_Length = Get32(aIn + 24);
    return aHead.m_Magic == kMagic && aHead.m_Message == WM_COPYDATA && aHead.m_Length <= KwPlatformCopyDataMax;
}

BOOL KwPlatformShareWindow(HWND aWindow)
{
    std::string cls;
    std::string caption;
    {
        std::shared_ptr<CKwWindow> wnd = KwWindowFind(aWindow);
        if (!wnd || wnd->m_ThreadId == 0) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        if (wnd->m_Parent != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        cls = WindowClassOf(*wnd);
    }
    // The caption as the window gives it (in the system code page, as FindWindowA is given it).
    char text[512] = "";
    LRESULT length = SendMessageA(aWindow, WM_GETTEXT, sizeof(text), reinterpret_cast<LPARAM>(text));
    caption.assign(text, length > 0 && static_cast<size_t>(length) < sizeof(text) ? static_cast<size_t>(length) : 0);
    std::string folder = SocketFolder();
    if (folder.empty())
        return FALSE;
    auto share = std::make_shared<CKwShare>();
    share->m_Window = aWindow;
    char tail[64];
    snprintf(tail, sizeof(tail), "%d-%lx", static_cast<int>(getpid()),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(aWindow)));
    share->m_Path = folder + "/" + NamePrefix(cls, caption) + tail;
    sockaddr_un address{};
    share->m_Listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    share->m_Wake = eventfd(0, EFD_CLOEXEC);
    unlink(share->m_Path.c_str());
    if (share->m_Listen < 0 || share->m_Wake < 0 || !SocketAddress(share->m_Path, address) ||
        bind(share->m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        chmod(share->m_Path.c_str(), 0600) != 0 || listen(share->m_Listen, 8) != 0) {
        SetLastError(KwPlatformFileErrorFromErrno(errno));
        unlink(share->m_Path.c_str());
        return FALSE;
    }
    CKwShareTable& table = Table();
    {
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        table.m_Shares[aWindow] = share;
    }
    std::thread(Listen, share).detach();
    return TRUE;
}

HWND KwPlatformFindSharedWindow(LPCSTR aClassName, LPCSTR aWindowName)
{
    if (aClassName == nullptr || aWindowName == nullptr || (reinterpret_cast<uintptr_t>(aClassName) >> 16) == 0)
        return nullptr;
    std::string folder = SocketFolder();
    if (folder.empty())
        return nullptr;
    std::string prefix = NamePrefix(aClassName, aWindowName);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return nullptr;
    std::string found;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        int pid = atoi(name.c_str() + prefix.size());
        if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) {
            // Its process ended without taking the socket away.
            unlink((folder + "/" + name).c_str());
            continue;
        }
        found = folder + "/" + name;
        break;
    }
    closedir(dir);
    if (found.empty())
        return nullptr;
    CKwShareTable& table = Table();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    auto it = table.m_RemoteIds.find(found);
    if (it != table.m_RemoteIds.end())
        return reinterpret_cast<HWND>(it->second);
    if (table.m_NextRemote > kLastRemoteId)
        return nullptr;
    uintptr_t id = table.m_NextRemote++;
    table.m_RemoteIds[found] = id;
    table.m_Remote[id] = found;
    return reinterpret_cast<HWND>(id);
}

BOOL KwPlatformIsRemoteWindow(HWND aWindow)
{
    auto id = reinterpret_cast<uintptr_t>(aWindow);
    if (id < kFirstRemoteId || id > kLastRemoteId)
        return FALSE;
    CKwShareTable& table = Table();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    return table.m_Remote.count(id) != 0 ? TRUE : FALSE;
}

LRESULT KwPlatformSendRemote(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    std::string path;
    {
        CKwShareTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        auto it = table.m_Remote.find(reinterpret_cast<uintptr_t>(aWindow));
        if (it == table.m_Remote.end()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        path = it->second;
    }
    if (aMessage != WM_COPYDATA) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(aLParam);
    if (copy == nullptr || copy->cbData > KwPlatformCopyDataMax || (copy->cbData > 0 && copy->lpData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    sockaddr_un address{};
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    uid_t uid = 0;
    if (fd < 0 || !SocketAddress(path, address) ||
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || !SameUser(fd, &uid)) {
        if (fd >= 0)
            close(fd);
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SetTimeout(fd, SO_SNDTIMEO, kReceiveMs);
    unsigned char head[KwPlatformCopyDataHeadSize];
    KwPlatformCopyDataEncode(
        {kMagic, WM_COPYDATA, static_cast<uint64_t>(aWParam), static_cast<uint64_t>(copy->dwData), copy->cbData}, head);
    LRESULT result = 0;
    bool sent = WriteAll(fd, head, sizeof(head)) && WriteAll(fd, copy->lpData, copy->cbData);
    if (!sent) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    } else {
        // The deadline is fixed before the wait shows, so a clock moved meanwhile still counts.
        ULONGLONG deadline = GetTickCount64() + g_TimeoutMs.load();
        g_Waiting.fetch_add(1);
        DWORD wait = WAIT_TIMEOUT;
        for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
            wait = KwPlatformWaitObjectsOrFd(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), fd, POLLIN);
            if (wait != WAIT_TIMEOUT)
                break;
        }
        g_Waiting.fetch_sub(1);
        unsigned char answer[8];
        if (wait != WAIT_OBJECT_0) {
            SetLastError(ERROR_TIMEOUT);
        } else if (!ReadAll(fd, answer, sizeof(answer))) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        } else {
            result = static_cast<LRESULT>(Get64(answer));
            SetLastError(ERROR_SUCCESS);
        }
    }
    close(fd);
    return result;
}

void KwPlatformSetCopyDataTimeout(DWORD aMilliseconds)
{
    g_TimeoutMs.store(aMilliseconds);
}

unsigned KwPlatformCopyDataRefusals()
{
    return g_Refusals.load();
}

unsigned KwPlatformCopyDataSendsWaiting()
{
    return g_Waiting.load();
}
