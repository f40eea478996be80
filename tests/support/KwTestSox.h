#pragma once
// Test sound made by sox in a test's folder: tones and noise as 16-bit PCM WAVE files, and any sound file's samples
// as raw 16-bit little-endian bytes. Each gives false (and fails the test under CI) when sox is not installed.
#include <string>

#include "KwTestChild.h"
#include "KwTestTool.h"

// aSeconds of a sine at aFrequency, peak aVolume of full scale.
inline bool KwTestSoxTone(const std::string& aPath, unsigned aRate, double aSeconds, double aFrequency,
                          double aVolume = 0.5, unsigned aChannels = 1)
{
    return KwTestUseTool("sox") &&
           KwTestRunCommand({"sox", "-n", "-r", std::to_string(aRate), "-b", "16", "-c", std::to_string(aChannels),
                             aPath, "synth", std::to_string(aSeconds), "sine", std::to_string(aFrequency), "vol",
                             std::to_string(aVolume)})
                   .status == 0;
}

// aSeconds of white noise at aVolume of full scale.
inline bool KwTestSoxNoise(const std::string& aPath, unsigned aRate, double aSeconds, double aVolume = 0.05,
                           unsigned aChannels = 1)
{
    return KwTestUseTool("sox") &&
           KwTestRunCommand({"sox", "-n", "-r", std::to_string(aRate), "-b", "16", "-c", std::to_string(aChannels),
                             aPath, "synth", std::to_string(aSeconds), "whitenoise", "vol", std::to_string(aVolume)})
                   .status == 0;
}

// The samples of a sound file as sox reads them: raw signed 16-bit little-endian, interleaved; empty on failure.
inline std::string KwTestSoxRawSamples(const std::string& aPath)
{
    if (!KwTestUseTool("sox")) {
        return std::string();
    }
    KwTestCommandResult result = KwTestRunCommand({"sox", aPath, "-t", "raw", "-e", "signed", "-b", "16", "-L", "-"});
    return result.status == 0 ? result.output : std::string();
}
