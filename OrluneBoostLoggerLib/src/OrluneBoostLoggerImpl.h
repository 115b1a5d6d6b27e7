#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <boost/log/sinks/async_frontend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_file_backend.hpp>
#include <boost/log/sources/severity_logger.hpp>
#include <boost/shared_ptr.hpp>

#include "OrluneConsoleBackend.h"
#include "OrluneLogger.h"

// The process logger over boost.log: an asynchronous sink writing rotating
// files and a console sink on standard error that drops what standard error
// cannot take at once.
class COrluneBoostLogger : public IOrluneLogger {
public:
    static COrluneBoostLogger& GetInstance();

    bool StartConsoleLogging(orlune::log_severity_level level) override;
    bool StopConsoleLogging() override;
    bool StartFileLogging(orlune::log_severity_level level, const std::string& folder, std::uint32_t rotationSize,
                          std::uint32_t maxSize, std::uint32_t minFreeSpace) override;
    bool StopFileLogging() override;
    bool IsLoggingStarted() override;
    bool LogMessage(const std::string& text, orlune::log_severity_level level) override;

    COrluneBoostLogger(const COrluneBoostLogger&) = delete;
    COrluneBoostLogger& operator=(const COrluneBoostLogger&) = delete;

private:
    using file_sink_t = boost::log::sinks::asynchronous_sink<boost::log::sinks::text_file_backend>;
    using console_sink_t = boost::log::sinks::synchronous_sink<COrluneConsoleBackend>;

    COrluneBoostLogger() = default;
    ~COrluneBoostLogger() override = default;

    // Called with m_mtxSinks held: logging counts as started while any sink runs.
    void UpdateStartedFlag();

    // Read by every logging thread; true while at least one sink runs.
    std::atomic<bool> m_bStarted{false};
    boost::log::sources::severity_logger_mt<orlune::log_severity_level> m_source;
    // Serialises the start and stop operations, which own the two sink pointers.
    std::mutex m_mtxSinks;
    boost::shared_ptr<console_sink_t> m_spConsoleSink;
    boost::shared_ptr<file_sink_t> m_spFileSink;
};
