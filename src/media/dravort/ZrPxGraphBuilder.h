#pragma once
// Building and running conversion graphs. ZrPxGraphBuilder is a small stack machine: each operation pushes plane
// sources or replaces the top entries by a stage over them (a planar YCbCr value is three entries, bottom to top
// Cr, Y, Cb; NV12 is Y, CbCr). Compile turns the stack into a converter whose outputs are the entries, and decides
// from which outputs share a stage with a row ring whether the planes can be written one after another or must be
// written together, row by row. ZrPxCopyConverter serves equal formats. A builder that met an impossible operation
// (missing entries, no memory, a stage that refused its input) compiles to nothing; destroying it destroys its nodes.
// A builder or converter is used by one thread at a time; converters may be run any number of times.
#include <cstdint>
#include <vector>

#include "DravortExport.h"
#include "ZrPixmap.h"
#include "ZrPxNode.h"
#include "ZrPxRuleStage.h"

// What the planner hands out: a graph converter or the copy converter.
class DRAVORT_EXPORT IZrPxConverter
{
public:
    // Bit 0 of aFlags frees the object.
    virtual void Destroy(int32_t aFlags) = 0;
    // Writes the converted source (read from its top-left corner) into aDst; aRect (x1, y1, x2, y2, right and
    // bottom exclusive, destination pixels) or null for the whole destination. False, with a log line, when
    // nothing could be converted (missing planes, no memory for the rings).
    virtual bool Convert(ZrPixmap* aDst, const int32_t* aRect, const ZrPixmap* aSrc) = 0;
    bool ConvertAll(ZrPixmap* aDst, const ZrPixmap* aSrc) { return Convert(aDst, nullptr, aSrc); }

protected:
    IZrPxConverter() = default;
    virtual ~IZrPxConverter() = default;
};

struct ZrPxGraphEntry
{
    ZrPxNode* node;
    int32_t port;
};

class DRAVORT_EXPORT ZrPxConverter final : public IZrPxConverter
{
public:
    void Destroy(int32_t aFlags) override;
    bool Convert(ZrPixmap* aDst, const int32_t* aRect, const ZrPixmap* aSrc) override;

    enum Run
    {
        RUN_S,
        RUN_P2,
        RUN_I2,
        RUN_P3,
        RUN_L3,
        RUN_I3
    };
    // The run Convert takes for these outputs and flags.
    Run ChosenRun() const;
    int32_t Outputs() const;
    const ZrPxGraphEntry& Output(int32_t aIndex) const { return outputs[aIndex]; }
    bool LumaIndependent() const { return lumaIndependent; }
    bool AllIndependent() const { return allIndependent; }
    int32_t NodeCount() const { return static_cast<int32_t>(nodes.size()); }
    ZrPxNode* Node(int32_t aIndex) const { return nodes[size_t(aIndex)]; }

private:
    friend class ZrPxGraphBuilder;
    struct Binding
    {
        ZrPxPlaneBinding* binding;
        int32_t plane;
        int32_t byteOffset;
        int32_t rowOffset;
    };
    ~ZrPxConverter() override;

    ZrPxGraphEntry outputs[3] = {};
    std::vector<ZrPxNode*> nodes;
    std::vector<Binding> bindings;
    bool lumaIndependent = true;
    bool allIndependent = true;
};

class DRAVORT_EXPORT ZrPxCopyConverter final : public IZrPxConverter
{
public:
    void Destroy(int32_t aFlags) override;
    bool Convert(ZrPixmap* aDst, const int32_t* aRect, const ZrPixmap* aSrc) override;
};

class DRAVORT_EXPORT ZrPxGraphBuilder
{
public:
    ZrPxGraphBuilder() = default;
    ZrPxGraphBuilder(const ZrPxGraphBuilder&) = delete;
    ZrPxGraphBuilder& operator=(const ZrPxGraphBuilder&) = delete;
    ~ZrPxGraphBuilder();

    // aPlane: 0 primary (data), 1 data2, 2 data3 of the source pixmap.
    void PushPlaneSource(int32_t aPlane, int32_t aWidth, int32_t aHeight, ZrPxCode aCode, int32_t aRowBytes);
    void PushConstPlane(uint8_t aFill, int32_t aRowBytes, int32_t aWidth, int32_t aHeight, ZrPxCode aCode);
    void Dup();
    void Drop();
    // Exchanges the top entry with the one aK places below it.
    void Swap(int32_t aK);

    // A one-source rule stage over the top entry; aWidth/aHeight >= 0 set its size (picks, swaps).
    void Unary(ZrPxRuleStage* aStage, int32_t aWidth = -1, int32_t aHeight = -1);
    // Sources: the entry below the top (first) and the top (second); one entry results.
    void Binary(ZrPxRuleStage* aStage);
    // Sources: the middle of the three top entries (first; its size), the top (second), the bottom (third).
    void Ternary(ZrPxRuleStage* aStage);
    // A rule stage with three ports over one source (the top) or three (as Ternary): three entries result, ports
    // 0, 1, 2 bottom to top.
    void ThreeOutputs(ZrPxRuleStage* aStage, bool aThreeInputs);
    void V210Unpack();
    void V210Pack();

    // aKind 0 point, 1 linear (aA: unwidened flag), 2 cubic (aA: sharpness, aB: unwidened flag), 3 Lanczos3.
    void ResampleH(float aPhase, float aStep, int32_t aWidth, int32_t aKind, float aA, float aB);
    void ResampleV(float aPhase, float aStep, int32_t aHeight, int32_t aKind, float aA, float aB);
    void ResamplePlane(float aHPhase, float aHStep, int32_t aWidth, float aVPhase, float aVStep, int32_t aHeight);

    // The converter over the entries (at most three), or null when the build failed or the stack is empty or too
    // deep; the builder is empty afterwards either way.
    ZrPxConverter* Compile();

    int32_t Depth() const { return static_cast<int32_t>(stack.size()); }
    const ZrPxGraphEntry& Entry(int32_t aFromTop) const { return stack[stack.size() - 1 - size_t(aFromTop)]; }
    ZrPxCode TopCode() const;
    bool Failed() const { return failed; }
    // Marks the build failed (the planner's missing rules).
    void Fail(const char* aWhy);

private:
    bool Need(int32_t aEntries, const char* aOperation);
    // Takes over a new stage (null: no memory) and records it with its sources; false when it failed.
    bool Adopt(ZrPxNode* aStage, std::initializer_list<ZrPxNode*> aSources);
    void Clear();

    std::vector<ZrPxGraphEntry> stack;
    std::vector<ZrPxNode*> nodes;
    std::vector<std::pair<ZrPxNode*, ZrPxNode*>> edges; // (node, one of its sources)
    std::vector<ZrPxConverter::Binding> bindings;
    bool failed = false;
};

extern "C" {
// A converter from aSrc's format (and size) to aDst's format; null when the pair has no rule (log line). The caller
// destroys it with Destroy (1).
DRAVORT_EXPORT IZrPxConverter* ZrPx_PlanConverter(const ZrPixmap* aDst, const ZrPixmap* aSrc);
// Converts the common area of the two pixmaps (and of aWidth x aHeight) through a planned converter. False when the
// pair has no converter or the conversion failed: the destination is then left as it was.
DRAVORT_EXPORT int ZrPx_BltGeneric(ZrPixmap* aDst, const ZrPixmap* aSrc, int32_t aWidth, int32_t aHeight);
}

// The internal code of a pixmap format (0 for format 0 and codes of 24 and above).
DRAVORT_EXPORT ZrPxCode ZrPx_FormatCode(int32_t aFormat);
