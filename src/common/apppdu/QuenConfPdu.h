#pragma once
// Every conference control unit, and the visit that calls an operation on the class a unit's type names
// (the units' Encode, Decode and GetLength are not virtual).
#include "AppPduVisit.h"
#include "QuenConfPduBase.h"
#include "QuenChannInfo.h"
#include "QuenConfChannRqst.h"
#include "QuenConfChannRspn.h"
#include "QuenConfMsg.h"
#include "QuenConfNeedCreateSession.h"
#include "QuenConfOptRqst.h"
#include "QuenConfOptRspn.h"
#include "QuenConfTipsInfo.h"
#include "QuenUserInfo.h"
#include "QuenconfRostNum.h"

// aFunc(unit) with the unit as the class of its type, or as the base for a type that names no unit. Only
// for units of that class: the factory makes them so.
template <class Base, class Func>
decltype(auto) QuenConfPduVisit(Base& aPdu, Func&& aFunc)
{
    switch (aPdu.GetType()) {
    case QUEN_CONF_CHANN_RQST:
        return aFunc(AppPduAs<CQuenConfChannRqst>(aPdu));
    case QUEN_CONF_CHANN_RSPN:
        return aFunc(AppPduAs<CQuenConfChannRspn>(aPdu));
    case QUEN_CONF_OPT_RQST:
        return aFunc(AppPduAs<CQuenConfOptRqst>(aPdu));
    case QUEN_CONF_OPT_RSPN:
        return aFunc(AppPduAs<CQuenConfOptRspn>(aPdu));
    case QUEN_CONF_ROSTER_NUMBER:
        return aFunc(AppPduAs<CQuenconfRostNum>(aPdu));
    case QUEN_CONF_TIPS_INFO:
        return aFunc(AppPduAs<CQuenConfTipsInfo>(aPdu));
    case QUEN_CONF_NEED_CREATE_SESSION:
        return aFunc(AppPduAs<CQuenConfNeedCreateSession>(aPdu));
    case QUEN_CONF_MSG:
        return aFunc(AppPduAs<CQuenConfMsg>(aPdu));
    default:
        return aFunc(aPdu);
    }
}
