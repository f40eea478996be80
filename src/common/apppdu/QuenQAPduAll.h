#pragma once
// Every Q&A unit, and the visit that calls an operation on the class a unit's type names (the units' Encode,
// Decode and GetLength are not virtual).
#include "AppPduVisit.h"
#include "QuenQAPdu.h"
#include "QuenQAPduBase.h"
#include "QuenQAPduEx.h"
#include "QuenQAPduOption.h"

// aFunc(unit) with the unit as the class of its type, or as the base for a type that names no unit. Only
// for units of that class: the factory makes them so.
template <class Base, class Func>
decltype(auto) QuenQAPduVisit(Base& aPdu, Func&& aFunc)
{
    switch (aPdu.GetType()) {
    case QUEN_QA_PDU:
        return aFunc(AppPduAs<CQuenQAPdu>(aPdu));
    case QUEN_QA_PDU_EX:
        return aFunc(AppPduAs<CQuenQAPduEx>(aPdu));
    case QUEN_QA_PDU_OPTION:
        return aFunc(AppPduAs<CQuenQAPduOption>(aPdu));
    default:
        return aFunc(aPdu);
    }
}
