#pragma once
// Test seams of the manager: back ends that cannot be made.
// While set, IVEInit makes no back end of the type (as when its allocation fails).
void KwVoiceEngineManagerFailCreateForTesting(CodecEngineType aType, bool aFail);
