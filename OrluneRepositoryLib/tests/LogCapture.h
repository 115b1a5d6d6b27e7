#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "OrluneLogger.h"

// Collects what the process logger writes to the console (the text alone,
// one line per record) while the object lives.
class CLogCapture {
public:
    CLogCapture()
    {
        GetOrluneLogger()->StartConsoleLogging(orlune::eDebug);
        testing::internal::CaptureStderr();
    }
    ~CLogCapture()
    {
        Text();
        GetOrluneLogger()->StopConsoleLogging();
    }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    // Ends the capture on first call and returns everything written.
    const std::string& Text()
    {
        if (!m_bDone) {
            std::clog.flush();
            std::cerr.flush();
            m_strText = testing::internal::GetCapturedStderr();
            m_bDone = true;
        }
        return m_strText;
    }

    bool Contains(const std::string& strLine) { return Text().find(strLine) != std::string::npos; }

private:
    bool m_bDone = false;
    std::string m_strText;
};
