#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "OrluneLogger.h"

// Collects the lines the process logger writes while the capture lives: it
// starts console logging at the given level (the console sink writes the
// text alone to standard error) and captures standard error.
class COrluneLogCapture {
public:
    explicit COrluneLogCapture(orlune::log_severity_level level = orlune::eDebug) {
        GetOrluneLogger()->StartConsoleLogging(level);
        testing::internal::CaptureStderr();
        m_bCapturing = true;
    }
    ~COrluneLogCapture() {
        Finish();
    }
    COrluneLogCapture(const COrluneLogCapture&) = delete;
    COrluneLogCapture& operator=(const COrluneLogCapture&) = delete;

    // Ends the capture (once) and returns every line written during it.
    const std::vector<std::string>& Lines() {
        Finish();
        return m_vecLines;
    }

private:
    void Finish() {
        if (!m_bCapturing) {
            return;
        }
        m_bCapturing = false;
        GetOrluneLogger()->StopConsoleLogging();
        std::istringstream captured(testing::internal::GetCapturedStderr());
        for (std::string line; std::getline(captured, line);) {
            m_vecLines.push_back(line);
        }
    }

    bool m_bCapturing = false;
    std::vector<std::string> m_vecLines;
};
