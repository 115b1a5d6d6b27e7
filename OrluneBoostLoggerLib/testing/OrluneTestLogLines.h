#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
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

// The lines at INFO and above, every ERROR line among them (a caught
// failure's message is DEBUG detail); ends the capture.
inline std::vector<std::string> LogLinesAboveDebug(COrluneLogCapture& capture) {
    std::vector<std::string> lines;
    for (std::string& line : LogLines(capture)) {
        if (line.rfind("DEBUG ", 0) != 0) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The line a public operation logs for a failure it caught.
inline bool IsCaughtFailureLine(const std::string& line) {
    return line.rfind("ERROR Exception caught: {", 0) == 0;
}

// Exactly one caught failure was logged and nothing else above DEBUG.
inline void ExpectOneFailureLine(COrluneLogCapture& capture) {
    const auto lines = LogLinesAboveDebug(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsCaughtFailureLine(lines[0])) << lines[0];
}
