/*
 * Tells whether a roster entry holds at least one of the requested rights; without an entry the
 * answer is no.
 */
#include "RosterPri.h"

bool CRosterPri::bHavePri(DWORD aRights) const
{
    if (m_pRoster == nullptr) {
        return false;
    }
    const DWORD role = m_pRoster->GetRole();
    // Tested before the attendee bit, so a role word with both gets the mask.
    if (role & (ROLE_HOST | ROLE_PRESENTOR | ROLE_ASSISTANT)) {
        return (aRights & ROLE_GRANT_MASK) != 0;
    }
    if (role & ROLE_ATTENDEE) {
        return (aRights & m_pRoster->GetPri()) != 0;
    }
    return false;
}
