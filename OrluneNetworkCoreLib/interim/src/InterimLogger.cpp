// Stand-in for the process logger until the logger library lands on this
// branch: keeps file-logging records in memory and writes them out, one
// "[SEVERITY] text" line each, when file logging stops.
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "OrluneLogger.h"

namespace {

const char* SeverityName(orlune::log_severity_level level) {
    switch (level) {
        case orlune::eDebug: return "DEBUG";
        case orlune::eInfo: return "INFO";
        case orlune::eWarning: return "WARNING";
        case orlune::eError: return "ERROR";
        case orlune::eApplication: return "APPLICATION";
    }
    return "?";
}

class CInterimLogger : public IOrluneLogger {
public:
    bool StartConsoleLogging(orlune::log_severity_level) override { return true; }
    bool StopConsoleLogging() override { return true; }
    bool StartFileLogging(orlune::log_severity_level level, const std::string& folder, std::uint32_t,
                          std::uint32_t, std::uint32_t) override {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bFile = true;
        m_eLevel = level;
        m_strFolder = folder;
        m_vecLines.clear();
        return true;
    }
    bool StopFileLogging() override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bFile) {
            return true;
        }
        m_bFile = false;
        std::ofstream file(m_strFolder + "/interim.log");
        for (const auto& line : m_vecLines) {
            file << line << '\n';
        }
        m_vecLines.clear();
        return true;
    }
    bool IsLoggingStarted() override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bFile;
    }
    bool LogMessage(const std::string& text, orlune::log_severity_level level) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_bFile || level < m_eLevel) {
            return false;
        }
        m_vecLines.push_back(std::string("[") + SeverityName(level) + "] " + text);
        return true;
    }

private:
    std::mutex m_lock;
    bool m_bFile = false;
    orlune::log_severity_level m_eLevel = orlune::eDebug;
    std::string m_strFolder;
    std::vector<std::string> m_vecLines;
};

}  // namespace

IOrluneLogger* GetOrluneLogger() {
    static CInterimLogger logger;
    return &logger;
}

void orlune::LogException(const char* file, int line) {
    LogError(std::string("Exception caught: {") + file + ":" + std::to_string(line) + "}");
}
