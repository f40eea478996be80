#pragma once
// Test seam: the calls of speexdsp's preprocess control go through this pointer.
typedef int (*SpeexPreprocessCtlFunc)(struct SpeexPreprocessState_* aState, int aRequest, void* aValue);

// Null restores speexdsp's own.
void SpeexPreprocessor_SetCtlForTesting(SpeexPreprocessCtlFunc aCtl);
