/*
 * Turns stored ids into objects through the document's lookup page, returning null unless the type
 * matches too, which is what makes a caller's static_cast valid.
 */
#include "records/QDXRecordRefs.h"

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXBrush.h"

CQDXIDObject* QDXFindRecord(CQDXDocument* aDocument, DWORD aId, BYTE aType)
{
    if (aDocument == nullptr || aId == kQDXNoRecord)
        return nullptr;
    CQDXPage* page = aDocument->GetLookupPage();
    CQDXIDObject* found = page != nullptr ? page->GetObjectByID(aId) : nullptr;
    return found != nullptr && found->GetType() == aType ? found : nullptr;
}

const CQDXBrush* QDXResolveBrush(CQDXDocument* aDocument, DWORD aId, std::unique_ptr<CQDXBrush>& aInline)
{
    if (aId == kQDXNoRecord)
        return nullptr;
    // kQDXNoRecord also lies in this range, so it must be tested first. 0xFE0000FF gives a brush
    // of 0x0000FF, valid only while aInline holds it.
    if (aId >= kQDXInlineBrush) {
        aInline = std::make_unique<CQDXBrush>(aId & 0xFFFFFFu);
        return aInline.get();
    }
    return static_cast<CQDXBrush*>(QDXFindRecord(aDocument, aId, 33));
}
