#pragma once
// Counting answers into a running poll's data manager, as the main window and the answer form do: each voter once,
// each picked choice of each choice question once. Keys are taken by position (key i answers question i) and only
// within the paper's questions and their choices. Thread: the user-interface thread.
#include "PollDataMgr.h"

// Records the answer's voter (voted, or not when the answer is withdrawn) and counts its choices into the items.
void AddAnswerToStatistics(CPollDataMgr& aManager, const CPollAnswer& aAnswer);
// A received answer: taken (appended and counted, true) unless its voter is listed already (false: the caller
// still owns it).
bool PollTakeAnswer(CPollDataMgr& aManager, CPollAnswer* aAnswer);
