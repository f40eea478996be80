#pragma once
// The receive path of the document-sharing units: one received buffer is read as one unit and handed to
// the sink, and the info data of an enrolment unit is walked unit after unit.
//
// A unit is read from its first byte: the head names the class, the archive goes back to the start and the
// unit reads itself whole. Units 21, 23, 24, 27, 40, 41 and 43 are read and handed over; 42 is handed over
// by its head alone; every other type is ignored. A unit that the buffer does not hold whole (a field cut
// short, a length beyond the data) is dropped with one log line; the sink never sees a partly read unit.
//
// Thread: the caller's; the sink is called inside Dispatch, on that thread.
#include "DsPduBase.h"
#include "DsPduEnrollServerInfo.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "ZMArchive.h"

class QSC_EXPORT IDsPduSink
{
public:
    virtual ~IDsPduSink() {}

    // A unit read whole, as the class of its type (see GetPduType), and the archive it came from, positioned
    // right after it: the object of an added annotation follows there and the sink reads it. aEnroll is the
    // enrolment unit whose info data held the unit, else NULL.
    virtual void OnDsPdu(CDsPduBase& aPdu, CZMArchive& aArchive, const CDsPduEnrollServerInfo* aEnroll) = 0;
    // A sub-conference transfer (42): only its type is used, its fields are not read.
    virtual void OnSubConfTransfer(const CDsPduBase& aHead) = 0;

protected:
    IDsPduSink() {}
};

class QSC_EXPORT CDsPduDispatcher
{
public:
    // The most units read from one enrolment unit's info data.
    static constexpr DWORD MAX_ENROLL_UNITS = 5000;

    // Reads aData (aLength bytes, not copied, not changed) as one unit and hands it to aSink; an enrolment
    // unit whose attention is not 1 is followed by the units of its info data. 0 when handed over or
    // ignored; 10008 for a null buffer; 10001 for a unit not held whole; 10007 without memory (each with one
    // log line).
    static int Dispatch(const BYTE* aData, DWORD aLength, IDsPduSink& aSink);
    // The units of aEnroll's info data, one after another until the data ends, at most MAX_ENROLL_UNITS.
    // Stops, with a log line, at a unit that is not held whole or whose type cannot stand in info data.
    // The number of units handed to aSink.
    static DWORD DispatchEnrollData(const CDsPduEnrollServerInfo& aEnroll, IDsPduSink& aSink);
};
