#pragma once
// Predicates and reserve rules of the frame searches and drops of CDropBuffer.
// A predicate answers two questions: Search (is this the package a search looks for: a frame start, or for
// the reverse searches a frame end, of its kind) and Drop (does a drop delete this package).
// A reserve rule tells a drop walk where to stop; it is asked before each package is looked at.
#include "DataPackage.h"
#include "KwPlatformTypes.h"

// P0/P1 video frames (data flags 4 and 7), the first to go.
struct CIsP0P1Frame
{
    static bool IsP0P1(const CDataPackage* aPkg) { return aPkg->GetDataFlag() == 4 || aPkg->GetDataFlag() == 7; }
    bool Search(const CDataPackage* aPkg) const { return IsP0P1(aPkg) && aPkg->IsTheFirstPackage(); }
    bool Drop(const CDataPackage* aPkg) const { return IsP0P1(aPkg); }
};

// Any frame.
struct CIsTrue
{
    bool Search(const CDataPackage* aPkg) const { return aPkg->IsTheFirstPackage() != 0; }
    bool Drop(const CDataPackage*) const { return true; }
};

// Frames that are not I frames.
struct CIsPFrame
{
    bool Search(const CDataPackage* aPkg) const { return !aPkg->IsIFrame() && aPkg->IsTheFirstPackage(); }
    bool Drop(const CDataPackage* aPkg) const { return !aPkg->IsIFrame(); }
};

// Media-player P frames (data flag 67).
struct CIsMPPFrame
{
    bool Search(const CDataPackage* aPkg) const { return aPkg->GetDataFlag() == 67 && aPkg->IsTheFirstPackage(); }
    bool Drop(const CDataPackage* aPkg) const { return aPkg->GetDataFlag() == 67; }
};

// Reverse searches: the end of an I frame.
struct CIsIFrame
{
    bool Search(const CDataPackage* aPkg) const { return aPkg->IsIFrame() && aPkg->IsTheLastPackage(); }
};

// Reverse searches: the end of a media-player I frame (data flag 66).
struct CIsMPIFrame
{
    bool Search(const CDataPackage* aPkg) const { return aPkg->GetDataFlag() == 66 && aPkg->IsTheLastPackage(); }
};

// Forward drops: stop at a frame start once at most n complete frames are counted.
struct CIsReserveFrameByEndIterator
{
    explicit CIsReserveFrameByEndIterator(WORD aCount) : m_wCount(aCount) {}
    bool Stop(const CDataPackage* aPkg, WORD aFrames, WORD /*aIFrames*/) const
    {
        return aPkg->IsTheFirstPackage() && aFrames <= m_wCount;
    }
    WORD m_wCount;
};

// Forward drops: stop at the start of an I frame once at most n I frames are counted.
struct CIsReserveIFrameByEndIterator
{
    explicit CIsReserveIFrameByEndIterator(WORD aCount) : m_wCount(aCount) {}
    bool Stop(const CDataPackage* aPkg, WORD /*aFrames*/, WORD aIFrames) const
    {
        return aPkg->IsIFrame() && aPkg->IsTheFirstPackage() && aIFrames <= m_wCount;
    }
    WORD m_wCount;
};

// Reverse drops: stop at the package with the stop sequence (when there is one), or at a frame end once at
// most n complete frames are counted.
struct CIsReserveFrameByEndSequence
{
    CIsReserveFrameByEndSequence(bool aHasStop, WORD aStopSequence, WORD aCount)
        : m_bHasStop(aHasStop), m_wStopSequence(aStopSequence), m_wCount(aCount)
    {}
    bool Stop(const CDataPackage* aPkg, WORD aFrames, WORD /*aIFrames*/) const
    {
        if (m_bHasStop && aPkg->GetSequence() == m_wStopSequence) {
            return true;
        }
        return aPkg->IsTheLastPackage() && aFrames <= m_wCount;
    }
    bool m_bHasStop;
    WORD m_wStopSequence;
    WORD m_wCount;
};
