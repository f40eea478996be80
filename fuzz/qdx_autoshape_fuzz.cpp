// Fuzz target: auto-shape geometry and freeform nodes from the input built into paths, or the input as the body of
// a page record whose shape groups (auto shapes, freeforms, pictures) then draw onto a small canvas.
#include <cstdint>
#include <cstring>
#include <vector>

#include "KwGdiDc.h"
#include "engine/QDXDocument.h"
#include "engine/QDXMemArchive.h"
#include "engine/QDXPage.h"
#include "records/QDXIDObject.h"
#include "records/QDXShapeGroup.h"
#include "render/QDXDibSection.h"
#include "shapes/GeometryTable.h"
#include "shapes/PathBuilder.h"

namespace {

// type, flips, width and height (16 bits each), four adjust values, then freeform nodes of 9 bytes.
void BuildGeometry(const uint8_t* aData, size_t aSize)
{
    // The fixed part is 22 bytes: one each for type and flips, two each for width and height, and
    // four 4-byte adjust values. Shorter input is dropped before anything indexes it.
    if (aSize < 22)
        return;
    const int type = aData[0];
    // The remainder holds both sizes to 0..4095, so bytes FF 1F (8191) give 4095. Zero stays
    // possible and is passed on, so the geometry code meets empty shapes too.
    const int width = int(aData[2] | aData[3] << 8) % 4096, height = int(aData[4] | aData[5] << 8) % 4096;
    int stored[4];
    std::memcpy(stored, aData + 6, sizeof(stored));
    int count = 0;
    const int* references = nullptr;
    int formulaCount = 0, pathCount = 0;
    const char* const* formulas = nullptr;
    const char* const* paths = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    // A type the lookup does not accept skips only this block; the freeform nodes further down are
    // built either way.
    if (GetPPTAutoShapeRenderInfo(type, &count, &references, &formulaCount, &formulas, &pathCount, &paths) != 0) {
        // Bit 0x10 of the flips byte chooses whether the adjusts are pinned first, so the scaling
        // below sees both pinned and raw values.
        if ((aData[1] & 0x10) != 0)
            QDXPinAutoShapeAdjusts(type, stored, count);
        double adjusts[4] = {};
        QDXScaleAutoShapeAdjusts(references, stored, count, width, height, adjusts);
        // The extra element keeps the vector non-empty when a shape has no formulas.
        std::vector<double> results(size_t(formulaCount) + 1, 0.0);
        CPPTAutoShapeRender render;
        render.SetFlip(aData[1] & 1, aData[1] & 2);
        // Formulas are evaluated before the path is made, because the path call is handed the same
        // results array.
        render.EvaluateFormulas(formulas, formulaCount, width, height, adjusts, count, results.data());
        render.CreatePathInfo(dc, paths, pathCount, width, height, adjusts, count, results.data(), formulaCount);
    }
    // Leftover bytes that do not fill a node are ignored: 45 bytes give (45 - 22) / 9 = 2 nodes,
    // and exactly 22 give none.
    const size_t nodes = (aSize - 22) / 9;
    std::vector<POINT> points(nodes);
    std::vector<BYTE> commands(nodes);
    for (size_t i = 0; i < nodes; ++i) {
        std::memcpy(&points[i], aData + 22 + i * 9, 8);
        commands[i] = aData[22 + i * 9 + 8];
    }
    CPPTAutoShapeRender freeform;
    freeform.CreateFreeformPathInfo(dc, WORD(nodes), points.data(), commands.data());
    DeleteDC(dc);
}

void DrawGroups(const uint8_t* aData, size_t aSize)
{
    CQDXDocument document;
    CQDXPage page(&document);
    CQDXMemArchive in(aData, DWORD(aSize), false);
    if (!page.SerializeFromArchive(in))
        return;
    document.SetCurrentPage(&page);
    HDC screen = CreateCompatibleDC(nullptr);
    {
        // The inner scope destroys the canvas before the DC it was created from is deleted.
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(96, 72);
        HDC target = canvas.GetDC();
        // The type check is what permits the static_cast, so it must stay in front of it.
        for (const auto& entry : page.GetObjects())
            if (entry.second->GetType() == 80) {
                auto* group = static_cast<CQDXShapeGroup*>(entry.second);
                group->SetOwnerPage(&page);
                group->Draw(&target);
            }
    }
    DeleteDC(screen);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    if (aData[0] & 1)
        DrawGroups(aData + 1, aSize - 1);
    else
        BuildGeometry(aData + 1, aSize - 1);
    return 0;
}
