// Stand-in for the process logger until its library is linked here: the
// console side writes the text alone to standard error, as the real one does.
#include <iostream>
#include <string>

#include "OrluneLogger.h"

namespace {

class CTestLogger final : public IOrluneLogger {
public:
    bool StartConsoleLogging(orlune::log_severity_level level) override {
        m_bConsole = true;
        m_eLevel = level;
        return true;
    }
    bool StopConsoleLogging() override {
        m_bConsole = false;
        return true;
    }
    bool StartFileLogging(orlune::log_severity_level, const std::string&, std::uint32_t, std::uint32_t,
                          std::uint32_t) override {
        return false;
    }
    bool StopFileLogging() override { return true; }
    bool IsLoggingStarted() override { return m_bConsole; }
    bool LogMessage(const std::string& text, orlune::log_severity_level level) override {
        if (!m_bConsole || level < m_eLevel) {
            return false;
        }
        std::clog << text << std::endl;
        return true;
    }

private:
    bool m_bConsole = false;
    orlune::log_severity_level m_eLevel = orlune::eDebug;
};

}  // namespace

IOrluneLogger* GetOrluneLogger() {
    static CTestLogger logger;
    return &logger;
}

namespace orlune {

void LogException(const char* file, int line) {
    LogError("Exception caught: {" + std::string(file) + ":" + std::to_string(line) + "}");
}

}  // namespace orlune
