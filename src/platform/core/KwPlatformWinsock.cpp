#include "KwPlatformWinsock.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformMsgQueueHooks.h"
#include "internal/KwPlatformWinsockNative.h"

namespace {

// --- start-up ------------------------------------------------------------------------------------------------------

struct CKwStartup
{
    std::mutex m_Mutex;
    int m_Count = 0;
    int m_FailWith = 0;
    WORD m_Grant = 0;
};

CKwStartup& Startup()
{
    static CKwStartup* startup = new CKwStartup;
    return *startup;
}

bool Started()
{
    CKwStartup& s = Startup();
    std::lock_guard<std::mutex> lock(s.m_Mutex);
    return s.m_Count > 0;
}

int FailWsa(int aError)
{
    WSASetLastError(aError);
    return SOCKET_ERROR;
}

std::vector<CKwNativeBuffer> ToNative(const WSABUF* aBuffers, DWORD aCount)
{
    std::vector<CKwNativeBuffer> out(aCount);
    for (DWORD i = 0; i < aCount; ++i) {
        out[i].m_Data = aBuffers[i].buf;
        out[i].m_Length = aBuffers[i].len;
    }
    return out;
}

// --- host look-ups -------------------------------------------------------------------------------------------------

struct CKwFakeHost
{
    std::vector<ULONG> m_Addrs;
    int m_Error = 0;
    DWORD m_Delay = 0;
};

enum class EKwLookupState
{
    Queued,
    Running,
    Done,
    Cancelled
};

struct CKwLookup
{
    uintptr_t m_Id = 0;
    HWND m_Hwnd = nullptr;
    UINT m_Message = 0;
    std::string m_Name;
    char* m_Buf = nullptr;
    int m_BufLen = 0;
    EKwLookupState m_State = EKwLookupState::Queued;
};

struct CKwResolver
{
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::map<std::string, CKwFakeHost> m_Fake;
    bool m_FakeOnly = false;
    int m_Count = 0;
    std::deque<std::shared_ptr<CKwLookup>> m_Queue;
    std::map<uintptr_t, std::shared_ptr<CKwLookup>> m_Requests; // queued or running
    uintptr_t m_NextId = 0x4000;
    bool m_WorkerStarted = false;
};

CKwResolver& Resolver();

// Look-ups for a window that is gone end without an answer.
class CKwLookupWindowObserver : public IKwWindowGoneObserver
{
public:
    void OnWindowGone(HWND aWindow) override
    {
        CKwResolver& r = Resolver();
        {
            std::lock_guard<std::mutex> lock(r.m_Mutex);
            for (auto it = r.m_Requests.begin(); it != r.m_Requests.end();) {
                if (it->second->m_Hwnd == aWindow) {
                    it->second->m_State = EKwLookupState::Cancelled;
                    it = r.m_Requests.erase(it);
                } else {
                    ++it;
                }
            }
        }
        r.m_Wake.notify_all();
    }
};

// Never destroyed: the worker thread may still use it while the process ends.
CKwResolver& Resolver()
{
    static CKwResolver* resolver = [] {
        KwPlatformAddWindowGoneObserver(new CKwLookupWindowObserver);
        return new CKwResolver;
    }();
    return *resolver;
}

// One look-up; aDelayed tells whether a fake entry's delay applies (the asynchronous look-up only).
// Called without the resolver's lock; the wait of a delayed fake answer ends early when the request is cancelled.
int Lookup(const std::string& aName, std::vector<ULONG>& aAddrs, std::string& aCanonical,
           const std::shared_ptr<CKwLookup>& aRequest)
{
    CKwResolver& r = Resolver();
    CKwFakeHost fake;
    bool isFake = false;
    bool fakeOnly;
    {
        std::unique_lock<std::mutex> lock(r.m_Mutex);
        r.m_Count++;
        auto it = r.m_Fake.find(aName);
        if (it != r.m_Fake.end()) {
            fake = it->second;
            isFake = true;
        }
        fakeOnly = r.m_FakeOnly;
        if (isFake && aRequest && fake.m_Delay > 0) {
            r.m_Wake.wait_for(lock, std::chrono::milliseconds(KwPlatformScaleWait(fake.m_Delay)),
                              [&] { return aRequest->m_State == EKwLookupState::Cancelled; });
        }
    }
    if (isFake) {
        aCanonical = aName;
        aAddrs = fake.m_Addrs;
        if (fake.m_Error != 0) {
            aAddrs.clear();
            return fake.m_Error;
        }
        return aAddrs.empty() ? WSANO_DATA : 0;
    }
    if (fakeOnly) {
        return WSAHOST_NOT_FOUND;
    }
    return KwNativeResolve(aName.c_str(), aAddrs, aCanonical);
}

// Packs a hostent and everything it points to into aBuf; gives the bytes needed (written only when they fit).
size_t PackHostent(const std::string& aName, const std::vector<ULONG>& aAddrs, char* aBuf, size_t aBufLen)
{
    const size_t ptr = sizeof(char*);
    size_t offAliases = (sizeof(hostent) + ptr - 1) / ptr * ptr;
    size_t offList = offAliases + ptr;
    size_t offAddrs = offList + (aAddrs.size() + 1) * ptr;
    size_t offName = offAddrs + aAddrs.size() * sizeof(ULONG);
    size_t need = offName + aName.size() + 1;
    if (aBuf == nullptr || need > aBufLen) {
        return need;
    }
    std::memset(aBuf, 0, need);
    hostent h{};
    h.h_name = aBuf + offName;
    h.h_aliases = reinterpret_cast<char**>(aBuf + offAliases);
    h.h_addrtype = AF_INET;
    h.h_length = sizeof(ULONG);
    h.h_addr_list = reinterpret_cast<char**>(aBuf + offList);
    std::memcpy(aBuf, &h, sizeof h);
    for (size_t i = 0; i < aAddrs.size(); ++i) {
        char* addr = aBuf + offAddrs + i * sizeof(ULONG);
        std::memcpy(addr, &aAddrs[i], sizeof(ULONG));
        std::memcpy(aBuf + offList + i * ptr, &addr, ptr);
    }
    std::memcpy(aBuf + offName, aName.c_str(), aName.size() + 1);
    return need;
}

void ResolverWorker()
{
    CKwResolver& r = Resolver();
    for (;;) {
        std::shared_ptr<CKwLookup> request;
        {
            std::unique_lock<std::mutex> lock(r.m_Mutex);
            r.m_Wake.wait(lock, [&] { return !r.m_Queue.empty(); });
            request = r.m_Queue.front();
            r.m_Queue.pop_front();
            if (request->m_State == EKwLookupState::Cancelled) {
                continue;
            }
            request->m_State = EKwLookupState::Running;
        }
        std::vector<ULONG> addrs;
        std::string canonical;
        int error = Lookup(request->m_Name, addrs, canonical, request);
        std::lock_guard<std::mutex> lock(r.m_Mutex);
        r.m_Requests.erase(request->m_Id);
        if (request->m_State == EKwLookupState::Cancelled) {
            continue;
        }
        request->m_State = EKwLookupState::Done;
        size_t need = 0;
        if (error == 0) {
            need = PackHostent(canonical, addrs, request->m_Buf, static_cast<size_t>(request->m_BufLen));
            if (need > static_cast<size_t>(request->m_BufLen)) {
                error = WSAENOBUFS;
            }
        }
        // Under the lock, so that a cancel that returned has seen neither the buffer written nor the message.
        PostMessageA(request->m_Hwnd, request->m_Message, static_cast<WPARAM>(request->m_Id),
                     WSAMAKEASYNCREPLY(std::min<size_t>(need, 0xFFFF), error));
    }
}

struct CKwHostentArea
{
    hostent m_Entry{};
    std::string m_Name;
    std::vector<ULONG> m_Addrs;
    std::vector<char*> m_List;
    char* m_NoAliases = nullptr;
};
thread_local CKwHostentArea t_Hostent;
thread_local char t_NtoaBuffer[16];

bool ParsePart(const char*& aText, ULONG* aValue)
{
    const char* p = aText;
    unsigned long long value = 0;
    int base = 10;
    if (*p == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (!std::isxdigit(static_cast<unsigned char>(*p))) {
            return false;
        }
    } else if (*p == '0') {
        base = 8;
    }
    if (!std::isxdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    for (; *p != '\0' && *p != '.'; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') {
            digit = *p - '0';
        } else if (base == 16 && std::isxdigit(static_cast<unsigned char>(*p))) {
            digit = std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10;
        } else {
            return false;
        }
        if (digit >= base) {
            return false;
        }
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    *aValue = static_cast<ULONG>(value);
    aText = p;
    return true;
}

} // namespace

// --- start-up and errors -----------------------------------------------------------------------------------------

int WSAStartup(WORD aVersionRequested, LPWSADATA aData)
{
    CKwStartup& s = Startup();
    std::lock_guard<std::mutex> lock(s.m_Mutex);
    if (s.m_FailWith != 0) {
        return s.m_FailWith;
    }
    if (aData == nullptr) {
        return WSAEFAULT;
    }
    BYTE major = LOBYTE(aVersionRequested);
    BYTE minor = HIBYTE(aVersionRequested);
    if (major < 1) {
        return WSAVERNOTSUPPORTED;
    }
    WORD granted = aVersionRequested;
    if (major > 2 || (major == 2 && minor > 2)) {
        granted = MAKEWORD(2, 2);
    }
    if (s.m_Grant != 0) {
        granted = s.m_Grant;
    }
    std::memset(aData, 0, sizeof *aData);
    aData->wVersion = granted;
    aData->wHighVersion = MAKEWORD(2, 2);
    aData->iMaxSockets = 0;
    aData->iMaxUdpDg = 0;
    std::snprintf(aData->szDescription, sizeof aData->szDescription, "WinSock 2.2 over BSD sockets");
    std::snprintf(aData->szSystemStatus, sizeof aData->szSystemStatus, "Running");
    s.m_Count++;
    return 0;
}

int WSACleanup()
{
    CKwStartup& s = Startup();
    std::lock_guard<std::mutex> lock(s.m_Mutex);
    if (s.m_Count == 0) {
        return FailWsa(WSANOTINITIALISED);
    }
    s.m_Count--;
    return 0;
}

int WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

void WSASetLastError(int aError)
{
    SetLastError(static_cast<DWORD>(aError));
}

// --- sockets -------------------------------------------------------------------------------------------------------

SOCKET socket(int aFamily, int aType, int aProtocol)
{
    if (!Started()) {
        WSASetLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    uintptr_t s = KwNativeSocket(aFamily, aType, aProtocol);
    return s == 0 ? INVALID_SOCKET : static_cast<SOCKET>(s);
}

int closesocket(SOCKET aSocket)
{
    return KwNativeCloseSocket(aSocket);
}

int bind(SOCKET aSocket, const sockaddr* aName, int aNameLen)
{
    return KwNativeBind(aSocket, aName, aNameLen);
}

int listen(SOCKET aSocket, int aBacklog)
{
    return KwNativeListen(aSocket, aBacklog);
}

SOCKET accept(SOCKET aSocket, sockaddr* aAddr, int* aAddrLen)
{
    uintptr_t s = KwNativeAccept(aSocket, aAddr, aAddrLen);
    return s == 0 ? INVALID_SOCKET : static_cast<SOCKET>(s);
}

int connect(SOCKET aSocket, const sockaddr* aName, int aNameLen)
{
    return KwNativeConnect(aSocket, aName, aNameLen);
}

int send(SOCKET aSocket, const char* aBuf, int aLen, int aFlags)
{
    if (aLen < 0 || (aBuf == nullptr && aLen > 0)) {
        return FailWsa(WSAEFAULT);
    }
    CKwNativeBuffer buffer{const_cast<char*>(aBuf), static_cast<size_t>(aLen)};
    return KwNativeSend(aSocket, &buffer, 1, aFlags, nullptr, 0);
}

int recv(SOCKET aSocket, char* aBuf, int aLen, int aFlags)
{
    if (aLen < 0 || (aBuf == nullptr && aLen > 0)) {
        return FailWsa(WSAEFAULT);
    }
    CKwNativeBuffer buffer{aBuf, static_cast<size_t>(aLen)};
    return KwNativeRecv(aSocket, &buffer, 1, aFlags, nullptr, nullptr, nullptr);
}

int sendto(SOCKET aSocket, const char* aBuf, int aLen, int aFlags, const sockaddr* aTo, int aToLen)
{
    if (aLen < 0 || (aBuf == nullptr && aLen > 0)) {
        return FailWsa(WSAEFAULT);
    }
    CKwNativeBuffer buffer{const_cast<char*>(aBuf), static_cast<size_t>(aLen)};
    return KwNativeSend(aSocket, &buffer, 1, aFlags, aTo, aToLen);
}

int recvfrom(SOCKET aSocket, char* aBuf, int aLen, int aFlags, sockaddr* aFrom, int* aFromLen)
{
    if (aLen < 0 || (aBuf == nullptr && aLen > 0)) {
        return FailWsa(WSAEFAULT);
    }
    CKwNativeBuffer buffer{aBuf, static_cast<size_t>(aLen)};
    return KwNativeRecv(aSocket, &buffer, 1, aFlags, aFrom, aFromLen, nullptr);
}

int WSASend(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesSent, DWORD aFlags,
            LPWSAOVERLAPPED aOverlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion)
{
    return WSASendTo(aSocket, aBuffers, aBufferCount, aBytesSent, aFlags, nullptr, 0, aOverlapped, aCompletion);
}

int WSASendTo(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesSent, DWORD aFlags,
              const sockaddr* aTo, int aToLen, LPWSAOVERLAPPED aOverlapped,
              LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion)
{
    if (aOverlapped != nullptr || aCompletion != nullptr) {
        return FailWsa(WSAEINVAL);
    }
    if ((aBuffers == nullptr && aBufferCount > 0) || aBytesSent == nullptr) {
        return FailWsa(WSAEFAULT);
    }
    std::vector<CKwNativeBuffer> buffers = ToNative(aBuffers, aBufferCount);
    int n = KwNativeSend(aSocket, buffers.data(), buffers.size(), static_cast<int>(aFlags), aTo, aToLen);
    if (n < 0) {
        return SOCKET_ERROR;
    }
    *aBytesSent = static_cast<DWORD>(n);
    return 0;
}

int WSARecv(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesReceived, LPDWORD aFlags,
            LPWSAOVERLAPPED aOverlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion)
{
    return WSARecvFrom(aSocket, aBuffers, aBufferCount, aBytesReceived, aFlags, nullptr, nullptr, aOverlapped,
                       aCompletion);
}

int WSARecvFrom(SOCKET aSocket, LPWSABUF aBuffers, DWORD aBufferCount, LPDWORD aBytesReceived, LPDWORD aFlags,
                sockaddr* aFrom, int* aFromLen, LPWSAOVERLAPPED aOverlapped,
                LPWSAOVERLAPPED_COMPLETION_ROUTINE aCompletion)
{
    if (aOverlapped != nullptr || aCompletion != nullptr) {
        return FailWsa(WSAEINVAL);
    }
    if ((aBuffers == nullptr && aBufferCount > 0) || aBytesReceived == nullptr || aFlags == nullptr) {
        return FailWsa(WSAEFAULT);
    }
    std::vector<CKwNativeBuffer> buffers = ToNative(aBuffers, aBufferCount);
    size_t truncated = 0;
    int n =
        KwNativeRecv(aSocket, buffers.data(), buffers.size(), static_cast<int>(*aFlags), aFrom, aFromLen, &truncated);
    if (n < 0) {
        if (WSAGetLastError() == WSAEMSGSIZE) {
            *aBytesReceived = static_cast<DWORD>(truncated);
            *aFlags = MSG_PARTIAL;
        }
        return SOCKET_ERROR;
    }
    *aBytesReceived = static_cast<DWORD>(n);
    *aFlags = 0;
    return 0;
}

int ioctlsocket(SOCKET aSocket, LONG aCommand, ULONG* aArg)
{
    return KwNativeIoctl(aSocket, aCommand, aArg);
}

int getsockopt(SOCKET aSocket, int aLevel, int aOptName, char* aOptVal, int* aOptLen)
{
    return KwNativeGetOption(aSocket, aLevel, aOptName, aOptVal, aOptLen);
}

int setsockopt(SOCKET aSocket, int aLevel, int aOptName, const char* aOptVal, int aOptLen)
{
    return KwNativeSetOption(aSocket, aLevel, aOptName, aOptVal, aOptLen);
}

int getsockname(SOCKET aSocket, sockaddr* aName, int* aNameLen)
{
    return KwNativeSocketName(aSocket, aName, aNameLen, false);
}

int getpeername(SOCKET aSocket, sockaddr* aName, int* aNameLen)
{
    return KwNativeSocketName(aSocket, aName, aNameLen, true);
}

int shutdown(SOCKET aSocket, int aHow)
{
    return KwNativeShutdown(aSocket, aHow);
}

int WSAAsyncSelect(SOCKET aSocket, HWND aWindow, UINT aMessage, LONG aEvents)
{
    return KwNativeAsyncSelect(aSocket, aWindow, aMessage, aEvents);
}

// --- names ---------------------------------------------------------------------------------------------------------

int gethostname(char* aName, int aNameLen)
{
    if (!Started()) {
        return FailWsa(WSANOTINITIALISED);
    }
    return KwNativeHostName(aName, aNameLen);
}

hostent* gethostbyname(const char* aName)
{
    if (!Started()) {
        WSASetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    if (aName == nullptr) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    CKwHostentArea& area = t_Hostent;
    std::vector<ULONG> addrs;
    std::string canonical;
    int error = Lookup(aName, addrs, canonical, nullptr);
    if (error != 0) {
        WSASetLastError(error);
        return nullptr;
    }
    area.m_Name = canonical;
    area.m_Addrs = addrs;
    area.m_List.clear();
    for (ULONG& addr : area.m_Addrs) {
        area.m_List.push_back(reinterpret_cast<char*>(&addr));
    }
    area.m_List.push_back(nullptr);
    area.m_NoAliases = nullptr;
    area.m_Entry.h_name = area.m_Name.data();
    area.m_Entry.h_aliases = &area.m_NoAliases;
    area.m_Entry.h_addrtype = AF_INET;
    area.m_Entry.h_length = sizeof(ULONG);
    area.m_Entry.h_addr_list = area.m_List.data();
    return &area.m_Entry;
}

ULONG inet_addr(const char* aText)
{
    if (aText == nullptr || *aText == '\0') {
        return INADDR_NONE;
    }
    ULONG parts[4];
    int count = 0;
    const char* p = aText;
    for (;;) {
        if (count == 4 || !ParsePart(p, &parts[count])) {
            return INADDR_NONE;
        }
        ++count;
        if (*p == '\0') {
            break;
        }
        ++p; // the '.'
    }
    ULONG host;
    switch (count) {
    case 1:
        host = parts[0];
        break;
    case 2:
        if (parts[0] > 0xFF || parts[1] > 0xFFFFFF) {
            return INADDR_NONE;
        }
        host = (parts[0] << 24) | parts[1];
        break;
    case 3:
        if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFFFF) {
            return INADDR_NONE;
        }
        host = (parts[0] << 24) | (parts[1] << 16) | parts[2];
        break;
    default:
        if (parts[0] > 0xFF || parts[1] > 0xFF || parts[2] > 0xFF || parts[3] > 0xFF) {
            return INADDR_NONE;
        }
        host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
        break;
    }
    return htonl(host);
}

char* inet_ntoa(in_addr aAddr)
{
    unsigned char b[4];
    std::memcpy(b, &aAddr.s_addr, sizeof b);
    std::snprintf(t_NtoaBuffer, sizeof t_NtoaBuffer, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return t_NtoaBuffer;
}

HANDLE WSAAsyncGetHostByName(HWND aWindow, UINT aMessage, const char* aName, char* aBuf, int aBufLen)
{
    if (!Started()) {
        WSASetLastError(WSANOTINITIALISED);
        return nullptr;
    }
    if (aName == nullptr || aBuf == nullptr || aBufLen <= 0) {
        WSASetLastError(WSAEFAULT);
        return nullptr;
    }
    if (!IsWindow(aWindow)) {
        WSASetLastError(WSAEINVAL);
        return nullptr;
    }
    CKwResolver& r = Resolver();
    auto request = std::make_shared<CKwLookup>();
    request->m_Hwnd = aWindow;
    request->m_Message = aMessage;
    request->m_Name = aName;
    request->m_Buf = aBuf;
    request->m_BufLen = aBufLen;
    {
        std::lock_guard<std::mutex> lock(r.m_Mutex);
        request->m_Id = r.m_NextId++;
        if (r.m_NextId >= 0x7FFFFFF0u) {
            r.m_NextId = 0x4000;
        }
        r.m_Queue.push_back(request);
        r.m_Requests[request->m_Id] = request;
        if (!r.m_WorkerStarted) {
            r.m_WorkerStarted = true;
            std::thread(&ResolverWorker).detach();
        }
    }
    r.m_Wake.notify_all();
    return reinterpret_cast<HANDLE>(request->m_Id);
}

int WSACancelAsyncRequest(HANDLE aAsyncTaskHandle)
{
    CKwResolver& r = Resolver();
    {
        std::lock_guard<std::mutex> lock(r.m_Mutex);
        auto it = r.m_Requests.find(reinterpret_cast<uintptr_t>(aAsyncTaskHandle));
        if (it == r.m_Requests.end()) {
            uintptr_t id = reinterpret_cast<uintptr_t>(aAsyncTaskHandle);
            return FailWsa(id >= 0x4000 && id < r.m_NextId ? WSAEALREADY : WSAEINVAL);
        }
        it->second->m_State = EKwLookupState::Cancelled;
        r.m_Requests.erase(it);
    }
    r.m_Wake.notify_all();
    return 0;
}

// --- test hooks ----------------------------------------------------------------------------------------------------

void KwPlatformWsaSetStartupBehaviour(int aError, WORD aGrantedVersion)
{
    CKwStartup& s = Startup();
    std::lock_guard<std::mutex> lock(s.m_Mutex);
    s.m_FailWith = aError;
    s.m_Grant = aGrantedVersion;
}

void KwPlatformWsaTestReset()
{
    KwPlatformWsaSetStartupBehaviour(0, 0);
}

int KwPlatformWsaStartupCount()
{
    CKwStartup& s = Startup();
    std::lock_guard<std::mutex> lock(s.m_Mutex);
    return s.m_Count;
}

size_t KwPlatformWsaOpenSocketCount()
{
    return KwNativeOpenSocketCount();
}

int KwPlatformWsaNativeHandle(SOCKET aSocket)
{
    return KwNativeDescriptor(aSocket);
}

void KwPlatformFakeHostSet(const char* aName, const ULONG* aAddrs, int aAddrCount, int aError, DWORD aDelayMs)
{
    if (aName == nullptr) {
        return;
    }
    CKwFakeHost fake;
    for (int i = 0; aAddrs != nullptr && i < aAddrCount; ++i) {
        fake.m_Addrs.push_back(aAddrs[i]);
    }
    fake.m_Error = aError;
    fake.m_Delay = aDelayMs;
    CKwResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.m_Mutex);
    r.m_Fake[aName] = fake;
}

void KwPlatformFakeHostOnly(BOOL aOnly)
{
    CKwResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.m_Mutex);
    r.m_FakeOnly = aOnly != FALSE;
}

void KwPlatformFakeHostClear()
{
    CKwResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.m_Mutex);
    r.m_Fake.clear();
    r.m_FakeOnly = false;
}

int KwPlatformHostLookupCount()
{
    CKwResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.m_Mutex);
    return r.m_Count;
}

void KwPlatformHostLookupCountReset()
{
    CKwResolver& r = Resolver();
    std::lock_guard<std::mutex> lock(r.m_Mutex);
    r.m_Count = 0;
}
