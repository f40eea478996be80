#pragma once
// Tab-separated lines, as `tshark -T fields` prints them, split into rows of fields.
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::vector<std::string>> KwTestSplitRows(const std::string& aOutput)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(aOutput);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, '\t'))
            fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}
