#pragma once
// ffprobe's answers about a media file as key=value pairs (its "flat" writer, quotes taken off), e.g.
// "streams.stream.0.codec_name" -> "wmv2". A run that fails is a test failure and gives what was read.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "KwTestChild.h"

inline std::map<std::string, std::string> KwTestFfprobe(const std::vector<std::string>& aArgs)
{
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), aArgs.begin(), aArgs.end());
    argv.insert(argv.end(), {"-of", "flat"});
    KwTestCommandResult result = KwTestRunCommand(argv);
    EXPECT_EQ(0, result.status);
    std::map<std::string, std::string> values;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}
