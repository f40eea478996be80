#pragma once
// Frame-aware queue of outgoing packages, oldest first. The buffer owns the packages in it. It counts complete
// frames (packages that end a frame) and, of those, I frames. Drops happen only inside Push of the concrete
// buffers, through the generic searches and drops below; they walk the list once and never reorder it.
// Sending pattern: Push, then Get / send / Erase while the connection takes the data.
// Conference thread only.
#include <iterator>
#include <list>

#include "DataPackage.h"
#include "DropBufferPredicates.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CDropBuffer
{
public:
    typedef std::list<CDataPackage*> PackageList;
    typedef PackageList::iterator Iterator;
    typedef PackageList::reverse_iterator ReverseIterator;

    CDropBuffer();
    CDropBuffer(const CDropBuffer&) = delete;
    CDropBuffer& operator=(const CDropBuffer&) = delete;
    // Clears (with its log line).
    virtual ~CDropBuffer();

    // Takes ownership and appends; a null package is refused with an assertion.
    virtual void Push(CDataPackage* package);
    // Removes and deletes the oldest package, which must be the one given; anything else is an assertion
    // and changes nothing.
    virtual void Erase(CDataPackage* package);
    // Deletes every package, zeroes the counts and waits for an I frame again.
    virtual void Clear();
    // The oldest package (it stays queued), or null.
    virtual CDataPackage* Get();
    // " Buff: f-%d i-%d pkg=%d"
    virtual CKwString DumpInfo();

    WORD GetFrameSize() const { return m_wFrameSize; }
    WORD GetIFrameSize() const { return m_wIFrameSize; }
    DWORD GetPackageCount() const { return static_cast<DWORD>(m_buffPackages.size()); }
    bool IsWaitingForIFrame() const { return m_bWaitIFrame; }
    const PackageList& GetPackages() const { return m_buffPackages; }

    static BOOL IsTheFirstPackage(Iterator aIt) { return (*aIt)->IsTheFirstPackage(); }
    static BOOL IsTheLastPackage(Iterator aIt) { return (*aIt)->IsTheLastPackage(); }
    static BOOL IsTheFirstPackage(ReverseIterator aIt) { return (*aIt)->IsTheFirstPackage(); }
    static BOOL IsTheLastPackage(ReverseIterator aIt) { return (*aIt)->IsTheLastPackage(); }

protected:
    // Appends and counts without any drop rule.
    void Append(CDataPackage* aPkg);
    // Lowers the counts as pushing aPkg raised them.
    void Uncount(const CDataPackage* aPkg);

    // The first package of [aBegin, aEnd) that the predicate looks for, or aEnd. With reverse iterators the
    // search goes from the newest package towards the oldest.
    template <class It, class Pred>
    It FirstCompleteFrame(It aBegin, It aEnd, const Pred& aPred)
    {
        for (It it = aBegin; it != aEnd; ++it) {
            if (aPred.Search(*it)) {
                return it;
            }
        }
        return aEnd;
    }

    // The stop sequence of a reverse drop: the sequence of the package just before the oldest frame start of
    // the predicate's kind (the newest package when there is none). False when that start is the oldest
    // package: then no stop sequence applies.
    template <class Pred>
    bool LastCompleteFrame(const Pred& aPred, WORD& aStopSequence)
    {
        if (m_buffPackages.empty()) {
            return false;
        }
        Iterator start = FirstCompleteFrame(m_buffPackages.begin(), m_buffPackages.end(), aPred);
        if (start == m_buffPackages.begin()) {
            return false;
        }
        aStopSequence = (*std::prev(start))->GetSequence();
        return true;
    }

    // Walks from aFrom towards the newest package (towards the oldest with a reverse iterator), deleting what
    // the predicate drops, until the reserve rule stops it. The counts go down with each deleted frame end, as
    // they went up with it, so they stay those of the queue even when a frame in it has lost its start.
    template <class It, class Pred, class Reserve>
    void DropFrame(It aFrom, const Pred& aPred, const Reserve& aReserve)
    {
        It it = aFrom;
        while (it != EndOf(it)) {
            CDataPackage* pkg = *it;
            if (aReserve.Stop(pkg, m_wFrameSize, m_wIFrameSize)) {
                break;
            }
            if (!aPred.Drop(pkg)) {
                ++it;
                continue;
            }
            if (pkg->IsTheLastPackage()) {
                Uncount(pkg);
            }
            it = EraseAt(it);
            delete pkg;
        }
    }

    // The end of the walk in the direction of the iterator kind.
    Iterator EndOf(Iterator) { return m_buffPackages.end(); }
    ReverseIterator EndOf(ReverseIterator) { return m_buffPackages.rend(); }
    // Erases the package at aIt and gives the position after it in the same direction. Erasing through the
    // base of the next reverse position keeps a reverse walk on the older packages.
    Iterator EraseAt(Iterator aIt) { return m_buffPackages.erase(aIt); }
    ReverseIterator EraseAt(ReverseIterator aIt)
    {
        return ReverseIterator(m_buffPackages.erase(std::next(aIt).base()));
    }

    PackageList m_buffPackages;
    WORD m_wFrameSize;
    WORD m_wIFrameSize;
    bool m_bWaitIFrame;
};
