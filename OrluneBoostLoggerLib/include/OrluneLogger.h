#pragma once

#include <cstdint>
#include <string>

namespace orlune {

// Severity of a record; a sink passes records at or above its start level.
// A value above eApplication is written as its number.
enum log_severity_level : unsigned {
    eDebug = 0,
    eInfo = 1,
    eWarning = 2,
    eError = 3,
    eApplication = 4,
};

}  // namespace orlune

// The process-wide logger. Start and stop are called from one thread (the
// application's main thread); LogMessage may be called from any thread.
class IOrluneLogger {
public:
    virtual bool StartConsoleLogging(orlune::log_severity_level level) = 0;
    virtual bool StopConsoleLogging() = 0;
    virtual bool StartFileLogging(orlune::log_severity_level level, const std::string& folder,
                                  std::uint32_t rotationSize, std::uint32_t maxSize, std::uint32_t minFreeSpace) = 0;
    virtual bool StopFileLogging() = 0;
    virtual bool IsLoggingStarted() = 0;
    virtual bool LogMessage(const std::string& text, orlune::log_severity_level level) = 0;
    virtual ~IOrluneLogger() = default;
};

// Never null: the single logger of the process.
IOrluneLogger* GetOrluneLogger();

namespace orlune {

inline void LogDebug(const std::string& text) {
    GetOrluneLogger()->LogMessage(text, eDebug);
}
inline void LogInfo(const std::string& text) {
    GetOrluneLogger()->LogMessage(text, eInfo);
}
inline void LogWarning(const std::string& text) {
    GetOrluneLogger()->LogMessage(text, eWarning);
}
inline void LogError(const std::string& text) {
    GetOrluneLogger()->LogMessage(text, eError);
}

// Logs "Exception caught: {<file>:<line>}" at ERROR; public operations call
// it from their catch-all handler so that nothing crosses a component border.
void LogException(const char* file, int line);
// The same line, then "Exception message: <what>" at DEBUG.
void LogException(const char* file, int line, const char* what);

}  // namespace orlune

#define ORLUNE_LOG_EXCEPTION() ::orlune::LogException(__FILE__, __LINE__)
