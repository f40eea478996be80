// The conversion planner: from the source format's planes to the destination format in small steps (colour space
// first, then sample layout and chroma siting), one builder operation per step.
#include <cstdio>
#include <new>

#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPxGraphBuilder.h"
#include "ZrPxHalf.h"
#include "ZrPxMatrixStages.h"
#include "ZrPxPackStages.h"
#include "ZrPxRgbStages.h"

namespace {

// Indexed by pixmap format, so the entries must keep the order of the format enumeration. Zero
// means that a format has no code, and ZrPx_PlanConverter refuses such a format unless source and
// destination are the same.
constexpr ZrPxCode kFormatCodes[ZR_PIXMAP_FORMAT_COUNT] = {
    0,      0x1041, 0x1042, 0x1043, 0x1044, 0x3047, 0x3046, 0x3048, 0x3049, 0x5044, 0x7091, 0x7092,
    0x7049, 0x7050, 0x7090, 0x7110, 0x7210, 0x7250, 0x70D0, 0x7190, 0x708C, 0x7093, 0x8091, 0x7114,
};

int32_t CeilShift(int32_t aValue, int32_t aShift)
{
    return static_cast<int32_t>(ZrPxGeometry::CeilShift(aValue, aShift));
}

// Leaves the choice of the stage's form to the automatic setting. The callers hand the result
// straight to the builder and look only at its failure state afterwards.
template <class T>
T* New(int32_t aParam = 0)
{
    return ZrPxNode_New<T>(ZR_PX_STAGE_FORM_AUTO, aParam);
}

// Drives the builder as a stack of planes. m_c describes what is on the stack at the moment, m_t
// what is wanted, and each step both adds an operation and updates m_c; the loops compare the two,
// so a step that forgot the update would be repeated until a guard stops it. Three planes always
// lie with Cr deepest, Y in the middle and Cb on top. Plan ends in Compile, so an instance serves
// one plan.
class CPlanner
{
public:
    CPlanner(ZrPxCode aSource, ZrPxCode aTarget, int32_t aWidth, int32_t aHeight)
        : m_c(aSource), m_t(aTarget), m_w(aWidth), m_h(aHeight)
    {}

    // The order matters: colour space first, since the matrices want planes; then an intermediate
    // layout in which chroma can be resampled; then siting; then the final layout. A failure
    // recorded in the builder ends the plan at the next check.
    ZrPxConverter* Plan()
    {
        PushSource();
        if (ZrPxCode_Space(m_c) != ZrPxCode_Space(m_t)) {
            Space();
        }
        if (!Ok()) {
            return Abandon();
        }
        if (ZrPxCode_Layout(m_c) != ZrPxCode_Layout(m_t)) {
            int32_t goal = ZrPxCode_Layout(m_t);
            if (ZrPxCode_Siting(m_c) != ZrPxCode_Siting(m_t)) {
                // Resampling works on separate float or byte planes. A half-float target therefore
                // stops at floats and NV12 at three byte planes, and the last call to Layout
                // completes the way once the siting is right.
                goal = goal == ZR_PX_LAYOUT_HALF3 ? ZR_PX_LAYOUT_FLOAT3
                                                  : (goal == ZR_PX_LAYOUT_NV12 ? ZR_PX_LAYOUT_BYTE3 : goal);
            }
            Layout(goal);
        }
        const int32_t l = ZrPxCode_Layout(m_c);
        // Packed targets do not come through here: LayoutStep resamples for them just before it
        // packs, while the planes are still apart.
        if (Ok() && (l == ZR_PX_LAYOUT_HALF3 || l == ZR_PX_LAYOUT_FLOAT3 || l == ZR_PX_LAYOUT_BYTE3) &&
            ZrPxCode_Siting(m_c) != ZrPxCode_Siting(m_t)) {
            ResampleChroma(ZrPxCode_Siting(m_t));
        }
        if (Ok()) {
            // Does nothing when the target layout has already been reached.
            Layout(ZrPxCode_Layout(m_t));
        }
        if (!Ok()) {
            return Abandon();
        }
        return m_b.Compile();
    }

private:
    bool Ok() const { return !m_b.Failed(); }
    ZrPxConverter* Abandon()
    {
        m_b.Compile(); // empties the builder, destroying its nodes
        return nullptr;
    }
    // The code printed is the state where the walk got stuck, which can differ from the source
    // format's code after some steps have succeeded.
    void NoRule(const char* aWhat)
    {
        char why[160];
        std::snprintf(why, sizeof(why), "no %s rule from code 0x%04x toward 0x%04x", aWhat, m_c, m_t);
        m_b.Fail(why);
    }
    void SetLayout(int32_t aLayout) { m_c = ZrPxCode_WithLayout(m_c, aLayout); }
    void SetSpace(int32_t aSpace) { m_c = ZrPxCode_WithSpace(m_c, aSpace); }
    // The siting occupies the six bits from bit 6 up, so siting 2 becomes 0x80; layout and colour
    // space bits are kept.
    void SetSiting(int32_t aSiting) { m_c = (m_c & ~(ZrPxCode{63} << 6)) | ZrPxCode(aSiting & 63) << 6; }

    // Rounded up, so an odd picture keeps the chroma sample of its last column or row.
    int32_t ChromaWidth(ZrPxCode aCode) const { return CeilShift(m_w, ZrPxCode_SitingOf(aCode).shiftX); }
    int32_t ChromaHeight(ZrPxCode aCode) const { return CeilShift(m_h, ZrPxCode_SitingOf(aCode).shiftY); }

    void PushSource()
    {
        const int32_t l = ZrPxCode_Layout(m_c);
        const int32_t cw = ChromaWidth(m_c), ch = ChromaHeight(m_c);
        if (l == ZR_PX_LAYOUT_HALF3 || l == ZR_PX_LAYOUT_BYTE3) {
            const bool half = l == ZR_PX_LAYOUT_HALF3;
            const ZrPxCode chroma = ZrPxCode_WithLayout(m_c, half ? ZR_PX_LAYOUT_HALF : ZR_PX_LAYOUT_BYTE);
            // Plane 2 is pushed first and plane 1 last, which gives the stack order the other
            // methods count on. Half floats take two bytes a sample, hence the doubled row size.
            m_b.PushPlaneSource(2, cw, ch, chroma, half ? 2 * cw : cw);
            m_b.PushPlaneSource(0, m_w, m_h, m_c, half ? 2 * m_w : m_w);
            m_b.PushPlaneSource(1, cw, ch, chroma, half ? 2 * cw : cw);
        } else if (l == ZR_PX_LAYOUT_NV12) {
            m_b.PushPlaneSource(0, m_w, m_h, m_c, m_w);
            // The chroma plane holds two bytes for each of its cw positions, so its rows are 2 *
            // cw bytes long.
            m_b.PushPlaneSource(1, cw, ch, ZrPxCode_WithLayout(m_c, ZR_PX_LAYOUT_PAIRS), 2 * cw);
        } else {
            m_b.PushPlaneSource(0, m_w, m_h, m_c, static_cast<int32_t>(ZrPxCode_RowBytes(m_c, m_w)));
        }
    }

    // A one-source stage applied to Cb, Y and Cr in turn, the order Cr, Y, Cb kept.
    template <class T>
    void OnThreePlanes()
    {
        // Swap(n) exchanges the top with the entry n below it. From Cr, Y, Cb the stack becomes
        // Cr, Cb, Y, then Y, Cb, Cr, with a stage applied to each top; the last two swaps restore
        // Cr, Y, Cb.
        m_b.Unary(New<T>());
        m_b.Swap(1);
        m_b.Unary(New<T>());
        m_b.Swap(2);
        m_b.Unary(New<T>());
        m_b.Swap(2);
        m_b.Swap(1);
    }

    // Packed 4:2:2 to three byte planes: Cr, Y, Cb from byte offsets aCr, aY, aCb.
    void ExpandPacked(int32_t aCr, int32_t aY, int32_t aCb)
    {
        // The packed row is read three times, so it is duplicated twice. Each pick replaces the
        // top copy, and the swaps bring up the next one, leaving Cr, Y, Cb.
        m_b.Dup();
        m_b.Dup();
        // Chroma occurs once in four bytes and luma once in two, so a row of width 5 gives 3
        // samples of each chroma and 5 of luma. The sizes are passed because a pick does not take
        // its output size from its source.
        m_b.Unary(New<ZrPxPick4Stage>(aCr), (m_w + 1) >> 1, m_h);
        m_b.Swap(2);
        m_b.Unary(New<ZrPxPick2Stage>(aY), m_w, m_h);
        m_b.Swap(1);
        m_b.Unary(New<ZrPxPick4Stage>(aCb), (m_w + 1) >> 1, m_h);
        SetLayout(ZR_PX_LAYOUT_BYTE3);
    }
    void ExpandNv12(int32_t aCw, int32_t aCh)
    {
        // Starts with Y under the chroma pairs. The copy on top gives Cr from the odd bytes, the
        // two swaps turn Y, pairs, Cr into Cr, Y, pairs, and the even bytes then give Cb.
        m_b.Dup();
        m_b.Unary(New<ZrPxPick2Stage>(1), aCw, aCh);
        m_b.Swap(2);
        m_b.Swap(1);
        m_b.Unary(New<ZrPxPick2Stage>(0), aCw, aCh);
        SetLayout(ZR_PX_LAYOUT_BYTE3);
    }

    void KeepLuma()
    {
        // Cr, Y, Cb loses its top, the swap brings Cr above Y, and the second drop leaves Y alone.
        m_b.Drop();
        m_b.Swap(1);
        m_b.Drop();
    }

    void Space()
    {
        // Packed sources become planes.
        switch (ZrPxCode_Layout(m_c)) {
        case ZR_PX_LAYOUT_UYVY:
            ExpandPacked(2, 1, 0);
            break;
        case ZR_PX_LAYOUT_YUYV:
            ExpandPacked(3, 0, 1);
            break;
        case ZR_PX_LAYOUT_V210:
            m_b.V210Unpack();
            SetLayout(ZR_PX_LAYOUT_FLOAT3);
            break;
        case ZR_PX_LAYOUT_NV12:
            ExpandNv12((m_w + 1) >> 1, (m_h + 1) >> 1);
            break;
        default:
            break;
        }
        // A grey target drops the chroma, so resampling it would be wasted work.
        if (ZrPxCode_Space(m_t) != ZR_PX_SPACE_GREY) {
            const ZrPxSiting& s = ZrPxCode_SitingOf(m_c);
            // The matrices combine the three samples of one pixel, so chroma must first be at full
            // resolution with no offset. Siting 1 is the one that LayoutStep also asks for before
            // it packs 4:4:4.
            if (s.offsetX || s.offsetYCb || s.offsetYCr || s.shiftX || s.shiftY) {
                ResampleChroma(1);
            }
        }
        // One step may only prepare the next: grey to RGB first gains neutral chroma as YCC601 and
        // reaches RGB on the second pass. The guard ends the loop when the steps do not arrive.
        for (int32_t guard = 0; Ok() && ZrPxCode_Space(m_c) != ZrPxCode_Space(m_t); ++guard) {
            if (guard == 6) {
                NoRule("colour space");
                return;
            }
            SpaceStep(ZrPxCode_Space(m_t));
        }
    }

    void SpaceStep(int32_t aTo)
    {
        const int32_t from = ZrPxCode_Space(m_c), l = ZrPxCode_Layout(m_c);
        switch (from) {
        case ZR_PX_SPACE_RGB:
            // There is no direct rule to grey. RGB is turned into YCC601 here, and the next pass
            // keeps its luma.
            if (aTo == ZR_PX_SPACE_GREY) {
                aTo = ZR_PX_SPACE_YCC601;
            }
            if (aTo == ZR_PX_SPACE_YCC601 || aTo == ZR_PX_SPACE_YCC709) {
                // The stages to YCC read XRGB8888, so 16-bit, 24-bit and float RGB are brought to
                // that layout first.
                Layout(ZR_PX_LAYOUT_32);
                if (!Ok()) {
                    return;
                }
                if (aTo == ZR_PX_SPACE_YCC601) {
                    m_b.ThreeOutputs(New<ZrPxRgbToYcc601Stage>(), false);
                } else {
                    m_b.ThreeOutputs(New<ZrPxRgbToYcc709Stage>(), false);
                }
                SetSpace(aTo);
                SetLayout(ZR_PX_LAYOUT_BYTE3);
                return;
            }
            break;
        case ZR_PX_SPACE_GREY:
            if (aTo == ZR_PX_SPACE_RGB) {
                aTo = ZR_PX_SPACE_YCC601;
            }
            if (aTo == ZR_PX_SPACE_YCC601 || aTo == ZR_PX_SPACE_YCC709) {
                // Neutral chroma at the target's siting.
                SetSpace(aTo);
                // Set before the constant plane is pushed, because that plane is labelled with m_c
                // and must be described as single bytes.
                SetLayout(ZR_PX_LAYOUT_BYTE);
                const ZrPxSiting& ts = ZrPxCode_SitingOf(m_t);
                // For sizes of at least 1 this rounds up: width 5 with a shift of 1 gives 3.
                const int32_t cw = ((m_w - 1) >> ts.shiftX) + 1, ch = ((m_h - 1) >> ts.shiftY) + 1;
                // Both chroma planes are the same constant, so one is pushed and duplicated. The
                // swaps then turn Y, Cb, Cr into a stack with Y in the middle.
                m_b.PushConstPlane(128, cw, cw, ch, m_c);
                m_b.Dup();
                m_b.Swap(2);
                m_b.Swap(1);
                SetLayout(ZR_PX_LAYOUT_BYTE3);
                // The chroma is constant, so it can be declared at the target's siting from the
                // start and needs no resampling.
                SetSiting(ZrPxCode_Siting(m_t));
                return;
            }
            break;
        case ZR_PX_SPACE_YCC601:
        case ZR_PX_SPACE_YCC709: {
            const bool is601 = from == ZR_PX_SPACE_YCC601;
            if (aTo == ZR_PX_SPACE_RGB) {
                if (l == ZR_PX_LAYOUT_BYTE3) {
                    // One arm is cast to the common base because the two stage types have no
                    // common pointer type of their own; the same is done wherever a stage is
                    // chosen this way.
                    m_b.Ternary(is601 ? static_cast<ZrPxRuleStage*>(New<ZrPxYcc601ToXrgbStage>())
                                      : New<ZrPxYcc709ToXrgbStage>());
                    SetSpace(ZR_PX_SPACE_RGB);
                    SetLayout(ZR_PX_LAYOUT_32);
                    return;
                }
                if (l == ZR_PX_LAYOUT_FLOAT3) {
                    m_b.Ternary(is601 ? static_cast<ZrPxRuleStage*>(New<ZrPxYcc601ToFloat4Stage>())
                                      : New<ZrPxYcc709ToFloat4Stage>());
                    SetSpace(ZR_PX_SPACE_RGB);
                    SetLayout(ZR_PX_LAYOUT_FLOAT4);
                    return;
                }
                if (l == ZR_PX_LAYOUT_HALF3) {
                    // Only the layout changes in this pass; the colour space stays, so the loop in
                    // Space comes back and finds floats.
                    Layout(ZR_PX_LAYOUT_FLOAT3);
                    return;
                }
                break;
            }
            if (aTo == ZR_PX_SPACE_GREY) {
                if (l != ZR_PX_LAYOUT_HALF3 && l != ZR_PX_LAYOUT_FLOAT3 && l != ZR_PX_LAYOUT_BYTE3) {
                    break;
                }
                KeepLuma();
                // l still holds the layout from before the chroma was dropped, and tells which
                // single-plane layout the remaining luma has.
                SetLayout(l == ZR_PX_LAYOUT_HALF3
                              ? ZR_PX_LAYOUT_HALF
                              : (l == ZR_PX_LAYOUT_FLOAT3 ? ZR_PX_LAYOUT_FLOAT : ZR_PX_LAYOUT_BYTE));
                SetSpace(ZR_PX_SPACE_GREY);
                Layout(ZR_PX_LAYOUT_BYTE);
                return;
            }
            if (aTo == ZR_PX_SPACE_YCC601 || aTo == ZR_PX_SPACE_YCC709) {
                if (l != ZR_PX_LAYOUT_FLOAT3 && l != ZR_PX_LAYOUT_BYTE3) {
                    break;
                }
                // The deepest of the three planes is asked what it carries, and the depth is
                // checked first so that Entry(2) exists.
                const bool floats =
                    m_b.Depth() >= 3 &&
                    ZrPxCode_Layout(m_b.Entry(2).node->GetFormatCode(m_b.Entry(2).port)) == ZR_PX_LAYOUT_FLOAT;
                ZrPxRuleStage* stage = nullptr;
                if (is601) {
                    stage = floats ? static_cast<ZrPxRuleStage*>(New<ZrPxYcc601To709FloatStage>())
                                   : New<ZrPxYcc601To709Stage>();
                } else {
                    stage = floats ? static_cast<ZrPxRuleStage*>(New<ZrPxYcc709To601FloatStage>())
                                   : New<ZrPxYcc709To601Stage>();
                }
                // The flag is true here, where three planes go in, and false where a single
                // XRGB8888 source does. The layout is unchanged, so only the space is updated.
                m_b.ThreeOutputs(stage, true);
                SetSpace(aTo);
                return;
            }
            break;
        }
        default:
            break;
        }
        NoRule("colour space");
    }

    // Routes the layout of C to aGoal.
    void Layout(int32_t aGoal)
    {
        // Each pass makes one conversion and starts again from the new layout. Half-float planes
        // to a single byte plane take three: halves to floats, floats to bytes, then the luma
        // kept.
        for (int32_t guard = 0; Ok() && ZrPxCode_Layout(m_c) != aGoal; ++guard) {
            if (guard == 12) {
                NoRule("layout");
                return;
            }
            LayoutStep(aGoal, 0);
        }
    }

    // One step of the walk toward aGoal; a rule "via X" takes the rule toward X instead.
    void LayoutStep(int32_t aGoal, int32_t aDepth)
    {
        const int32_t l = ZrPxCode_Layout(m_c);
        // Looks up the rule toward aX without returning to the loop, so the conversion found there
        // is the step made. The depth limit keeps rules that refer to one another from recursing
        // without end.
        auto via = [&](int32_t aX) { aDepth < 4 ? LayoutStep(aX, aDepth + 1) : NoRule("layout"); };
        switch (aGoal) {
        case ZR_PX_LAYOUT_BYTE:
            if (l == ZR_PX_LAYOUT_BYTE3) {
                KeepLuma();
                SetLayout(ZR_PX_LAYOUT_BYTE);
            } else if (l == ZR_PX_LAYOUT_FLOAT) {
                m_b.Unary(New<ZrPxFloatToByteStage>());
                SetLayout(ZR_PX_LAYOUT_BYTE);
            } else if (l == ZR_PX_LAYOUT_HALF) {
                via(ZR_PX_LAYOUT_FLOAT);
            } else {
                via(ZR_PX_LAYOUT_BYTE3);
            }
            return;
        case ZR_PX_LAYOUT_565:
        case ZR_PX_LAYOUT_1555: {
            const bool to565 = aGoal == ZR_PX_LAYOUT_565;
            if (l == (to565 ? ZR_PX_LAYOUT_1555 : ZR_PX_LAYOUT_565)) {
                m_b.Unary(to565 ? static_cast<ZrPxRuleStage*>(New<ZrPx555To565Stage>()) : New<ZrPx565To555Stage>());
                SetLayout(aGoal);
            } else if (l == ZR_PX_LAYOUT_32) {
                m_b.Unary(to565 ? static_cast<ZrPxRuleStage*>(New<ZrPx8888To565Stage>()) : New<ZrPx8888To555Stage>());
                SetLayout(aGoal);
            } else if (l == ZR_PX_LAYOUT_UYVY || l == ZR_PX_LAYOUT_YUYV) {
                via(ZR_PX_LAYOUT_BYTE3);
            } else {
                via(ZR_PX_LAYOUT_32);
            }
            return;
        }
        case ZR_PX_LAYOUT_888:
            if (l == ZR_PX_LAYOUT_32) {
                m_b.Unary(New<ZrPxDropFourthByteStage>());
                SetLayout(ZR_PX_LAYOUT_888);
            } else {
                via(ZR_PX_LAYOUT_32);
            }
            return;
        case ZR_PX_LAYOUT_32:
            switch (l) {
            case ZR_PX_LAYOUT_565:
                m_b.Unary(New<ZrPx565To8888Stage>());
                break;
            case ZR_PX_LAYOUT_1555:
                m_b.Unary(New<ZrPx555To8888Stage>());
                break;
            case ZR_PX_LAYOUT_888:
                m_b.Unary(New<ZrPx888To8888Stage>());
                break;
            case ZR_PX_LAYOUT_FLOAT4:
                m_b.Unary(New<ZrPxFloat4ToXrgbStage>());
                break;
            case ZR_PX_LAYOUT_BYTE3:
                // Packing four bytes per pixel needs a chroma sample for each pixel, and this is
                // the last point at which the planes can be resampled separately.
                if (ZrPxCode_Siting(m_c) != 1) {
                    ResampleChroma(1);
                }
                m_b.Ternary(New<ZrPxPackXvyuStage>());
                break;
            default:
                NoRule("layout");
                return;
            }
            SetLayout(ZR_PX_LAYOUT_32);
            return;
        case ZR_PX_LAYOUT_HALF3:
            if (l == ZR_PX_LAYOUT_FLOAT3) {
                OnThreePlanes<ZrPxFloatToHalfStage>();
                SetLayout(ZR_PX_LAYOUT_HALF3);
            } else {
                via(ZR_PX_LAYOUT_FLOAT3);
            }
            return;
        case ZR_PX_LAYOUT_FLOAT:
            if (l == ZR_PX_LAYOUT_BYTE) {
                m_b.Unary(New<ZrPxByteToFloatStage>());
            } else if (l == ZR_PX_LAYOUT_HALF) {
                m_b.Unary(New<ZrPxHalfToFloatStage>());
            } else {
                NoRule("layout");
                return;
            }
            SetLayout(ZR_PX_LAYOUT_FLOAT);
            return;
        case ZR_PX_LAYOUT_FLOAT3:
            switch (l) {
            case ZR_PX_LAYOUT_HALF3:
                OnThreePlanes<ZrPxHalfToFloatStage>();
                break;
            case ZR_PX_LAYOUT_BYTE3:
                OnThreePlanes<ZrPxByteToFloatStage>();
                break;
            case ZR_PX_LAYOUT_V210:
                m_b.V210Unpack();
                break;
            case ZR_PX_LAYOUT_UYVY:
            case ZR_PX_LAYOUT_YUYV:
            case ZR_PX_LAYOUT_NV12:
                // Returns without setting the layout: the step taken has led to byte planes and
                // has recorded that itself. Marking them as floats would skip the conversion still
                // to come.
                via(ZR_PX_LAYOUT_BYTE3);
                return;
            default:
                NoRule("layout");
                return;
            }
            SetLayout(ZR_PX_LAYOUT_FLOAT3);
            return;
        case ZR_PX_LAYOUT_BYTE3:
            switch (l) {
            case ZR_PX_LAYOUT_FLOAT3:
                OnThreePlanes<ZrPxFloatToByteStage>();
                SetLayout(ZR_PX_LAYOUT_BYTE3);
                return;
            case ZR_PX_LAYOUT_HALF3:
            case ZR_PX_LAYOUT_V210:
                via(ZR_PX_LAYOUT_FLOAT3);
                return;
            case ZR_PX_LAYOUT_UYVY:
            case ZR_PX_LAYOUT_YUYV:
                if (l == ZR_PX_LAYOUT_UYVY) {
                    ExpandPacked(2, 1, 0);
                } else {
                    ExpandPacked(3, 0, 1);
                }
                // The planes are now 4:2:2 with the siting that the V210 branch also requires, so
                // going from UYVY or YUYV to V210 needs no resampling.
                SetSiting(2);
                return;
            case ZR_PX_LAYOUT_NV12:
                // Unlike Space, this takes the chroma size from the siting in the current code.
                ExpandNv12(ChromaWidth(m_c), ChromaHeight(m_c));
                return;
            default:
                NoRule("layout");
                return;
            }
        case ZR_PX_LAYOUT_UYVY:
        case ZR_PX_LAYOUT_YUYV: {
            const bool uyvy = aGoal == ZR_PX_LAYOUT_UYVY;
            if (l == ZR_PX_LAYOUT_BYTE3) {
                // Chroma has to be at the target's siting before the ternary stage merges it with
                // the luma.
                if (ZrPxCode_Siting(m_c) != ZrPxCode_Siting(m_t)) {
                    ResampleChroma(ZrPxCode_Siting(m_t));
                }
                m_b.Ternary(uyvy ? static_cast<ZrPxRuleStage*>(New<ZrPxPackUyvyStage>()) : New<ZrPxPackYuyvStage>());
            } else if (l == (uyvy ? ZR_PX_LAYOUT_YUYV : ZR_PX_LAYOUT_UYVY)) {
                // The stage's parameter is the row length in bytes, computed while m_c still
                // describes the source layout. The swap takes its output size from this call.
                m_b.Unary(New<ZrPxSwapPairsStage>(static_cast<int32_t>(ZrPxCode_RowBytes(m_c, m_w))), m_w, m_h);
            } else {
                via(ZR_PX_LAYOUT_BYTE3);
                return;
            }
            SetLayout(aGoal);
            SetSiting(0);
            return;
        }
        case ZR_PX_LAYOUT_V210:
            switch (l) {
            case ZR_PX_LAYOUT_FLOAT3:
                if (ZrPxCode_Siting(m_c) != 2) {
                    ResampleChroma(2);
                }
                m_b.V210Pack();
                SetLayout(ZR_PX_LAYOUT_V210);
                return;
            case ZR_PX_LAYOUT_BYTE3:
                // Resampled while still bytes; the next pass then finds siting 2 with floats and
                // goes straight to packing.
                if (ZrPxCode_Siting(m_c) != 2) {
                    ResampleChroma(2);
                }
                via(ZR_PX_LAYOUT_FLOAT3);
                return;
            case ZR_PX_LAYOUT_HALF3:
                via(ZR_PX_LAYOUT_FLOAT3);
                return;
            case ZR_PX_LAYOUT_UYVY:
            case ZR_PX_LAYOUT_YUYV:
            case ZR_PX_LAYOUT_NV12:
                via(ZR_PX_LAYOUT_BYTE3);
                return;
            default:
                NoRule("layout");
                return;
            }
        case ZR_PX_LAYOUT_NV12:
            if (l == ZR_PX_LAYOUT_BYTE3) {
                // The swaps turn Cr, Y, Cb into Y, Cb, Cr, so the interleaver merges the top two
                // with Cb first and leaves Y under the chroma pairs, the same order PushSource
                // gives an NV12 source.
                m_b.Swap(1);
                m_b.Swap(2);
                m_b.Binary(New<ZrPxInterleaveStage>());
                SetLayout(ZR_PX_LAYOUT_NV12);
            } else {
                NoRule("layout");
            }
            return;
        default:
            NoRule("layout");
            return;
        }
    }

    // The chroma planes (Cr under Y under Cb) resampled from C's siting to aSiting.
    void ResampleChroma(int32_t aSiting)
    {
        // Chroma is resampled as floats or bytes. The luma is converted along with it because m_c
        // describes all three planes with one layout.
        if (ZrPxCode_Layout(m_c) == ZR_PX_LAYOUT_HALF3) {
            OnThreePlanes<ZrPxHalfToFloatStage>();
            SetLayout(ZR_PX_LAYOUT_FLOAT3);
        }
        const ZrPxSiting& s = ZrPxCode_SitingOf(m_c);
        const ZrPxCode target = (m_c & ~(ZrPxCode{63} << 6)) | ZrPxCode(aSiting & 63) << 6;
        const ZrPxSiting& r = ZrPxCode_SitingOf(target);
        // Offsets are in sixteenths of a sample and 8 is a sample's centre. From a shift of 1 to 0
        // with zero offsets this gives (8 >> 1) - 8 = -4, so the phase below is -4/16 + 1/2 = 0.25
        // and the step 8/16 = 0.5: the outputs lie at 0.25, 0.75, 1.25 of the source.
        const int32_t hOff = ((r.offsetX + 8) << r.shiftX >> s.shiftX) - s.offsetX - 8;
        // Cb and Cr each have a vertical offset of their own in a siting, so their phases are
        // computed apart; the horizontal phase and both steps are shared.
        const int32_t vOffCb = ((r.offsetYCb + 8) << r.shiftY >> s.shiftY) - s.offsetYCb - 8;
        const int32_t vOffCr = ((r.offsetYCr + 8) << r.shiftY >> s.shiftY) - s.offsetYCr - 8;
        const int32_t hStepN = 16 << r.shiftX >> s.shiftX, vStepN = 16 << r.shiftY >> s.shiftY;
        const int32_t cw = CeilShift(m_w, r.shiftX), ch = CeilShift(m_h, r.shiftY);
        const float hPhase = float(hOff) * 0.0625f + 0.5f, hStep = float(hStepN) * 0.0625f;
        const float vPhaseCb = float(vOffCb) * 0.0625f + 0.5f, vPhaseCr = float(vOffCr) * 0.0625f + 0.5f;
        const float vStep = float(vStepN) * 0.0625f;
        // Brings Cr to the top for its own vertical phase; the second swap restores the order and
        // leaves Cb on top for the other.
        m_b.Swap(2);
        m_b.ResamplePlane(hPhase, hStep, cw, vPhaseCr, vStep, ch);
        m_b.Swap(2);
        m_b.ResamplePlane(hPhase, hStep, cw, vPhaseCb, vStep, ch);
        // Comes last, since the old siting was read from m_c above.
        SetSiting(aSiting);
    }

    ZrPxGraphBuilder m_b;
    // Changes with every step; the sizes and the target stay fixed for the life of the planner.
    ZrPxCode m_c;
    const ZrPxCode m_t;
    const int32_t m_w;
    const int32_t m_h;
};

} // namespace

// Format 0, negative values and values past the table give 0, the same as a format without a code.
ZrPxCode ZrPx_FormatCode(int32_t aFormat)
{
    return aFormat > 0 && aFormat < int32_t(ZR_PIXMAP_FORMAT_COUNT) ? kFormatCodes[aFormat] : 0;
}

// Returns null on failure. The plan is built for the source's width and height; the destination
// contributes only its format.
IZrPxConverter* ZrPx_PlanConverter(const ZrPixmap* aDst, const ZrPixmap* aSrc)
{
    if (aDst == nullptr || aSrc == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPx_PlanConverter: no pixmap");
        return nullptr;
    }
    // Tested before the codes, so equal formats get the copying converter even when they have no
    // code. It is built in place in a block from the default pool, and a failed allocation returns
    // null without a log entry.
    if (aDst->format == aSrc->format) {
        void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(sizeof(ZrPxCopyConverter)));
        return block ? new (block) ZrPxCopyConverter() : nullptr;
    }
    const ZrPxCode source = ZrPx_FormatCode(aSrc->format), target = ZrPx_FormatCode(aDst->format);
    // A zero code would send the planner off with no valid layout, and the chroma size formulas
    // count on dimensions of at least 1.
    if (source == 0 || target == 0 || aSrc->width <= 0 || aSrc->height <= 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPx_PlanConverter: cannot convert format %d (%dx%d) to format %d",
                       aSrc->format, aSrc->width, aSrc->height, aDst->format);
        return nullptr;
    }
    CPlanner planner(source, target, aSrc->width, aSrc->height);
    ZrPxConverter* converter = planner.Plan();
    if (converter == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrPx_PlanConverter: no converter from format %d to format %d", aSrc->format,
                       aDst->format);
    }
    return converter;
}
