#pragma once
// What the text box asks of its page's time-line player: the effects of one paragraph, applied in order.
#include "animation/QDXEffectState.h"

class CQDXEffect;
class CQDXShapeGroup;
class CQDXParagraph;

// The paragraph's first effect in play order, null when it has none (or its page has no player).
CQDXEffect* QDXFirstParagraphEffect(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph);
// Walks the chain from aFirst and applies what has started; true when the paragraph shows. *aClip gets the clip
// region the effects made (the caller deletes it).
bool QDXPlayParagraphEffects(CQDXShapeGroup* aGroup, CQDXParagraph* aParagraph, CQDXEffect* aFirst,
                             QDXEffectState& aState, void** aClip, void* aContext);
