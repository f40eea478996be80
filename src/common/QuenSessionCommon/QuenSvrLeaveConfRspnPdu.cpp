#include "QuenSvrLeaveConfRspnPdu.h"

CQuenSvrLeaveConfRspnPdu::CQuenSvrLeaveConfRspnPdu()
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RSPN, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrLeaveConfRspnPdu::CQuenSvrLeaveConfRspnPdu(const CQuenSID& aSrc, const CQuenSID& aDst)
    : CQuenSvrPduBase(QUEN_PDU_LEAVE_CONF_RSPN, aSrc, aDst, 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrLeaveConfRspnPdu::~CQuenSvrLeaveConfRspnPdu() {}
