#pragma once
// The chat's result codes and the rule of who may chat: a managing role (host, presenter, assistant) may chat
// publicly and privately; anybody else as far as the privilege bits allow.
#include "KwPlatformTypes.h"

constexpr int kChatNoSession = 123;
constexpr int kChatAttachedAlready = 124;
constexpr DWORD kChatManagingRoles = 0xE0000000u;
constexpr DWORD kChatKnownRoles = 0xF0000000u;
constexpr DWORD kChatPublicRight = 0x00400000u;
constexpr DWORD kChatPrivateRight = 0x00200000u;
constexpr DWORD kChatEnrollFlag = 17;
constexpr DWORD kChatOptSecure = 0x1102;
constexpr DWORD kChatOptEncrypt = 0x1103;

// aPublic true for the public right, false for the private one.
inline bool ChatHasRight(DWORD aRole, DWORD aPrivilege, bool aPublic)
{
    if ((aRole & kChatManagingRoles) != 0)
        return true;
    return (aPrivilege & (aPublic ? kChatPublicRight : kChatPrivateRight)) != 0;
}
