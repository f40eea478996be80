#pragma once
// The objects behind the handles: a session, a connection, a request (KwInetRequest.h), each kept by the table
// under a small id that is never used again. A child holds its parent, so closing a parent first is harmless.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "KwInet.h"
#include "KwInetSettings.h"
#include "internal/KwInetProxyList.h"

// The credentials prompt's answer (KwInetSetCredentialsPrompt); false without a prompt.
bool KwInetAskCredentials(bool aProxy, const char* aHost, WORD aPort, std::string& aUser, std::string& aPassword);

class CKwInetHandle
{
public:
    enum Kind
    {
        SESSION,
        CONNECTION,
        REQUEST
    };
    explicit CKwInetHandle(Kind aKind) : m_Kind(aKind) {}
    virtual ~CKwInetHandle() = default;
    Kind GetKind() const { return m_Kind; }
    HINTERNET Handle() const { return reinterpret_cast<HINTERNET>((uintptr_t)m_dwId); }

    DWORD m_dwId = 0;
    // Set when the handle is closed (a thread's cached look-up then finds it gone).
    std::atomic<bool> m_bRemoved{false};
    // Time-outs set on this handle (0: the parent's).
    std::atomic<DWORD> m_dwConnectTimeoutMs{0};
    std::atomic<DWORD> m_dwReceiveTimeoutMs{0};

private:
    Kind m_Kind;
};

class CKwInetSession : public CKwInetHandle
{
public:
    CKwInetSession() : CKwInetHandle(SESSION) {}
    std::string m_strAgent;
    CKwInetProxyList m_Proxy;
    bool m_bAsync = false;
    KwInetSettings m_Settings;
    std::atomic<INTERNET_STATUS_CALLBACK> m_Callback{nullptr};
};

class CKwInetConnection : public CKwInetHandle
{
public:
    CKwInetConnection() : CKwInetHandle(CONNECTION) {}
    std::shared_ptr<CKwInetSession> m_pSession;
    std::string m_strHost;
    INTERNET_PORT m_wPort = 0;
    std::string m_strUser, m_strPassword;
};

class CKwInetHandleTable
{
public:
    static CKwInetHandleTable& Instance();

    HINTERNET Add(const std::shared_ptr<CKwInetHandle>& aObject);
    std::shared_ptr<CKwInetHandle> Find(HINTERNET aHandle);
    std::shared_ptr<CKwInetHandle> Remove(HINTERNET aHandle);

    template <class T>
    std::shared_ptr<T> FindAs(HINTERNET aHandle, CKwInetHandle::Kind aKind)
    {
        std::shared_ptr<CKwInetHandle> object = Find(aHandle);
        if (!object || object->GetKind() != aKind)
            return nullptr;
        return std::static_pointer_cast<T>(object);
    }

    // The process's default connect time-out (InternetSetOptionA on a null handle).
    std::atomic<DWORD> m_dwDefaultConnectTimeoutMs{60000};

private:
    std::mutex m_Mutex;
    std::unordered_map<DWORD, std::shared_ptr<CKwInetHandle>> m_Objects;
    std::atomic<DWORD> m_dwNextId{0};
};
