// Fuzz target: the input as a unit a peer or the server sends the document-sharing session, with conference
// encryption on when the first byte is odd; a unit that starts a document first, so that pages and annotations
// have one to land in.
#include <cstdint>
#include <string>

#include "CDsApplication.h"
#include "CDsRemoteView.h"
#include "DsPduAll.h"
#include "KwTestSessionBus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    CKwTestSessionBus bus;
    CKwTestSessionBus::CMember& session = bus.Join(0x01200201);
    session.m_options[4354] = aData[0] & 1;
    CDsApplication app;
    app.m_nNodeID = 0x01200201;
    app.m_QueryPresenter = [] { return 0x01200105u; };
    if (app.Attach(&session) != 0)
        return 0;
    bus.Pump();
    for (UINT type : {1u, 5u, 6u}) {
        CDsPduPDDocumentV25 open(1, 0x01200105, type, 0, type, CKwString("doc"));
        CZMMemArchive archive(4096);
        open.SerializeToArchive(archive);
        app.GetRemoteView()->TranslatePDU(0x01200105, archive.GetBuffer(), archive.GetArchiveSize());
    }
    app.GetRemoteView()->TranslatePDU(aData[0] & 2 ? CKwTestSessionBus::kServerID : 0x01200105, aData + 1,
                                      static_cast<uint32_t>(aSize - 1));
    bus.Pump(1000);
    return 0;
}
