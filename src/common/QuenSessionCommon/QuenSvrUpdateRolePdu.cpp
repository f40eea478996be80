/*
 * Ties the shared participant-value unit to the role type code; the old and new role travel in the
 * base class's two value fields.
 */
#include "QuenSvrUpdateRolePdu.h"

CQuenSvrUpdateRolePdu::CQuenSvrUpdateRolePdu() : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_ROLE) {}

CQuenSvrUpdateRolePdu::CQuenSvrUpdateRolePdu(const CQuenSID& aSrc, const CQuenSID& aDst, const CQuenSID& aUpdatedID,
                                             DWORD aOldRole, DWORD aNewRole)
    : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_ROLE, aSrc, aDst, aUpdatedID, aOldRole, aNewRole)
{}

CQuenSvrUpdateRolePdu::~CQuenSvrUpdateRolePdu() {}
