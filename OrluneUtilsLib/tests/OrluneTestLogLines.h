#pragma once

#include <string>
#include <vector>

#include "OrluneLogCapture.h"

// "SEVERITY text" for every record a capture holds, in order; ends the capture.
inline std::vector<std::string> LogLines(COrluneLogCapture& capture) {
    std::vector<std::string> lines;
    for (const COrluneLogRecord& record : capture.Records()) {
        lines.push_back(record.strSeverity + " " + record.strText);
    }
    return lines;
}

// The line a public operation logs for a failure it caught.
inline bool IsCaughtFailureLine(const std::string& line) { return line.rfind("ERROR Exception caught: {", 0) == 0; }
