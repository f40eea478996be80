/*
 * Serves image rows on demand: leaves hand out rows of a bound plane or one constant row, and
 * stages render theirs into a ring of recent rows. Row requests first widen a stage's window,
 * Prepare then goes through the sources and sizes the ring from that window, and GetRow renders
 * forward until the wanted row is held. Requests made after Prepare do not change the ring until
 * it runs again. Node objects and their buffers come from the memory pool.
 */
#include "ZrPxNode.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DrMemory.h"

// Passes aNode itself to the pool as the block address, so ZrPxNode has to stay at the start of a
// node object, as it does in ZrPxPlaneSource, where ZrPxLeaf is the first base.
void ZrPxNode_Free(ZrPxNode* aNode)
{
    aNode->~ZrPxNode();
    Zr_MempoolFree(nullptr, aNode);
}

ZrPxStage::ZrPxStage(int32_t aPorts, bool aForwardRequests) : m_nPorts(aPorts), m_bForwardRequests(aForwardRequests) {}

ZrPxStage::~ZrPxStage()
{
    Release();
}

// Both spans are cleared because Destroy (1) comes through here twice, directly and from the
// destructor. The request window stays, so Prepare can rebuild the ring.
void ZrPxStage::Release()
{
    Zr_MempoolAlignedFree(nullptr, rowStore.start);
    Zr_MempoolFree(nullptr, rowTable.start);
    rowStore = {};
    rowTable = {};
    ringSize = 0;
    m_nValidRows = 0;
}

void ZrPxStage::Destroy(int32_t aFlags)
{
    Release();
    if (aFlags & 1) {
        ZrPxNode_Free(this);
    }
}

// The window only widens: (-1, 1) followed by (0, 2) leaves -1..2, for which Prepare makes a ring
// of four rows.
void ZrPxStage::RequestRows(int32_t aFirst, int32_t aLast)
{
    windowFirst = std::min(windowFirst, aFirst);
    windowLast = std::max(windowLast, aLast);
    if (m_bForwardRequests && source) {
        source->RequestRows(aFirst, aLast);
    }
}

bool ZrPxStage::PrepareSources()
{
    return PrepareEach({source});
}

void ZrPxStage::LinkSource(ZrPxNode* aSource, int32_t aPort, int32_t aFirst, int32_t aLast)
{
    source = aSource;
    sourcePort = aPort;
    width = aSource->GetWidth(aPort);
    height = aSource->GetHeight(aPort);
    aSource->RequestRows(aFirst, aLast);
}

bool ZrPxStage::PrepareEach(std::initializer_list<ZrPxNode*> aNodes)
{
    for (ZrPxNode* node : aNodes) {
        if (node && !node->Prepare()) {
            return false;
        }
    }
    return true;
}

// Capacity at least doubles when it grows and is kept otherwise, so preparing again with the same
// window allocates nothing. If the store moves, the old table entries are stale until Prepare
// rewrites them.
bool ZrPxStage::Grow(int64_t aStoreBytes, int64_t aTableEntries)
{
    const int64_t storeCapacity = rowStore.capacityEnd - rowStore.start;
    if (storeCapacity < aStoreBytes) {
        const int64_t capacity = std::max(2 * storeCapacity, aStoreBytes);
        if (capacity > std::numeric_limits<int32_t>::max()) {
            return false;
        }
        // The old rows are kept, as the ring's contents would be by a plain reallocation.
        auto* grown = static_cast<uint8_t*>(
            Zr_MempoolAlignedRealloc(nullptr, rowStore.start, 16, static_cast<uint32_t>(capacity)));
        if (grown == nullptr) {
            return false;
        }
        rowStore.start = grown;
        rowStore.capacityEnd = grown + capacity;
    }
    rowStore.end = rowStore.start + aStoreBytes;

    const int64_t tableCapacity = rowTable.capacityEnd - rowTable.start;
    if (tableCapacity < aTableEntries) {
        const int64_t capacity = std::max(2 * tableCapacity, aTableEntries);
        auto* grown = static_cast<uint8_t**>(
            Zr_MempoolRealloc(nullptr, rowTable.start, static_cast<uint32_t>(capacity * sizeof(uint8_t*))));
        if (grown == nullptr) {
            return false;
        }
        rowTable.start = grown;
        rowTable.capacityEnd = grown + capacity;
    }
    rowTable.end = rowTable.start + aTableEntries;
    return true;
}

bool ZrPxStage::Prepare()
{
    // Cleared first, so that after a failure below GetRow returns null instead of using an
    // outdated table.
    ringSize = 0;
    m_nValidRows = 0;
    if (!PrepareSources()) {
        return false;
    }
    // Rounding keeps each port's row on a 16-byte boundary: 50 bytes become 64, and a ring row of
    // three ports takes 192.
    const int64_t stride = (std::max<int64_t>(LineBytes(), 0) + 15) & ~int64_t{15};
    // A stage nobody asked for rows still gets a ring of one row.
    const int64_t rows = windowLast >= windowFirst ? int64_t{windowLast} - windowFirst + 1 : 1;
    const int64_t rowBytes = stride * m_nPorts;
    if (stride > std::numeric_limits<int32_t>::max() || rowBytes * rows > std::numeric_limits<int32_t>::max() ||
        !Grow(std::max<int64_t>(rowBytes * rows, 16), 2 * rows)) {
        return false;
    }
    lineStride = static_cast<int32_t>(stride);
    ringSize = static_cast<int32_t>(rows);
    for (int32_t i = 0; i < ringSize; ++i) {
        // The ring is listed twice, so GetRow can step back from any position without a wrap test.
        rowTable.start[i] = rowTable.start[ringSize + i] = rowStore.start + i * rowBytes;
    }
    ringPos = 0;
    lastRow = kNoRow;
    return true;
}

const uint8_t* ZrPxStage::GetRow(int32_t aRow, int32_t aPort)
{
    if (ringSize <= 0 || aPort < 0 || aPort >= m_nPorts) {
        return nullptr;
    }
    int64_t n = int64_t{aRow} - lastRow;
    // A row ahead by a whole ring, or one older than the ring still holds, starts the ring afresh at that row.
    if (n >= ringSize || (n <= 0 && -n >= m_nValidRows)) {
        lastRow = aRow - 1;
        m_nValidRows = 0;
        n = 1;
    }
    // Skipped rows are rendered too: with a ring of 3 and lastRow 4, asking for 6 renders 5 and 6,
    // while asking for 7 restarts and renders only 7.
    for (; n > 0; --n) {
        ++lastRow;
        RenderRow(rowTable.start[ringPos], lastRow);
        if (++ringPos == ringSize) {
            ringPos = 0;
        }
        m_nValidRows = std::min(m_nValidRows + 1, ringSize);
    }
    // With ring size 3, ringPos 1 and lastRow 6, row 5 is entry 3 + 1 - 1 - 1 = 2, the slot
    // rendered before slot 0. The pointer holds good only until that slot is rendered again.
    return rowTable.start[ringSize + ringPos + (aRow - lastRow) - 1] + int64_t{aPort} * lineStride;
}

ZrPxLeaf::ZrPxLeaf(int32_t aWidth, int32_t aHeight, ZrPxCode aCode)
    : rowBytes(static_cast<int32_t>(
          std::min<int64_t>(ZrPxCode_RowBytes(aCode, aWidth), std::numeric_limits<int32_t>::max()))),
      width(aWidth), height(aHeight), code(aCode)
{}

void ZrPxPlaneSource::Destroy(int32_t aFlags)
{
    if (aFlags & 1) {
        ZrPxNode_Free(this);
    }
}

void ZrPxPlaneSource::Bind(const uint8_t* aBase, int32_t aPitch, const void*)
{
    base = aBase;
    pitch = aPitch;
}

const uint8_t* ZrPxPlaneSource::GetRow(int32_t aRow, int32_t)
{
    if (base == nullptr || height <= 0) {
        return nullptr;
    }
    const int32_t row = aRow < 0 ? 0 : (aRow >= height ? height - 1 : aRow);
    return base + int64_t{row} * pitch;
}

void ZrPxPlaneSource::ReadRow(uint8_t* aBuffer, int32_t aRow)
{
    if (const uint8_t* row = GetRow(aRow, 0)) {
        Zr_FastMemcpy(aBuffer, row, static_cast<uint32_t>(rowBytes));
    }
}

ZrPxConstPlane::ZrPxConstPlane(int32_t aWidth, int32_t aHeight, ZrPxCode aCode, uint8_t aFill)
    : ZrPxLeaf(aWidth, aHeight, aCode), m_nFill(aFill)
{}

ZrPxConstPlane* ZrPxConstPlane::Create(int32_t aWidth, int32_t aHeight, ZrPxCode aCode, uint8_t aFill)
{
    ZrPxConstPlane* plane = ZrPxNode_New<ZrPxConstPlane>(aWidth, aHeight, aCode, aFill);
    if (plane == nullptr) {
        return nullptr;
    }
    // Rounded up so that row code reading whole 16-byte blocks stays inside.
    const uint32_t bytes = (static_cast<uint32_t>(plane->rowBytes) + 15) & ~15u;
    plane->m_pRow = static_cast<uint8_t*>(Zr_MempoolAlignedAlloc(nullptr, 16, bytes ? bytes : 16));
    if (plane->m_pRow == nullptr) {
        plane->Destroy(1);
        return nullptr;
    }
    Zr_FastMemset(plane->m_pRow, aFill, bytes ? bytes : 16);
    return plane;
}

ZrPxConstPlane::~ZrPxConstPlane()
{
    Zr_MempoolAlignedFree(nullptr, m_pRow);
}

void ZrPxConstPlane::Destroy(int32_t aFlags)
{
    Zr_MempoolAlignedFree(nullptr, m_pRow);
    // Nulled because the destructor frees m_pRow again when bit 0 is set.
    m_pRow = nullptr;
    if (aFlags & 1) {
        ZrPxNode_Free(this);
    }
}

// Writes exactly rowBytes, not the rounded-up size of m_pRow, so the caller's buffer needs no
// padding.
void ZrPxConstPlane::ReadRow(uint8_t* aBuffer, int32_t)
{
    Zr_FastMemset(aBuffer, m_nFill, static_cast<uint32_t>(rowBytes));
}
