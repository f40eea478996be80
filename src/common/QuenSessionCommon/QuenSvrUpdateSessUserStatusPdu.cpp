/*
 * Ties the shared participant-value unit to the session user status type code. It adds no data of
 * its own: the constructors hand both statuses to the base class, which also encodes, decodes and
 * measures the unit.
 */
#include "QuenSvrUpdateSessUserStatusPdu.h"

CQuenSvrUpdateSessUserStatusPdu::CQuenSvrUpdateSessUserStatusPdu()
    : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_SESS_USER_STATUS)
{}

CQuenSvrUpdateSessUserStatusPdu::CQuenSvrUpdateSessUserStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                                 const CQuenSID& aUpdatedID, DWORD aOldStatus,
                                                                 DWORD aNewStatus)
    : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_SESS_USER_STATUS, aSrc, aDst, aUpdatedID, aOldStatus, aNewStatus)
{}

CQuenSvrUpdateSessUserStatusPdu::~CQuenSvrUpdateSessUserStatusPdu() {}
