#pragma once
// The two pictures of the captured screen: the main buffer (the pixels now, what sinks read) and the back buffer
// (the pixels last reported). Grabs bring areas from the screen into the main buffer; comparisons report the
// blocks that differ and bring the back buffer up to date as they go. Both buffers use the manager's row stride.
// Owned by the manager; used on the capture thread only.
#include <vector>

#include "IMirrorDriver.h"
#include "Region.h"

class CMirrorDriverManager;

class CMirrorDriverBuffer
{
public:
    CMirrorDriverBuffer();
    ~CMirrorDriverBuffer();
    CMirrorDriverBuffer(const CMirrorDriverBuffer&) = delete;
    CMirrorDriverBuffer& operator=(const CMirrorDriverBuffer&) = delete;

    // Stores the manager and runs CheckBuffer.
    int SetManager(CMirrorDriverManager* aManager);
    void SetAccuracy(int aAccuracy);
    // Matches the buffers to the manager's screen; reallocates (and tells the sinks) only on a size change. 1, or
    // 0 when memory cannot be had.
    int CheckBuffer();
    // Compares every rectangle of aRegion; aCached stays empty.
    void CheckRegion(CRegion& aChanged, CRegion& aCached, const CRegion& aRegion);
    void CheckRect(CRegion& aChanged, CRegion& aCached, const RECT& aRect);
    // Brings aRegion's areas from the screen, rectangles of touching bands merged into one copy.
    void GrabRegion(const CRegion& aRegion);
    void GrabRect(const RECT& aRect);
    // Draws the cursor (through the manager) into the main buffer.
    void GrabMouse();
    // Full-screen poll: every window whose pixel on a 4-pixel grid differs enters aRegion whole.
    void PollScreen(CRegion& aRegion, const RECT& aRect);
    // The next comparison sees everything as changed.
    void ForceFullCompare();

    BYTE* MainBuffer() const { return m_MainBuffer; }
    const BYTE* BackBuffer() const { return m_BackBuffer.empty() ? nullptr : m_BackBuffer.data(); }
    int Stride() const { return m_Stride; }
    size_t Size() const { return m_Size; }
    // How many screen copies GrabRect made (for the band merging).
    unsigned GrabCount() const { return m_Grabs; }

private:
    bool Matches();
    DWORD Pixel(const BYTE* aBuffer, int aX, int aY) const;

    CMirrorDriverManager* m_Manager = nullptr;
    MirrorScreenInfo m_Info{};
    int m_Stride = 0;
    BYTE* m_MainBuffer = nullptr;
    std::vector<BYTE> m_Own;
    std::vector<BYTE> m_BackBuffer;
    size_t m_Size = 0;
    // CheckRect's scratch: which block lines of a block row differ, and where each changed block starts.
    std::vector<BYTE> m_LineDiffers;
    std::vector<LONG> m_ChangedTop;
    int m_Accuracy = 4;
    int m_Phase = 0;
    unsigned m_Grabs = 0;
};
