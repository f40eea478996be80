#pragma once
// Thin wrappers over WinSock socket handles.
//
// Every failure is reported the same way: the result is -1 and the WinSock error of the failed call is in the C
// runtime's errno, where the caller reads it for its log line. Other results are the WinSock call's own.
//
// Ownership: a wrapper holds a handle value; copies copy the value (no duplication) and the owner closes it once.
// Threads: no locking; a wrapper belongs to one thread (the network thread in practice).
#include "KwFrameworkExport.h"
#include "KwInetAddr.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwPlatformWinsock.h"
#include "KwReactorInterface.h"

// Gather/scatter descriptors (KwIovec, KwMessageBlock.h) have the WinSock buffer descriptor layout and are passed
// to the socket calls as they are.
static_assert(sizeof(KwIovec) == sizeof(WSABUF), "KwIovec must have the WinSock descriptor layout");
static_assert(offsetof(KwIovec, iov_base) == offsetof(WSABUF, buf), "KwIovec must have the WinSock descriptor layout");

class KW_FRAMEWORK_EXPORT KW_IPC_SAP
{
public:
    enum
    {
        NON_BLOCK = 0
    };

    KW_IPC_SAP() : m_Handle(KW_INVALID_HANDLE) {}

    KW_HANDLE GetHandle() const { return m_Handle; }
    void SetHandle(KW_HANDLE aNewHandle) { m_Handle = aNewHandle; }

    // NON_BLOCK: non-blocking mode. Any other value logs and gives -1 (mode unchanged).
    int Enable(int aValue) const;
    // NON_BLOCK: back to blocking mode. Any other value logs and gives -1.
    int Disable(int aValue) const;
    // The socket control call; aArg points at a ULONG (32 bits), e.g. FIONREAD.
    int Control(int aCmd, void* aArg) const;

protected:
    KW_HANDLE m_Handle;
};

class KW_FRAMEWORK_EXPORT CKwSocketBase : public KW_IPC_SAP
{
public:
    // Closes a held handle (as Close(0)), creates a socket and, unless aFamily is AF_UNIX or aReuseAddr is 0,
    // sets SO_REUSEADDR. 0, or -1 with no handle left and errno the first failure.
    [[nodiscard]] int Open(int aFamily, int aType, int aProtocol, BOOL aReuseAddr);
    // 0 and nothing when no handle is held. Reason 0 shuts down the sending direction first (its failure only
    // sets errno). Always ends without a handle; -1 when the close itself failed.
    int Close(int aReason = 0);

    int SetOption(int aLevel, int aOption, const void* aOptval, int aOptlen) const;
    int GetOption(int aLevel, int aOption, void* aOptval, int* aOptlen) const;

    // Bytes received (0 at an orderly end), or -1.
    [[nodiscard]] int Recv(char* aBuf, DWORD aLen, int aFlag = 0) const;
    // Scatter receive into aIov[0..aCount), flags 0.
    [[nodiscard]] int RecvV(KwIovec aIov[], DWORD aCount) const;
    [[nodiscard]] int Send(const char* aBuf, DWORD aLen, int aFlag = 0) const;
    // Gather send of aIov[0..aCount), flags 0.
    [[nodiscard]] int SendV(const KwIovec aIov[], DWORD aCount) const;

    // Write the system's address into the socket-address part of aAddr (its host name is left as it was).
    int GetLocalAddr(CKwInetAddr& aAddr) const;
    int GetRemoteAddr(CKwInetAddr& aAddr) const;

protected:
    CKwSocketBase() {}
    // Close(0).
    ~CKwSocketBase();
    int CloseWriter();
};

// TCP.
class KW_FRAMEWORK_EXPORT CKwSocketStream : public CKwSocketBase
{
public:
    CKwSocketStream() {}
    ~CKwSocketStream();

    [[nodiscard]] int Open(BOOL aReuseAddr = FALSE);
    // Then binds to aLocal; a failed bind closes the socket and gives -1 with the bind's error in errno.
    [[nodiscard]] int Open(BOOL aReuseAddr, const CKwInetAddr& aLocal);
    int CloseReader();
};

// UDP.
class KW_FRAMEWORK_EXPORT CKwSocketDgram : public CKwSocketBase
{
public:
    CKwSocketDgram() {}
    ~CKwSocketDgram();

    // Opens without address reuse and binds to aLocal; a failed bind closes the socket, -1 with errno kept.
    [[nodiscard]] int Open(const CKwInetAddr& aLocal);
    // Bytes received; the sender's address written into aAddr's socket-address part.
    [[nodiscard]] int RecvFrom(char* aBuf, DWORD aLen, CKwInetAddr& aAddr, int aFlag = 0) const;
    [[nodiscard]] int SendTo(const char* aBuf, DWORD aLen, const CKwInetAddr& aAddr, int aFlag = 0) const;
    // Gather send to aAddr, flags 0.
    [[nodiscard]] int SendVTo(const KwIovec aIov[], DWORD aCount, const CKwInetAddr& aAddr) const;
};
