// Fuzz target: the input as an annotation page record, whose marks are then mapped to page units, drawn through
// the page view's mapping onto a canvas, picked and selected, and written again.
#include <cstdint>
#include <vector>

#include "KwGdiDc.h"
#include "engine/QDXAnnotationPage.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "records/QDXIDObject.h"
#include "render/QDXDibSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CQDXDocument document;
    CQDXAnnotationPage annotations(&document);
    CQDXMemArchive in(aData, DWORD(aSize), false);
    if (!annotations.SerializeFromArchive(in))
        return 0;
    HDC screen = CreateCompatibleDC(nullptr);
    {
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(160, 120);
        HDC target = canvas.GetDC();
        SetMapMode(target, MM_ANISOTROPIC);
        SetWindowExtEx(target, 560000, 560000, nullptr);
        SetViewportExtEx(target, 40000, 40000, nullptr);
        for (CQDXIDObject* record : annotations.GetObjects()) {
            record->Transform(4.0f, 4.0f, 10.0f, 20.0f, 14.0f, 14.0f);
            record->Draw(&target);
            QDXRect r{};
            record->GetRect(&r);
            record->HitTest(r.left, r.top, 0);
        }
        QDXRect changed{};
        annotations.SelectAt(30.0f, 40.0f, 4.0f, 4.0f, 10.0f, 20.0f, 14.0f, 14.0f, &changed);
        std::vector<CQDXIDObject*> selection;
        annotations.GetSelection(&selection);
    }
    DeleteDC(screen);
    CQDXMemArchive out;
    annotations.SerializeToArchive(out);
    return 0;
}
