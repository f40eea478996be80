#pragma once
// Test seam: called on the capture worker once it has started, before it picks its first buffer.
class AudioCapture;

void AudioCapture_SetRunHookForTesting(void (*aHook)(AudioCapture* aCapture));
