// The play state of an effect: reset, start, ticks and finish for the time-line player, the random orders of
// the dissolve and random bars, and the progress handed to the effect routines.
#include <algorithm>
#include <climits>

#include "animation/QDXAnimationClock.h"
#include "animation/QDXEffectRoutines.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXEffect.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXStringObject.h"
#include "records/QDXTextBox.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// True for a type in the list or in the range, both ends included.
bool PlaysIn(WORD aType, std::initializer_list<WORD> aSingles, WORD aFrom, WORD aTo)
{
    return std::find(aSingles.begin(), aSingles.end(), aType) != aSingles.end() || (aType >= aFrom && aType <= aTo);
}

} // namespace

// For type 24 the type drawn by ResetForPlay or ResetForPrevious is kept; with any other,
// m_wPlayingType follows the record.
void CQDXEffect::ChoosePlayingType()
{
    if (m_block.effectType != 24)
        m_wPlayingType = m_block.effectType;
}

bool CQDXEffect::IsInitiallyVisible()
{
    ChoosePlayingType();
    return PlaysIn(m_wPlayingType, {0, 52}, 54, 150);
}

bool CQDXEffect::IsGeometryKept()
{
    ChoosePlayingType();
    return PlaysIn(m_wPlayingType, {0, 1, 3, 4, 8, 9, 10, 11, 13, 14, 18, 21, 23, 44, 52}, 54, 150);
}

bool CQDXEffect::IsMotionPath()
{
    ChoosePlayingType();
    return PlaysIn(m_wPlayingType, {0}, 86, 149);
}

// The playing type is settled before the flags, as IsInitiallyVisible depends on it. In m_dwFlags
// 2 means running; at rest 1 is shown and 0 hidden, so an exit effect begins at 1. Group and
// paragraph are cleared and have to be set again before Start.
void CQDXEffect::ResetForPlay()
{
    m_wPlayingType = m_block.effectType;
    // A random effect plays one of the entrances with a duration of 0.5, 1.5 or 2.5 s, drawn for each showing.
    while (m_block.effectType == 24 && m_wPlayingType == 24) {
        // Gives 1 to 53; the loop draws again on a 24.
        m_wPlayingType = WORD(QDXRand() % 53 + 1);
        m_block.duration = float(QDXRand() % 3) + 0.5f;
    }
    m_cells.clear();
    m_dwFlags = IsInitiallyVisible() || IsExit() ? 1 : 0;
    m_pGroup = nullptr;
    m_pParagraph = nullptr;
    m_nStartTime = kQDXNotStarted;
    m_nDurationMs = QDXSaturateInt(double(m_block.duration) * 1000.0);
    m_nRepeatCounter = 0;
    m_points.clear();
    m_bToggle = 0;
}

// Unlike ResetForPlay, this keeps the group, the paragraph and the path's points, and clears the
// toggle only for an auto-reversing effect.
void CQDXEffect::ResetForPrevious()
{
    if (m_block.effectType == 24) {
        m_wPlayingType = 24;
        while (m_wPlayingType == 24) {
            m_wPlayingType = WORD(QDXRand() % 53 + 1);
            m_block.duration = float(QDXRand() % 3) + 0.5f;
        }
    }
    m_cells.clear();
    m_dwFlags = IsInitiallyVisible() || IsExit() ? 1 : 0;
    m_nStartTime = kQDXNotStarted;
    m_nDurationMs = QDXSaturateInt(double(m_block.duration) * 1000.0);
    m_nRepeatCounter = 0;
    if (m_block.autoReverse != 0)
        m_bToggle = 0;
}

// The group or paragraph must be set by now, or no cells are prepared. The start time is not set
// here, except that a dissolve may move it forward.
void CQDXEffect::Start(int64_t aNow)
{
    InitializeEffectRectData(aNow);
    m_dwFlags = 2;
}

void CQDXEffect::Finish()
{
    if (m_block.autoReverse != 0)
        m_bToggle = 1;
    if (IsExit() || m_block.rewindAtEnd == 0xFF)
        m_dwFlags = 0;
    else if (m_block.afterEffect == 2 || m_block.afterEffect == 3)
        m_dwFlags = 0;
    else if (m_block.afterEffect == 1)
        m_dwFlags = 9;
    else
        m_dwFlags = 1;
    // ApplyEffect goes on reckoning types 58 and 62 by time while the flags are 1, and a duration
    // of 1 ms takes them to 100 percent. Type 58 without end keeps its duration, and with it a
    // steady 50.
    if (!(m_block.effectType == 58 && m_nDurationMs == kQDXNoEnd))
        m_nDurationMs = 1;
    m_nRepeatCounter = m_block.repeatCount;
}

// A pass ends only when aNow is beyond start plus duration: with start 1000 and 500 ms it still
// runs at 1500 and ends at 1501. An aNow of 0 means the clock is read here.
void CQDXEffect::OnTime(int64_t aNow)
{
    if (aNow == 0)
        aNow = QDXAnimationNow();
    if ((m_dwFlags & 2) == 0)
        return;
    if (m_nDurationMs != kQDXNoEnd) {
        if (m_nStartTime + m_nDurationMs >= aNow)
            return;
        if (m_nRepeatCounter >= 10000)
            m_nRepeatCounter = 1;
        ++m_nRepeatCounter;
        const int32_t repeat = m_block.repeatCount;
        const bool reverse = m_block.autoReverse != 0;
        // With auto-reverse each repeat is two passes: a count of 2 toggles after passes 1, 2 and
        // 3 and stops after pass 4. A count of 0 or less goes on without end.
        if (reverse && (repeat <= 0 || int64_t(m_nRepeatCounter) < 2 * int64_t(repeat)))
            m_bToggle ^= 1;
        if (repeat <= 0 || m_nRepeatCounter < repeat || (reverse && int64_t(m_nRepeatCounter) < 2 * int64_t(repeat))) {
            m_nStartTime = aNow - 1;
            return;
        }
    }
    // An effect without end skips the block above and gets its resting flags at the first tick.
    m_dwFlags = IsExit() || m_block.rewindAtEnd == 0xFF || m_block.afterEffect == 2 ? 0 : 1;
}

void CQDXEffect::InitializeEffectRectData(int64_t aNow)
{
    m_cells.clear();
    QDXRect r{};
    if (m_block.paragraph != 0) {
        if (m_pParagraph == nullptr)
            return;
        m_pParagraph->GetBounds(&r);
    } else {
        if (m_pGroup == nullptr)
            return;
        m_pGroup->GetBoundRect(&r);
    }
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w < 1 || h < 1)
        return;
    QDXSeedRandom();
    if (m_block.effectType == 9) {
        // A cell is a fiftieth of the side but at least 150 units: a width of 15000 gives 50
        // columns of 300, a width of 3000 gives 20 of 150.
        const int64_t cw = w / 50 < 151 ? 150 : w / 50, ch = h / 50 < 151 ? 150 : h / 50;
        const int64_t columns = w / cw, rows = h / ch;
        // Cells past a sane count are not worth a random order: a target that large is a damaged record.
        if (columns == 0 || rows == 0 || columns * rows > 1000000)
            return;
        const size_t n = size_t(columns * rows);
        QDXTrace("CQDXEffect::InitializeEffectRectData.EffectDissolve.1");
        std::vector<char> taken(n, 0);
        std::vector<int64_t> freeInRow(size_t(rows), columns);
        int64_t rowsLeft = rows;
        auto cell = [&](int64_t aColumn, int64_t aRow) {
            m_cells.push_back(RECT{LONG(r.left + aColumn * cw), LONG(r.top + aRow * ch),
                                   LONG(r.left + (aColumn + 1) * cw), LONG(r.top + (aRow + 1) * ch)});
            taken[size_t(aRow * columns + aColumn)] = 1;
        };
        // The order is random up to 90 percent, 2250 of 2500 cells; the rest follow column by
        // column, since random tries would by then mostly hit taken cells.
        while (float(m_cells.size()) / float(n) < 0.9f && rowsLeft > 0) {
            // pick counts only rows with a free cell: with row 0 full and rows 1 and 2 open, a
            // pick of 1 gives row 2. The free cell there is what lets the column loop end.
            int64_t pick = QDXRand() % rowsLeft, row = 0;
            for (; row < rows; ++row)
                if (freeInRow[size_t(row)] > 0 && pick-- == 0)
                    break;
            int64_t column = QDXRand() % columns;
            while (taken[size_t(row * columns + column)] != 0)
                column = QDXRand() % columns;
            cell(column, row);
            if (--freeInRow[size_t(row)] == 0)
                --rowsLeft;
        }
        QDXTrace("CQDXEffect::InitializeEffectRectData.EffectDissolve.2");
        for (int64_t column = 0; column < columns; ++column)
            for (int64_t row = 0; row < rows; ++row)
                if (taken[size_t(row * columns + column)] == 0)
                    cell(column, row);
        QDXTrace("CQDXEffect::InitializeEffectRectData.EffectDissolve.3");
        // The preparation does not shorten the effect.
        if (m_nStartTime > 0 && m_nStartTime != kQDXNotStarted && m_nStartTime < aNow)
            m_nStartTime = aNow;
    } else if (m_block.effectType == 14 && (m_block.direction == 16 || m_block.direction == 17)) {
        const bool vertical = m_block.direction == 17;
        // One bar takes 40 units, so a width of 4000 gives 100 bars: 95 in random order, then the
        // last 5 ascending. Each entry in m_cells holds just the bar's number, in left or top, and
        // is not a rectangle.
        const int64_t n = vertical ? w / 40 : h / 40;
        if (n <= 0 || n > 1000000)
            return;
        const float share = vertical ? 0.95f : 0.9f;
        std::vector<char> present(size_t(n), 0);
        auto bar = [&](int64_t aNumber) {
            m_cells.push_back(vertical ? RECT{LONG(aNumber), 0, 0, 0} : RECT{0, LONG(aNumber), 0, 0});
            present[size_t(aNumber)] = 1;
        };
        while (float(m_cells.size()) / float(n) < share) {
            const int64_t number = QDXRand() % n;
            if (present[size_t(number)] == 0)
                bar(number);
        }
        for (int64_t number = 0; number < n; ++number)
            if (present[size_t(number)] == 0)
                bar(number);
    }
}

// Turns time into a percentage and passes it to the effect's routine. With start 1000 and duration
// 2000, time 1500 gives 25, or 75 for an exit effect, which runs backwards. Without a group on a
// page, aState is left untouched.
void CQDXEffect::ApplyEffect(QDXEffectState& aState, void** aClip, void* aContext, int64_t aNow)
{
    CQDXPage* page = m_pGroup != nullptr ? m_pGroup->GetOwnerPage() : nullptr;
    if (page == nullptr)
        return;
    const int width = int16_t(page->GetWidth()), height = int16_t(page->GetHeight());
    int64_t p = 100;
    if (m_nDurationMs > 0)
        p = (aNow - m_nStartTime) * 100 / m_nDurationMs;
    if (m_nStartTime >= 0 && m_nStartTime != kQDXNotStarted && aNow > m_nStartTime && m_nDurationMs == kQDXNoEnd)
        p = 50;
    if (aNow < m_nStartTime)
        p = 0;
    if (m_nStartTime < 0 || m_nStartTime == kQDXNotStarted)
        p = 0;
    p = std::clamp<int64_t>(p, 0, 100);
    // At rest the time no longer counts: a finished entrance gets 100, and an exit gets 0, which
    // the reversal below turns into 100.
    if ((m_dwFlags & 2) == 0) {
        if (IsExit() || m_nStartTime == kQDXNotStarted)
            p = 0;
        else if (!(m_dwFlags == 1 && (m_block.effectType == 62 || m_block.effectType == 58)))
            p = 100;
    }
    if (IsExit())
        p = 100 - p;
    aState.percent = int32_t(p);
    ChoosePlayingType();
    const WORD code = m_wPlayingType;
    if (code == 0 || (code >= 86 && code <= 149)) {
        if (m_block.pathId == 0)
            return;
        // The target's centre is taken only while the path has no points yet; once there are some,
        // it stays as it was.
        if (m_points.empty()) {
            QDXRect r{};
            if (m_pParagraph != nullptr)
                m_pParagraph->GetBounds(&r);
            else
                m_pGroup->GetBoundRect(&r);
            m_centre = POINT{LONG((int64_t(r.left) + r.right) / 2), LONG((int64_t(r.top) + r.bottom) / 2)};
        }
        auto* path = dynamic_cast<CQDXStringObject*>(page->GetObjectByID(m_block.pathId));
        QDXEffectMotionPath(aState, *this, path, width, height, aContext);
        return;
    }
    QDXRunEffectRoutine(code, aState, reinterpret_cast<HRGN*>(aClip), width, height, *this, aContext);
}
