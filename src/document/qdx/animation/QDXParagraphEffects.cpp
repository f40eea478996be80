/*
 * Answers both calls as for a paragraph without effects: a null first effect and false, with the
 * state and clip left untouched.
 */
#include "animation/QDXParagraphEffects.h"

CQDXEffect* QDXFirstParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph)
{
    (void)aGroup, (void)aParagraph;
    return nullptr;
}

bool QDXPlayParagraphEffects(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph, CQDXEffect* aFirst,
                             QDXEffectState& aState, void** aClip, void* aContext)
{
    (void)aGroup, (void)aParagraph, (void)aFirst, (void)aState, (void)aClip, (void)aContext;
    return false;
}
