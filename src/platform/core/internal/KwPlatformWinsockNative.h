#pragma once
// The system side of the WinSock stand-in (inside kwplatform, not exported): the socket table (WinSock handle ->
// descriptor), the calls on the descriptors, window-message selection state and errno -> WSAE* mapping.
//
// Arguments carry WinSock's values (families, levels, options, flags, commands, 16-byte IPv4 address records);
// this side maps them. Failures return -1 (or 0 for a handle) with the WinSock code set through SetLastError.
// This header includes no socket header of either side, so both KwPlatformWinsock.cpp and the system side use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformTypes.h"

// One buffer of a gather or scatter call.
struct CKwNativeBuffer
{
    void* m_Data;
    size_t m_Length;
};

// 0 for a failure (no WinSock handle is 0).
uintptr_t KwNativeSocket(int aFamily, int aType, int aProtocol);
int KwNativeCloseSocket(uintptr_t aSocket);
int KwNativeBind(uintptr_t aSocket, const void* aAddr, int aAddrLen);
int KwNativeListen(uintptr_t aSocket, int aBacklog);
uintptr_t KwNativeAccept(uintptr_t aSocket, void* aAddr, int* aAddrLen);
int KwNativeConnect(uintptr_t aSocket, const void* aAddr, int aAddrLen);
// Bytes moved, or -1. A datagram cut short by the buffers gives -1 with WSAEMSGSIZE and *aTruncatedBytes set to
// what was stored (NULL allowed).
int KwNativeSend(uintptr_t aSocket, const CKwNativeBuffer* aBuffers, size_t aCount, int aFlags, const void* aTo,
                 int aToLen);
int KwNativeRecv(uintptr_t aSocket, const CKwNativeBuffer* aBuffers, size_t aCount, int aFlags, void* aFrom,
                 int* aFromLen, size_t* aTruncatedBytes);
int KwNativeIoctl(uintptr_t aSocket, LONG aCommand, ULONG* aArg);
int KwNativeGetOption(uintptr_t aSocket, int aLevel, int aName, char* aValue, int* aLength);
int KwNativeSetOption(uintptr_t aSocket, int aLevel, int aName, const char* aValue, int aLength);
int KwNativeSocketName(uintptr_t aSocket, void* aAddr, int* aAddrLen, bool aPeer);
int KwNativeShutdown(uintptr_t aSocket, int aHow);
int KwNativeAsyncSelect(uintptr_t aSocket, HWND aWindow, UINT aMessage, LONG aEvents);

int KwNativeHostName(char* aName, int aLength);
// IPv4 look-up through the system's resolver: 0 with the addresses (network order, no duplicates) and the
// canonical name, or the WinSock error (WSAHOST_NOT_FOUND ...).
int KwNativeResolve(const char* aName, std::vector<ULONG>& aAddrs, std::string& aCanonicalName);

size_t KwNativeOpenSocketCount();
int KwNativeDescriptor(uintptr_t aSocket);
int KwNativeWsaFromErrno(int aErrno);
