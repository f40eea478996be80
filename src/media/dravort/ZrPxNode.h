#pragma once
// The pull pipeline of the pixmap conversions: nodes deliver numbered rows at numbered ports. Leaves read the
// planes of the source pixmap (ZrPxPlaneSource) or repeat one constant row (ZrPxConstPlane); stages (ZrPxStage)
// render a row the first time it is asked for and keep the newest rows in a ring, so that consumers looking at
// neighbouring rows get them without a row being computed twice.
// Lifecycle: create (ZrPxNode_New), link, bind the plane sources, RequestRows (0, 0) and Prepare on each output,
// then pull rows in ascending order; a prepared graph may run again. Nodes do not own their sources; whoever built
// the graph destroys every node, consumers before sources. A graph is run by one thread at a time; no locks.
#include <cstdint>
#include <initializer_list>
#include <new>
#include <utility>

#include "DravortExport.h"
#include "ZrMempool.h"
#include "ZrPxCode.h"

class DRAVORT_EXPORT ZrPxNode
{
public:
    ZrPxNode(const ZrPxNode&) = delete;
    ZrPxNode& operator=(const ZrPxNode&) = delete;
    virtual ~ZrPxNode() = default;

    // Bit 0 of aFlags: also free the object (it came from ZrPxNode_New); without it only the node's buffers go.
    virtual void Destroy(int32_t aFlags) = 0;
    // Rows relative to the row a consumer produces that it will ask for.
    virtual void RequestRows(int32_t aFirst, int32_t aLast) = 0;
    // Sizes the rings after all requests are known; false when a ring (here or in a source) could not be had.
    virtual bool Prepare() = 0;
    virtual int32_t GetWidth(int32_t aPort) = 0;
    virtual int32_t GetHeight(int32_t aPort) = 0;
    virtual bool HasRowRing() = 0;
    virtual ZrPxCode GetFormatCode(int32_t aPort) = 0;
    // The first byte of row aRow of port aPort; null when the node cannot give rows (unprepared, unbound, no port).
    virtual const uint8_t* GetRow(int32_t aRow, int32_t aPort) = 0;
    // Writes the node's row into aBuffer (every port of a stage, port p at p x its line stride).
    virtual void ReadRow(uint8_t* aBuffer, int32_t aRow) = 0;

protected:
    ZrPxNode() = default;
};

// A node object from the default memory pool; null when there is no memory. Destroy (1) gives it back.
template <class T, class... A>
T* ZrPxNode_New(A&&... aArgs)
{
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(sizeof(T)));
    return block ? new (block) T(std::forward<A>(aArgs)...) : nullptr;
}
// For Destroy (1): runs the destructor and gives the memory back to the pool.
DRAVORT_EXPORT void ZrPxNode_Free(ZrPxNode* aNode);

class DRAVORT_EXPORT ZrPxStage : public ZrPxNode
{
public:
    ~ZrPxStage() override;

    void Destroy(int32_t aFlags) override;
    // Widens the window; one-source stages pass the pair on to their source.
    void RequestRows(int32_t aFirst, int32_t aLast) override;
    bool Prepare() override;
    int32_t GetWidth(int32_t) override { return width; }
    int32_t GetHeight(int32_t) override { return height; }
    bool HasRowRing() override { return true; }
    const uint8_t* GetRow(int32_t aRow, int32_t aPort) override;
    // Renders straight into aBuffer; the ring is left as it was.
    void ReadRow(uint8_t* aBuffer, int32_t aRow) override { RenderRow(aBuffer, aRow); }
    // Output row aRow of every port into aBuffer, port p at aBuffer + p x lineStride.
    virtual void RenderRow(uint8_t* aBuffer, int32_t aRow) = 0;

    int32_t Ports() const { return m_nPorts; }
    // Bytes RenderRow writes for one port (ReadRow straight into a caller's row writes this much).
    int64_t OutputLineBytes() const { return LineBytes(); }
    int32_t LineStride() const { return lineStride; }
    int32_t RingSize() const { return ringSize; }
    int32_t RingPos() const { return ringPos; }
    int32_t LastRow() const { return lastRow; }
    int32_t WindowFirst() const { return windowFirst; }
    int32_t WindowLast() const { return windowLast; }
    const uint8_t* RingRow(int32_t aIndex) const { return rowTable.start[aIndex]; }

    static constexpr int32_t kNoRow = -1073741823;

protected:
    ZrPxStage(int32_t aPorts, bool aForwardRequests);
    // Bytes of one port's row; Prepare raises it to a multiple of 16 for lineStride.
    virtual int64_t LineBytes() const = 0;
    // Prepares the sources in source order.
    virtual bool PrepareSources();
    // Links the first source: the stage takes its size at aPort and asks it for rows (aFirst, aLast).
    void LinkSource(ZrPxNode* aSource, int32_t aPort, int32_t aFirst = 0, int32_t aLast = 0);
    // Prepares each node given (nulls skipped) in order; false at the first that fails.
    static bool PrepareEach(std::initializer_list<ZrPxNode*> aNodes);
    void Release();

    template <class T>
    struct Growable
    {
        T* start = nullptr;
        T* end = nullptr;
        T* capacityEnd = nullptr;
    };
    Growable<uint8_t> rowStore;
    Growable<uint8_t*> rowTable;
    int32_t lineStride = 0; // one port's row, a multiple of 16
    int32_t ringPos = 0; // the ring row the next rendered row overwrites
    int32_t windowFirst = 65535;
    int32_t windowLast = -65535;
    int32_t ringSize = 0;
    int32_t lastRow = kNoRow;
    int32_t width = 0;
    int32_t height = 0;
    ZrPxNode* source = nullptr;
    int32_t sourcePort = 0;

private:
    bool Grow(int64_t aStoreBytes, int64_t aTableEntries);

    const int32_t m_nPorts;
    const bool m_bForwardRequests;
    int32_t m_nValidRows = 0; // how many ring rows, newest first, hold the rows before lastRow
};

// Binds a plane source to a plane of the pixmap being converted.
class ZrPxPlaneBinding
{
public:
    // aBase: the plane's top row; aPitch signed (negative for bottom-up planes); the palette is not used.
    virtual void Bind(const uint8_t* aBase, int32_t aPitch, const void* aPalette) = 0;

protected:
    ZrPxPlaneBinding() = default;
    ~ZrPxPlaneBinding() = default;
};

// What both leaves share: a fixed size and code, no ring, nothing to request or prepare.
class DRAVORT_EXPORT ZrPxLeaf : public ZrPxNode
{
public:
    void RequestRows(int32_t, int32_t) override {}
    bool Prepare() override { return true; }
    int32_t GetWidth(int32_t) override { return width; }
    int32_t GetHeight(int32_t) override { return height; }
    bool HasRowRing() override { return false; }
    ZrPxCode GetFormatCode(int32_t) override { return code; }

protected:
    ZrPxLeaf(int32_t aWidth, int32_t aHeight, ZrPxCode aCode);

    int32_t rowBytes;
    int32_t width;
    int32_t height;
    ZrPxCode code;
};

class DRAVORT_EXPORT ZrPxPlaneSource final : public ZrPxLeaf, public ZrPxPlaneBinding
{
public:
    ZrPxPlaneSource(int32_t aWidth, int32_t aHeight, ZrPxCode aCode) : ZrPxLeaf(aWidth, aHeight, aCode) {}

    void Destroy(int32_t aFlags) override;
    // Rows above the plane give row 0, rows below it the last row.
    const uint8_t* GetRow(int32_t aRow, int32_t aPort) override;
    void ReadRow(uint8_t* aBuffer, int32_t aRow) override;
    void Bind(const uint8_t* aBase, int32_t aPitch, const void* aPalette) override;

private:
    const uint8_t* base = nullptr;
    int32_t pitch = 0;
};

class DRAVORT_EXPORT ZrPxConstPlane final : public ZrPxLeaf
{
public:
    // Null when there is no memory for the row.
    static ZrPxConstPlane* Create(int32_t aWidth, int32_t aHeight, ZrPxCode aCode, uint8_t aFill);
    ~ZrPxConstPlane() override;

    void Destroy(int32_t aFlags) override;
    // The one filled row, for every row.
    const uint8_t* GetRow(int32_t, int32_t) override { return m_pRow; }
    void ReadRow(uint8_t* aBuffer, int32_t aRow) override;

    int32_t RowBytes() const { return rowBytes; }

private:
    ZrPxConstPlane(int32_t aWidth, int32_t aHeight, ZrPxCode aCode, uint8_t aFill);
    template <class T, class... A>
    friend T* ZrPxNode_New(A&&... aArgs);

    uint8_t m_nFill;
    uint8_t* m_pRow = nullptr;
};
