/*
 * Ties the shared participant-value unit to the conference user status type code. The constructors
 * only forward that code, the identifiers and the two statuses; encoding, decoding and length come
 * from the base class.
 */
#include "QuenSvrUpdateConfUserStatusPdu.h"

CQuenSvrUpdateConfUserStatusPdu::CQuenSvrUpdateConfUserStatusPdu()
    : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_CONF_USER_STATUS)
{}

CQuenSvrUpdateConfUserStatusPdu::CQuenSvrUpdateConfUserStatusPdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                                 const CQuenSID& aUpdatedID, DWORD aOldStatus,
                                                                 DWORD aNewStatus)
    : CQuenSvrUpdateUserValuePdu(QUEN_PDU_UPDATE_CONF_USER_STATUS, aSrc, aDst, aUpdatedID, aOldStatus, aNewStatus)
{}

CQuenSvrUpdateConfUserStatusPdu::~CQuenSvrUpdateConfUserStatusPdu() {}
