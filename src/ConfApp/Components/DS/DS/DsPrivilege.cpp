/*
 * Answers each check from the words it is given: a host or presenter gets 1 from the numbered
 * checks, others get the tested bit itself. An allowing answer for bit 28 can thus be 0x10000000,
 * so compare with zero and not with 1.
 */
#include "DsPrivilege.h"

namespace {

bool Leads(const CDsRoleWords& aWords)
{
    return (aWords.m_nRole & (kDsRoleHost | kDsRolePresenter)) != 0;
}

uint32_t Bit(const CDsRoleWords& aWords, int aBit)
{
    return Leads(aWords) ? 1u : aWords.m_nPrivilege & (1u << aBit);
}

} // namespace

uint32_t CheckDsPrivilege25(const CDsRoleWords& aWords)
{
    return Bit(aWords, 25);
}

uint32_t CheckDsPrivilege26(const CDsRoleWords& aWords)
{
    return Bit(aWords, 26);
}

uint32_t CheckDsPrivilege27(const CDsRoleWords& aWords)
{
    return Bit(aWords, 27);
}

uint32_t CheckDsPrivilege28(const CDsRoleWords& aWords)
{
    return Bit(aWords, 28);
}

uint32_t CheckDsDrawPrivilege(const CDsRoleWords& aWords)
{
    // The block is tested before the roles, so it stops a host or presenter too.
    if (aWords.m_bBlocked)
        return 0;
    if (Leads(aWords))
        return 1;
    if (aWords.m_nRole & kDsRoleAudience)
        return 0;
    return aWords.m_nPrivilege & (1u << 28);
}
