// The page's time-line player: transitions, steps, effect chains and the drawing of the page's groups.
#include "animation/QDXTimeLinePlayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <tuple>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXParagraphEffects.h"
#include "animation/QDXTransitions.h"
#include "engine/QDXCmdBase.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXEffect.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXTextBox.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Doubles hold whole numbers up to this size exactly, so a start time clamped to it converts to 64
// bits without loss.
constexpr double kQDXTimeLimit = 4503599627370496.0; // 2^52 ms

CQDXEffect* EffectOf(CQDXIDObject* aObject)
{
    return aObject != nullptr && aObject->GetType() == 93 ? static_cast<CQDXEffect*>(aObject) : nullptr;
}

// Play order is step, then start time, then index: (1, 500, 7) comes before (1, 800, 2). The chain
// walks ask for a strictly greater key, so of two effects with equal keys only the first in the
// list is visited.
std::tuple<int32_t, int64_t, DWORD> KeyOf(CQDXEffect* aEffect)
{
    return {aEffect->GetStep(), aEffect->GetStartTime(), aEffect->GetIndex()};
}

void DeleteRegion(void*& aRegion)
{
    if (aRegion != nullptr)
        DeleteObject(static_cast<HRGN>(aRegion));
    aRegion = nullptr;
}

// The group's plain place: its bounds, centred.
QDXEffectState StateFromBounds(const QDXRect& aBounds)
{
    QDXEffectState s{};
    s.bounds = aBounds;
    s.x = aBounds.left, s.y = aBounds.top;
    // The differences are taken in double because right minus left can pass the 32-bit range.
    s.width = QDXSaturateInt(double(aBounds.right) - double(aBounds.left)),
    s.height = QDXSaturateInt(double(aBounds.bottom) - double(aBounds.top));
    // The centre is cut toward zero: left 10 and right 15 give width 5 and centre 12.
    s.centreX = QDXSaturateInt(std::trunc(aBounds.left + s.width * 0.5));
    s.centreY = QDXSaturateInt(std::trunc(aBounds.top + s.height * 0.5));
    return s;
}

// Effects that do not keep the geometry start from the target's current bounds; motion paths move from there.
void RefreshGeometry(CQDXEffect* aEffect, QDXEffectState& aState, const QDXRect& aBounds, void*& aClip)
{
    // An effect that keeps the geometry and is no motion path goes on from what earlier effects
    // left. A motion path that keeps it is only centred again, with rotation, clip and flags
    // carried on; any other effect starts over. Width and height are not reset: bounds from 100 to
    // 300 and a width now at 50 give x = 200 - 25 = 175.
    const bool kept = aEffect->IsGeometryKept(), path = aEffect->IsMotionPath();
    if (!kept || path) {
        aState.x = int32_t((int64_t(aBounds.left) + aBounds.right) / 2 - aState.width / 2);
        aState.y = int32_t((int64_t(aBounds.top) + aBounds.bottom) / 2 - aState.height / 2);
    }
    // With the flags at 0, DrawGroup feeds the effect the group's own colours again, not those an
    // earlier effect set.
    if (!kept) {
        aState.rotation = 0, aState.transparency = 0;
        DeleteRegion(aClip);
        aState.flags = 0;
    }
}

void CopyState(const QDXEffectState& aFrom, void* aClip, QDXDrawState& aTo)
{
    aTo.left = aFrom.x, aTo.top = aFrom.y;
    aTo.width = aFrom.width, aTo.height = aFrom.height;
    aTo.rotation = WORD(QDXSaturateInt(aFrom.rotation));
    aTo.transparency = BYTE(QDXSaturateInt(aFrom.transparency));
    aTo.centerX = aFrom.centreX, aTo.centerY = aFrom.centreY;
    aTo.refX = QDXSaturateInt(double(aFrom.centreX) - double(aFrom.x)),
    aTo.refY = QDXSaturateInt(double(aFrom.centreY) - double(aFrom.y));
    aTo.clip = aClip;
    std::memcpy(aTo.lineColor, aFrom.lineColor, 3);
    std::memcpy(aTo.fillColor, aFrom.fillColor, 3);
    std::memset(aTo.fontName, 0, sizeof(aTo.fontName));
    // One byte less than the source array is copied over zeros, so the name stays terminated even
    // if the source fills all its 50 bytes.
    std::memcpy(aTo.fontName, aFrom.fontName, sizeof(aFrom.fontName) - 1);
    aTo.textScale = aFrom.textScale;
    aTo.bold = aFrom.bold, aTo.italic = aFrom.italic, aTo.underline = aFrom.underline;
    aTo.flags = aFrom.flags;
}

CQDXTimeLinePlayer* PlayerOf(CQDXShapeGroup* aGroup)
{
    CQDXPage* page = aGroup != nullptr ? aGroup->GetOwnerPage() : nullptr;
    return page != nullptr ? page->GetTimeLinePlayer() : nullptr;
}

} // namespace

CQDXEffect* QDXFirstParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph)
{
    CQDXTimeLinePlayer* player = PlayerOf(aGroup);
    return player != nullptr ? player->FindFirstParagraphEffect(aGroup, aParagraph) : nullptr;
}

// Folds the paragraph's effects into aState in key order. The last effect that takes part decides
// whether the paragraph shows, so one with flags 0 hides it again after an earlier one showed it.
bool QDXPlayParagraphEffects(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph, CQDXEffect* aFirst,
                             QDXEffectState& aState, void** aClip, void* aContext)
{
    CQDXTimeLinePlayer* player = PlayerOf(aGroup);
    if (player == nullptr || aFirst == nullptr)
        return false;
    const int64_t now = QDXAnimationNow();
    QDXTrace("CQDXTimeLinePlayer::Draw.paragraphid:%ld,effect status:%d,starttime:%lld,current time:%lld",
             long(aParagraph->GetObjectId()), int(aFirst->GetFlags()), (long long)aFirst->GetStartTime(),
             (long long)now);
    QDXRect b{};
    aParagraph->GetBounds(&b);
    BYTE shown = 0;
    for (CQDXEffect* e = aFirst; e != nullptr; e = player->FindNextParagraphEffect(aGroup, aParagraph, e)) {
        const DWORD flags = e->GetFlags();
        if (flags == 0) {
            shown = 0;
            continue;
        }
        const bool running = (flags & 2) != 0;
        const int64_t start = e->GetStartTime();
        const BYTE type = e->GetBlock().effectType;
        // A running effect counts once its start time has come. One that is not running counts if
        // it has a start time, which keeps its result on show.
        const bool runs = (running && start <= now) || (!running && start != kQDXNotStarted);
        // A waiting effect of type 1 to 54 that is no exit is passed over and leaves the earlier
        // verdict. Other waiting effects, such as type 0 or an exit, let the paragraph show until
        // they begin.
        if (!runs && running && !(type == 0 || type > 54 || e->IsExit()))
            continue;
        // Geometry, for every effect that takes part.
        if (e->IsGeometryKept() && e->IsMotionPath()) {
            aState.x = int32_t((int64_t(b.left) + b.right) / 2 - aState.width / 2);
            aState.y = int32_t((int64_t(b.top) + b.bottom) / 2 - aState.height / 2);
        } else if (!e->IsGeometryKept()) {
            aState.x = int32_t((int64_t(b.left) + b.right) / 2 - aState.width / 2);
            aState.y = int32_t((int64_t(b.top) + b.bottom) / 2 - aState.height / 2);
            aState.rotation = 0, aState.transparency = 0;
            void* clip = *aClip;
            DeleteRegion(clip);
            *aClip = nullptr;
            aState.flags = 0;
        }
        if (runs) {
            BYTE first[3];
            aParagraph->GetFirstRunColor(first);
            // Bits 0x20 and 0x40 mean that an earlier effect set the line or fill colour; this
            // effect then starts from that colour, otherwise from the first run's.
            std::memcpy(aState.lineColorIn, (aState.flags & 0x20) != 0 ? aState.lineColor : first, 3);
            std::memcpy(aState.fillColorIn, (aState.flags & 0x40) != 0 ? aState.fillColor : first, 3);
            e->ApplyEffect(aState, aClip, aContext, now);
        }
        shown = 1;
    }
    return shown != 0;
}

CQDXTimeLinePlayer::CQDXTimeLinePlayer(CQDXPage* aPage) : m_pPage(aPage) {}

CQDXTimeLinePlayer::~CQDXTimeLinePlayer()
{
    ReleaseCanvas();
}

// This is the page's own list, not a copy, so it must not change while a loop runs over it.
// Without a page a shared empty list stands in.
const std::vector<CQDXIDObject*>& CQDXTimeLinePlayer::Effects() const
{
    static const std::vector<CQDXIDObject*> none;
    return m_pPage != nullptr ? m_pPage->GetEffects() : none;
}

bool CQDXTimeLinePlayer::SendRedraw()
{
    ++m_nRedraws;
    CQDXDocument* document = m_pPage != nullptr ? m_pPage->m_pDocument : nullptr;
    if (document == nullptr)
        return false;
    CQDXCmdBase redraw(CMD_VIEW_REDRAW, 63);
    document->NotifyViews(nullptr, &redraw);
    return true;
}

// Rebuilds the play state: sorts the groups by drawing order, ties each effect to its group or
// paragraph and gives it a step, then removes the effects that found no target. Play is left at
// -1, before step 0.
void CQDXTimeLinePlayer::LoadTimeLine()
{
    m_playedGroups.clear();
    if (m_pPage == nullptr)
        return;
    for (const auto& entry : m_pPage->GetObjects()) {
        CQDXIDObject* object = entry.second;
        if (object == nullptr || object->GetType() != 80)
            continue;
        auto* group = static_cast<CQDXShapeGroup*>(object);
        group->SetOwnerPage(m_pPage);
        for (int i = 0; i < group->GetShapeCount(); ++i) {
            QDXShapeItem* item = group->GetShape(i);
            if (item != nullptr && item->shape != nullptr && item->shape->GetShapeKind() == 0)
                if (auto* general = dynamic_cast<CQDXShapeGeneral*>(item->shape))
                    general->PreparePicture(group);
        }
        if (std::find(m_playedGroups.begin(), m_playedGroups.end(), group) != m_playedGroups.end())
            continue;
        auto at = std::find_if(m_playedGroups.begin(), m_playedGroups.end(), [group](CQDXShapeGroup* aOther) {
            return aOther->GetDrawOrder() > group->GetDrawOrder();
        });
        m_playedGroups.insert(at, group);
    }
    m_nTransitionPercent = 0;
    m_nLastStep = -1;
    m_bTransitionInitialised = 0;
    m_bTransitionRunning = 0;
    m_bHasStepZero = 0;
    std::vector<CQDXIDObject*> unresolved;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* effect = EffectOf(object);
        if (effect == nullptr)
            continue;
        effect->ResetForPlay();
        const QDXEffectBlock& b = effect->GetBlock();
        auto found = std::find_if(m_playedGroups.begin(), m_playedGroups.end(),
                                  [&](CQDXShapeGroup* aGroup) { return aGroup->GetObjectId() == b.shapeId; });
        CQDXShapeGroup* group = found != m_playedGroups.end() ? *found : nullptr;
        effect->SetShapeGroup(group);
        if (group != nullptr && b.paragraph != 0) {
            for (int i = 0; i < group->GetShapeCount(); ++i) {
                QDXShapeItem* item = group->GetShape(i);
                CQDXTextBox* box = item != nullptr && item->shape != nullptr ? item->shape->GetTextBox() : nullptr;
                // Paragraph numbers in the block start at 1, with 0 for the whole group. The limit
                // keeps the conversion to int in range. If several shapes hold such a paragraph,
                // the last one wins.
                CQDXParagraph* paragraph =
                    box != nullptr && b.paragraph <= 0xFFFFu ? box->GetParagraph(int(b.paragraph) - 1) : nullptr;
                if (paragraph != nullptr)
                    effect->SetParagraph(paragraph);
            }
            if (effect->GetParagraph() != nullptr) {
                group->SetAnimatedParagraphs(1);
                if (b.textUnitEffect != 0)
                    effect->GetParagraph()->PrepareLetters(b.textUnitEffect);
            }
        }
        const bool resolved = (b.paragraph == 0 && group != nullptr) || effect->GetParagraph() != nullptr;
        if (!resolved) {
            // Removing the effect here would change the list this loop walks, so that waits until
            // the loop is done. It takes no step number either.
            unresolved.push_back(effect);
            continue;
        }
        // Trigger types 1 and 4 open a new step and the others join the current one; those ahead
        // of the first opener form step 0. Triggers 2, 1, 3, 1 give steps 0, 1, 1, 2, while
        // triggers 1, 3 give 1, 1 and no step 0.
        if (b.triggerType == 1 || b.triggerType == 4) {
            m_nLastStep = m_nLastStep > 0 ? m_nLastStep + 1 : 1;
        } else {
            m_nLastStep = std::max(m_nLastStep, 0);
            if (m_nLastStep == 0)
                m_bHasStepZero = 1;
        }
        effect->SetStep(m_nLastStep);
    }
    for (CQDXIDObject* effect : unresolved)
        m_pPage->RemoveEffect(effect);
    // If an effect of trigger type 1 in the last step is no exit and has after-effect 1 or 3, an
    // empty step is added. NextStep can then enter it through NextEffect, which deals with that
    // after-effect.
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || e->GetBlock().triggerType != 1 || e->IsExit() || e->GetStep() != m_nLastStep)
            continue;
        const BYTE after = e->GetBlock().afterEffect;
        if (after == 3 || after == 1) {
            ++m_nLastStep;
            break;
        }
    }
    m_nCurrentStep = -1;
    m_bNextFlag = 1;
    m_bFinished = m_nLastStep < 0 ? 1 : 0;
    m_bLoaded = 1;
    m_nLastDrawEnd = 0;
    m_pLastPlayShapeGroup = nullptr;
}

// Sets the start times in list order. Trigger type 3 moves the base to the end of the effect
// before it, and later effects of other types share that base. With aNow 10000, an effect delayed
// 0.5 s and lasting 2000 ms starts at 10500, and a type 3 effect after it without delay at 12500.
void CQDXTimeLinePlayer::StartStep(int32_t aStep, int64_t aNow, bool aAuto)
{
    int64_t base = aNow, previous = 0, length = 0;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || e->GetStep() != aStep)
            continue;
        const QDXEffectBlock& b = e->GetBlock();
        if (b.triggerType == 3 && previous != 0)
            base = previous + (aAuto || length != INT_MIN ? length : 100);
        // A delay read from a page is bounded: start times stay far from the ends of 64 bits.
        const double at = std::trunc(double(base) + double(b.triggerDelayTime) * 1000.0);
        const int64_t start = std::isnan(at) ? base : int64_t(std::clamp(at, -kQDXTimeLimit, kQDXTimeLimit));
        previous = start;
        length = int64_t(b.repeatCount > 0 ? b.repeatCount : 1) * e->GetDuration();
        QDXTrace("CQDXTimeLinePlayer::NextEffect,index:%ld,trigtype:%ld,exit:%ld,start:%lld,duration:%ld",
                 long(b.index), long(b.triggerType), long(b.exit), (long long)start, long(e->GetDuration()));
        e->SetStartTime(start);
        if (start == aNow && length == 1)
            e->Finish();
        else
            e->Start(aNow);
    }
}

// Starts step 0, which waits for no call of NextStep. Draw calls this when the page has no
// transition, OnTime once a transition is over.
void CQDXTimeLinePlayer::StartAutoEffects()
{
    if (m_bHasStepZero == 0 || m_nCurrentStep != -1)
        return;
    bool any = false;
    for (CQDXIDObject* object : Effects())
        if (CQDXEffect* e = EffectOf(object); e != nullptr && e->GetStep() == 0)
            any = true;
    StartStep(0, QDXAnimationNow(), true);
    if (any)
        m_nCurrentStep = 0;
}

// Settles the effects of the steps so far, then starts the next step. Without a step 0 the count
// first moves from -1 to 0, so the first call starts step 1; with one, it starts step 0.
bool CQDXTimeLinePlayer::NextEffect()
{
    if (m_nCurrentStep == -1 && m_bHasStepZero == 0)
        m_nCurrentStep = 0;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || e->GetStep() > m_nCurrentStep)
            continue;
        const BYTE after = e->GetBlock().afterEffect;
        // A running effect is ended by the step change unless it keeps running on a click; then
        // after-effect 1 only dims it. One no longer running, with bit 1 set and after-effect 1, 2
        // or 3, gets Finish called on it again.
        if ((e->GetFlags() & 2) != 0) {
            if (!e->KeepsRunningOnClick())
                e->Finish();
            else if (after == 1)
                e->MarkDimmed();
        } else if ((e->GetFlags() & 1) != 0 && (after == 3 || after == 2 || after == 1)) {
            e->Finish();
        }
    }
    StartStep(m_nCurrentStep + 1, QDXAnimationNow(), false);
    ++m_nCurrentStep;
    return true;
}

bool CQDXTimeLinePlayer::NextStep()
{
    // During a transition the call only ends the transition; the step stays where it is.
    if (m_bTransitionRunning != 0) {
        m_bTransitionRunning = 0;
        m_nTransitionPercent = 100;
        QDXTrace("CQDXTimeLinePlayer::NextStep(). TransitionPercent:%ld%%.", 100L);
        m_pLastPlayShapeGroup = nullptr;
        return SendRedraw();
    }
    // No step is left to start here, so whatever still runs or has after-effect 3 is finished, and
    // the step goes one beyond the last. PreviousStep brings it back into range.
    if (m_nCurrentStep == m_nLastStep) {
        for (CQDXIDObject* object : Effects())
            if (CQDXEffect* e = EffectOf(object);
                e != nullptr && ((e->GetFlags() & 2) != 0 || e->GetBlock().afterEffect == 3))
                e->Finish();
        m_pLastPlayShapeGroup = nullptr;
        const bool sent = SendRedraw();
        ++m_nCurrentStep;
        return sent;
    }
    const bool done = NextEffect();
    if (done) {
        // Null makes Draw begin with the first group; resuming a drawing that was cut short would
        // leave the groups before it in their old look.
        m_pLastPlayShapeGroup = nullptr;
        m_bNextFlag = 1;
        SendRedraw();
    }
    return done;
}

bool CQDXTimeLinePlayer::PreviousStep()
{
    // Takes back the extra count NextStep adds after the last step: with last step 3 and current
    // 4, step 3 is reset and play stands at 2.
    if (m_nCurrentStep > m_nLastStep)
        m_nCurrentStep = m_nLastStep;
    bool result = true;
    if (m_bTransitionRunning != 0) {
        m_bTransitionRunning = 0;
        m_nTransitionPercent = 100;
        QDXTrace("CQDXTimeLinePlayer::PreviousStep(). TransitionPercent:%ld%%.", 100L);
        m_pLastPlayShapeGroup = nullptr;
        result = SendRedraw();
    } else if (m_nCurrentStep < 0 || (m_nCurrentStep == 0 && m_bHasStepZero == 0)) {
        m_nCurrentStep = -1;
        m_bFinished = 0;
    } else {
        for (CQDXIDObject* object : Effects())
            if (CQDXEffect* e = EffectOf(object); e != nullptr && e->GetStep() >= m_nCurrentStep)
                e->ResetForPrevious();
        // Undoes what NextEffect did to the step before when play moved on: effects whose
        // after-effect came in then get bit 1 back or lose their dimming.
        for (CQDXIDObject* object : Effects()) {
            CQDXEffect* e = EffectOf(object);
            if (e == nullptr || e->IsExit() || e->GetStep() != m_nCurrentStep - 1)
                continue;
            const BYTE after = e->GetBlock().afterEffect;
            if (after != 3 && after != 1 && after != 2)
                continue;
            if (!e->KeepsRunningOnClick())
                e->SetFlags(1);
            else if (after == 1)
                e->ClearVisible();
        }
        --m_nCurrentStep;
        m_bFinished = 0;
        m_pLastPlayShapeGroup = nullptr;
        result = SendRedraw();
    }
    // With the flag off, OnTime starts and advances no effects, so a step reached backwards stands
    // still.
    m_bNextFlag = 0;
    return result;
}

// Walks through the steps so that effects pass through their usual states. A target below -1
// becomes -1; one beyond the last step, or the last step with aNextFlag 0, is left to
// GoToEndEffect.
int32_t CQDXTimeLinePlayer::GoToEffect(int32_t aStep, BYTE aNextFlag)
{
    m_bNextFlag = aNextFlag;
    aStep = std::max(aStep, -1);
    QDXTrace("CQDXTimeLinePlayer::GoToEffect.STEP:%ld,next flag:%d", long(aStep), int(aNextFlag));
    if (aStep > m_nLastStep || (aStep == m_nLastStep && aNextFlag == 0))
        return GoToEndEffect();
    if (aStep == m_nCurrentStep)
        return m_nCurrentStep;
    // A call need not move the step, as when it only ends a transition, so the loops are bounded.
    for (int i = 0; i < 500 && m_nCurrentStep < aStep; ++i)
        NextStep();
    for (int i = 0; i < 500 && m_nCurrentStep > aStep; ++i)
        PreviousStep();
    // One step out and back corrects the flag without changing the step. Going from 1 to 3 of 5
    // with aNextFlag 0, two calls of NextStep reach 3 with the flag on, then NextStep and
    // PreviousStep pass through 4 and end at 3 with it off. The opposite order starts the target's
    // effects anew.
    if (m_bNextFlag != aNextFlag) {
        if (aNextFlag == 0) {
            NextStep();
            PreviousStep();
        } else if (m_nCurrentStep >= 0) {
            PreviousStep();
            NextStep();
        } else {
            m_bNextFlag = 1;
        }
    }
    return m_nCurrentStep;
}

int32_t CQDXTimeLinePlayer::GoToEndEffect()
{
    const int64_t now = QDXAnimationNow();
    QDXTrace("CQDXTimeLinePlayer::GoToEndEffect.%lld", (long long)now);
    for (CQDXIDObject* object : Effects())
        if (CQDXEffect* e = EffectOf(object)) {
            // Drawing applies an ended effect only if it has a start time, so one is set even for
            // effects that never ran.
            e->SetStartTime(now);
            e->Finish();
        }
    m_nCurrentStep = m_nLastStep;
    m_bNextFlag = 0;
    m_bFinished = 1;
    return m_nLastStep;
}

bool CQDXTimeLinePlayer::IsAtFirstStep() const
{
    return m_nLastStep < 0 || m_nCurrentStep < 0 || (m_nCurrentStep == 0 && m_bHasStepZero == 0);
}

bool CQDXTimeLinePlayer::IsAtLastStep() const
{
    if (m_bTransitionRunning != 0)
        return false;
    if (m_bFinished != 0)
        return true;
    if (m_nCurrentStep != m_nLastStep)
        return false;
    // The first running effect in the list decides: with a positive repeat count the step is still
    // playing, with 0 or less it does not hold play back.
    for (CQDXIDObject* object : Effects())
        if (CQDXEffect* e = EffectOf(object); e != nullptr && (e->GetFlags() & 2) != 0)
            return e->GetBlock().repeatCount <= 0;
    return true;
}

void CQDXTimeLinePlayer::OnTime()
{
    if (m_bLoaded == 0)
        return;
    if (m_pLastPlayShapeGroup != nullptr) {
        SendRedraw();
        return;
    }
    const int64_t now = QDXAnimationNow();
    // Leaves at least 50 ms after a drawing, so slow drawing does not take up all the time. A
    // drawing that was cut short is continued above without this pause.
    if (now - m_nLastDrawEnd < 50)
        return;
    if (m_bTransitionRunning != 0) {
        const BYTE speed = m_pPage != nullptr && m_pPage->GetPageHeader() != nullptr
                               ? m_pPage->GetPageHeader()->m_transition.speed
                               : 0;
        const int64_t length = speed == 1 ? 3000 : speed == 2 ? 2000 : speed == 3 ? 1000 : 500;
        const int64_t elapsed = now - m_nTransitionStart;
        if (elapsed > length) {
            m_bTransitionRunning = 0;
            m_nTransitionPercent = 100;
            m_cells.clear();
            QDXTrace("CQDXTimeLinePlayer::OnTime(). TransitionPercent.finish");
        } else {
            // Speed 1 lasts 3000 ms, so 750 ms give 25 percent. A start time ahead of now counts
            // as 0.
            m_nTransitionPercent = int32_t(std::max<int64_t>(elapsed, 0) * 100 / length);
        }
        QDXTrace("CQDXTimeLinePlayer::OnTime(). TransitionPercent:%ld%%.", long(m_nTransitionPercent));
        SendRedraw();
        return;
    }
    // Effects wait for the transition, since the branch above returns.
    if (m_bFinished != 0 || m_bNextFlag == 0)
        return;
    if (m_nCurrentStep < 0)
        StartAutoEffects();
    bool running = false;
    for (CQDXIDObject* object : Effects())
        if (CQDXEffect* e = EffectOf(object); e != nullptr && (e->GetFlags() & 2) != 0) {
            // Noted before the effect's OnTime, so a tick in which the effect ends still redraws
            // its last state.
            running = true;
            e->OnTime(now);
        }
    if (running)
        SendRedraw();
    else if (m_nCurrentStep >= m_nLastStep)
        m_bFinished = 1;
}

// Looks at all steps, even later ones, so a group whose effects lie ahead still goes through the
// chain in DrawGroup, where flags of 0 hide it, instead of being drawn plain.
CQDXEffect* CQDXTimeLinePlayer::FindFirstEffect(CQDXShapeGroup* aGroup) const
{
    CQDXEffect* best = nullptr;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e != nullptr && aGroup != nullptr && e->GetBlock().shapeId == aGroup->GetObjectId() &&
            e->GetBlock().paragraph == 0 && (best == nullptr || KeyOf(e) < KeyOf(best)))
            best = e;
    }
    return best;
}

// Unlike the search for the first effect, this one stops at the current step. The list need not be
// sorted, since whole keys are compared.
CQDXEffect* CQDXTimeLinePlayer::FindNextEffect(CQDXShapeGroup* aGroup, CQDXEffect* aAfter) const
{
    CQDXEffect* best = nullptr;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || aGroup == nullptr || aAfter == nullptr || e->GetBlock().shapeId != aGroup->GetObjectId() ||
            e->GetBlock().paragraph != 0 || e->GetStep() > m_nCurrentStep || !(KeyOf(aAfter) < KeyOf(e)))
            continue;
        if (best == nullptr || KeyOf(e) < KeyOf(best))
            best = e;
    }
    return best;
}

CQDXEffect* CQDXTimeLinePlayer::FindFirstParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph) const
{
    CQDXEffect* best = nullptr;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || aGroup == nullptr || e->GetBlock().shapeId != aGroup->GetObjectId())
            continue;
        // An effect without a paragraph acts on the whole group and counts for each of its
        // paragraphs too, unless buildByLevelEffect is set.
        const bool mine =
            e->GetParagraph() == aParagraph || (e->GetParagraph() == nullptr && e->GetBlock().buildByLevelEffect == 0);
        if (mine && (best == nullptr || KeyOf(e) < KeyOf(best)))
            best = e;
    }
    return best;
}

CQDXEffect* CQDXTimeLinePlayer::FindNextParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph,
                                                        CQDXEffect* aAfter) const
{
    CQDXEffect* best = nullptr;
    for (CQDXIDObject* object : Effects()) {
        CQDXEffect* e = EffectOf(object);
        if (e == nullptr || aGroup == nullptr || aAfter == nullptr || e->GetBlock().shapeId != aGroup->GetObjectId() ||
            e->GetStep() > m_nCurrentStep || !(KeyOf(aAfter) < KeyOf(e)))
            continue;
        const bool mine =
            e->GetParagraph() == aParagraph || (e->GetParagraph() == nullptr && e->GetBlock().buildByLevelEffect == 0);
        if (mine && (best == nullptr || KeyOf(e) < KeyOf(best)))
            best = e;
    }
    return best;
}

WORD CQDXTimeLinePlayer::GetPlayedTransition() const
{
    const WORD code =
        m_pPage != nullptr && m_pPage->GetPageHeader() != nullptr ? m_pPage->GetPageHeader()->m_transition.code : 0;
    return code == kQDXTransitionRandom ? m_wPickedTransition : code;
}

void CQDXTimeLinePlayer::ReleaseCanvas()
{
    if (m_hCanvas != nullptr) {
        // GDI does not delete a bitmap that is selected into a device context, so the old one goes
        // back first.
        SelectObject(m_hCanvas, m_hCanvasOldBitmap);
        if (m_hCanvasBitmap != nullptr)
            DeleteObject(m_hCanvasBitmap);
        DeleteDC(m_hCanvas);
    }
    m_hCanvas = nullptr;
    m_hCanvasBitmap = nullptr;
    m_hCanvasOldBitmap = nullptr;
}

void CQDXTimeLinePlayer::Reset()
{
    m_playedGroups.clear();
    ReleaseCanvas();
}

void CQDXTimeLinePlayer::PrepareTransition()
{
    m_cells.clear();
    if (m_pView == nullptr)
        return;
    RECT r = m_pView->GetInvalidRect();
    if (r.right <= r.left || r.bottom <= r.top)
        r = m_pView->GetViewRect();
    if (r.right > r.left && r.bottom > r.top)
        QDXPrepareTransitionCells(GetPlayedTransition(), r, m_cells);
}

// Keeps the off-screen canvas that groups are drawn on during a transition and rebuilds it when
// the view rectangle changes. It is filled grey only when made, so the drawings of successive
// ticks build up on it.
void CQDXTimeLinePlayer::PrepareCanvas(HDC aTarget)
{
    if (m_pView == nullptr)
        return;
    const RECT r = m_pView->GetViewRect();
    if (std::memcmp(&r, &m_canvasRect, sizeof(RECT)) != 0) {
        m_canvasRect = r;
        ReleaseCanvas();
    }
    if (m_hCanvas == nullptr && r.right > r.left && r.bottom > r.top) {
        m_hCanvas = CreateCompatibleDC(aTarget);
        // The bitmap is made for the target, because a new memory context holds a monochrome
        // bitmap and would yield a monochrome canvas.
        m_hCanvasBitmap = CreateCompatibleBitmap(aTarget, r.right - r.left, r.bottom - r.top);
        m_hCanvasOldBitmap = SelectObject(m_hCanvas, m_hCanvasBitmap);
        FillRect(m_hCanvas, &m_canvasRect, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    }
    if (m_hCanvas == nullptr)
        return;
    POINT origin{};
    SIZE extent{};
    // The mapping is copied on each call so that groups land where they would on the target. The
    // mode comes first because the fixed modes ignore extents, and the window extent precedes the
    // viewport extent, as the isotropic mode needs.
    SetMapMode(m_hCanvas, GetMapMode(aTarget));
    GetWindowOrgEx(aTarget, &origin);
    SetWindowOrgEx(m_hCanvas, origin.x, origin.y, nullptr);
    GetWindowExtEx(aTarget, &extent);
    SetWindowExtEx(m_hCanvas, extent.cx, extent.cy, nullptr);
    GetViewportOrgEx(aTarget, &origin);
    SetViewportOrgEx(m_hCanvas, origin.x, origin.y, nullptr);
    GetViewportExtEx(aTarget, &extent);
    SetViewportExtEx(m_hCanvas, extent.cx, extent.cy, nullptr);
}

void CQDXTimeLinePlayer::ComposeTransition(HDC aTarget)
{
    if (m_hCanvas == nullptr || m_pView == nullptr)
        return;
    HDC snapshot = m_pView->GetMemoryDC();
    // The rectangles below are in pixels, so each context's mapping is switched off for the
    // copying; the saved level lets RestoreDC bring it back.
    auto plain = [](HDC aDc) {
        const int saved = SaveDC(aDc);
        SetMapMode(aDc, MM_TEXT);
        SetWindowOrgEx(aDc, 0, 0, nullptr);
        SetViewportOrgEx(aDc, 0, 0, nullptr);
        return saved;
    };
    const int canvasSaved = plain(m_hCanvas), targetSaved = plain(aTarget);
    const int snapshotSaved = snapshot != nullptr ? plain(snapshot) : 0;
    RECT a = m_pView->GetInvalidRect();
    if (a.right <= a.left || a.bottom <= a.top)
        a = m_pView->GetViewRect();
    RECT b = m_pView->GetPageDrawRect();
    if (b.right <= b.left || b.bottom <= b.top)
        b = m_pView->GetPageRect();
    // The view's memory picture is put down first, so it is what remains wherever the transition
    // does not draw yet.
    if (snapshot != nullptr)
        BitBlt(aTarget, a.left, a.top, a.right - a.left, a.bottom - a.top, snapshot, a.left, a.top, SRCCOPY);
    QDXPlayTransition(GetPlayedTransition(), m_hCanvas, aTarget, b.left, b.top, b.right, b.bottom,
                      unsigned(std::clamp(m_nTransitionPercent, 0, 100)), m_cells);
    if (snapshot != nullptr)
        RestoreDC(snapshot, snapshotSaved);
    RestoreDC(aTarget, targetSaved);
    RestoreDC(m_hCanvas, canvasSaved);
}

void CQDXTimeLinePlayer::DrawGroup(CQDXShapeGroup* aGroup, void* aContext, int64_t aNow)
{
    HDC canvas = m_hCanvas;
    // During a transition the group goes to the canvas, and ComposeTransition brings it to the
    // target. The context is a pointer to a local HDC here, valid only until this method returns.
    void* context = m_bTransitionRunning != 0 && canvas != nullptr ? static_cast<void*>(&canvas) : aContext;
    QDXRect bounds{};
    aGroup->GetBoundRect(&bounds);
    QDXDrawState& state = aGroup->GetCurrentState();
    CQDXEffect* first = FindFirstEffect(aGroup);
    if (first == nullptr) {
        try {
            const QDXEffectState plain = StateFromBounds(bounds);
            state.left = plain.x, state.top = plain.y;
            state.width = plain.width, state.height = plain.height;
            state.rotation = 0;
            state.centerX = plain.centreX, state.centerY = plain.centreY;
            state.refX = QDXSaturateInt(double(plain.centreX) - double(plain.x)),
            state.refY = QDXSaturateInt(double(plain.centreY) - double(plain.y));
            aGroup->Draw(context);
        } catch (...) {
            QDXTrace("CQDXTimeLinePlayer::Draw.Exception");
        }
        return;
    }
    QDXEffectState s = StateFromBounds(bounds);
    void* clip = nullptr;
    try {
        bool visible = false;
        for (CQDXEffect* e = first; e != nullptr; e = FindNextEffect(aGroup, e)) {
            const DWORD flags = e->GetFlags();
            if (flags == 0) {
                visible = false;
                continue;
            }
            const bool running = (flags & 2) != 0;
            const int64_t start = e->GetStartTime();
            if ((running && start <= aNow) || (!running && start != kQDXNotStarted)) {
                // Must come before the colours are chosen, because it can clear the flags tested
                // below.
                RefreshGeometry(e, s, bounds, clip);
                BYTE line[3], fill[3];
                aGroup->GetFirstLineColor(line);
                aGroup->GetFirstFillColor(fill);
                std::memcpy(s.lineColorIn, (s.flags & 0x20) != 0 ? s.lineColor : line, 3);
                std::memcpy(s.fillColorIn, (s.flags & 0x40) != 0 ? s.fillColor : fill, 3);
                e->ApplyEffect(s, &clip, aContext, aNow);
                visible = true;
            } else if (!running || (e == first && (e->IsMotionPath() || e->IsExit()))) {
                // Shows the group without applying the effect: one that is not running and has no
                // start time, or a first effect that is a waiting motion path or exit. Other
                // waiting effects leave the visibility as it was.
                RefreshGeometry(e, s, bounds, clip);
                visible = true;
            }
        }
        if (visible) {
            CopyState(s, clip, state);
            aGroup->Draw(context);
        }
    } catch (...) {
        QDXTrace("CQDXTimeLinePlayer::Draw.Exception.2");
    }
    // The state outlives this call but the region does not, so the pointer is taken out before the
    // region is deleted, after an exception as well.
    state.clip = nullptr;
    DeleteRegion(clip);
}

void CQDXTimeLinePlayer::Draw(void* aContext)
{
    auto* target = static_cast<HDC*>(aContext);
    if (target == nullptr || *target == nullptr)
        return;
    if (m_bLoaded == 0)
        LoadTimeLine();
    HDC dc = *target;
    const int saved = SaveDC(dc);
    bool began = false;
    if (m_bTransitionInitialised == 0) {
        m_bTransitionInitialised = 1;
        const WORD code =
            m_pPage != nullptr && m_pPage->GetPageHeader() != nullptr ? m_pPage->GetPageHeader()->m_transition.code : 0;
        if (code != 0) {
            m_bTransitionRunning = 1;
            m_nTransitionStart = QDXAnimationNow();
            began = true;
            if (code == kQDXTransitionRandom) {
                QDXSeedRandom();
                m_wPickedTransition = kQDXTransitionCodes[QDXRand() % 61];
            }
            PrepareTransition();
        } else {
            m_bTransitionRunning = 0;
            m_nTransitionStart = 0;
            StartAutoEffects();
        }
    }
    if (m_bTransitionRunning != 0)
        PrepareCanvas(dc);
    auto from = m_playedGroups.begin();
    if (m_pLastPlayShapeGroup != nullptr) {
        // The remembered group is only compared by address, so one that has left the list is not
        // touched; drawing then begins at the first group.
        from = std::find(m_playedGroups.begin(), m_playedGroups.end(), m_pLastPlayShapeGroup);
        if (from == m_playedGroups.end()) {
            QDXTrace("CQDXTimeLinePlayer::Draw.LastPlayShapeGroup is not null but not found.");
            from = m_playedGroups.begin();
        }
    }
    m_pLastPlayShapeGroup = nullptr;
    const int64_t drawStart = QDXAnimationNow();
    for (auto it = from; it != m_playedGroups.end(); ++it) {
        const int64_t now = QDXAnimationNow();
        // The window is never blocked for long: the next tick goes on from this group.
        if (now - drawStart >= 100) {
            // If each group takes 40 ms, three begin at 0, 40 and 80 ms, and the fourth, due at
            // 120, is left for the next tick.
            m_pLastPlayShapeGroup = *it;
            break;
        }
        DrawGroup(*it, aContext, now);
    }
    // Undone before ComposeTransition, so a clip or mapping set while drawing the groups does not
    // affect it.
    RestoreDC(dc, saved);
    const int64_t now = QDXAnimationNow();
    if (m_bTransitionRunning != 0) {
        // The clock starts again after the first drawing, so a slow one does not eat into the
        // transition.
        if (began)
            m_nTransitionStart = now;
        ComposeTransition(dc);
    }
    if (now - drawStart > 100)
        QDXTrace("CQDXTimeLinePlayer::Draw total time : %lld ", (long long)(now - drawStart));
    m_nLastDrawEnd = now;
}
