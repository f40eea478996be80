/*
 * Wraps the WinSock calls in classes that own one socket handle each and report failure as -1 with
 * the WinSock error code in errno. KW_INVALID_HANDLE in m_Handle marks a closed object; Open
 * closes what was open before, and the destructors close what is left. The stream and datagram
 * classes build on the base Open and add the bind to a local address. Blocking mode is switched
 * separately, through Enable and Disable.
 */
#include "KwSocket.h"

#include <cerrno>

#include "KwLog.h"

namespace {

// KW_INVALID_HANDLE (-1) becomes INVALID_SOCKET, so a call on a closed object fails in WinSock
// instead of reaching another socket.
inline SOCKET ToSocket(KW_HANDLE aHandle)
{
    return (SOCKET)aHandle;
}

// The one failure path of every wrapper: the WinSock error goes to errno.
inline int FailWithWsaError()
{
    errno = WSAGetLastError();
    return -1;
}

// Takes the result of the socket call directly, so nothing runs between the call and
// WSAGetLastError that could replace the error. Other results pass unchanged: 512 received bytes
// stay 512, and 0 stays 0.
inline int Checked(int aResult)
{
    return aResult == SOCKET_ERROR ? FailWithWsaError() : aResult;
}

} // namespace

// ---- KW_IPC_SAP ---------------------------------------------------------------------------------------------

int KW_IPC_SAP::Enable(int aValue) const
{
    if (aValue != NON_BLOCK) {
        KW_ERROR_TRACE("KW_IPC_SAP::Enable, aValue=" << aValue);
        return -1;
    }
    ULONG nNonBlock = 1;
    return Checked(ioctlsocket(ToSocket(m_Handle), FIONBIO, &nNonBlock));
}

// WinSock refuses the return to blocking mode while a WSAAsyncSelect selection is active; the
// selection has to be cancelled first.
int KW_IPC_SAP::Disable(int aValue) const
{
    if (aValue != NON_BLOCK) {
        KW_ERROR_TRACE("KW_IPC_SAP::Disable, aValue=" << aValue);
        return -1;
    }
    ULONG nNonBlock = 0;
    return Checked(ioctlsocket(ToSocket(m_Handle), FIONBIO, &nNonBlock));
}

int KW_IPC_SAP::Control(int aCmd, void* aArg) const
{
    // aArg must point to a ULONG, which the command reads or fills.
    return Checked(ioctlsocket(ToSocket(m_Handle), (LONG)aCmd, static_cast<ULONG*>(aArg)));
}

// ---- CKwSocketBase ------------------------------------------------------------------------------------------

CKwSocketBase::~CKwSocketBase()
{
    Close(0);
}

int CKwSocketBase::Open(int aFamily, int aType, int aProtocol, BOOL aReuseAddr)
{
    Close(0);

    SOCKET hSocket = socket(aFamily, aType, aProtocol);
    if (hSocket == INVALID_SOCKET)
        return FailWithWsaError();
    m_Handle = (KW_HANDLE)hSocket;

    // Address reuse only has an effect when set before bind, so it is done here, ahead of the bind
    // in the derived Open.
    if (aFamily != AF_UNIX && aReuseAddr) {
        int nOne = 1;
        if (SetOption(SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof(nOne)) == -1) {
            // Close overwrites errno: its shutdown fails on a socket that was never connected. The
            // error of SetOption is kept aside and restored for the caller.
            int nError = errno;
            Close(0);
            errno = nError;
            return -1;
        }
    }
    return 0;
}

// Reason 0 shuts down the sending side first; any other value goes straight to closesocket. The
// handle is forgotten even when closesocket fails, so it is never closed twice, and a repeated
// call returns 0.
int CKwSocketBase::Close(int aReason)
{
    if (m_Handle == KW_INVALID_HANDLE)
        return 0;
    if (aReason == 0)
        CloseWriter(); // a failure only sets errno
    int rv = closesocket(ToSocket(m_Handle));
    m_Handle = KW_INVALID_HANDLE;
    return Checked(rv);
}

int CKwSocketBase::CloseWriter()
{
    return Checked(shutdown(ToSocket(m_Handle), SD_SEND));
}

int CKwSocketBase::SetOption(int aLevel, int aOption, const void* aOptval, int aOptlen) const
{
    return Checked(setsockopt(ToSocket(m_Handle), aLevel, aOption, static_cast<const char*>(aOptval), aOptlen));
}

int CKwSocketBase::GetOption(int aLevel, int aOption, void* aOptval, int* aOptlen) const
{
    return Checked(getsockopt(ToSocket(m_Handle), aLevel, aOption, static_cast<char*>(aOptval), aOptlen));
}

// On a stream, 0 means the peer has finished sending. aLen must fit in an int.
int CKwSocketBase::Recv(char* aBuf, DWORD aLen, int aFlag) const
{
    return Checked(recv(ToSocket(m_Handle), aBuf, (int)aLen, aFlag));
}

// KwIovec is handed over as WSABUF, so the two layouts must stay identical. The buffers fill in
// order: 50 bytes into buffers of 12 and 100 put 12 in the first and 38 in the second, and 50 is
// returned.
int CKwSocketBase::RecvV(KwIovec aIov[], DWORD aCount) const
{
    DWORD dwReceived = 0;
    DWORD dwFlags = 0;
    int rv = WSARecv(ToSocket(m_Handle), reinterpret_cast<LPWSABUF>(aIov), aCount, &dwReceived, &dwFlags, NULL, NULL);
    if (rv == SOCKET_ERROR)
        return FailWithWsaError();
    return (int)dwReceived;
}

int CKwSocketBase::Send(const char* aBuf, DWORD aLen, int aFlag) const
{
    return Checked(send(ToSocket(m_Handle), aBuf, (int)aLen, aFlag));
}

// A non-blocking socket may accept less than the buffers hold; the caller continues from the
// returned count.
int CKwSocketBase::SendV(const KwIovec aIov[], DWORD aCount) const
{
    DWORD dwSent = 0;
    // The call only reads the descriptors.
    int rv = WSASend(ToSocket(m_Handle), reinterpret_cast<LPWSABUF>(const_cast<KwIovec*>(aIov)), aCount, &dwSent, 0,
                     NULL, NULL);
    if (rv == SOCKET_ERROR)
        return FailWithWsaError();
    return (int)dwSent;
}

int CKwSocketBase::GetLocalAddr(CKwInetAddr& aAddr) const
{
    // Passed in as the room available; the call overwrites it with the address length, which is
    // not used.
    int nSize = (int)aAddr.GetSize();
    return Checked(getsockname(ToSocket(m_Handle), reinterpret_cast<sockaddr*>(&aAddr.m_SockAddr), &nSize));
}

int CKwSocketBase::GetRemoteAddr(CKwInetAddr& aAddr) const
{
    int nSize = (int)aAddr.GetSize();
    return Checked(getpeername(ToSocket(m_Handle), reinterpret_cast<sockaddr*>(&aAddr.m_SockAddr), &nSize));
}

// ---- CKwSocketStream ----------------------------------------------------------------------------------------

CKwSocketStream::~CKwSocketStream()
{
    // Leaves KW_INVALID_HANDLE behind, so the Close in the base destructor finds nothing to do.
    Close(0);
}

int CKwSocketStream::Open(BOOL aReuseAddr)
{
    return CKwSocketBase::Open(AF_INET, SOCK_STREAM, 0, aReuseAddr);
}

int CKwSocketStream::Open(BOOL aReuseAddr, const CKwInetAddr& aLocal)
{
    if (Open(aReuseAddr) == -1)
        return -1;
    if (bind(ToSocket(m_Handle), reinterpret_cast<const sockaddr*>(aLocal.GetPtr()), (int)aLocal.GetSize()) ==
        SOCKET_ERROR) {
        // Read before Close, whose own socket calls would replace the bind error.
        int nError = WSAGetLastError();
        Close(0);
        errno = nError;
        return -1;
    }
    return 0;
}

int CKwSocketStream::CloseReader()
{
    return Checked(shutdown(ToSocket(m_Handle), SD_RECEIVE));
}

// ---- CKwSocketDgram -----------------------------------------------------------------------------------------

CKwSocketDgram::~CKwSocketDgram()
{
    Close(0);
}

int CKwSocketDgram::Open(const CKwInetAddr& aLocal)
{
    if (CKwSocketBase::Open(AF_INET, SOCK_DGRAM, 0, FALSE) == -1)
        return -1;
    if (bind(ToSocket(m_Handle), reinterpret_cast<const sockaddr*>(aLocal.GetPtr()), (int)aLocal.GetSize()) ==
        SOCKET_ERROR) {
        int nError = WSAGetLastError();
        Close(0);
        errno = nError;
        return -1;
    }
    return 0;
}

// aAddr receives the sender's address. A datagram longer than aLen is cut off and WinSock reports
// an error, so the result is -1.
int CKwSocketDgram::RecvFrom(char* aBuf, DWORD aLen, CKwInetAddr& aAddr, int aFlag) const
{
    int nSize = (int)aAddr.GetSize();
    return Checked(
        recvfrom(ToSocket(m_Handle), aBuf, (int)aLen, aFlag, reinterpret_cast<sockaddr*>(&aAddr.m_SockAddr), &nSize));
}

int CKwSocketDgram::SendTo(const char* aBuf, DWORD aLen, const CKwInetAddr& aAddr, int aFlag) const
{
    return Checked(sendto(ToSocket(m_Handle), aBuf, (int)aLen, aFlag, reinterpret_cast<const sockaddr*>(aAddr.GetPtr()),
                          (int)aAddr.GetSize()));
}

// All buffers together form one datagram, so a header and its payload can be sent without being
// copied together first.
int CKwSocketDgram::SendVTo(const KwIovec aIov[], DWORD aCount, const CKwInetAddr& aAddr) const
{
    DWORD dwSent = 0;
    int rv = WSASendTo(ToSocket(m_Handle), reinterpret_cast<LPWSABUF>(const_cast<KwIovec*>(aIov)), aCount, &dwSent, 0,
                       reinterpret_cast<const sockaddr*>(aAddr.GetPtr()), (int)aAddr.GetSize(), NULL, NULL);
    if (rv == SOCKET_ERROR)
        return FailWithWsaError();
    return (int)dwSent;
}
