// Fuzz target: the input as the body of a page record, its time line loaded and played for three steps onto a
// small canvas (groups, shapes, text boxes, effects and the page's transition).
#include <cstdint>

#include "KwGdiDc.h"
#include "KwPlatformClock.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXTimeLinePlayer.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "render/QDXDibSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool manual = (KwPlatformClockSetManual(true), QDXSetRandomSeed(1), true);
    (void)manual;
    CQDXDocument document;
    CQDXPage* page = document.NewPage(1);
    document.SetCurrentPage(page);
    CQDXMemArchive in(aData, DWORD(aSize), false);
    if (!page->SerializeFromArchive(in))
        return 0;
    HDC screen = CreateCompatibleDC(nullptr);
    {
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(64, 48);
        HDC dc = canvas.GetDC();
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 12240, 6885, nullptr);
        SetViewportExtEx(dc, 64, 48, nullptr);
        CQDXTimeLinePlayer* player = page->GetTimeLinePlayer();
        for (int step = 0; step < 3; ++step) {
            page->Draw(&dc);
            KwPlatformClockAdvance(400);
            player->OnTime();
            page->Draw(&dc);
            player->NextStep();
        }
        player->PreviousStep();
        page->Draw(&dc);
    }
    DeleteDC(screen);
    return 0;
}
