// Temporary stand-in for the process logger until its library lands.
#include "OrluneLogger.h"

namespace {

class CStubLogger : public IOrluneLogger {
public:
    bool StartConsoleLogging(orlune::log_severity_level) override { return true; }
    bool StopConsoleLogging() override { return true; }
    bool StartFileLogging(orlune::log_severity_level, const std::string&, std::uint32_t, std::uint32_t,
                          std::uint32_t) override {
        return true;
    }
    bool StopFileLogging() override { return true; }
    bool IsLoggingStarted() override { return false; }
    bool LogMessage(const std::string&, orlune::log_severity_level) override { return true; }
};

}  // namespace

IOrluneLogger* GetOrluneLogger() {
    static CStubLogger logger;
    return &logger;
}

void orlune::LogException(const char*, int) {}
