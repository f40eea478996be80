// Fuzz target: the input as a page body block: the object made by its type
// code, read, decoded and drawn.
#include <cstdint>
#include <memory>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsImfObject.h"
#include "CDsPage.h"
#include "DsCreateObject.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"

// The factory and the object's own read share one archive, so the read goes on from wherever the
// factory left off. An object that reads successfully is measured, resized and drawn into a 64 by
// 48 memory bitmap; application, document, page and device context are static, so inputs share
// them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static CDsApplication app;
    static CDsDocument doc(1, 5, "fuzz.doc");
    static CDsPage page(&doc, &app);
    static HDC dc = [] {
        HDC d = CreateCompatibleDC(nullptr);
        SelectObject(d, CreateBitmap(64, 48, 1, 32, nullptr));
        return d;
    }();
    CDsMemArchive in(aData, aSize);
    std::unique_ptr<CDsIDObject> body(CreateDsObject(in));
    if (!body || body->SerializeFromArchive(in) != 1)
        return 0;
    // The type value alone justifies the static cast.
    if (body->GetObjType() == 2) {
        static_cast<CDsImfObject*>(body.get())->SetEngine(&app.m_ImfEngine);
        app.m_ImfEngine.ResetEngine(&page);
    }
    RECT r;
    body->GetObjectRect(&r);
    body->SetSize(64, 48);
    body->Draw(CDsPaintContext{dc, 0, RECT{0, 0, 64, 48}});
    return 0;
}
