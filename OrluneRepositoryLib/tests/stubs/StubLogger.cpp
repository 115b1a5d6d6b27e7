// Temporary stand-in for the process logger: console logging writes the
// text alone to standard error, as the real console sink does.
#include <atomic>
#include <iostream>
#include <mutex>

#include "OrluneLogger.h"

namespace {

class CStubLogger : public IOrluneLogger {
public:
    bool StartConsoleLogging(orlune::log_severity_level level) override
    {
        m_nLevel = level;
        m_bStarted = true;
        return true;
    }
    bool StopConsoleLogging() override
    {
        m_bStarted = false;
        return true;
    }
    bool StartFileLogging(orlune::log_severity_level, const std::string&, std::uint32_t, std::uint32_t,
                          std::uint32_t) override
    {
        return false;
    }
    bool StopFileLogging() override { return true; }
    bool IsLoggingStarted() override { return m_bStarted; }
    bool LogMessage(const std::string& text, orlune::log_severity_level level) override
    {
        if (!m_bStarted) {
            return false;
        }
        if (level >= m_nLevel) {
            std::lock_guard<std::mutex> lock(m_mutex);
            std::cerr << text << std::endl;
        }
        return true;
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_bStarted{false};
    std::atomic<unsigned> m_nLevel{orlune::eDebug};
};

}  // namespace

IOrluneLogger* GetOrluneLogger()
{
    static CStubLogger logger;
    return &logger;
}

namespace orlune {

void LogException(const char* file, int line)
{
    LogError(std::string("Exception caught: {") + file + ":" + std::to_string(line) + "}");
}

}  // namespace orlune
