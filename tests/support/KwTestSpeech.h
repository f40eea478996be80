#pragma once
// Test speech made by espeak-ng (and brought to the rate wanted by sox): sentences, each followed by a pause, as a
// 16-bit mono PCM WAVE file in a test's folder. False (and a failure under CI) when either program is missing.
#include <string>
#include <vector>

#include "KwTestChild.h"
#include "KwTestTool.h"

inline bool KwTestSpeech(const std::string& aPath, const std::vector<std::string>& aSentences, unsigned aRate = 16000,
                         double aPauseSeconds = 0.5)
{
    if (!KwTestUseTool("espeak-ng") || !KwTestUseTool("sox")) {
        return false;
    }
    std::vector<std::string> join{"sox"};
    for (size_t i = 0; i < aSentences.size(); ++i) {
        std::string spoken = aPath + ".part" + std::to_string(i) + ".wav";
        std::string padded = spoken + ".pad.wav";
        if (KwTestRunCommand({"espeak-ng", "-w", spoken, aSentences[i]}).status != 0 ||
            KwTestRunCommand({"sox", spoken, padded, "pad", "0", std::to_string(aPauseSeconds)}).status != 0) {
            return false;
        }
        join.push_back(padded);
    }
    join.insert(join.end(), {"-b", "16", aPath, "rate", std::to_string(aRate), "channels", "1"});
    return KwTestRunCommand(join).status == 0;
}
