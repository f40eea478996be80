#pragma once
// The privilege checks of the component over the local participant's role word (bit 31 host, bit 30 presenter,
// bit 1 audience), privilege word and drawing block. Non-zero answers allow.
#include <cstdint>

constexpr uint32_t kDsRoleHost = 0x80000000u;
constexpr uint32_t kDsRolePresenter = 0x40000000u;
constexpr uint32_t kDsRoleAudience = 0x00000002u;

struct CDsRoleWords
{
    uint32_t m_nRole = 0;
    uint32_t m_nPrivilege = 0;
    bool m_bBlocked = false; // drawing is blocked for everyone
};

uint32_t CheckDsPrivilege25(const CDsRoleWords& aWords);
uint32_t CheckDsPrivilege26(const CDsRoleWords& aWords);
uint32_t CheckDsPrivilege27(const CDsRoleWords& aWords);
uint32_t CheckDsPrivilege28(const CDsRoleWords& aWords);
uint32_t CheckDsDrawPrivilege(const CDsRoleWords& aWords);
