#pragma once
// Test seam: the ASF recorder's create and delete calls of both recorder windows, replaced by a test's own (null
// functions: the real ones again). Set before a window makes its recorder.
class IAsfRecorder;

using KwRecorderCreateAsfFn = IAsfRecorder* (*)();
using KwRecorderDeleteAsfFn = void (*)(IAsfRecorder*);

void KwRecorderSetAsfRecorderForTesting(KwRecorderCreateAsfFn aCreate, KwRecorderDeleteAsfFn aDelete);
