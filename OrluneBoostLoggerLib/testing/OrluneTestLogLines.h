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

// The lines without the "Exception message: <what>" line that follows a
// caught failure which carried a message; ends the capture.
inline std::vector<std::string> LogLinesWithoutMessages(COrluneLogCapture& capture) {
    std::vector<std::string> lines;
    for (std::string& line : LogLines(capture)) {
        if (line.rfind("ERROR Exception message: ", 0) != 0) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

// The line a public operation logs for a failure it caught.
inline bool IsCaughtFailureLine(const std::string& line) {
    return line.rfind("ERROR Exception caught: {", 0) == 0;
}

// Exactly one caught failure was logged (with its message line when the
// failure carried one) and nothing else.
inline void ExpectOneFailureLine(COrluneLogCapture& capture) {
    const auto lines = LogLinesWithoutMessages(capture);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(IsCaughtFailureLine(lines[0])) << lines[0];
}
