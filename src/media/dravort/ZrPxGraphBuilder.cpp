/*
 * Builds a picture conversion as a graph of nodes that deliver rows, then runs it. The builder
 * works on a stack of (node, port) entries: operations take their inputs from the top and leave
 * results there, and after a failure the later ones do nothing. Compile moves the nodes and source
 * bindings into a converter, whose outputs are the stack entries from bottom to top. Convert binds
 * the source planes, prepares the outputs and pulls their rows in an order that depends on which
 * outputs share a node with a row ring. A second converter copies planes without a graph.
 */
#include "ZrPxGraphBuilder.h"

#include <emmintrin.h>

#include <algorithm>

#include "DrCpuInfo.h"
#include "DrMemory.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPxResampleStages.h"
#include "ZrPxScaleStages.h"
#include "ZrPxV210Stages.h"

namespace {

// Bytes ReadRow writes for port 0 of aNode; -1 when it writes more than one port's row.
int64_t DirectRowBytes(ZrPxNode* aNode)
{
    if (auto* stage = dynamic_cast<ZrPxStage*>(aNode)) {
        return stage->Ports() == 1 ? stage->OutputLineBytes() : -1;
    }
    return ZrPxCode_RowBytes(aNode->GetFormatCode(0), aNode->GetWidth(0));
}

// The bytes a row of the output holds.
int64_t OutputRowBytes(const ZrPxGraphEntry& aOut)
{
    return ZrPxCode_RowBytes(aOut.node->GetFormatCode(aOut.port), aOut.node->GetWidth(aOut.port));
}

// Whether an output's rows can be rendered in place into destination rows of aBytes: the node writes no more.
bool WritesInPlace(const ZrPxGraphEntry& aOut, int64_t aBytes)
{
    if (aOut.port != 0) {
        return false;
    }
    const int64_t direct = DirectRowBytes(aOut.node);
    // A clipped rectangle can be narrower than the node's row; rendering in place would then run
    // past its right edge.
    return direct >= 0 && direct <= aBytes;
}

// One destination row from an output: rendered in place (aInPlace, from WritesInPlace once a picture), else fetched
// and copied.
void WriteRow(const ZrPxGraphEntry& aOut, int32_t aRow, uint8_t* aDst, int64_t aBytes, bool aInPlace)
{
    if (aInPlace) {
        aOut.node->ReadRow(aDst, aRow);
        return;
    }
    if (const uint8_t* row = aOut.node->GetRow(aRow, aOut.port)) {
        // The shorter of the two lengths is copied, so neither the fetched row is overread nor the
        // destination row overrun. A null row leaves the destination as it was.
        Zr_FastMemcpy(aDst, row, static_cast<uint32_t>(std::min(aBytes, OutputRowBytes(aOut))));
    }
}

struct Plane
{
    uint8_t* data;
    int32_t pitch;
    int64_t rowBytes;
    int64_t rows;
};

void Finish()
{
    const int32_t level = ZrCpuLevel.load(std::memory_order_relaxed);
    if (level > 2) {
        // Streaming stores are weakly ordered; the fence makes any that the rows used visible
        // before whatever is stored next, such as a flag that the picture is done.
        _mm_sfence();
    }
}

} // namespace

// ---- converter ----

ZrPxConverter::~ZrPxConverter()
{
    // A node is adopted after the nodes it reads, so going backwards destroys readers before their
    // sources.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->Destroy(1);
    }
}

void ZrPxConverter::Destroy(int32_t aFlags)
{
    // Compile puts the object into a pool block with placement new, so the destructor is called by
    // hand; bit 0 of aFlags then decides whether the block is freed as well.
    this->~ZrPxConverter();
    if (aFlags & 1) {
        Zr_MempoolFree(nullptr, this);
    }
}

int32_t ZrPxConverter::Outputs() const
{
    return outputs[2].node ? 3 : (outputs[1].node ? 2 : (outputs[0].node ? 1 : 0));
}

ZrPxConverter::Run ZrPxConverter::ChosenRun() const
{
    // Two outputs are luma and chroma; three are Cr, luma and Cb. An independent output can be
    // drawn from top to bottom by itself, while the interleaved runs keep outputs in step that
    // share a row ring. RUN_L3 is the case where only the two chroma outputs share one.
    switch (Outputs()) {
    case 2:
        return allIndependent ? RUN_P2 : RUN_I2;
    case 3:
        return allIndependent ? RUN_P3 : (lumaIndependent ? RUN_L3 : RUN_I3);
    default:
        return RUN_S;
    }
}

bool ZrPxConverter::Convert(ZrPixmap* aDst, const int32_t* aRect, const ZrPixmap* aSrc)
{
    const int32_t count = Outputs();
    if (aDst == nullptr || aSrc == nullptr || count == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxConverter::Convert: no pixmap or no outputs");
        return false;
    }
    // Binding happens on every call, because the graph is built without plane addresses. A missing
    // source plane is reported before the destination is touched.
    for (const Binding& b : bindings) {
        uint8_t* const planes[3] = {aSrc->data, aSrc->data2, aSrc->data3};
        const int32_t pitches[3] = {aSrc->pitch, aSrc->pitch2, aSrc->pitch3};
        if (b.plane < 0 || b.plane > 2 || planes[b.plane] == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxConverter::Convert: source plane %d is missing", b.plane);
            return false;
        }
        b.binding->Bind(planes[b.plane] + int64_t{b.rowOffset} * pitches[b.plane] + b.byteOffset, pitches[b.plane],
                        aSrc->palette);
    }
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aDst->format));
    // Prepared in the order the runs use them.
    static constexpr int32_t kOrder3[3] = {1, 2, 0};
    for (int32_t i = 0; i < count; ++i) {
        const ZrPxGraphEntry& out = outputs[count == 3 ? kOrder3[i] : i];
        // Every output is prepared before the first row is written, so running out of memory
        // leaves the destination untouched.
        out.node->RequestRows(0, 0);
        if (!out.node->Prepare()) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxConverter::Convert: no memory for the rows of output %d", i);
            return false;
        }
    }
    const Run run = ChosenRun();
    if (run == RUN_S) {
        // A single output is addressed in blocks rather than pixels. With blocks two pixels wide,
        // a rectangle from 3 to 7 widens to blocks 1 to 4, since the left edge rounds down and the
        // right edge rounds up.
        const int64_t bw = std::max(info.blockWidth, 1), bh = std::max(info.blockHeight, 1);
        int64_t left = 0, top = 0, right = ZrPxGeometry::CeilDiv(aDst->width, bw),
                bottom = ZrPxGeometry::CeilDiv(aDst->height, bh);
        if (aRect) {
            left = aRect[0] / bw;
            top = aRect[1] / bh;
            right = ZrPxGeometry::CeilDiv(aRect[2], bw);
            bottom = ZrPxGeometry::CeilDiv(aRect[3], bh);
            if (right < left || bottom < top) {
                return true;
            }
            // Never past the destination's own blocks.
            left = std::max<int64_t>(left, 0);
            top = std::max<int64_t>(top, 0);
            right = std::min(right, ZrPxGeometry::CeilDiv(aDst->width, bw));
            bottom = std::min(bottom, ZrPxGeometry::CeilDiv(aDst->height, bh));
            if (right <= left || bottom <= top) {
                return true;
            }
        }
        if (aDst->data == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxConverter::Convert: the destination has no plane");
            return false;
        }
        const int64_t bytes = (right - left) * info.bytesPerBlock;
        uint8_t* row = aDst->data + top * aDst->pitch + left * info.bytesPerBlock;
        const bool inPlace = WritesInPlace(outputs[0], bytes);
        // Row 0 of the output lands on the rectangle's top block row: the rectangle places the
        // picture and does not select a part of it.
        for (int64_t y = 0; y < bottom - top; ++y, row += aDst->pitch) {
            WriteRow(outputs[0], static_cast<int32_t>(y), row, bytes, inPlace);
        }
        Finish();
        return true;
    }
    const int64_t w = aRect ? std::min(aRect[2], aDst->width) : aDst->width,
                  h = aRect ? std::min(aRect[3], aDst->height) : aDst->height;
    if (aRect && (aRect[2] < aRect[0] || aRect[3] < aRect[1])) {
        return true;
    }
    const int32_t xs = info.chromaShiftX, ys = info.chromaShiftY;
    // Rounding up gives an odd last column its own chroma: 5 pixels at shift 1 need 3 samples, so
    // 6 bytes when chromaBytes is 2.
    const int64_t cw = ZrPxGeometry::CeilShift(std::max<int64_t>(w, 0), xs) * info.chromaBytes;
    const int64_t ch = ZrPxGeometry::CeilShift(std::max<int64_t>(h, 0), ys);
    // Output i's plane of the destination.
    Plane planes[3];
    const Plane luma{aDst->data, aDst->pitch, std::max<int64_t>(w, 0) * info.bytesPerBlock, std::max<int64_t>(h, 0)};
    const Plane cb{aDst->data2, aDst->pitch2, cw, ch}, cr{aDst->data3, aDst->pitch3, cw, ch};
    if (count == 2) {
        planes[0] = luma;
        planes[1] = cb;
    } else {
        // Three outputs follow the stack order Cr, luma, Cb, so output 0 goes to the third plane
        // and output 1 to the first.
        planes[1] = luma;
        planes[2] = cb;
        planes[0] = cr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (planes[i].data == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxConverter::Convert: destination plane %d is missing", i);
            return false;
        }
    }
    auto whole = [&](int32_t aOut) {
        const Plane& p = planes[aOut];
        const bool inPlace = WritesInPlace(outputs[aOut], p.rowBytes);
        for (int64_t y = 0; y < p.rows; ++y) {
            WriteRow(outputs[aOut], static_cast<int32_t>(y), p.data + y * p.pitch, p.rowBytes, inPlace);
        }
    };
    const int32_t lumaOut = count == 2 ? 0 : 1;
    switch (run) {
    case RUN_P2:
        whole(0);
        whole(1);
        break;
    case RUN_P3:
        whole(1);
        whole(2);
        whole(0);
        break;
    case RUN_L3:
        whole(1);
        // Both chroma outputs draw on a shared row ring, so their rows are taken in pairs; drawing
        // one plane first would send the other back to rows the ring may have dropped.
        for (int64_t y = 0; y < ch; ++y) {
            WriteRow(outputs[2], static_cast<int32_t>(y), planes[2].data + y * planes[2].pitch, cw, false);
            WriteRow(outputs[0], static_cast<int32_t>(y), planes[0].data + y * planes[0].pitch, cw, false);
        }
        break;
    default: {
        // Interleaved: one chroma row after every 2^ys luma rows.
        uint32_t phase = 0;
        int64_t chromaRow = 0;
        // The 32-bit phase returns to 0 every 2^ys rows: shift 0 gives an advance of 0, so chroma
        // follows each row, and shift 1 gives 0x80000000, so it follows rows 0, 2, 4. Doubling
        // after the shift lets 2^32 wrap to 0 in the first case.
        const uint32_t advance = 2u * (0x80000000u >> ys);
        const Plane& lp = planes[lumaOut];
        for (int64_t y = 0; y < lp.rows; ++y) {
            WriteRow(outputs[lumaOut], static_cast<int32_t>(y), lp.data + y * lp.pitch, lp.rowBytes, false);
            // The first row of a group brings the chroma row, so 5 luma rows at shift 1 still get
            // their 3 chroma rows, after rows 0, 2 and 4.
            if (phase == 0 && chromaRow < ch) {
                for (int32_t i = 0; i < count; ++i) {
                    if (i != lumaOut) {
                        WriteRow(outputs[i], static_cast<int32_t>(chromaRow),
                                 planes[i].data + chromaRow * planes[i].pitch, cw, false);
                    }
                }
                ++chromaRow;
            }
            phase += advance;
        }
        break;
    }
    }
    Finish();
    return true;
}

// ---- copy converter ----

void ZrPxCopyConverter::Destroy(int32_t aFlags)
{
    this->~ZrPxCopyConverter();
    if (aFlags & 1) {
        Zr_MempoolFree(nullptr, this);
    }
}

bool ZrPxCopyConverter::Convert(ZrPixmap* aDst, const int32_t* aRect, const ZrPixmap* aSrc)
{
    if (aDst == nullptr || aSrc == nullptr || aDst->data == nullptr || aSrc->data == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxCopyConverter::Convert: a pixmap has no plane");
        return false;
    }
    // The layout of both pixmaps is taken from the destination's format, so the source has to
    // share it.
    const ZrPixmapFormatInfo& info = *ZrPixmap_GetFormatInfo(static_cast<uint32_t>(aDst->format));
    const int64_t bw = std::max(info.blockWidth, 1), bh = std::max(info.blockHeight, 1);
    const int32_t xs = info.chromaShiftX, ys = info.chromaShiftY;
    int64_t left = 0, top = 0, right = ZrPxGeometry::CeilDiv(aDst->width, bw),
            bottom = ZrPxGeometry::CeilDiv(aDst->height, bh);
    int64_t cx = 0, cy = 0, cwidth = ZrPxGeometry::CeilShift(std::max(aDst->width, 0), xs),
            crows = ZrPxGeometry::CeilShift(std::max(aDst->height, 0), ys);
    if (aRect) {
        if (aRect[2] < aRect[0] || aRect[3] < aRect[1]) {
            return true;
        }
        left = aRect[0] / bw;
        top = aRect[1] / bh;
        right = ZrPxGeometry::CeilDiv(aRect[2], bw);
        bottom = ZrPxGeometry::CeilDiv(aRect[3], bh);
        // The shift rounds a negative coordinate down, while the division above rounds it toward
        // zero: -1 with two-pixel blocks gives left 0, yet cx is -1 and the check below still
        // rejects it.
        cx = aRect[0] >> xs;
        cy = aRect[1] >> ys;
        cwidth = (aRect[2] >> xs) - cx;
        crows = (aRect[3] >> ys) - cy;
        // Never past the destination's own planes.
        if (left < 0 || top < 0 || cx < 0 || cy < 0) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxCopyConverter::Convert: rectangle (%d, %d) outside the pixmap",
                           aRect[0], aRect[1]);
            return false;
        }
        right = std::min(right, ZrPxGeometry::CeilDiv(aDst->width, bw));
        bottom = std::min(bottom, ZrPxGeometry::CeilDiv(aDst->height, bh));
        cwidth = std::min(cwidth, ZrPxGeometry::CeilShift(std::max(aDst->width, 0), xs) - cx);
        crows = std::min(crows, ZrPxGeometry::CeilShift(std::max(aDst->height, 0), ys) - cy);
    }
    // Nor past the source's (read from its origin).
    right = std::min(right, left + ZrPxGeometry::CeilDiv(std::max(aSrc->width, 0), bw));
    bottom = std::min(bottom, top + ZrPxGeometry::CeilDiv(std::max(aSrc->height, 0), bh));
    cwidth = std::min(cwidth, ZrPxGeometry::CeilShift(std::max(aSrc->width, 0), xs));
    crows = std::min(crows, ZrPxGeometry::CeilShift(std::max(aSrc->height, 0), ys));
    // Clipping can leave negative extents; raising them to 0 before the unsigned casts keeps them
    // from turning into huge counts.
    Zr_MemcpyRect(aDst->data + top * aDst->pitch + left * info.bytesPerBlock, aDst->pitch, aSrc->data, aSrc->pitch,
                  static_cast<uint32_t>(std::max<int64_t>(right - left, 0) * info.bytesPerBlock),
                  static_cast<uint32_t>(std::max<int64_t>(bottom - top, 0)));
    uint8_t* const dstPlanes[2] = {aDst->data2, aDst->data3};
    const int32_t dstPitches[2] = {aDst->pitch2, aDst->pitch3};
    const uint8_t* const srcPlanes[2] = {aSrc->data2, aSrc->data3};
    const int32_t srcPitches[2] = {aSrc->pitch2, aSrc->pitch3};
    for (int32_t i = 0; i < info.chromaPlanes && i < 2; ++i) {
        if (dstPlanes[i] == nullptr || srcPlanes[i] == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxCopyConverter::Convert: chroma plane %d is missing", i + 1);
            return false;
        }
        Zr_MemcpyRect(dstPlanes[i] + cy * dstPitches[i] + cx * info.chromaBytes, dstPitches[i], srcPlanes[i],
                      srcPitches[i], static_cast<uint32_t>(std::max<int64_t>(cwidth, 0) * info.chromaBytes),
                      static_cast<uint32_t>(std::max<int64_t>(crows, 0)));
    }
    return true;
}

// ---- builder ----

ZrPxGraphBuilder::~ZrPxGraphBuilder()
{
    Clear();
}

// Destroys what the builder still owns. Edges, bindings and stack entries are plain pointers to
// the nodes, so they have to go with them. The failed flag stays as it is.
void ZrPxGraphBuilder::Clear()
{
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->Destroy(1);
    }
    nodes.clear();
    edges.clear();
    bindings.clear();
    stack.clear();
}

void ZrPxGraphBuilder::Fail(const char* aWhy)
{
    if (!failed) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxGraphBuilder: %s", aWhy);
    }
    failed = true;
}

// The gate in front of the stack operations: after a failure it refuses quietly, so a chain of
// calls can run unchecked until Compile returns null.
bool ZrPxGraphBuilder::Need(int32_t aEntries, const char* aOperation)
{
    if (failed) {
        return false;
    }
    if (Depth() < aEntries) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxGraphBuilder: %s needs %d entries, the stack holds %d", aOperation,
                       aEntries, Depth());
        failed = true;
        return false;
    }
    return true;
}

// Takes ownership of a new stage and records which nodes it reads. Null is taken as an allocation
// failure, so callers can pass ZrPxNode_New's result straight in. The sources must have been
// adopted earlier, as Compile and the destructors rely on creation order.
bool ZrPxGraphBuilder::Adopt(ZrPxNode* aStage, std::initializer_list<ZrPxNode*> aSources)
{
    if (aStage == nullptr) {
        Fail("no memory for a stage");
        return false;
    }
    nodes.push_back(aStage);
    for (ZrPxNode* s : aSources) {
        edges.emplace_back(aStage, s);
    }
    return true;
}

ZrPxCode ZrPxGraphBuilder::TopCode() const
{
    return stack.empty() ? 0 : stack.back().node->GetFormatCode(stack.back().port);
}

void ZrPxGraphBuilder::PushPlaneSource(int32_t aPlane, int32_t aWidth, int32_t aHeight, ZrPxCode aCode, int32_t)
{
    if (failed) {
        return;
    }
    auto* plane = ZrPxNode_New<ZrPxPlaneSource>(aWidth, aHeight, aCode);
    if (!Adopt(plane, {})) {
        return;
    }
    stack.push_back({plane, 0});
    // The node has no pixels yet; Convert finds its source plane through this binding.
    bindings.push_back({plane, aPlane, 0, 0});
}

void ZrPxGraphBuilder::PushConstPlane(uint8_t aFill, int32_t, int32_t aWidth, int32_t aHeight, ZrPxCode aCode)
{
    if (failed) {
        return;
    }
    ZrPxConstPlane* plane = ZrPxConstPlane::Create(aWidth, aHeight, aCode, aFill);
    if (Adopt(plane, {})) {
        stack.push_back({plane, 0});
    }
}

void ZrPxGraphBuilder::Dup()
{
    if (Need(1, "Dup")) {
        // Only the entry is copied. Both entries then name one node, which is one way a node comes
        // to feed several outputs.
        stack.push_back(stack.back());
    }
}

void ZrPxGraphBuilder::Drop()
{
    if (Need(1, "Drop")) {
        stack.pop_back();
    }
}

void ZrPxGraphBuilder::Swap(int32_t aK)
{
    if (Need(aK + 1, "Swap")) {
        // aK = 1 exchanges the two top entries and larger values reach deeper, hence the need for
        // aK + 1 entries.
        std::swap(stack.back(), stack[stack.size() - 1 - size_t(aK)]);
    }
}

void ZrPxGraphBuilder::Unary(ZrPxRuleStage* aStage, int32_t aWidth, int32_t aHeight)
{
    // Need has to come first: the short circuit keeps stack.back() from being read on an empty
    // stack.
    if (!Need(1, "a stage") || !Adopt(aStage, {stack.back().node})) {
        return;
    }
    aStage->Link(stack.back().node, stack.back().port);
    if (aWidth >= 0 && aHeight >= 0) {
        aStage->SetSize(aWidth, aHeight);
    }
    stack.back() = {aStage, 0};
}

void ZrPxGraphBuilder::Binary(ZrPxRuleStage* aStage)
{
    if (!Need(2, "a two-input stage")) {
        return;
    }
    const ZrPxGraphEntry first = stack[stack.size() - 2], second = stack.back();
    if (!Adopt(aStage, {first.node, second.node})) {
        return;
    }
    aStage->Link(first.node, first.port, second.node, second.port);
    stack.pop_back();
    stack.back() = {aStage, 0};
}

void ZrPxGraphBuilder::Ternary(ZrPxRuleStage* aStage)
{
    if (!Need(3, "a three-input stage")) {
        return;
    }
    // The third input lies deepest, under the first and the second, so a Cr, luma, Cb stack gives
    // luma as first, Cb as second and Cr as third.
    const ZrPxGraphEntry third = stack[stack.size() - 3], first = stack[stack.size() - 2], second = stack.back();
    if (!Adopt(aStage, {first.node, second.node, third.node})) {
        return;
    }
    aStage->Link(first.node, first.port, second.node, second.port, third.node, third.port);
    stack.resize(stack.size() - 2);
    stack.back() = {aStage, 0};
}

void ZrPxGraphBuilder::ThreeOutputs(ZrPxRuleStage* aStage, bool aThreeInputs)
{
    if (aThreeInputs) {
        Ternary(aStage);
    } else {
        Unary(aStage);
    }
    if (!failed) {
        // Port 0 is already on the stack, so the three ports lie in order with port 2 on top;
        // compiled as they are, they become outputs 0, 1 and 2.
        stack.push_back({aStage, 1});
        stack.push_back({aStage, 2});
    }
}

void ZrPxGraphBuilder::V210Unpack()
{
    if (!Need(1, "v210 unpacking")) {
        return;
    }
    auto* stage = ZrPxNode_New<ZrPxV210UnpackStage>();
    if (!Adopt(stage, {stack.back().node})) {
        return;
    }
    stage->Link(stack.back().node, stack.back().port);
    stack.back() = {stage, 0};
    stack.push_back({stage, 1});
    stack.push_back({stage, 2});
}

void ZrPxGraphBuilder::V210Pack()
{
    if (!Need(3, "v210 packing")) {
        return;
    }
    const ZrPxGraphEntry cr = stack[stack.size() - 3], y = stack[stack.size() - 2], cb = stack.back();
    auto* stage = ZrPxNode_New<ZrPxV210PackStage>();
    if (!Adopt(stage, {y.node, cb.node, cr.node})) {
        return;
    }
    stage->Link(cr.node, cr.port, y.node, y.port, cb.node, cb.port);
    stack.resize(stack.size() - 2);
    stack.back() = {stage, 0};
}

namespace {

template <class T>
ZrPxNode* ExactStage(ZrPxNode* aSource, int32_t aPort)
{
    // Null on allocation failure; the callers then fall through to the general stage, whose own
    // allocation decides.
    T* stage = ZrPxNode_New<T>(ZR_PX_STAGE_FORM_AUTO);
    if (stage) {
        stage->Configure(aSource, aPort);
    }
    return stage;
}

} // namespace

void ZrPxGraphBuilder::ResampleH(float aPhase, float aStep, int32_t aWidth, int32_t aKind, float aA, float aB)
{
    if (!Need(1, "ResampleH")) {
        return;
    }
    const ZrPxGraphEntry top = stack.back();
    const int32_t w = top.node->GetWidth(top.port);
    // A unit step at phase 0.5 maps each sample to itself, so no stage is added; for kind 1 the
    // width has to match as well.
    if (aPhase == 0.5f && aStep == 1.0f && (aKind != 1 || aWidth == w)) {
        return;
    }
    ZrPxNode* stage = nullptr;
    if (aKind == 1 && ZrPxCode_Layout(top.node->GetFormatCode(top.port)) == ZR_PX_LAYOUT_BYTE && aPhase == 0.5f) {
        // The special stages need exact sizes: 5 samples halve to 3 and quarter to 2. The float
        // comparisons can be exact because these steps are powers of two; a ratio that is slightly
        // off takes the general stage.
        if (aStep == 2.0f && aWidth == (w + 1) >> 1) {
            stage = ExactStage<ZrPxHorzHalveStage>(top.node, top.port);
        } else if (aStep == 4.0f && aWidth == (w + 3) >> 2) {
            stage = ExactStage<ZrPxHorzQuarterStage>(top.node, top.port);
        } else if (aStep == 0.5f && aWidth == 2 * w) {
            stage = ExactStage<ZrPxHorzDoubleStage>(top.node, top.port);
        } else if (aStep == 0.25f && aWidth == 4 * w) {
            stage = ExactStage<ZrPxHorzQuadrupleStage>(top.node, top.port);
        }
    }
    if (stage == nullptr) {
        auto* general = ZrPxNode_New<ZrPxHorzResampleStage>();
        if (general) {
            const float sharpness = aKind == 2 ? aA : 0.0f;
            // aA and aB change meaning with the kind: kind 1 carries this flag in aA, kind 2 has
            // its sharpness in aA and the flag in aB, and other kinds use neither.
            const int32_t noWiden = aKind == 1 ? int32_t(aA) : (aKind == 2 ? int32_t(aB) : 0);
            if (!general->Configure(top.node, top.port, aWidth, aPhase, aStep, aKind, sharpness, noWiden)) {
                // The stage has not been adopted yet, so neither Clear nor a converter would
                // destroy it.
                general->Destroy(1);
                Fail("no horizontal resampling for this plane");
                return;
            }
        }
        stage = general;
    }
    if (Adopt(stage, {top.node})) {
        stack.back() = {stage, 0};
    }
}

void ZrPxGraphBuilder::ResampleV(float aPhase, float aStep, int32_t aHeight, int32_t aKind, float aA, float aB)
{
    if (!Need(1, "ResampleV")) {
        return;
    }
    const ZrPxGraphEntry top = stack.back();
    const int32_t h = top.node->GetHeight(top.port);
    if (aPhase == 0.5f && aStep == 1.0f && (aKind != 1 || aHeight == h)) {
        return;
    }
    ZrPxNode* stage = nullptr;
    if (aKind == 1 && ZrPxCode_Layout(top.node->GetFormatCode(top.port)) == ZR_PX_LAYOUT_BYTE) {
        // The vertical phase is half the step, unlike the fixed 0.5 of the horizontal cases.
        // Quartering also rounds differently: 5 rows give (5 + 2) >> 2 = 1, where 5 columns give
        // 2.
        if (aPhase == 1.0f && aStep == 2.0f && aHeight == (h + 1) >> 1) {
            stage = ExactStage<ZrPxVertHalveStage>(top.node, top.port);
        } else if (aPhase == 2.0f && aStep == 4.0f && aHeight == (h + 2) >> 2) {
            stage = ExactStage<ZrPxVertQuarterStage>(top.node, top.port);
        } else if (aPhase == 0.25f && aStep == 0.5f && aHeight == 2 * h) {
            stage = ExactStage<ZrPxVertDoubleStage>(top.node, top.port);
        } else if (aPhase == 0.125f && aStep == 0.25f && aHeight == 4 * h) {
            stage = ExactStage<ZrPxVertQuadrupleStage>(top.node, top.port);
        }
    }
    if (stage == nullptr) {
        auto* general = ZrPxNode_New<ZrPxVertResampleStage>();
        if (general) {
            const float sharpness = aKind == 2 ? aA : 0.0f;
            const int32_t noWiden = aKind == 1 ? int32_t(aA) : (aKind == 2 ? int32_t(aB) : 0);
            if (!general->Configure(top.node, top.port, aHeight, aPhase, aStep, aKind, sharpness, noWiden)) {
                general->Destroy(1);
                Fail("no vertical resampling for this plane");
                return;
            }
        }
        stage = general;
    }
    if (Adopt(stage, {top.node})) {
        stack.back() = {stage, 0};
    }
}

void ZrPxGraphBuilder::ResamplePlane(float aHPhase, float aHStep, int32_t aWidth, float aVPhase, float aVStep,
                                     int32_t aHeight)
{
    // Across first, so the vertical stage works on rows of aWidth samples. If this step fails, the
    // next does nothing.
    ResampleH(aHPhase, aHStep, aWidth, 1, 0.0f, 0.0f);
    ResampleV(aVPhase, aVStep, aHeight, 1, 0.0f, 0.0f);
}

ZrPxConverter* ZrPxGraphBuilder::Compile()
{
    if (!failed && (stack.empty() || stack.size() > 3)) {
        Fail(stack.empty() ? "nothing to compile" : "more than three planes to compile");
    }
    if (failed) {
        Clear();
        // Resetting the flag lets the builder take another graph after a failure.
        failed = false;
        return nullptr;
    }
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(sizeof(ZrPxConverter)));
    if (block == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPxGraphBuilder: no memory for the converter");
        Clear();
        return nullptr;
    }
    auto* converter = new (block) ZrPxConverter();
    for (size_t i = 0; i < stack.size(); ++i) {
        converter->outputs[i] = stack[i];
    }
    const int32_t count = static_cast<int32_t>(stack.size());
    if (count >= 2) {
        // Which outputs each node feeds (bits 0-2), and whether it keeps a ring (bit 7).
        std::vector<std::pair<ZrPxNode*, uint8_t>> marks;
        // The returned reference is good only until the list grows; the loop below enters every
        // node first, so later calls just look up.
        auto mark = [&](ZrPxNode* aNode) -> uint8_t& {
            for (auto& m : marks) {
                if (m.first == aNode) {
                    return m.second;
                }
            }
            marks.emplace_back(aNode, aNode->HasRowRing() ? uint8_t{0x80} : uint8_t{0});
            return marks.back().second;
        };
        for (ZrPxNode* n : nodes) {
            mark(n);
        }
        for (int32_t i = 0; i < count; ++i) {
            mark(stack[size_t(i)].node) |= uint8_t(1u << i);
        }
        // Edges were recorded as stages were created, each after its sources. Walked backwards, a
        // node's readers have all passed their bits on before the node passes on its own, so one
        // sweep is enough.
        for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
            const uint8_t bits = mark(it->first) & 7;
            mark(it->second) |= bits;
        }
        for (const auto& m : marks) {
            if (!(m.second & 0x80)) {
                continue;
            }
            const uint8_t b = m.second & 7;
            if (count == 3) {
                // Output 1 is luma, so bits 0 and 1 or bits 1 and 2 mean that luma shares a ring
                // with chroma and everything is interleaved. Bits 0 and 2 alone, as in 0x85, tie
                // just the two chroma outputs together and by themselves lead to RUN_L3.
                if ((b & 3) == 3 || (b & 6) == 6) {
                    converter->lumaIndependent = converter->allIndependent = false;
                } else if ((b & 5) == 5) {
                    converter->allIndependent = false;
                }
            } else if ((b & 3) == 3) {
                converter->lumaIndependent = converter->allIndependent = false;
            }
        }
    }
    // The converter owns the nodes from here; the emptied lists keep Clear and the builder's
    // destructor from destroying them a second time.
    converter->nodes = std::move(nodes);
    converter->bindings = std::move(bindings);
    nodes.clear();
    bindings.clear();
    edges.clear();
    stack.clear();
    return converter;
}

int ZrPx_BltGeneric(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight)
{
    IZrPxConverter* converter = ZrPx_PlanConverter(aDst, aSrc);
    if (converter == nullptr) {
        return 0;
    }
    // The area is the smallest of the destination, the source and the request, anchored at the
    // origin.
    const int32_t rect[4] = {0, 0, std::min({aDst->width, aSrc->width, aWidth}),
                             std::min({aDst->height, aSrc->height, aHeight})};
    const bool done = converter->Convert(aDst, rect, aSrc);
    converter->Destroy(1);
    return done ? 1 : 0;
}
