/*
 * Turns a received buffer into unit objects and passes them to a sink. ReadDsPdu looks at the
 * head, creates the class for its type and lets it read itself from its first byte. Dispatch hands
 * over an enrolment unit first and then, unless its attention is 1, DispatchEnrollData reads the
 * units in its info data the same way. The units belong to this code and are deleted after the
 * sink returns, so a sink must not keep the reference.
 */
#include "DsPduDispatcher.h"

#include <memory>
#include <new>

#include "DsPduAll.h"
#include "KwError.h"
#include "KwLog.h"

namespace {

// The units that are read whole; NULL for the others (aKnown false) or without memory (aKnown true).
CDsPduBase* CreateDsPduToRead(WORD aType, bool& aKnown)
{
    aKnown = true;
    switch (aType) {
    case DS_PDU_ENROLL_SERVER_INFO:
        return new (std::nothrow) CDsPduEnrollServerInfo();
    case DS_PDU_PD_PAGE:
        // Starts with type 0, like unit 40 below; reading the head sets the real type.
        return new (std::nothrow) CDsPduPDPage();
    case DS_PDU_ANNOTATION:
        return new (std::nothrow) CDsPduAnnotation();
    case DS_PDU_PRIVILEGE:
        return new (std::nothrow) CDsPduPrivilege();
    case DS_PDU_PD_DOCUMENT_V25:
        return new (std::nothrow) CDsPduPDDocumentV25();
    case DS_PDU_PD_PAGE_V25:
        return new (std::nothrow) CDsPduPDPageV25();
    case DS_PDU_SYNC_V25:
        return new (std::nothrow) CDsPduSyncV25();
    // Types 22, 25, 26, 39 and 42 end here together with the undefined ones.
    default:
        aKnown = false;
        return NULL;
    }
}

// Reads the unit at the archive's position whole. 0 and the unit; 10001 when it is not held whole, 10007
// without memory, 10011 for a type that is not read (aUnit NULL in every failure). aType gets the type.
int ReadDsPdu(CZMArchive& aArchive, std::unique_ptr<CDsPduBase>& aUnit, WORD& aType)
{
    aUnit.reset();
    // Not always 0: in info data a unit starts where the reading of the one before ended.
    const LONG lStart = aArchive.Tell();
    CDsPduBase head;
    head.SerializeFromArchive(aArchive);
    aType = head.GetPduType();
    if (!aArchive.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    aArchive.Seek(CZMArchive::ZM_SEEK_BEGIN, lStart);
    bool bKnown = false;
    std::unique_ptr<CDsPduBase> unit(CreateDsPduToRead(aType, bKnown));
    // Tested before the pointer, which is NULL both for a type that is not read and without
    // memory.
    if (!bKnown) {
        return KW_ERROR_NOT_FOUND;
    }
    if (!unit) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // Only logged: the type 23 unit is still read and handed over.
    if (aType == DS_PDU_PD_PAGE) {
        KW_ERROR_TRACE("CDsRemoteView::TranslatePDU. Now current version is Conference 2.5, this PDU is not "
                       "belonging to conf2.5");
    }
    unit->SerializeFromArchive(aArchive);
    if (!aArchive.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    aUnit = std::move(unit);
    return KW_OK;
}

} // namespace

int CDsPduDispatcher::Dispatch(const BYTE* aData, DWORD aLength, IDsPduSink& aSink)
{
    if (aData == NULL) {
        KW_ERROR_TRACE("CDsPduDispatcher::Dispatch, no data");
        return KW_ERROR_INVALID_ARG;
    }
    // Read only: the archive never writes over a buffer it does not own.
    CZMMemArchive archive(const_cast<BYTE*>(aData), aLength, 0);
    std::unique_ptr<CDsPduBase> unit;
    WORD wType = 0;
    const int rv = ReadDsPdu(archive, unit, wType);
    if (rv == KW_ERROR_NOT_FOUND) {
        if (wType == DS_PDU_SUBCONF_TRANSFER_V25) {
            // The head read in ReadDsPdu was local to it, so it is read again to give the sink the
            // version and sender along with the type.
            CDsPduBase head(wType);
            archive.Seek(CZMArchive::ZM_SEEK_BEGIN, 0);
            head.SerializeFromArchive(archive);
            aSink.OnSubConfTransfer(head);
        }
        return KW_OK;
    }
    if (rv != KW_OK) {
        KW_ERROR_TRACE("CDsPduDispatcher::Dispatch, unit dropped, type=" << static_cast<unsigned>(wType)
                                                                         << " len=" << aLength << " rv=" << rv);
        return rv;
    }
    aSink.OnDsPdu(*unit, archive, NULL);
    if (wType == DS_PDU_ENROLL_SERVER_INFO) {
        // wType also chose the class in CreateDsPduToRead, so the cast matches the object.
        const CDsPduEnrollServerInfo& enroll = static_cast<const CDsPduEnrollServerInfo&>(*unit);
        if (enroll.GetAttention() != 1) {
            DispatchEnrollData(enroll, aSink);
        }
    }
    return KW_OK;
}

DWORD CDsPduDispatcher::DispatchEnrollData(const CDsPduEnrollServerInfo& aEnroll, IDsPduSink& aSink)
{
    if (aEnroll.GetInfoData() == NULL) {
        return 0;
    }
    CZMMemArchive archive(aEnroll.GetInfoData(), aEnroll.GetDataLength(), 0);
    DWORD dwCount = 0;
    while (archive.GetRemaining() != 0) {
        // Reached only with bytes left over: exactly 5000 units that fill the data end the loop
        // without this warning.
        if (dwCount == MAX_ENROLL_UNITS) {
            KW_WARNING_TRACE("CDsPduDispatcher::DispatchEnrollData, stopped after "
                             << dwCount << " units, left=" << archive.GetRemaining());
            break;
        }
        std::unique_ptr<CDsPduBase> unit;
        WORD wType = 0;
        const LONG lStart = archive.Tell();
        int rv = ReadDsPdu(archive, unit, wType);
        // An enrolment unit does not nest.
        if (rv == KW_OK && wType == DS_PDU_ENROLL_SERVER_INFO) {
            rv = KW_ERROR_NOT_FOUND;
        }
        // Unlike in Dispatch, a type that is not read ends the walk: the head carries no unit
        // length, so the start of the next unit is unknown.
        if (rv != KW_OK) {
            KW_ERROR_TRACE("CDsPduDispatcher::DispatchEnrollData, bad unit, type=" << static_cast<unsigned>(wType)
                                                                                   << " at=" << lStart << " rv=" << rv);
            break;
        }
        // The next unit is read from where the sink leaves the archive. After an added annotation
        // the sink must therefore consume the whole object, or its bytes are taken for a head.
        aSink.OnDsPdu(*unit, archive, &aEnroll);
        ++dwCount;
    }
    return dwCount;
}
