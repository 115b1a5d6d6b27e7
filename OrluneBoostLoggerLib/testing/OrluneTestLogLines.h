#pragma once

#include <gtest/gtest.h>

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
inline bool IsCaughtFailureLine(const std::string& line) {
    return line.rfind("ERROR Exception caught: {", 0) == 0;
}

// Exactly one line was logged, in the form of a caught failure.
inline void ExpectOneFailureLine(COrluneLogCapture& capture) {
    const auto lines = LogLines(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsCaughtFailureLine(lines[0])) << lines[0];
}
