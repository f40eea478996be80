#pragma once
// Speech for the audio benches: espeak-ng's words through sox at the wanted rate, run once into a scratch folder;
// sox in its repeatable mode, since its dither is otherwise seeded from the time. Empty when either is missing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

// Whole frames of aFrame samples at aRate.
inline std::vector<int16_t> BenchSpeech(const char* aVoice, const char* aText, int aRate, size_t aFrame)
{
    char folder[] = "/tmp/kwbenchaudioXXXXXX";
    if (!mkdtemp(folder))
        return {};
    std::string wav = std::string(folder) + "/s.wav";
    std::string raw = std::string(folder) + "/s.raw";
    std::string command = std::string("espeak-ng -v ") + aVoice + " -w " + wav + " \"" + aText + "\" && sox -R " + wav +
                          " -r " + std::to_string(aRate) + " -c 1 -b 16 -e signed -t raw " + raw;
    std::vector<int16_t> samples;
    if (std::system(command.c_str()) == 0) {
        if (FILE* file = std::fopen(raw.c_str(), "rb")) {
            int16_t block[4096];
            size_t got;
            while ((got = std::fread(block, 2, 4096, file)) > 0)
                samples.insert(samples.end(), block, block + got);
            std::fclose(file);
        }
    }
    std::remove(wav.c_str());
    std::remove(raw.c_str());
    rmdir(folder);
    samples.resize(samples.size() / aFrame * aFrame);
    return samples;
}
