#include "FTPdu.h"

#include <new>

#include "AppPduStream.h"
#include "FTPduAll.h"

namespace {

CFTPdu* CreateFTPduOfType(WORD aType, bool& aKnown)
{
    aKnown = true;
    switch (aType) {
    case FT_PDU_SHARE_FILE_REQUEST:
        return new (std::nothrow) CFTPduShareFileRequest();
    case FT_PDU_SHARE_FILE_RESPONSE:
        return new (std::nothrow) CFTPduShareFileResponse();
    case FT_PDU_FILE_STATUS:
        return new (std::nothrow) CFTPduFileStatus();
    case FT_PDU_FILE_BLOCK:
        return new (std::nothrow) CFTPduFileBlock();
    case FT_PDU_SEARCH_FILE_REQUEST:
        return new (std::nothrow) CFTPduSearchFileRequest();
    case FT_PDU_SEARCH_FILE_RESPONSE:
        return new (std::nothrow) CFTPduSearchFileResponse();
    default:
        aKnown = false;
        return NULL;
    }
}

} // namespace

CFTPdu* CFTPdu::StreamFrom(CKwMessageBlock& aBlock)
{
    return AppPduStreamFrom<CFTPdu>(aBlock, "CFTPdu", &CreateFTPduOfType);
}

WORD CFTPdu::GetPduType(CKwByteStream& aStream)
{
    return AppPduStreamType(aStream, "CFTPdu");
}
